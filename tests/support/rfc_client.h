// Helpers for the tests of the stand-in RFC library and the simulated
// system: they drive everything through the operations of
// core/rfc_binding.h, as the access library does.
//
// Owns: each scoped helper (TestConnection, TestTable) owns what
// it opened or created and releases it at scope end.
#ifndef VORTEL_TESTS_SUPPORT_RFC_CLIENT_H
#define VORTEL_TESTS_SUPPORT_RFC_CLIENT_H

#include "core/rfc_binding.h"
#include "tests/support/test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

constexpr const char *kDemoLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// An open connection, closed at scope end: to the test system as the demo
// user, or with connection as it stands.
struct TestConnection {
  RfcHandle handle = 0;
  RfcErrorRecord error{};
  TestConnection() : TestConnection(TestSystemLogon(kDemoLogon)) {}
  explicit TestConnection(const std::string &connection) {
    handle = RfcOpenEx(connection.c_str(), &error);
  }
  ~TestConnection() {
    if (handle != 0)
      RfcClose(handle);
  }
  TestConnection(const TestConnection &) = delete;
  TestConnection &operator=(const TestConnection &) = delete;
};

// An internal table, deleted at scope end.
struct TestTable {
  ItHandle itab;
  TestTable(const char *name, uint32_t length) : itab(ItCreate(name, length, 0, 0)) {}
  ~TestTable() { ItDelete(itab); }
  TestTable(const TestTable &) = delete;
  TestTable &operator=(const TestTable &) = delete;
  uint32_t Fill() const { return ItFill(itab); }
  std::string Line(uint32_t i) const {
    const char *line = static_cast<const char *>(ItGetLine(itab, i));
    return line != nullptr ? std::string(line, ItLeng(itab)) : std::string();
  }
  void Append(const std::string &bytes) {
    char *line = static_cast<char *>(ItAppLine(itab));
    ASSERT_NE(line, nullptr);
    std::memcpy(line, bytes.data(), std::min<size_t>(bytes.size(), ItLeng(itab)));
  }
};

// text blank-padded (or cut) to n bytes.
inline std::string Fixed(const std::string &text, size_t n) {
  std::string s = text.substr(0, n);
  s.resize(n, ' ');
  return s;
}

// The characters of bytes [offset, offset + length) without trailing blanks.
inline std::string FieldText(const std::string &row, size_t offset, size_t length) {
  std::string s = row.substr(offset, length);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.pop_back();
  return s;
}

inline int32_t FieldInt(const std::string &row, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, row.data() + offset, sizeof v);
  return v;
}

inline std::string LastKey() {
  RfcErrorRecord e{};
  RfcLastErrorEx(&e);
  return e.key;
}

inline std::string LastMessage() {
  RfcErrorRecord e{};
  RfcLastErrorEx(&e);
  return e.message;
}

// One field of a structure the test installs: name, type, length.
struct TestField {
  const char *name;
  uint32_t type;
  uint32_t length;
  uint32_t decimals = 0;
};

// Installs fields as structure name; the handle, or 0 after a failed check.
inline RfcTypeHandle Install(const char *name, const std::vector<TestField> &fields) {
  std::vector<RfcFieldEntry> entries;
  for (const TestField &f : fields)
    entries.push_back({f.name, f.type, f.length, f.decimals, 0});
  RfcTypeHandle handle = 0;
  EXPECT_EQ(RfcInstallStructure(name, entries.data(), static_cast<uint32_t>(entries.size()),
                                &handle),
            0);
  return handle;
}

// The built-in row layouts RFC_FUNINT and RFC_FIELDS as the access library
// installs them, for a release 3 system (names of 10) or a later one (30).
inline std::vector<TestField> FunintFields(bool release3) {
  uint32_t n = release3 ? 10 : 30;
  return {{"PARAMCLASS", 0, 1}, {"PARAMETER", 0, 30}, {"TABNAME", 0, n}, {"FIELDNAME", 0, n},
          {"EXID", 0, 1},       {"POSITION", 8, 4},   {"OFFSET", 8, 4},  {"INTLENGTH", 8, 4},
          {"DECIMALS", 8, 4},   {"DEFAULT", 0, 21},   {"PARAMTEXT", 0, 79}};
}

inline std::vector<TestField> FieldsFields(bool release3) {
  uint32_t n = release3 ? 10 : 30;
  return {{"TABNAME", 0, n},  {"FIELDNAME", 0, n}, {"POSITION", 8, 4}, {"OFFSET", 8, 4},
          {"INTLENGTH", 8, 4}, {"DECIMALS", 8, 4},  {"EXID", 0, 1}};
}

// Calls function with one character import (name, value of length bytes)
// and one table; returns the RfcCallReceive result.
inline int CallWithTable(RfcHandle handle, const char *function, const char *import,
                         const std::string &value, const char *table, RfcTypeHandle rowType,
                         ItHandle itab, char **exception) {
  std::string bytes = value;
  RfcParameter sending[] = {
      {import, static_cast<uint32_t>(std::strlen(import)), kRfcTypeChar,
       static_cast<uint32_t>(bytes.size()), &bytes[0]},
      {}};
  RfcParameter receiving[] = {{}};
  RfcTable tables[] = {
      {table, static_cast<uint32_t>(std::strlen(table)), rowType, ItLeng(itab), itab, 0, 0}, {}};
  return RfcCallReceive(handle, function, sending, receiving, tables, exception);
}

// One row of RFC_GET_STRUCTURE_DEFINITION's FIELDS.
struct TestFieldRow {
  std::string name;
  int32_t position, offset, intlength, decimals;
  std::string exid;
};

struct TestDefinition {
  int result = -1; // of RfcCallReceive
  int32_t length = 0;
  std::vector<TestFieldRow> fields;
};

// Reads a structure's definition with RFC_GET_STRUCTURE_DEFINITION, its
// FIELDS rows in the RFC_FIELDS layout of the release (release 3: names of
// 10 characters at 0 and 10, integers from 20; later: 30 at 0 and 30,
// integers from 60).
inline TestDefinition Define(RfcHandle handle, bool release3, const std::string &name) {
  TestDefinition d;
  size_t n = release3 ? 10 : 30;
  RfcTypeHandle rowType = Install("RFC_FIELDS", FieldsFields(release3));
  TestTable fields("FIELDS", release3 ? 40 : 80);
  std::string tabname = Fixed(name, n);
  RfcParameter sending[] = {{"TABNAME", 7, kRfcTypeChar, static_cast<uint32_t>(n), &tabname[0]},
                            {}};
  RfcParameter receiving[] = {{"TABLENGTH", 9, kRfcTypeInt, 4, &d.length}, {}};
  RfcTable tables[] = {{"FIELDS", 6, rowType, ItLeng(fields.itab), fields.itab, 0, 0}, {}};
  char *exception = nullptr;
  d.result = RfcCallReceive(handle, "RFC_GET_STRUCTURE_DEFINITION", sending, receiving, tables,
                            &exception);
  for (uint32_t i = 1; i <= fields.Fill(); ++i) {
    std::string row = fields.Line(i);
    size_t at = 2 * n;
    d.fields.push_back({FieldText(row, n, n), FieldInt(row, at), FieldInt(row, at + 4),
                        FieldInt(row, at + 8), FieldInt(row, at + 12),
                        FieldText(row, at + 16, 1)});
  }
  return d;
}

// The RFC type code of a structure definition's EXID letter.
inline uint32_t TypeOfLetter(const std::string &exid) {
  static const std::string letters = "CDPTX?NFIsb";
  size_t at = exid.empty() ? 0 : letters.find(exid[0]);
  return at == std::string::npos ? kRfcTypeBytes : static_cast<uint32_t>(at);
}

// Installs a structure as the access library does from its definition.
inline RfcTypeHandle InstallDefinition(const std::string &name, const TestDefinition &d) {
  std::vector<TestField> fields;
  for (const TestFieldRow &f : d.fields)
    fields.push_back({f.name.c_str(), TypeOfLetter(f.exid), static_cast<uint32_t>(f.intlength),
                      static_cast<uint32_t>(f.decimals)});
  return Install(name.c_str(), fields);
}

#endif
