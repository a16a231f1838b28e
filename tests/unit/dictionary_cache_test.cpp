// The dictionary cache against the embedded simulated system: the built-in
// layouts per release, structures read once per logon, refusals that ask
// nothing of R/3, installation and release.
#include "dictionary/dictionary_cache.h"

#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Field {
  std::string name;
  uint32_t offset, length, type;
  bool operator==(const Field &other) const {
    return name == other.name && offset == other.offset && length == other.length && type == other.type;
  }
};

std::ostream &operator<<(std::ostream &out, const Field &f) {
  return out << f.name << "@" << f.offset << "+" << f.length << ":" << f.type;
}

std::vector<Field> FieldsOf(const Structure *structure) {
  std::vector<Field> fields;
  for (LinkedListNode *node = structure->elements->head; node; node = node->next) {
    auto *e = static_cast<Element *>(node->item);
    EXPECT_EQ(e->decimals, 0u) << e->name;
    fields.push_back({e->name, e->offset, e->length, e->type});
  }
  return fields;
}

std::vector<std::string> CacheNames(Session *session) {
  std::vector<std::string> names;
  for (LinkedListNode *node = session->dictionaryCache->head; node; node = node->next)
    names.push_back(static_cast<Structure *>(node->item)->name);
  return names;
}

// The remote calls that the simulated system served since the last reset.
long RemoteCalls() {
  long calls = 0;
  for (const char *function : {"RFCPING", "RFC_GET_STRUCTURE_DEFINITION", "RFC_SYSTEM_INFO"})
    calls += TestSystemCallCount(function);
  return calls;
}

constexpr uint32_t C = kRfcTypeChar, I = kRfcTypeInt;

class DictionaryCacheTest : public LoggedOnTest {};

class ReleaseThreeCacheTest : public LoggedOnTest {
protected:
  const char *release() const override { return "31I"; }
};

TEST_F(DictionaryCacheTest, LogonInstallsTheLayoutsOfLaterReleases) {
  ASSERT_EQ(CacheNames(session_), (std::vector<std::string>{"RFC_FUNINT", "RFC_FIELDS"}));
  Structure *funint = DictionaryCacheFind(session_, "RFC_FUNINT");
  Structure *fields = DictionaryCacheFind(session_, "RFC_FIELDS");
  EXPECT_EQ(funint->length, 208u);
  EXPECT_EQ(fields->length, 80u);
  EXPECT_GT(funint->typeHandle, kRfcTypeLastScalar);
  EXPECT_GT(fields->typeHandle, kRfcTypeLastScalar);
  EXPECT_NE(funint->typeHandle, fields->typeHandle);
  EXPECT_EQ(FieldsOf(funint), (std::vector<Field>{{"PARAMCLASS", 0, 1, C},
                                                  {"PARAMETER", 1, 30, C},
                                                  {"TABNAME", 31, 30, C},
                                                  {"FIELDNAME", 61, 30, C},
                                                  {"EXID", 91, 1, C},
                                                  {"POSITION", 92, 4, I},
                                                  {"OFFSET", 96, 4, I},
                                                  {"INTLENGTH", 100, 4, I},
                                                  {"DECIMALS", 104, 4, I},
                                                  {"DEFAULT", 108, 21, C},
                                                  {"PARAMTEXT", 129, 79, C}}));
  EXPECT_EQ(FieldsOf(fields), (std::vector<Field>{{"TABNAME", 0, 30, C},
                                                  {"FIELDNAME", 30, 30, C},
                                                  {"POSITION", 60, 4, I},
                                                  {"OFFSET", 64, 4, I},
                                                  {"INTLENGTH", 68, 4, I},
                                                  {"DECIMALS", 72, 4, I},
                                                  {"EXID", 76, 1, C}}));
}

TEST_F(ReleaseThreeCacheTest, LogonInstallsTheReleaseThreeLayouts) {
  ASSERT_EQ(CacheNames(session_), (std::vector<std::string>{"RFC_FUNINT", "RFC_FIELDS"}));
  Structure *funint = DictionaryCacheFind(session_, "RFC_FUNINT");
  Structure *fields = DictionaryCacheFind(session_, "RFC_FIELDS");
  EXPECT_EQ(funint->length, 168u);
  EXPECT_EQ(fields->length, 40u);
  EXPECT_EQ(FieldsOf(funint), (std::vector<Field>{{"PARAMCLASS", 0, 1, C},
                                                  {"PARAMETER", 1, 30, C},
                                                  {"TABNAME", 31, 10, C},
                                                  {"FIELDNAME", 41, 10, C},
                                                  {"EXID", 51, 1, C},
                                                  {"POSITION", 52, 4, I},
                                                  {"OFFSET", 56, 4, I},
                                                  {"INTLENGTH", 60, 4, I},
                                                  {"DECIMALS", 64, 4, I},
                                                  {"DEFAULT", 68, 21, C},
                                                  {"PARAMTEXT", 89, 79, C}}));
  EXPECT_EQ(FieldsOf(fields), (std::vector<Field>{{"TABNAME", 0, 10, C},
                                                  {"FIELDNAME", 10, 10, C},
                                                  {"POSITION", 20, 4, I},
                                                  {"OFFSET", 24, 4, I},
                                                  {"INTLENGTH", 28, 4, I},
                                                  {"DECIMALS", 32, 4, I},
                                                  {"EXID", 36, 1, C}}));
}

TEST_F(ReleaseThreeCacheTest, NamesUpToTenCharactersAreRead) {
  Structure *rfctest = DictionaryCacheGet(session_, "RFCTEST");
  ASSERT_NE(rfctest, nullptr) << session_->message;
  EXPECT_EQ(StructureElementCount(rfctest), 12);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheGet(session_, "ZZ_TEN_CHR"), nullptr); // asked, not there
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheRemote);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 2);
  // Eleven characters do not fit TABNAME on release 3: refused, not cut.
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheGet(session_, "RFCTEST_ABC"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 2);
}

TEST_F(DictionaryCacheTest, AStructureIsReadOnceAndLaidOutByTypeLetter) {
  Structure *rfctest = DictionaryCacheGet(session_, "ZALLTYPES");
  ASSERT_NE(rfctest, nullptr) << session_->message;
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 1);
  EXPECT_EQ(CacheNames(session_),
            (std::vector<std::string>{"ZALLTYPES", "RFC_FUNINT", "RFC_FIELDS"}));
  EXPECT_GT(rfctest->typeHandle, kRfcTypeLastScalar);
  const std::pair<const char *, uint32_t> types[] = {
      {"RFCFLOAT", kRfcTypeFloat}, {"RFCCHAR1", kRfcTypeChar},  {"RFCINT2", kRfcTypeInt2},
      {"RFCINT1", kRfcTypeInt1},   {"RFCCHAR4", kRfcTypeChar},  {"RFCINT4", kRfcTypeInt},
      {"RFCHEX3", kRfcTypeBytes},  {"RFCCHAR2", kRfcTypeChar},  {"RFCTIME", kRfcTypeTime},
      {"RFCDATE", kRfcTypeDate},   {"RFCDATA1", kRfcTypeChar},  {"RFCDATA2", kRfcTypeChar},
      {"RFCNUMC", kRfcTypeNumText}, {"RFCPACKED", kRfcTypePacked},
  };
  ASSERT_EQ(StructureElementCount(rfctest), 14);
  LinkedListNode *node = rfctest->elements->head;
  uint32_t end = 0;
  for (const auto &[name, type] : types) {
    auto *element = static_cast<Element *>(node->item);
    EXPECT_STREQ(element->name, name);
    EXPECT_EQ(element->type, type) << name;
    EXPECT_GE(element->offset, end) << name;
    end = element->offset + element->length;
    node = node->next;
  }
  EXPECT_LE(end, rfctest->length);
  EXPECT_EQ(StructureFindElement(rfctest, "RFCPACKED")->decimals, 2u);
  EXPECT_EQ(StructureFindElement(rfctest, "RFCINT4")->offset % 4, 0u);

  // A second request, in another case, asks R/3 nothing at all.
  TestSystemResetCounts();
  EXPECT_EQ(DictionaryCacheGet(session_, "zallTypes"), rfctest);
  EXPECT_EQ(RemoteCalls(), 0);
  EXPECT_EQ(CacheNames(session_).size(), 3u);
}

TEST_F(DictionaryCacheTest, AStructureR3DoesNotKnowLeavesTheCacheAsItWas) {
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheGet(session_, "ZZ_NOT_IN_DICTIONARY"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheRemote);
  EXPECT_STREQ(session_->message, "TABLE_NOT_ACTIVE\nTable ZZ_NOT_IN_DICTIONARY is not active in the dictionary");
  EXPECT_EQ(CacheNames(session_).size(), 2u);
}

TEST_F(DictionaryCacheTest, NamesThatCannotBeAskedForAreRefusedBeforeTheDefinitionIsRead) {
  const std::string thirtyOne(31, 'Z');
  for (const char *name : {thirtyOne.c_str(), ""}) {
    ErrorSet(0);
    EXPECT_EQ(DictionaryCacheGet(session_, name), nullptr) << name;
    EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument) << name;
  }
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheGet(session_, nullptr), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 0);
  // Thirty characters are asked for.
  EXPECT_EQ(DictionaryCacheGet(session_, std::string(30, 'Z').c_str()), nullptr);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 1);
}

TEST_F(DictionaryCacheTest, FindNeverAsksR3) {
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheFind(session_, "RFCTEST"), nullptr);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_EQ(DictionaryCacheFind(session_, "rfc_fields"), DictionaryCacheFind(session_, "RFC_FIELDS"));
  EXPECT_EQ(RemoteCalls(), 0);
  EXPECT_EQ(DictionaryCacheFind(nullptr, "RFCTEST"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
}

TEST_F(DictionaryCacheTest, ASessionThatNeverLoggedOnHasNoCache) {
  Session *never = SessionCreate("NEVER");
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheGet(never, "RFCTEST"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
  EXPECT_EQ(DictionaryCacheFind(never, "RFC_FIELDS"), nullptr);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheInit(never), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheNotConnected);
  EXPECT_EQ(never->dictionaryCache, nullptr);
  EXPECT_EQ(DictionaryCacheDestroy(never, StructureDestroy), 0);
  SessionDestroy(never);
}

TEST_F(DictionaryCacheTest, InitAgainStartsOverWithTheTwoLayouts) {
  ASSERT_NE(DictionaryCacheGet(session_, "RFCTEST"), nullptr);
  ASSERT_EQ(DictionaryCacheInit(session_), 1);
  ASSERT_EQ(DictionaryCacheInit(session_), 1);
  EXPECT_EQ(CacheNames(session_), (std::vector<std::string>{"RFC_FUNINT", "RFC_FIELDS"}));
  // A new logon on the same session does the same.
  ASSERT_NE(DictionaryCacheGet(session_, "RFCTEST"), nullptr);
  ASSERT_EQ(SimLogon(session_), "");
  EXPECT_EQ(CacheNames(session_), (std::vector<std::string>{"RFC_FUNINT", "RFC_FIELDS"}));
}

TEST_F(DictionaryCacheTest, WithoutRfcFieldsNothingIsAskedOfR3) {
  // Take RFC_FIELDS out of the cache, keep RFC_FUNINT.
  LinkedList *cache = session_->dictionaryCache;
  auto *funint = static_cast<Structure *>(LinkedListRemoveFirst(cache));
  StructureDestroy(static_cast<Structure *>(LinkedListRemoveFirst(cache)));
  LinkedListPrepend(cache, funint);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheGet(session_, "RFCTEST"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
  EXPECT_EQ(RemoteCalls(), 0);
  EXPECT_EQ(CacheNames(session_), (std::vector<std::string>{"RFC_FUNINT"}));
}

TEST_F(DictionaryCacheTest, ALostConnectionStopsReadsAndSetUp) {
  if (TestSystemIsServed())
    GTEST_SKIP() << kTestSystemNoDrop;
  TestSystemDropConnection(session_->rfcHandle);
  ErrorSet(0);
  // The release cannot be read: no layout is guessed, nothing is asked.
  EXPECT_EQ(DictionaryCacheGet(session_, "RFCTEST"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheNotConnected);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 0);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheInit(session_), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheNotConnected);
  EXPECT_EQ(CacheNames(session_).size(), 2u);
  // Cached structures are still served.
  EXPECT_NE(DictionaryCacheGet(session_, "RFC_FUNINT"), nullptr);
}

TEST_F(DictionaryCacheTest, TypeLetters) {
  const std::pair<const char *, uint32_t> cases[] = {
      {"C", 0}, {"c", 0}, {"D", 1}, {"d", 1}, {"P", 2},  {"p", 2},  {"T", 3}, {"t", 3}, {"N", 6},
      {"n", 6}, {"F", 7}, {"f", 7}, {"I", 8}, {"i", 8},  {"S", 9},  {"s", 9}, {"B", 10}, {"b", 10},
      {"", 0},  {"X", 4}, {"x", 4}, {"g", 4}, {"u", 4},  {"Pz", 2},
  };
  for (const auto &[letter, type] : cases)
    EXPECT_EQ(DictionaryCacheTypeFromExid(letter), type) << "'" << letter << "'";
  EXPECT_EQ(DictionaryCacheTypeFromExid(nullptr), 0u);
}

TEST_F(DictionaryCacheTest, AddInstallsAndPutsAtTheHead) {
  Structure *local = StructureCreate("ZLOCAL", 12, 0);
  StructureAddNewElement(local, "A", 8, 0, kRfcTypeFloat, 0);
  StructureAddNewElement(local, "B", 4, 8, kRfcTypeInt, 0);
  ASSERT_EQ(DictionaryCacheAdd(session_, local, 0), 1);
  EXPECT_GT(local->typeHandle, kRfcTypeLastScalar);
  EXPECT_EQ(CacheNames(session_).front(), "ZLOCAL");
  EXPECT_EQ(DictionaryCacheGet(session_, "zlocal"), local);

  // With the check first, a name R/3 knows is read from R/3, and the
  // structure handed in stays the caller's.
  Structure *mine = StructureCreate("RFCTEST", 1, 0);
  EXPECT_EQ(DictionaryCacheAdd(session_, mine, 1), 0);
  EXPECT_NE(DictionaryCacheFind(session_, "RFCTEST"), mine);
  EXPECT_EQ(TestSystemCallCount("RFC_GET_STRUCTURE_DEFINITION"), 1);
  StructureDestroy(mine);

  Structure nameless{};
  for (Structure *bad : {static_cast<Structure *>(nullptr), &nameless}) {
    ErrorSet(0);
    EXPECT_EQ(DictionaryCacheAdd(session_, bad, 0), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
  }
}

TEST_F(DictionaryCacheTest, InstallHandsTheFieldsInOrderAndReportsRefusals) {
  Structure *good = StructureCreate("ZGOOD", 4, 0);
  StructureAddNewElement(good, "I", 4, 0, kRfcTypeInt, 0);
  RfcTypeHandle handle = DictionaryCacheInstall(good);
  EXPECT_GT(handle, kRfcTypeLastScalar);
  EXPECT_EQ(good->typeHandle, handle);
  // The same fields again give the same handle.
  EXPECT_EQ(DictionaryCacheInstall(good), handle);

  // A field of the table type is no flat field: the library refuses it.
  Structure *bad = StructureCreate("ZBAD", 4, 0);
  StructureAddNewElement(bad, "T", 4, 0, kRfcTypeTable, 0);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheInstall(bad), kDictionaryCacheInstallRefused);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheRemote);
  EXPECT_EQ(bad->typeHandle, 0u);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheInstall(nullptr), 0u);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
  StructureDestroy(good);
  StructureDestroy(bad);
}

int released = 0;
void CountAndRelease(Structure *structure) {
  ++released;
  StructureDestroy(structure);
}

TEST_F(DictionaryCacheTest, DestroyReleasesEveryStructureOnce) {
  ASSERT_NE(DictionaryCacheGet(session_, "RFCTEST"), nullptr);
  released = 0;
  EXPECT_EQ(DictionaryCacheDestroy(session_, CountAndRelease), 1);
  EXPECT_EQ(released, 3);
  EXPECT_EQ(session_->dictionaryCache, nullptr);
  EXPECT_EQ(DictionaryCacheDestroy(session_, CountAndRelease), 0);
  EXPECT_EQ(released, 3);
  ErrorSet(0);
  EXPECT_EQ(DictionaryCacheDestroy(nullptr, CountAndRelease), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorDictionaryCacheArgument);
}

TEST_F(DictionaryCacheTest, TablesLaidOutByACachedStructure) {
  Table *params = TableCreateForStructure(session_, "PARAMS", "rfc_funint");
  ASSERT_NE(params, nullptr);
  Structure *funint = DictionaryCacheFind(session_, "RFC_FUNINT");
  EXPECT_EQ(params->structure, funint);
  EXPECT_EQ(params->typeHandle, funint->typeHandle);
  EXPECT_EQ(params->rowLength, 208u);
  EXPECT_STREQ(params->name, "PARAMS");
  TableDestroy(params);
  ErrorSet(0);
  EXPECT_EQ(TableCreateForStructure(session_, "X", "ZZ_NOT_IN_DICTIONARY"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorTableNotFound);
}

} // namespace
