// ParallelRead (tools/parallel_read.h): the first range's rows come as
// assembled, a later range's as the lines its own thread rendered, in key
// order; a row that thread cannot render ends the read there, in its turn.
#include "function/structure.h"
#include "sim/engine/db.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/sim_file_dir.h"
#include "tools/parallel_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ParallelRead, ARowALaterThreadCannotRenderStopsTheReadInItsTurn) {
  ScopedEnvironment utf8("LC_ALL", "C.UTF-8");
  SimFileDir dir("parallelread");
  const std::string file = dir.File("system.db");
  RangeReaderSetup setup;
  const std::string connection = "CLIENT=800 USER=DEMO PASSWD=welcome SIMDB=" + file;
  setup.connection = &connection;
  setup.table = "SCARR";
  setup.fields = {"CARRID", "CARRNAME"};
  RangeReader first(setup);
  ASSERT_TRUE(first.LogOn()) << first.Problem();
  {
    // A name in ISO-8859-1 that a code page of ASCII alone cannot hold.
    SimDb db;
    std::string error;
    ASSERT_TRUE(db.Open(file, false, &error)) << error;
    ASSERT_TRUE(db.Execute("UPDATE SCARR SET CARRNAME = 'Caf' || CAST(X'E9' AS TEXT) || ' Air' "
                           "WHERE CARRID = 'SQ'",
                           &error))
        << error;
  }
  ASSERT_TRUE(first.Describe()) << first.Problem();
  ASSERT_TRUE(first.Start("CARRID < 'LH'")) << first.Problem();
  Structure *row = first.Table()->rowStructure;
  RowRenderSetup render;
  for (const char *name : {"CARRID", "CARRNAME"}) {
    Element *element = StructureFindElement(row, name);
    ASSERT_NE(element, nullptr) << name;
    render.columns.push_back({element->name, element->offset, element->length});
  }
  render.writer = RowWriterCreate(kRowFormatDelimited, "|", "\n", {"CARRID", "CARRNAME"});
  render.codePage = "9999"; // unknown: ASCII alone
  ParallelRead read(first, false, DataTableRowWidth(first.Table()), render);
  read.Add(setup, "CARRID >= 'LH'");

  std::vector<std::string> got;
  ParallelRow next;
  while (read.Next(&next)) {
    if (next.row) {
      got.push_back(std::string(RowColumnText(next.row, render.columns[0])) + " assembled");
    } else if (next.unwritable >= 0) {
      got.push_back("unwritable column " + std::to_string(next.unwritable));
      break;
    } else {
      got.push_back(std::string(next.line));
    }
  }
  const std::vector<std::string> expected = {"AA assembled", "AZ assembled", "JL assembled",
                                             "LH|Lufthansa\n", "unwritable column 1"};
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(read.Failed()) << read.Problem();
}

} // namespace
