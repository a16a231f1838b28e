// FieldText: the logon language found in the connection parameters, and the
// remote calls that field texts cost: one DDIF_FIELDINFO_GET per structure
// description line, none without a language.
#include "driver/field_text.h"

#include "core/allocator.h"
#include "sim/engine/control.h"
#include "tests/support/in_process_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FieldTextFindLanguage, FirstLangEntryWithinTheFirst255Characters) {
  struct Case {
    std::string connection;
    const char *language;
  };
  const Case cases[] = {
      {"CLIENT=800 USER=DEMO LANG=E", "E"},
      {"lang=D", "D"},
      {"LaNg=EN", "EN"},
      {"LANG=ENGLISH", "ENG"},
      {"LANG=", ""},
      {"X=1 LANG=D LANG=E", "D"},
      {"LANG= LANG=E", ""},
      {"XLANG=E LANGU=D", ""},
      {"LANG E=D", ""},
      {"PASSWD=\"with blanks inside\" LANG=E", "E"},
      {"LANG=E=D", "E=D"},
      {"", ""},
      {std::string(260, 'x') + " LANG=E", ""},
      {std::string(248, 'x') + " LANG=DE", "D"}, // the cut falls inside the value
  };
  for (const Case &c : cases) {
    char language[kFieldTextLanguageMax + 1] = "???";
    FieldTextFindLanguage(c.connection.c_str(), language);
    EXPECT_STREQ(language, c.language) << c.connection;
  }
  char language[kFieldTextLanguageMax + 1] = "???";
  FieldTextFindLanguage(nullptr, language);
  EXPECT_STREQ(language, "");
}

class FieldTextCalls : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
    SimControlResetCounts();
    live_ = AllocatorLiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(AllocatorLiveBlocks(), live_); }
  long live_ = 0;
};

// ECHOSTRUCT has 14 elements and RESPTEXT one line: 15 look-ups with a
// language. The preparation asks for three interfaces more: discovering
// RFC_GET_FUNCTION_INTERFACE, calling it for the called module's rows, and
// discovering DDIF_FIELDINFO_GET.
TEST_F(FieldTextCalls, OneLookupPerDescriptionLine) {
  const std::string logon = "CLIENT=800 USER=DEMO PASSWD=welcome";
  for (const char *language : {"", " LANG=E"}) {
    SCOPED_TRACE(language);
    SimControlResetCounts();
    DriverRunResult r = DriverRun({"-c", logon + language, "-F", "Z_VORTEL_ALL_TYPES", "-O",
                                   "ECHOSTRUCT,s=-", "-O", "RESPTEXT,s=-"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    bool texts = language[0] != '\0';
    EXPECT_EQ(SimControlCallCount("DDIF_FIELDINFO_GET"), texts ? 15 : 0);
    EXPECT_EQ(SimControlCallCount("RFC_GET_FUNCTION_INTERFACE"), texts ? 4 : 1);
    EXPECT_EQ(SimControlCallCount("Z_VORTEL_ALL_TYPES"), 1);
    EXPECT_EQ(r.stdoutText.find("RESPTEXT,255,0,0,0,255,Text line\n") != std::string::npos, texts)
        << r.stdoutText;
  }
}

} // namespace
