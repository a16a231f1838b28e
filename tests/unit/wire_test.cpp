// The message codec and the value marshalling shared by the RFC library and
// the simulated system: round trips, malformed messages (every one an error
// with the protocol key, never a crash or a read outside the message), and
// the receiving side's length rules per type.
#include "wire/marshal.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

WireLayout Structure(std::vector<WireField> fields) {
  WireLayout layout;
  layout.fields = std::move(fields);
  EXPECT_TRUE(MarshalLayOut(&layout));
  return layout;
}

WireLayout Scalar(uint32_t type, uint32_t length) {
  WireLayout layout;
  layout.type = type;
  layout.length = length;
  return layout;
}

WireCall SampleCall() {
  WireCall call;
  call.function = "STFC_STRUCTURE";
  WireLayout row = Structure({{"A", 0, 0, 3, 0}, {"N", 8, 0, 4, 0}, {"P", 2, 0, 3, 2}});
  call.parameters.push_back({"TEXT", Scalar(0, 5), "hello"});
  call.parameters.push_back({"ROW", row, std::string(row.length, 'x')});
  call.tables.push_back({"ROWS", row, 2, std::string(2 * row.length, 'y')});
  return call;
}

// Raw message bytes: header and body as given.
std::string Frame(uint8_t kind, const std::string &body, uint8_t version = kWireVersion) {
  std::string out = "VRFC";
  out.push_back(static_cast<char>(version));
  out.push_back(static_cast<char>(kind));
  out.append(2, '\0');
  uint32_t n = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return out + body;
}

std::string Item(uint16_t tag, const std::string &bytes) {
  std::string out;
  out.push_back(static_cast<char>(tag & 0xFF));
  out.push_back(static_cast<char>(tag >> 8));
  uint32_t n = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return out + bytes;
}

std::string U32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

std::string LayoutItem(uint32_t type, uint32_t length, const std::string &fields = "") {
  return Item(kTagLayout, Item(kTagType, U32(type)) + Item(kTagLength, U32(length)) + fields);
}

// A reply of one table T: rowCount rows of length bytes, its rows item as
// given.
std::string ReplyRows(uint32_t length, uint32_t rowCount, const std::string &rows) {
  return Frame(kWireReply, Item(kTagStatus, U32(0)) +
                               Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, length) +
                                                   Item(kTagRowCount, U32(rowCount)) +
                                                   Item(kTagRows, rows)));
}

std::string FieldItem(const char *name, uint32_t type, uint32_t offset, uint32_t length) {
  return Item(kTagField, Item(kTagName, name) + Item(kTagType, U32(type)) +
                             Item(kTagOffset, U32(offset)) + Item(kTagLength, U32(length)));
}

// After a successful decode, everything a receiver reads lies inside.
void ExpectConsistent(const WireMessage &m) {
  std::string why;
  for (const auto *values : {&m.call.parameters, &m.reply.values})
    for (const WireValue &v : *values) {
      EXPECT_EQ(v.bytes.size(), v.layout.length);
      EXPECT_TRUE(WireLayoutValid(v.layout, &why)) << why;
    }
  for (const auto *tables : {&m.call.tables, &m.reply.tables})
    for (const WireTable &t : *tables) {
      EXPECT_EQ(t.rows.size(), uint64_t{t.rowCount} * t.layout.length);
      EXPECT_TRUE(WireLayoutValid(t.layout, &why)) << why;
    }
}

TEST(RfcWire, CallAndReplyRoundTrip) {
  WireCall call = SampleCall();
  WireMessage m;
  WireError error;
  ASSERT_TRUE(WireDecode(WireEncodeCall(call), &m, &error)) << error.message;
  ASSERT_EQ(m.kind, kWireCall);
  EXPECT_EQ(m.call.function, "STFC_STRUCTURE");
  ASSERT_EQ(m.call.parameters.size(), 2u);
  EXPECT_EQ(m.call.parameters[0].bytes, "hello");
  EXPECT_EQ(m.call.parameters[1].layout.fields.size(), 3u);
  EXPECT_EQ(m.call.parameters[1].layout.fields[1].offset, 4u);
  EXPECT_EQ(m.call.parameters[1].layout.fields[2].decimals, 2u);
  ASSERT_EQ(m.call.tables.size(), 1u);
  EXPECT_EQ(m.call.tables[0].rowCount, 2u);
  EXPECT_EQ(m.call.tables[0].rows, call.tables[0].rows);

  WireReply reply;
  reply.status = kWireException;
  reply.key = "NOT_FOUND";
  reply.message = "Table X not found";
  ASSERT_TRUE(WireDecode(WireEncodeReply(reply), &m, &error));
  EXPECT_EQ(m.kind, kWireReply);
  EXPECT_EQ(m.reply.status, kWireException);
  EXPECT_EQ(m.reply.key, "NOT_FOUND");
  EXPECT_EQ(m.reply.message, "Table X not found");

  WireLogon logon{"800", "DEMO", "secret", "E"};
  ASSERT_TRUE(WireDecode(WireEncodeLogon(logon), &m, &error));
  EXPECT_EQ(m.logon.password, "secret");
  ASSERT_TRUE(WireDecode(WireEncodeClose(), &m, &error));
  EXPECT_EQ(m.kind, kWireClose);
}

TEST(RfcWire, EveryTruncationIsAnError) {
  WireReply reply;
  reply.values = SampleCall().parameters;
  reply.tables = SampleCall().tables;
  for (const std::string &message : {WireEncodeCall(SampleCall()), WireEncodeReply(reply)}) {
    for (size_t n = 0; n < message.size(); ++n) {
      // A copy of exactly n bytes, so the sanitizer sees any read past it.
      std::vector<char> cut(message.begin(), message.begin() + static_cast<long>(n));
      WireMessage m;
      WireError error;
      EXPECT_FALSE(WireDecode(std::string_view(cut.data(), n), &m, &error)) << n;
      EXPECT_EQ(error.key, kWireProtocolKey);
      EXPECT_FALSE(error.message.empty());
    }
  }
}

TEST(RfcWire, GarbledBytesGiveAnErrorOrAConsistentMessage) {
  const std::string message = WireEncodeCall(SampleCall());
  std::mt19937 random(7);
  int rejected = 0;
  for (size_t at = 0; at < message.size(); ++at) {
    for (int flip : {0x01, 0x80, 0xFF, static_cast<int>(random() & 0xFF) | 1}) {
      std::vector<char> garbled(message.begin(), message.end());
      garbled[at] = static_cast<char>(garbled[at] ^ flip);
      WireMessage m;
      WireError error;
      if (WireDecode(std::string_view(garbled.data(), garbled.size()), &m, &error)) {
        ExpectConsistent(m);
      } else {
        EXPECT_EQ(error.key, kWireProtocolKey);
        ++rejected;
      }
    }
  }
  EXPECT_GT(rejected, 0);
}

TEST(RfcWire, MalformedMessagesAreRejected) {
  const std::string fn = Item(kTagFunction, "F");
  const std::string good = Item(kTagName, "V") + LayoutItem(0, 2) + Item(kTagBytes, "ab");
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", "XRFC" + Frame(kWireCall, fn).substr(4)},
      {"the version before", Frame(kWireCall, fn, kWireVersion - 1)},
      {"an unknown version", Frame(kWireCall, fn, kWireVersion + 1)},
      {"a reply of the version before", Frame(kWireReply, Item(kTagStatus, U32(0)), kWireVersion - 1)},
      {"unknown kind", Frame(77, fn)},
      {"flags set", Frame(kWireCall, fn).replace(6, 1, "\x01")},
      {"body longer than header says", Frame(kWireCall, fn) + "x"},
      {"body shorter than header says", Frame(kWireCall, fn).substr(0, 12 + fn.size() - 1)},
      {"item length past the end", Frame(kWireCall, fn.substr(0, 2) + U32(1000) + "F")},
      {"unknown tag in a call", Frame(kWireCall, fn + Item(99, "x"))},
      {"logon tag in a call", Frame(kWireCall, fn + Item(kTagPassword, "x"))},
      {"item in a close", Frame(kWireClose, fn)},
      {"call without function", Frame(kWireCall, "")},
      {"repeated function", Frame(kWireCall, fn + fn)},
      {"reply without status", Frame(kWireReply, Item(kTagKey, "K"))},
      {"unknown status", Frame(kWireReply, Item(kTagStatus, U32(9)))},
      {"integer of 3 bytes", Frame(kWireReply, Item(kTagStatus, "\0\0\0"))},
      {"value bytes shorter than layout",
       Frame(kWireCall, fn + Item(kTagValue, Item(kTagName, "V") + LayoutItem(0, 3) +
                                                  Item(kTagBytes, "ab")))},
      {"value without bytes", Frame(kWireCall, fn + Item(kTagValue, Item(kTagName, "V") +
                                                                        LayoutItem(0, 2)))},
      {"value with unknown tag", Frame(kWireCall, fn + Item(kTagValue, good + Item(98, "")))},
      {"table type code", Frame(kWireCall, fn + Item(kTagValue, Item(kTagName, "V") +
                                                                    LayoutItem(5, 2) +
                                                                    Item(kTagBytes, "ab")))},
      {"type code above 10", Frame(kWireCall, fn + Item(kTagValue, Item(kTagName, "V") +
                                                                       LayoutItem(11, 2) +
                                                                       Item(kTagBytes, "ab")))},
      {"field outside its structure",
       Frame(kWireCall,
             fn + Item(kTagValue, Item(kTagName, "V") +
                                      LayoutItem(kWireStructured, 4, FieldItem("A", 0, 2, 3)) +
                                      Item(kTagBytes, "abcd")))},
      {"field offset far outside",
       Frame(kWireCall, fn + Item(kTagValue, Item(kTagName, "V") +
                                                 LayoutItem(kWireStructured, 4,
                                                            FieldItem("A", 0, 0xFFFFFFFF, 2)) +
                                                 Item(kTagBytes, "abcd")))},
      {"fields on a scalar layout",
       Frame(kWireCall, fn + Item(kTagValue, Item(kTagName, "V") +
                                                 LayoutItem(0, 4, FieldItem("A", 0, 0, 2)) +
                                                 Item(kTagBytes, "abcd")))},
      {"rows do not match count",
       Frame(kWireCall, fn + Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 2) +
                                                 Item(kTagRowCount, U32(3)) +
                                                 Item(kTagRows, "abcd")))},
      {"4294967295 rows of 0 bytes",
       Frame(kWireCall, fn + Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 0) +
                                                 Item(kTagRowCount, U32(0xFFFFFFFF)) +
                                                 Item(kTagRows, "")))},
      {"4294967295 rows of 0 bytes in a reply",
       Frame(kWireReply, Item(kTagStatus, U32(0)) +
                             Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 0) +
                                                 Item(kTagRowCount, U32(0xFFFFFFFF)) +
                                                 Item(kTagRows, "")))},
      {"rows before the row count",
       Frame(kWireCall, fn + Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 2) +
                                                 Item(kTagRows, "ab") +
                                                 Item(kTagRowCount, U32(1))))},
      {"rows longer than the table item",
       Frame(kWireCall, fn + Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 2) +
                                                 Item(kTagRowCount, U32(1)) +
                                                 Item(kTagRows, "ab").substr(0, 7)))},
      {"a table before the status of a reply",
       Frame(kWireReply, Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 2) +
                                             Item(kTagRowCount, U32(1)) + Item(kTagRows, "ab")) +
                             Item(kTagStatus, U32(0)))},
      {"a reply row longer than its layout",
       ReplyRows(2, 1, U32(3) + "abc")},
      {"reply rows shorter than their counts",
       ReplyRows(2, 2, U32(0) + "ab")},
      {"reply rows with bytes after the last row",
       ReplyRows(4, 1, U32(1) + "ab")},
      {"a reply row running past its rows",
       ReplyRows(8, 2, U32(6) + "abcd" + U32(0))},
      {"reply rows restored beyond the largest body",
       ReplyRows(kWireMaxBody, 2, U32(0) + U32(0))},
      {"row count times length overflows",
       Frame(kWireCall, fn + Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 0x10000) +
                                                 Item(kTagRowCount, U32(0x10000)) +
                                                 Item(kTagRows, "")))},
  };
  for (const Case &c : cases) {
    WireMessage m;
    WireError error;
    EXPECT_FALSE(WireDecode(c.bytes, &m, &error)) << c.what;
    EXPECT_EQ(error.key, kWireProtocolKey) << c.what;
  }
  WireMessage m;
  WireError error;
  EXPECT_TRUE(WireDecode(Frame(kWireCall, fn + Item(kTagValue, good)), &m, &error))
      << error.message;
}

// A reply's rows travel without their trailing blanks and come back whole,
// whether the system kept them whole or trimmed, and whether the reply is
// read whole or piece by piece.
TEST(RfcWire, ReplyRowsLoseTrailingBlanksOnTheWireOnly) {
  const std::string line512(512, 'x');
  std::string lastBlank = line512;
  lastBlank.back() = ' ';
  const struct {
    const char *what;
    uint32_t length;
    std::vector<std::string> rows;
  } cases[] = {
      {"a row of exactly 512 characters", 512, {line512, lastBlank}},
      {"a row of all blanks", 512, {std::string(512, ' '), line512}},
      {"a last row with trailing blanks", 6, {"abcdef", "ab    "}},
      {"leading and inner blanks stay", 6, {"  a b ", std::string(" \0 \0  ", 6)}},
      {"zero bytes are not blanks", 3, {std::string("a\0\0", 3), std::string(3, '\0')}},
      {"rows across pieces", 512,
       std::vector<std::string>(2 * kWirePieceSize / 512 + 3, "row" + std::string(509, ' '))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WireTable whole{"T", Scalar(0, c.length), 0, ""};
    WireTable trimmed{"T", Scalar(0, c.length), 0, ""};
    trimmed.trimmed = true;
    for (const std::string &row : c.rows) {
      whole.rows += row;
      ++whole.rowCount;
      WireAppendTrimmedRow(&trimmed, row.data());
    }
    WireReply reply;
    reply.tables = {whole};
    const std::string encoded = WireEncodeReply(reply);
    reply.tables = {trimmed};
    WirePieces pieces = WireEncodeReplyPieces(&reply);
    EXPECT_TRUE(reply.tables[0].rows.empty()) << "the rows are released once encoded";
    EXPECT_EQ(WireJoin(pieces), encoded) << "kept trimmed, the rows encode the same";
    for (const std::string &piece : pieces)
      EXPECT_LE(piece.size(), kWirePieceSize);

    WireMessage m;
    WireError error;
    ASSERT_TRUE(WireDecode(encoded, &m, &error)) << error.message;
    ASSERT_EQ(m.reply.tables.size(), 1u);
    EXPECT_EQ(m.reply.tables[0].rowCount, whole.rowCount);
    EXPECT_EQ(m.reply.tables[0].rows, whole.rows);

    // The same reply read from its pieces in reads of odd sizes.
    WirePieceSource source(std::move(pieces));
    std::string read;
    char buffer[7];
    for (size_t left = encoded.size(); left > 0;) {
      size_t size = std::min(left, sizeof buffer);
      std::string why;
      ASSERT_TRUE(source.Read(buffer, size, &why)) << why;
      read.append(buffer, size);
      left -= size;
    }
    EXPECT_EQ(read, encoded);
    std::string why;
    EXPECT_FALSE(source.Read(buffer, 1, &why)) << "nothing after the message";
  }
}

// A source that counts what is read from it and breaks after limit bytes.
class CountingSource : public WireSource {
public:
  CountingSource(std::string body, size_t limit) : body_(std::move(body)), limit_(limit) {}
  bool Read(char *buffer, size_t size, std::string *why) override {
    if (size > body_.size() - at_ || at_ + size > limit_) {
      *why = "gone";
      return false;
    }
    std::memcpy(buffer, body_.data() + at_, size);
    at_ += size;
    return true;
  }
  size_t at() const { return at_; }

private:
  std::string body_;
  size_t limit_;
  size_t at_ = 0;
};

// Records what a decoder hands over, row by row.
struct RecordedRows : WireRows {
  std::vector<std::string> events;
  uint32_t length = 0;
  void Begin(const WireTable &head) override {
    events.push_back("table " + head.name + " " + std::to_string(head.rowCount));
    length = head.layout.length;
  }
  void Row(const char *row) override { events.emplace_back(row, length); }
};

TEST(RfcWire, ABodyFromASourceHandsOverEachRowAndStopsAtItsEnd) {
  WireReply reply;
  reply.tables.push_back({"T", Scalar(0, 2), 3, "aabbcc"});
  const std::string body = WireEncodeReply(reply).substr(kWireHeaderSize);
  const std::string broken = body + Item(99, "x");
  const std::string bad = Item(kTagStatus, U32(0)) +
                          Item(kTagTable, Item(kTagName, "T") + LayoutItem(0, 0) +
                                              Item(kTagRowCount, U32(0xFFFFFFFF)) +
                                              Item(kTagRows, "")) +
                          Item(kTagKey, std::string(1000, 'k'));
  const struct {
    const char *what;
    std::string body;
    size_t limit; // bytes the source gives
    bool ok;
    bool broken;
    std::vector<std::string> events;
  } cases[] = {
      {"whole", body, body.size(), true, false, {"table T 3", "aa", "bb", "cc"}},
      {"breaks off inside the rows", body, body.size() - 1, false, true,
       {"table T 3", "aa", "bb"}},
      {"malformed after the rows: read to the end", broken, broken.size(), false, false,
       {"table T 3", "aa", "bb", "cc"}},
      {"a count no bytes back: nothing handed over, read to the end", bad, bad.size(), false,
       false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CountingSource source(c.body, c.limit);
    RecordedRows rows;
    WireMessage m;
    WireError error;
    EXPECT_EQ(WireDecodeBody(kWireReply, static_cast<uint32_t>(c.body.size()), source, &m, rows,
                             &error),
              c.ok)
        << error.message;
    EXPECT_EQ(error.broken, c.broken);
    EXPECT_EQ(rows.events, c.events);
    EXPECT_TRUE(m.reply.tables.empty());
    if (!c.broken) {
      EXPECT_EQ(source.at(), c.body.size());
    }
  }
}

// Scalars by the receiving side's length and type.
TEST(RfcMarshal, ScalarsTakeTheReceiversLength) {
  struct Case {
    const char *what;
    uint32_t fromType;
    std::string from;
    uint32_t toType;
    size_t toLength;
    std::string expected;
  } cases[] = {
      {"char padded with blanks", 0, "ab", 0, 4, "ab  "},
      {"char cut", 0, "abcdef", 0, 3, "abc"},
      {"date padded with zero digits", 1, "2024", 1, 8, "20240000"},
      {"time cut", 3, "1234567", 3, 6, "123456"},
      {"numeric text right-aligned", 6, "42", 6, 5, "00042"},
      {"numeric text loses leading zeros", 6, "004711", 6, 4, "4711"},
      {"numeric text too large saturates", 6, "123456", 6, 4, "9999"},
      {"raw bytes padded with zero bytes", 4, "\xAB", 4, 3, std::string("\xAB\0\0", 3)},
      {"packed right-aligned", 2, "\x12\x3C", 2, 4, std::string("\0\0\x12\x3C", 4)},
      {"packed cut where the digits are zero", 2, std::string("\0\0\x12\x3D", 4), 2, 2,
       "\x12\x3D"},
      {"packed too large saturates", 2, "\x12\x34\x5D", 2, 2, "\x99\x9D"},
      {"int4 to int2 clamps", 8, std::string("\x40\x9C\0\0", 4), 9, 2, "\xFF\x7F"},
      {"negative int2 to int4 keeps its sign", 9, "\xFE\xFF", 8, 4, "\xFE\xFF\xFF\xFF"},
      {"negative int4 to int1 gives 0", 8, "\xFF\xFF\xFF\xFF", 10, 1, std::string(1, '\0')},
      {"int1 to int4", 10, "\xC8", 8, 4, std::string("\xC8\0\0\0", 4)},
      {"float cut to fewer bytes stays inside", 7, "12345678", 7, 4, "1234"},
      {"char into numeric text right-aligned", 0, "7 ", 6, 3, "007"},
  };
  for (const Case &c : cases) {
    std::vector<char> to(c.toLength, '\x55');
    MarshalScalar(c.fromType, c.from.data(), c.from.size(), c.toType, to.data(), to.size());
    EXPECT_EQ(std::string(to.data(), to.size()), c.expected) << c.what;
  }
}

TEST(RfcMarshal, InitialValuesPerType) {
  struct Case {
    uint32_t type;
    size_t length;
    std::string expected;
  } cases[] = {
      {0, 3, "   "},
      {1, 8, "00000000"},
      {3, 6, "000000"},
      {6, 4, "0000"},
      {2, 3, std::string("\0\0\x0C", 3)},
      {4, 2, std::string(2, '\0')},
      {7, 8, std::string(8, '\0')},
      {8, 4, std::string(4, '\0')},
  };
  for (const Case &c : cases) {
    std::vector<char> value(c.length, '\x55');
    MarshalInitial(c.type, value.data(), value.size());
    EXPECT_EQ(std::string(value.data(), value.size()), c.expected) << c.type;
  }
}

// Structures go field by field by name: another order, other lengths and
// missing fields on either side.
TEST(RfcMarshal, StructuresMoveFieldByFieldByName) {
  WireLayout from = Structure({{"NAME", 0, 0, 5, 0}, {"COUNT", 8, 0, 4, 0}, {"EXTRA", 0, 0, 2, 0}});
  WireLayout to = Structure({{"count", 9, 0, 2, 0}, {"NAME", 0, 0, 3, 0}, {"DIGITS", 6, 0, 3, 0}});
  ASSERT_EQ(from.length, 16u); // NAME at 0, COUNT at 8, EXTRA at 12, rounded up to 4
  std::string source(from.length, '\0');
  std::memcpy(&source[0], "ABCDE", 5);
  int32_t count = 300;
  std::memcpy(&source[8], &count, 4);
  std::vector<char> destination(to.length, '\x55');
  MarshalValue(from, source.data(), source.size(), to, destination.data(), destination.size());
  int16_t small = 0;
  std::memcpy(&small, destination.data(), 2);
  EXPECT_EQ(small, 300);
  EXPECT_EQ(std::string(destination.data() + 2, 3), "ABC");
  EXPECT_EQ(std::string(destination.data() + 5, 3), "000"); // no source field: initial
  EXPECT_EQ(to.length, 8u);
}

TEST(RfcMarshal, BetweenScalarAndStructureTheBytesLieAsTheyAre) {
  WireLayout row = Structure({{"A", 0, 0, 2, 0}, {"B", 6, 0, 3, 0}});
  std::vector<char> destination(row.length, '\x55');
  MarshalValue(Scalar(0, 3), "xyz", 3, row, destination.data(), destination.size());
  EXPECT_EQ(std::string(destination.data(), destination.size()), "xyz00");
  std::vector<char> text(7, '\x55');
  MarshalValue(row, "ab123", 5, Scalar(0, 7), text.data(), text.size());
  EXPECT_EQ(std::string(text.data(), text.size()), "ab123  ");
}

TEST(RfcMarshal, ClipKeepsFieldsInsideTheLength) {
  WireLayout row = Structure({{"A", 0, 0, 4, 0}, {"B", 0, 0, 4, 0}, {"C", 0, 0, 4, 0}});
  WireLayout clipped = MarshalClip(row, 6);
  ASSERT_EQ(clipped.fields.size(), 2u);
  EXPECT_EQ(clipped.fields[1].length, 2u);
  std::string why;
  EXPECT_TRUE(WireLayoutValid(clipped, &why)) << why;
}

TEST(RfcMarshal, NaturalAlignment) {
  WireLayout layout = Structure({{"C", 0, 0, 1, 0},
                                 {"F", 7, 0, 8, 0},
                                 {"C2", 0, 0, 1, 0},
                                 {"S", 9, 0, 2, 0},
                                 {"C3", 0, 0, 3, 0},
                                 {"I", 8, 0, 4, 0},
                                 {"B", 10, 0, 1, 0}});
  std::vector<uint32_t> offsets;
  for (const WireField &f : layout.fields)
    offsets.push_back(f.offset);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 8, 16, 18, 20, 24, 28}));
  EXPECT_EQ(layout.length, 32u); // 29 rounded up to the float's 8
}

} // namespace
