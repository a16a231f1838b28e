// Interface discovery against the embedded simulated system: parameters and
// tables as R/3 reports them, newest first, structured ones laid out by the
// dictionary cache, and the calls made with what was discovered.
#include "function/discover.h"

#include "core/string.h"
#include "dictionary/dictionary_cache.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the list from head along next, casts each item to Item and collects its name. The result
// keeps the list's own order, so the expected vectors below check that order, such as newest
// first, as well as membership. The list must be non-null and hold only Item objects.
template <typename Item> std::vector<std::string> Names(LinkedList *list) {
  std::vector<std::string> names;
  for (LinkedListNode *node = list->head; node; node = node->next)
    names.push_back(static_cast<Item *>(node->item)->name);
  return names;
}

using Names_ = std::vector<std::string>;

// Runs each test on the logged-on session_ that LoggedOnTest provides. Discovery and calls go
// against the embedded simulated system, whose call counts the tests read.
class DiscoverTest : public LoggedOnTest {
protected:
  // Takes a built-in layout out of the session's cache, as if it had never
  // been installed.
  void DropFromCache(const char *name) {
    // Empties the cache by repeatedly removing its first entry. Every entry whose name matches
    // without regard to case is destroyed, so duplicates go too. The rest are kept in their
    // original order.
    LinkedList *cache = session_->dictionaryCache;
    std::vector<Structure *> kept;
    while (auto *structure = static_cast<Structure *>(LinkedListRemoveFirst(cache))) {
      if (StringCompareNoCase(structure->name, name) == 0)
        StructureDestroy(structure);
      else
        kept.push_back(structure);
    }
    // Prepending the kept entries back to front restores their order. For example, dropping B from
    // A,B,C keeps A,C; prepending C and then A gives A,C again.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      LinkedListPrepend(cache, *it);
  }
};

TEST_F(DiscoverTest, StfcConnectionIsDiscoveredAndCalled) {
  Function *function = FunctionDiscover(session_, "stfc_connection");
  ASSERT_NE(function, nullptr) << session_->message;
  // The name was asked for in lower case and comes back in upper case.
  EXPECT_STREQ(function->name, "STFC_CONNECTION");
  EXPECT_EQ(Names<Parameter>(function->imports), Names_{"REQUTEXT"});
  // Rows ECHOTEXT then RESPTEXT: newest first.
  EXPECT_EQ(Names<Parameter>(function->exports), (Names_{"RESPTEXT", "ECHOTEXT"}));
  // STFC_CONNECTION has no tables, so the table list counts zero.
  EXPECT_EQ(LinkedListCount(function->tables), 0);
  Parameter *request = FunctionFindImport(function, "REQUTEXT");
  EXPECT_EQ(request->type, kRfcTypeChar);
  EXPECT_EQ(request->length, 255u);
  // A plain CHAR parameter has no structure behind it.
  EXPECT_EQ(request->structure, nullptr);
  // Discovery took exactly one interface read.
  EXPECT_EQ(TestSystemCallCount("RFC_GET_FUNCTION_INTERFACE"), 1);

  // The discovered parameters carry real buffers, so they can be filled and called straight away.
  // ECHOTEXT then returns the request text unchanged.
  ParameterSetText(request, "discovered");
  ASSERT_EQ(FunctionCall(session_, function), 0) << session_->message;
  EXPECT_EQ(Text(ParameterGetText(FunctionFindExport(function, "ECHOTEXT"))), "discovered");
  FunctionDestroy(function);
}

TEST_F(DiscoverTest, EveryTypeIsDiscoveredWithItsStructuresAndCalled) {
  Function *function = FunctionDiscover(session_, "Z_VORTEL_ALL_TYPES");
  ASSERT_NE(function, nullptr) << session_->message;
  EXPECT_EQ(Names<Parameter>(function->imports), Names_{"IMPORTSTRUCT"});
  EXPECT_EQ(Names<Parameter>(function->exports), (Names_{"RESPTEXT", "ECHOSTRUCT"}));
  EXPECT_EQ(Names<Table>(function->tables), Names_{"RFCTABLE"});
  Structure *rfctest = DictionaryCacheFind(session_, "ZALLTYPES");
  ASSERT_NE(rfctest, nullptr);
  // Both structured parameters must point at the very same cached Structure object, compared as
  // pointers. Their type handle and length are copied from it.
  for (Parameter *structured :
       {FunctionFindImport(function, "IMPORTSTRUCT"), FunctionFindExport(function, "ECHOSTRUCT")}) {
    EXPECT_EQ(structured->structure, rfctest) << structured->name;
    EXPECT_EQ(structured->type, rfctest->typeHandle) << structured->name;
    EXPECT_EQ(structured->length, rfctest->length) << structured->name;
  }
  // A structured value starts with every field at its type's initial value.
  Parameter *import = FunctionFindImport(function, "IMPORTSTRUCT");
  EXPECT_EQ(ParameterGetElementInt(import, "RFCINT4"), 0);
  EXPECT_EQ(ParameterGetElementInt(import, "RFCINT2"), 0);
  // NUMC and DATE fields start as zero digits filling their lengths, 10 and 8 here. The integer
  // fields start at 0.
  EXPECT_EQ(Text(ParameterGetElementText(import, "RFCNUMC")), "0000000000");
  EXPECT_EQ(Text(ParameterGetElementText(import, "RFCDATE")), "00000000");
  Table *table = FunctionFindTable(function, "RFCTABLE");
  // The table shares the cached structure and its type handle with the parameters.
  EXPECT_EQ(table->structure, rfctest);
  EXPECT_EQ(table->typeHandle, rfctest->typeHandle);
  // The structure was read once for three rows that name it.
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 1);

  ExerciseAllTypes(session_, function);
  FunctionDestroy(function);
}

TEST_F(DiscoverTest, ParametersAreListedInTheReverseOrderOfTheRows) {
  Function *function = FunctionDiscover(session_, "DDIF_FIELDINFO_GET");
  ASSERT_NE(function, nullptr) << session_->message;
  // The rows list TABNAME, FIELDNAME and LANGU in that order, so the import list holds them
  // reversed.
  EXPECT_EQ(Names<Parameter>(function->imports), (Names_{"LANGU", "FIELDNAME", "TABNAME"}));
  EXPECT_EQ(Names<Table>(function->tables), Names_{"DFIES_TAB"});
  FunctionDestroy(function);
}

TEST_F(DiscoverTest, DefaultsApplyAndExceptionsAreNotParameters) {
  Function *function = FunctionDiscover(session_, "Z_RAISE_EXCEPTION");
  ASSERT_NE(function, nullptr) << session_->message;
  // Only MESSAGE and EXCEPTION become imports. The module's exception rows add no parameter to any
  // list.
  EXPECT_EQ(Names<Parameter>(function->imports), (Names_{"MESSAGE", "EXCEPTION"}));
  EXPECT_EQ(LinkedListCount(function->exports), 0);
  EXPECT_EQ(LinkedListCount(function->tables), 0);
  Parameter *exception = FunctionFindImport(function, "EXCEPTION");
  // Without a value set, EXCEPTION holds the default the interface reports.
  EXPECT_EQ(Text(ParameterGetText(exception)), "EXAMPLE");
  EXPECT_NE(FunctionCall(session_, function), 0);
  // The session message is the exception key, a newline, then its text.
  EXPECT_STREQ(session_->message, "EXAMPLE\nException EXAMPLE raised by Z_RAISE_EXCEPTION");
  FunctionDestroy(function);
}

TEST_F(DiscoverTest, AFunctionWithoutParameters) {
  Function *function = FunctionDiscover(session_, "RFCPING");
  ASSERT_NE(function, nullptr) << session_->message;
  // Each of the three lists must count zero for a module with no parameter rows.
  for (LinkedList *list : {function->imports, function->exports, function->tables})
    EXPECT_EQ(LinkedListCount(list), 0);
  FunctionDestroy(function);
}

TEST_F(DiscoverTest, AnUnknownFunctionModule) {
  // Clears the last error first. A success leaves an earlier failure in place, so without this the
  // check below could see a stale code.
  ErrorSet(0);
  EXPECT_EQ(FunctionDiscover(session_, "Z_NOT_THERE"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionRemote);
  EXPECT_STREQ(session_->message, "FU_NOT_FOUND\nFunction module Z_NOT_THERE not found");
}

TEST_F(DiscoverTest, NamesLongerThanFuncnameAreRefusedNotCut) {
  // Cut to 30 characters, a longer name would reach another function module.
  const std::string longName = std::string("STFC_CONNECTION") + std::string(16, 'X');
  ASSERT_EQ(longName.size(), 31u);
  ErrorSet(0);
  EXPECT_EQ(FunctionDiscover(session_, longName.c_str()), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  // A name that is too long is refused before any remote call is made.
  EXPECT_EQ(TestSystemCallCount("RFC_GET_FUNCTION_INTERFACE"), 0);
  // Thirty characters are asked for.
  EXPECT_EQ(FunctionDiscover(session_, longName.substr(0, 30).c_str()), nullptr);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_FUNCTION_INTERFACE"), 1);
}

TEST_F(DiscoverTest, MissingArgumentsAndNoConnection) {
  ErrorSet(0);
  EXPECT_EQ(FunctionDiscover(nullptr, "RFCPING"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  ErrorSet(0);
  EXPECT_EQ(FunctionDiscover(session_, nullptr), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  // A served system cannot have its connection dropped, so the rest of this test only runs on the
  // embedded one.
  if (TestSystemIsServed())
    GTEST_SKIP() << kTestSystemNoDrop;
  TestSystemDropConnection(session_->rfcHandle);
  ErrorSet(0);
  EXPECT_EQ(FunctionDiscover(session_, "RFCPING"), nullptr);
  // With the connection gone, the remote read fails and is recorded as a remote function error.
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionRemote);
}

TEST_F(DiscoverTest, StructuresTheCacheCannotProvideLeaveScalarsAndNoTable) {
  // Without RFC_FIELDS the cache can read no structure: IMPORTSTRUCT and
  // ECHOSTRUCT stay scalars of their full length, RFCTABLE is left out, and
  // the call still goes ahead.
  DropFromCache("RFC_FIELDS");
  Function *function = FunctionDiscover(session_, "STFC_STRUCTURE");
  ASSERT_NE(function, nullptr) << session_->message;
  EXPECT_EQ(LinkedListCount(function->tables), 0);
  for (Parameter *parameter :
       {FunctionFindImport(function, "IMPORTSTRUCT"), FunctionFindExport(function, "ECHOSTRUCT")}) {
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->structure, nullptr) << parameter->name;
    EXPECT_EQ(parameter->type, kRfcTypeChar) << parameter->name;
    // Each one keeps the full byte length the interface reports, well over 100, rather than a
    // structure's length.
    EXPECT_GT(parameter->length, 100u) << parameter->name;
  }
  // No structure definition is fetched, since the cache has no layout to read one with.
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 0);
  EXPECT_EQ(FunctionCall(session_, function), 0) << session_->message;
  // The call runs once, with the scalar parameters as they are.
  EXPECT_EQ(TestSystemCallCount("STFC_STRUCTURE"), 1);
  FunctionDestroy(function);
}

TEST_F(DiscoverTest, WithoutALayoutForPARAMSTheInterfaceIsNotReadAsEmpty) {
  // An interface read without its PARAMS table would look empty and let a
  // call go ahead without parameters: discovery fails instead. (With only
  // RFC_FUNINT gone the cache reads it from R/3 like any other structure.)
  DropFromCache("RFC_FUNINT");
  DropFromCache("RFC_FIELDS");
  ErrorSet(0);
  // With both layouts gone, the cache cannot lay out RFC_FUNINT from R/3 either.
  EXPECT_EQ(FunctionDiscover(session_, "STFC_CONNECTION"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  // Discovery gives up as an argument error before reading the interface at all.
  EXPECT_EQ(TestSystemCallCount("RFC_GET_FUNCTION_INTERFACE"), 0);
}

TEST_F(DiscoverTest, TheInterfaceFunctionItself) {
  Function *function = FunctionDiscover(session_, "RFC_GET_FUNCTION_INTERFACE");
  ASSERT_NE(function, nullptr) << session_->message;
  // The interface function, discovered through itself, lists LANGUAGE first, the reverse of its
  // rows.
  EXPECT_EQ(Names<Parameter>(function->imports), (Names_{"LANGUAGE", "FUNCNAME"}));
  Table *params = FunctionFindTable(function, "PARAMS");
  ASSERT_NE(params, nullptr);
  // The PARAMS table is laid out by the cached RFC_FUNINT structure.
  EXPECT_EQ(params->structure, DictionaryCacheFind(session_, "RFC_FUNINT"));
  // Used as discovered: it reports STFC_CONNECTION's three rows.
  ParameterSetText(FunctionFindImport(function, "FUNCNAME"), "STFC_CONNECTION");
  ASSERT_EQ(FunctionCall(session_, function), 0) << session_->message;
  ASSERT_EQ(TableGetRowCount(params), 3u);
  EXPECT_EQ(Text(TableGetFieldText(params, 1, "PARAMETER")), "REQUTEXT");
  // Rows are counted from 1, and field names match regardless of case. Row 3 is RESPTEXT, whose
  // class is E.
  EXPECT_EQ(Text(TableGetFieldText(params, 3, "paramclass")), "E");
  // Row 1 reports REQUTEXT's length, 255, the same length discovery gave it above.
  EXPECT_EQ(TableGetFieldInt(params, 1, "INTLENGTH"), 255);
  FunctionDestroy(function);
}

} // namespace

