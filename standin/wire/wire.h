// Wire: the messages that travel between the RFC library and the simulated
// system, on every transport, and their codec.
//
// A message is a 12-byte header and a body:
//   bytes 0..3  "VRFC"
//   byte  4     version (kWireVersion)
//   byte  5     kind (WireKind)
//   bytes 6..7  flags, 0
//   bytes 8..11 body length, unsigned 32-bit little-endian
// The body is a run of items: tag (unsigned 16-bit), length (unsigned
// 32-bit), then that many bytes. Integers inside items are unsigned 32-bit
// little-endian. Values, layouts, fields and tables are items whose bytes are
// again a run of items. The decoder checks every length against what is
// left, accepts only the tags that the context allows, and checks that a
// value's bytes and a table's rows match their layout, so a receiver never
// reads outside a value, a row or the message, whatever the peer sent.
// A table's rows come last in it, after its name, layout and row count, and
// a reply's tables come after its status, so that a receiver can place each
// row as it arrives. A call carries each row whole, layout.length bytes. A
// reply carries each row without its trailing blanks: an unsigned 32-bit
// count of the bytes up to its last byte that is not a blank (0x20), then
// those bytes; the receiver restores the blanks up to the layout's length.
// A row count must match the rows' bytes (a layout of 0 bytes holds no
// rows), so a count can never promise more rows than the message's bytes,
// and a reply table's restored rows stay within kWireMaxBody.
//
// Owns: nothing beyond the records it fills, and a WirePieceSource the
// pieces not yet read; callers own every other record and buffer.
#ifndef VORTEL_WIRE_WIRE_H
#define VORTEL_WIRE_WIRE_H

#include <cstdint>
#include <string>
#include <deque>
#include <string_view>
#include <vector>

constexpr uint8_t kWireVersion = 2;
constexpr size_t kWireHeaderSize = 12;
// Largest body either side accepts.
constexpr uint32_t kWireMaxBody = 1u << 30;
// The byte a reply's rows lose at their end on the wire.
constexpr char kWireBlank = ' ';
// Bytes per piece of a reply encoded in pieces.
constexpr size_t kWirePieceSize = 1 << 16;
// The key of every decoding failure.
constexpr const char *kWireProtocolKey = "RFC_ERROR_PROTOCOL";
// A layout whose type is this describes a flat structure by its fields.
constexpr uint32_t kWireStructured = 0xFFFFFFFFu;

// Item tags. A logon carries client, user, password, language; a call its
// function name, values and tables; a reply status, key, message, values
// (the exports) and tables. A value holds name, layout, bytes; a table name,
// layout, row count, rows; a layout type, length, decimals and fields; a
// field name, type, offset, length, decimals.
enum WireTag : uint16_t {
  kTagClient = 1,
  kTagUser = 2,
  kTagPassword = 3,
  kTagLanguage = 4,
  kTagFunction = 10,
  kTagValue = 11,
  kTagTable = 12,
  kTagName = 20,
  kTagLayout = 21,
  kTagBytes = 22,
  kTagRowCount = 23,
  kTagRows = 24,
  kTagType = 30,
  kTagLength = 31,
  kTagField = 32,
  kTagOffset = 33,
  kTagDecimals = 34,
  kTagStatus = 40,
  kTagKey = 41,
  kTagMessage = 42,
};

enum WireKind : uint8_t {
  kWireLogon = 1,
  kWireCall = 2,
  kWireClose = 3,
  kWireReply = 129,
};

// Reply status; the same numbers as the library's call results.
enum WireStatus : uint32_t {
  kWireOk = 0,
  kWireFailure = 1,         // key and message tell why (logon, program, protocol)
  kWireException = 2,       // ABAP exception: key = its name, message = its text
  kWireSystemException = 3, // runtime error, unknown function module, no right
};

// One field of a structured layout: RFC type code (0..10, never 5), offset
// and length in bytes inside the value.
struct WireField {
  std::string name;
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t decimals = 0;
};

// The form of a value or of a table row: a scalar RFC type code, or
// kWireStructured with fields; length is the bytes of one value or row.
struct WireLayout {
  uint32_t type = 0;
  uint32_t length = 0;
  uint32_t decimals = 0;
  std::vector<WireField> fields;
};

struct WireValue {
  std::string name;
  WireLayout layout;
  std::string bytes; // exactly layout.length bytes
};

struct WireTable {
  std::string name;
  WireLayout layout;
  uint32_t rowCount = 0;
  std::string rows; // rowCount rows of layout.length bytes
  // Set when rows holds the rows trimmed, as a reply carries them (see
  // above): a system that fills a large reply table keeps it so from the
  // start (WireAppendTrimmedRow). Only a reply carries such a table.
  bool trimmed = false;
};

struct WireLogon {
  std::string client;
  std::string user;
  std::string password;
  std::string language;
};

struct WireCall {
  std::string function;
  std::vector<WireValue> parameters;
  std::vector<WireTable> tables;
};

struct WireReply {
  uint32_t status = kWireOk;
  std::string key;
  std::string message;
  std::vector<WireValue> values; // exports
  std::vector<WireTable> tables;
};

// A decoded message: kind tells which member is filled.
struct WireMessage {
  uint8_t kind = 0;
  WireLogon logon;
  WireCall call;
  WireReply reply;
};

struct WireError {
  std::string key;
  std::string message;
  bool broken = false; // the bytes stopped coming: message is the source's why
};

// A message in pieces of at most kWirePieceSize bytes, in order: a reader
// releases each piece once read, so that a large reply never lies in memory
// whole beside what it is decoded into.
using WirePieces = std::deque<std::string>;

// Where a message's body comes from, piece by piece.
class WireSource {
public:
  virtual ~WireSource() = default;
  // Reads exactly size bytes into buffer; false with *why when they do not
  // come.
  virtual bool Read(char *buffer, size_t size, std::string *why) = 0;
};

// Bytes in memory as a source (the caller keeps them alive).
class WireMemorySource : public WireSource {
public:
  explicit WireMemorySource(std::string_view bytes = {}) : bytes_(bytes) {}
  bool Read(char *buffer, size_t size, std::string *why) override;

private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// A message in pieces as a source, from its first byte; each piece is
// released as soon as it has been read.
class WirePieceSource : public WireSource {
public:
  explicit WirePieceSource(WirePieces pieces = {}) : pieces_(std::move(pieces)) {}
  bool Read(char *buffer, size_t size, std::string *why) override;

private:
  WirePieces pieces_;
  size_t at_ = 0; // bytes of the first piece read so far
};

// Takes a message's table rows as they are decoded. Begin announces a
// table (name, layout, row count; rows empty), then Row hands over each of
// its rows, layout.length bytes, valid only during the call.
class WireRows {
public:
  virtual ~WireRows() = default;
  virtual void Begin(const WireTable &head) = 0;
  virtual void Row(const char *row) = 0;
};

std::string WireEncodeLogon(const WireLogon &logon);
std::string WireEncodeCall(const WireCall &call);
std::string WireEncodeClose();
std::string WireEncodeReply(const WireReply &reply);

// Encodes reply in pieces, releasing each table's rows once they are
// encoded (the tables keep their names, layouts and counts).
WirePieces WireEncodeReplyPieces(WireReply *reply);

// Appends one row (layout.length bytes) to a table that keeps its rows
// trimmed (table->trimmed set).
void WireAppendTrimmedRow(WireTable *table, const char *row);

// The pieces as one message.
std::string WireJoin(const WirePieces &pieces);

// Checks a message header (at least kWireHeaderSize bytes): magic,
// version, kind, flags, and a body length of at most maxBody, stored in
// *bodyLength. false with *why set.
bool WireCheckHeader(std::string_view header, uint32_t maxBody, uint32_t *bodyLength,
                     std::string *why);

// The bytes of the first top-level item of a whole message with tag (the
// function of a call, the user of a logon, the status of a reply), without
// decoding the rest. false when the message is malformed before it or has
// none.
bool WireFindItem(std::string_view message, uint16_t tag, std::string_view *bytes);

// As WireFindItem for an item that holds one unsigned 32-bit integer (a
// reply's status); false when there is none or it is not 4 bytes.
bool WireFindU32(std::string_view message, uint16_t tag, uint32_t *value);

// Decodes one whole message. false with error filled (key
// kWireProtocolKey) for anything malformed; message is then unspecified.
bool WireDecode(std::string_view bytes, WireMessage *message, WireError *error);

// Decodes the body (bodyLength bytes, from a checked header) of a message of
// kind as it comes from source: everything but table rows into *message,
// the rows through rows (message's tables stay empty). Memory grows only as
// bytes arrive, by one item or one row at a time (a reply's row restored to
// its layout's length). false with error filled:
// broken set when source failed (the stream is then lost); otherwise the
// body was malformed (key kWireProtocolKey) and the rest of it has still
// been read, so the source stands at the message's end.
bool WireDecodeBody(uint8_t kind, uint32_t bodyLength, WireSource &source, WireMessage *message,
                    WireRows &rows, WireError *error);

// Checks a layout as the decoder does: known types, every field inside the
// length. false with a reason in *why.
bool WireLayoutValid(const WireLayout &layout, std::string *why);

// Overwrites the bytes of text (a password or a message that carries one)
// before it is released.
void WireWipe(std::string *text);

// Wipes a text when its scope ends, on every path out of it: a return, a
// failure, an exception such as memory running out.
class WireWipeGuard {
public:
  explicit WireWipeGuard(std::string &text) : text_(text) {}
  ~WireWipeGuard() { WireWipe(&text_); }
  WireWipeGuard(const WireWipeGuard &) = delete;
  WireWipeGuard &operator=(const WireWipeGuard &) = delete;

private:
  std::string &text_;
};

#endif
