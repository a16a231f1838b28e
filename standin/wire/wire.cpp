// Wire: message codec (see wire.h for the format).
#include "wire/wire.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kMagic[4] = {'V', 'R', 'F', 'C'};

void encodeU32(char *out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t getU32(const char *p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// The tag and length of the 6-byte item header at p.
void itemHeader(const char *p, uint16_t *tag, uint32_t *length) {
  *tag = static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                               (static_cast<unsigned char>(p[1]) << 8));
  *length = getU32(p + 2);
}

// The count of a row's bytes up to its last one that is not a blank, in
// the 4 bytes of count; returns it.
size_t trimmedCount(const char *row, size_t length, char *count) {
  while (length > 0 && row[length - 1] == kWireBlank)
    --length;
  encodeU32(count, static_cast<uint32_t>(length));
  return length;
}

constexpr size_t kWhole = SIZE_MAX; // a piece size: the message in one piece

// Writes a message straight into its pieces, each item once: an item's
// header goes out with length 0 and is completed when the item ends, so
// nothing is built apart and copied in.
class Writer {
public:
  Writer(WireKind kind, size_t pieceSize) : pieceSize_(pieceSize) {
    char header[kWireHeaderSize] = {kMagic[0], kMagic[1], kMagic[2], kMagic[3],
                                    static_cast<char>(kWireVersion), static_cast<char>(kind)};
    put(header, sizeof header);
  }

  void put(const char *bytes, size_t size) {
    while (size > 0) {
      if (pieces_.empty() || pieces_.back().size() == pieceSize_)
        newPiece();
      std::string &piece = pieces_.back();
      size_t room = std::min(size, pieceSize_ - piece.size());
      piece.append(bytes, room);
      bytes += room;
      size -= room;
      at_ += room;
    }
  }

  void putU32(uint32_t v) {
    char bytes[4];
    encodeU32(bytes, v);
    put(bytes, sizeof bytes);
  }

  // Starts an item; the mark it returns ends it.
  uint64_t open(uint16_t tag) {
    char header[6] = {static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8)};
    put(header, sizeof header);
    return at_;
  }
  void close(uint64_t mark) { patch(mark - 4, static_cast<uint32_t>(at_ - mark)); }

  void item(uint16_t tag, std::string_view bytes) {
    uint64_t mark = open(tag);
    put(bytes.data(), bytes.size());
    close(mark);
  }
  void u32Item(uint16_t tag, uint32_t v) {
    uint64_t mark = open(tag);
    putU32(v);
    close(mark);
  }

  // The rows of a table as the kind of message carries them.
  void rows(const WireTable &t, bool trimmed) {
    uint64_t mark = open(kTagRows);
    size_t length = t.layout.length;
    if (!trimmed || length == 0 || t.trimmed) {
      put(t.rows.data(), t.trimmed ? t.rows.size() : size_t{t.rowCount} * length);
    } else {
      for (uint32_t i = 0; i < t.rowCount; ++i) {
        const char *row = t.rows.data() + size_t{i} * length;
        char count[4];
        size_t kept = trimmedCount(row, length, count);
        put(count, sizeof count);
        put(row, kept);
      }
    }
    close(mark);
  }

  WirePieces finish() {
    patch(8, static_cast<uint32_t>(at_ - kWireHeaderSize));
    return std::move(pieces_);
  }

private:
  void newPiece() {
    pieces_.emplace_back();
    starts_.push_back(at_);
    if (pieceSize_ != kWhole)
      pieces_.back().reserve(pieceSize_);
  }

  // Overwrites the 4 bytes at position with v, wherever the pieces split them.
  void patch(uint64_t position, uint32_t v) {
    char bytes[4];
    encodeU32(bytes, v);
    size_t piece = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) -
                                       starts_.begin()) - 1;
    for (char byte : bytes) {
      while (position - starts_[piece] >= pieces_[piece].size())
        ++piece;
      pieces_[piece][static_cast<size_t>(position - starts_[piece])] = byte;
      ++position;
    }
  }

  size_t pieceSize_;
  WirePieces pieces_;
  std::vector<uint64_t> starts_; // where each piece starts in the message
  uint64_t at_ = 0;              // bytes written
};

void putLayout(Writer &out, const WireLayout &layout) {
  uint64_t mark = out.open(kTagLayout);
  out.u32Item(kTagType, layout.type);
  out.u32Item(kTagLength, layout.length);
  out.u32Item(kTagDecimals, layout.decimals);
  for (const WireField &f : layout.fields) {
    uint64_t field = out.open(kTagField);
    out.item(kTagName, f.name);
    out.u32Item(kTagType, f.type);
    out.u32Item(kTagOffset, f.offset);
    out.u32Item(kTagLength, f.length);
    out.u32Item(kTagDecimals, f.decimals);
    out.close(field);
  }
  out.close(mark);
}

void putValues(Writer &out, const std::vector<WireValue> &values) {
  for (const WireValue &v : values) {
    uint64_t mark = out.open(kTagValue);
    out.item(kTagName, v.name);
    putLayout(out, v.layout);
    out.item(kTagBytes, v.bytes);
    out.close(mark);
  }
}

// A table; its rows trimmed of trailing blanks when the message kind
// carries them so.
void putTable(Writer &out, const WireTable &t, bool trimmed) {
  uint64_t mark = out.open(kTagTable);
  out.item(kTagName, t.name);
  putLayout(out, t.layout);
  out.u32Item(kTagRowCount, t.rowCount);
  out.rows(t, trimmed);
  out.close(mark);
}

std::string whole(Writer &out) { return std::move(out.finish().front()); }

// Decoding ------------------------------------------------------------------

struct Item {
  uint16_t tag;
  std::string_view bytes;
};

// Splits a run of items; false when an item header or its bytes run past
// the end.
bool splitItems(std::string_view run, std::vector<Item> *items, WireError *error) {
  size_t at = 0;
  while (at < run.size()) {
    if (run.size() - at < 6) {
      *error = {kWireProtocolKey, "Truncated item header"};
      return false;
    }
    uint16_t tag = 0;
    uint32_t length = 0;
    itemHeader(run.data() + at, &tag, &length);
    at += 6;
    if (length > run.size() - at) {
      *error = {kWireProtocolKey, "Truncated value of item " + std::to_string(tag)};
      return false;
    }
    items->push_back({tag, run.substr(at, length)});
    at += length;
  }
  return true;
}

bool fail(WireError *error, const std::string &text) {
  *error = {kWireProtocolKey, text};
  return false;
}

bool unknownTag(WireError *error, uint16_t tag, const char *context) {
  return fail(error, "Unknown tag " + std::to_string(tag) + " in " + context);
}

bool readU32(const Item &item, uint32_t *v, WireError *error) {
  if (item.bytes.size() != 4)
    return fail(error, "Integer item " + std::to_string(item.tag) + " is not 4 bytes long");
  *v = getU32(item.bytes.data());
  return true;
}

// Tracks which singular tags a record has seen, so that a repeated or a
// missing one is an error.
class Seen {
public:
  bool once(uint16_t tag, WireError *error) {
    for (uint16_t t : tags_)
      if (t == tag)
        return fail(error, "Repeated tag " + std::to_string(tag));
    tags_.push_back(tag);
    return true;
  }
  bool has(uint16_t tag) const {
    for (uint16_t t : tags_)
      if (t == tag)
        return true;
    return false;
  }
  bool require(std::initializer_list<uint16_t> tags, const char *context, WireError *error) const {
    for (uint16_t t : tags)
      if (!has(t))
        return fail(error, "Missing tag " + std::to_string(t) + " in " + context);
    return true;
  }

private:
  std::vector<uint16_t> tags_;
};

// An integer item of a record and where its value goes.
struct U32Slot {
  uint16_t tag;
  uint32_t *value;
};

// Reads an integer item into the slot of its tag; false with *error for a
// tag that no slot has (named with context) or a malformed integer.
bool readU32Item(const Item &item, std::initializer_list<U32Slot> slots, const char *context,
                 WireError *error) {
  for (const U32Slot &slot : slots)
    if (slot.tag == item.tag)
      return readU32(item, slot.value, error);
  return unknownTag(error, item.tag, context);
}

bool decodeField(std::string_view run, WireField *field, WireError *error) {
  std::vector<Item> items;
  if (!splitItems(run, &items, error))
    return false;
  Seen seen;
  for (const Item &item : items) {
    if (!seen.once(item.tag, error))
      return false;
    if (item.tag == kTagName)
      field->name.assign(item.bytes);
    else if (!readU32Item(item,
                          {{kTagType, &field->type},
                           {kTagOffset, &field->offset},
                           {kTagLength, &field->length},
                           {kTagDecimals, &field->decimals}},
                          "a field", error))
      return false;
  }
  return seen.require({kTagName, kTagType, kTagOffset, kTagLength}, "a field", error);
}

bool decodeLayout(std::string_view run, WireLayout *layout, WireError *error) {
  std::vector<Item> items;
  if (!splitItems(run, &items, error))
    return false;
  Seen seen;
  for (const Item &item : items) {
    if (item.tag == kTagField) {
      WireField field;
      if (!decodeField(item.bytes, &field, error))
        return false;
      layout->fields.push_back(std::move(field));
      continue;
    }
    if (!seen.once(item.tag, error) ||
        !readU32Item(item,
                     {{kTagType, &layout->type},
                      {kTagLength, &layout->length},
                      {kTagDecimals, &layout->decimals}},
                     "a layout", error))
      return false;
  }
  if (!seen.require({kTagType, kTagLength}, "a layout", error))
    return false;
  std::string why;
  if (!WireLayoutValid(*layout, &why))
    return fail(error, why);
  return true;
}

// What a value's or table's own tag handler says of an item.
enum class Took { kYes, kFailed, kUnknown };

// Decodes the items of a value: name and layout here, every
// other tag by own (which returns whether it took the item).
template <typename Own>
bool decodeNamed(std::string_view run, std::string *name, WireLayout *layout, const char *context,
                 Own own, WireError *error) {
  std::vector<Item> items;
  if (!splitItems(run, &items, error))
    return false;
  Seen seen;
  for (const Item &item : items) {
    if (!seen.once(item.tag, error))
      return false;
    if (item.tag == kTagName) {
      name->assign(item.bytes);
    } else if (item.tag == kTagLayout) {
      if (!decodeLayout(item.bytes, layout, error))
        return false;
    } else {
      Took took = own(item);
      if (took == Took::kFailed)
        return false;
      if (took == Took::kUnknown)
        return unknownTag(error, item.tag, context);
    }
  }
  return seen.require({kTagName, kTagLayout}, context, error);
}

bool decodeValue(std::string_view run, WireValue *value, WireError *error) {
  bool hasBytes = false;
  auto own = [&](const Item &item) {
    if (item.tag != kTagBytes)
      return Took::kUnknown;
    value->bytes.assign(item.bytes);
    hasBytes = true;
    return Took::kYes;
  };
  if (!decodeNamed(run, &value->name, &value->layout, "a value", own, error))
    return false;
  if (!hasBytes)
    return fail(error, "Missing tag " + std::to_string(kTagBytes) + " in a value");
  if (value->bytes.size() != value->layout.length)
    return fail(error, "Value " + value->name + " does not match its layout length");
  return true;
}

// Reads a body from its source, never past its end. Every length is
// checked against the bytes that are left before anything is allocated,
// and a buffer grows only by what has arrived.
class BodyReader {
public:
  BodyReader(WireSource &source, uint32_t length) : source_(source), length_(length) {}

  uint64_t at() const { return at_; }
  uint64_t end() const { return length_; }

  // The header of the next item, whose bytes must end by end.
  bool item(uint64_t end, uint16_t *tag, uint32_t *length, WireError *error) {
    char header[6];
    if (end - at_ < sizeof header)
      return fail(error, "Truncated item header");
    if (!read(header, sizeof header, error))
      return false;
    itemHeader(header, tag, length);
    if (*length > end - at_)
      return fail(error, "Truncated value of item " + std::to_string(*tag));
    return true;
  }

  // The next size bytes into *bytes (its capacity is kept for the next use).
  bool bytes(size_t size, std::string *bytes, WireError *error) {
    bytes->clear();
    while (bytes->size() < size) {
      size_t at = bytes->size();
      size_t piece = std::min(size - at, kPiece);
      bytes->resize(at + piece);
      if (!read(&(*bytes)[at], piece, error))
        return false;
    }
    return true;
  }

  // The next size bytes into buffer, when they end by end.
  bool into(char *buffer, size_t size, uint64_t end, WireError *error) {
    if (size > end - at_)
      return fail(error, "Truncated rows of a table");
    return size == 0 || read(buffer, size, error);
  }

  // Reads what is left of the body, so that the source stands at its end.
  bool drain(WireError *error) {
    std::string scratch;
    while (at_ < length_)
      if (!bytes(static_cast<size_t>(std::min<uint64_t>(length_ - at_, kPiece)), &scratch, error))
        return false;
    return true;
  }

private:
  static constexpr size_t kPiece = 1 << 16;

  bool read(char *buffer, size_t size, WireError *error) {
    std::string why;
    if (!source_.Read(buffer, size, &why)) {
      *error = {kWireProtocolKey, why, true};
      return false;
    }
    at_ += size;
    return true;
  }

  WireSource &source_;
  uint64_t length_;
  uint64_t at_ = 0;
};

// A row count must be backed by the rows' bytes; rows of 0 bytes would let
// any count pass that check, so a layout of 0 bytes holds no rows. Trimmed
// rows take at least their 4-byte count each and at most a whole row more.
bool checkRows(const WireTable &head, uint32_t rowsLength, bool trimmed, WireError *error) {
  if (head.rowCount > 0 && head.layout.length == 0)
    return fail(error, "Table " + head.name + " has rows of 0 bytes");
  uint64_t least = uint64_t{head.rowCount} * (trimmed ? 4 : head.layout.length);
  uint64_t most = least + (trimmed ? uint64_t{head.rowCount} * head.layout.length : 0);
  if (rowsLength < least || rowsLength > most ||
      (trimmed && uint64_t{head.rowCount} * head.layout.length > kWireMaxBody))
    return fail(error, "Rows of table " + head.name + " do not match row count and length");
  return true;
}

// Reads the table's rows, whose bytes end at end, each into row (the
// layout's length) and hands it to rows; a trimmed row gets its trailing
// blanks back.
bool readRows(BodyReader &reader, uint64_t end, const WireTable &head, bool trimmed,
              WireRows &rows, WireError *error) {
  size_t length = head.layout.length;
  std::string row(head.rowCount > 0 ? length : 0, kWireBlank);
  for (uint32_t i = 0; i < head.rowCount; ++i) {
    size_t kept = length;
    if (trimmed) {
      char count[4];
      if (!reader.into(count, sizeof count, end, error))
        return false;
      kept = getU32(count);
      if (kept > length)
        return fail(error, "A row of table " + head.name + " is longer than its layout");
    }
    if (!reader.into(&row[0], kept, end, error))
      return false;
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(kept), row.end(), kWireBlank);
    rows.Row(row.data());
  }
  if (reader.at() != end)
    return fail(error, "Rows of table " + head.name + " do not match row count and length");
  return true;
}

// Decodes the table item that ends at end: name, layout and row count, then
// the rows, each handed to rows as it arrives.
bool decodeTable(BodyReader &reader, uint64_t end, bool trimmed, WireRows &rows,
                 WireError *error) {
  WireTable head;
  Seen seen;
  std::string bytes;
  while (reader.at() < end) {
    uint16_t tag = 0;
    uint32_t length = 0;
    if (!reader.item(end, &tag, &length, error) || !seen.once(tag, error))
      return false;
    if (tag == kTagRows) {
      if (!seen.has(kTagName) || !seen.has(kTagLayout) || !seen.has(kTagRowCount))
        return fail(error, "Rows before the name, layout or row count of a table");
      if (!checkRows(head, length, trimmed, error))
        return false;
      rows.Begin(head);
      if (!readRows(reader, reader.at() + length, head, trimmed, rows, error))
        return false;
      continue;
    }
    if (!reader.bytes(length, &bytes, error))
      return false;
    if (tag == kTagName)
      head.name = bytes;
    else if (tag == kTagLayout) {
      if (!decodeLayout(bytes, &head.layout, error))
        return false;
    } else if (!readU32Item({tag, bytes}, {{kTagRowCount, &head.rowCount}}, "a table", error))
      return false;
  }
  if (!seen.require({kTagName, kTagLayout}, "a table", error))
    return false;
  if (!seen.has(kTagRowCount) || !seen.has(kTagRows))
    return fail(error, "Missing row count or rows in a table");
  return true;
}

bool takeValue(const Item &item, std::vector<WireValue> *values, WireError *error) {
  values->emplace_back();
  return decodeValue(item.bytes, &values->back(), error);
}

bool takeLogonItem(const Item &item, WireLogon *logon, WireError *error) {
  switch (item.tag) {
  case kTagClient:
    logon->client.assign(item.bytes);
    return true;
  case kTagUser:
    logon->user.assign(item.bytes);
    return true;
  case kTagPassword:
    logon->password.assign(item.bytes);
    return true;
  case kTagLanguage:
    logon->language.assign(item.bytes);
    return true;
  default:
    return unknownTag(error, item.tag, "a logon");
  }
}

bool takeReplyItem(const Item &item, WireReply *reply, WireError *error) {
  switch (item.tag) {
  case kTagValue:
    return takeValue(item, &reply->values, error);
  case kTagStatus:
    if (!readU32(item, &reply->status, error))
      return false;
    if (reply->status > kWireSystemException)
      return fail(error, "Unknown reply status");
    return true;
  case kTagKey:
    reply->key.assign(item.bytes);
    return true;
  case kTagMessage:
    reply->message.assign(item.bytes);
    return true;
  default:
    return unknownTag(error, item.tag, "a reply");
  }
}

// One top-level item other than a table, into the member of its kind.
bool takeItem(uint8_t kind, const Item &item, WireMessage *message, WireError *error) {
  switch (kind) {
  case kWireLogon:
    return takeLogonItem(item, &message->logon, error);
  case kWireCall:
    if (item.tag == kTagValue)
      return takeValue(item, &message->call.parameters, error);
    if (item.tag != kTagFunction)
      return unknownTag(error, item.tag, "a call");
    message->call.function.assign(item.bytes);
    return true;
  case kWireReply:
    return takeReplyItem(item, &message->reply, error);
  default: // a close carries nothing
    return unknownTag(error, item.tag, "a close");
  }
}

bool decodeItems(uint8_t kind, BodyReader &reader, WireMessage *message, WireRows &rows,
                 WireError *error) {
  Seen seen;
  std::string bytes;
  while (reader.at() < reader.end()) {
    uint16_t tag = 0;
    uint32_t length = 0;
    if (!reader.item(reader.end(), &tag, &length, error))
      return false;
    bool repeatable = tag == kTagValue || tag == kTagTable;
    if (!repeatable && !seen.once(tag, error))
      return false;
    if (tag == kTagTable && (kind == kWireCall || kind == kWireReply)) {
      if (kind == kWireReply && !seen.has(kTagStatus))
        return fail(error, "A table before the status of a reply");
      if (!decodeTable(reader, reader.at() + length, kind == kWireReply, rows, error))
        return false;
      continue;
    }
    if (!reader.bytes(length, &bytes, error) || !takeItem(kind, {tag, bytes}, message, error))
      return false;
  }
  if (kind == kWireCall)
    return seen.require({kTagFunction}, "a call", error);
  if (kind == kWireReply)
    return seen.require({kTagStatus}, "a reply", error);
  return true;
}

// Collects every table's rows into the message's tables.
class CollectRows : public WireRows {
public:
  explicit CollectRows(WireMessage *message) : message_(message) {}
  void Begin(const WireTable &head) override {
    auto &tables = message_->kind == kWireCall ? message_->call.tables : message_->reply.tables;
    tables.push_back(head);
    table_ = &tables.back();
    // Untrimmed rows' bytes are part of the message in memory, so this is
    // bounded; trimmed ones grow as they arrive.
    if (message_->kind == kWireCall)
      table_->rows.reserve(size_t{head.rowCount} * head.layout.length);
  }
  void Row(const char *row) override { table_->rows.append(row, table_->layout.length); }

private:
  WireMessage *message_;
  WireTable *table_ = nullptr;
};

} // namespace

std::string WireEncodeLogon(const WireLogon &logon) {
  Writer out(kWireLogon, kWhole);
  out.item(kTagClient, logon.client);
  out.item(kTagUser, logon.user);
  out.item(kTagPassword, logon.password);
  out.item(kTagLanguage, logon.language);
  return whole(out);
}

std::string WireEncodeCall(const WireCall &call) {
  Writer out(kWireCall, kWhole);
  out.item(kTagFunction, call.function);
  putValues(out, call.parameters);
  for (const WireTable &t : call.tables)
    putTable(out, t, false);
  return whole(out);
}

std::string WireEncodeClose() {
  Writer out(kWireClose, kWhole);
  return whole(out);
}

namespace {

// Everything of a reply before its tables.
void putReplyHead(Writer &out, const WireReply &reply) {
  out.u32Item(kTagStatus, reply.status);
  out.item(kTagKey, reply.key);
  out.item(kTagMessage, reply.message);
  putValues(out, reply.values);
}

} // namespace

std::string WireEncodeReply(const WireReply &reply) {
  Writer out(kWireReply, kWhole);
  putReplyHead(out, reply);
  for (const WireTable &t : reply.tables)
    putTable(out, t, true);
  return whole(out);
}

WirePieces WireEncodeReplyPieces(WireReply *reply) {
  Writer out(kWireReply, kWirePieceSize);
  putReplyHead(out, *reply);
  for (WireTable &t : reply->tables) {
    putTable(out, t, true);
    std::string().swap(t.rows); // written: a large reply is not held twice
  }
  return out.finish();
}

void WireAppendTrimmedRow(WireTable *table, const char *row) {
  char count[4];
  size_t kept = trimmedCount(row, table->layout.length, count);
  table->rows.append(count, sizeof count).append(row, kept);
  ++table->rowCount;
}

std::string WireJoin(const WirePieces &pieces) {
  size_t size = 0;
  for (const std::string &piece : pieces)
    size += piece.size();
  std::string message;
  message.reserve(size);
  for (const std::string &piece : pieces)
    message += piece;
  return message;
}

bool WireCheckHeader(std::string_view header, uint32_t maxBody, uint32_t *bodyLength,
                     std::string *why) {
  if (header.size() < kWireHeaderSize) {
    *why = "Message shorter than its header";
    return false;
  }
  uint8_t kind = static_cast<uint8_t>(header[5]);
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0)
    *why = "Not a message of this protocol";
  else if (static_cast<uint8_t>(header[4]) != kWireVersion)
    *why = "Unsupported protocol version " + std::to_string(static_cast<unsigned char>(header[4]));
  else if (kind != kWireLogon && kind != kWireCall && kind != kWireClose && kind != kWireReply)
    *why = "Unknown message kind " + std::to_string(kind);
  else if (header[6] != 0 || header[7] != 0)
    *why = "Unknown message flags";
  else if (getU32(header.data() + 8) > maxBody)
    *why = "Message body too long";
  else {
    *bodyLength = getU32(header.data() + 8);
    return true;
  }
  return false;
}

bool WireFindItem(std::string_view message, uint16_t tag, std::string_view *bytes) {
  if (message.size() < kWireHeaderSize)
    return false;
  // Item by item, so that a message cut after the item still serves.
  std::string_view run = message.substr(kWireHeaderSize);
  while (run.size() >= 6) {
    uint16_t at = 0;
    uint32_t length = 0;
    itemHeader(run.data(), &at, &length);
    if (length > run.size() - 6)
      return false;
    if (at == tag) {
      *bytes = run.substr(6, length);
      return true;
    }
    run.remove_prefix(6 + size_t{length});
  }
  return false;
}

bool WireFindU32(std::string_view message, uint16_t tag, uint32_t *value) {
  std::string_view bytes;
  if (!WireFindItem(message, tag, &bytes) || bytes.size() != 4)
    return false;
  *value = getU32(bytes.data());
  return true;
}

bool WireDecode(std::string_view bytes, WireMessage *message, WireError *error) {
  *message = WireMessage();
  uint32_t length = 0;
  std::string why;
  if (!WireCheckHeader(bytes, kWireMaxBody, &length, &why))
    return fail(error, why);
  if (bytes.size() - kWireHeaderSize != length)
    return fail(error, "Message length does not match its header");
  WireMemorySource source(bytes.substr(kWireHeaderSize));
  CollectRows rows(message);
  return WireDecodeBody(static_cast<uint8_t>(bytes[5]), length, source, message, rows, error);
}

bool WireDecodeBody(uint8_t kind, uint32_t bodyLength, WireSource &source, WireMessage *message,
                    WireRows &rows, WireError *error) {
  *message = WireMessage();
  message->kind = kind;
  BodyReader reader(source, bodyLength);
  if (decodeItems(kind, reader, message, rows, error))
    return true;
  WireError drained;
  if (!error->broken && !reader.drain(&drained))
    *error = drained;
  return false;
}

bool WireMemorySource::Read(char *buffer, size_t size, std::string *why) {
  if (size > bytes_.size() - at_) {
    *why = "Message shorter than its header says";
    return false;
  }
  std::memcpy(buffer, bytes_.data() + at_, size);
  at_ += size;
  return true;
}

bool WirePieceSource::Read(char *buffer, size_t size, std::string *why) {
  while (size > 0) {
    if (pieces_.empty()) {
      *why = "Message shorter than its header says";
      return false;
    }
    const std::string &piece = pieces_.front();
    size_t take = std::min(size, piece.size() - at_);
    std::memcpy(buffer, piece.data() + at_, take);
    buffer += take;
    size -= take;
    at_ += take;
    if (at_ == piece.size()) {
      pieces_.pop_front();
      at_ = 0;
    }
  }
  return true;
}

bool WireLayoutValid(const WireLayout &layout, std::string *why) {
  if (layout.type != kWireStructured) {
    if (layout.type > 10 || layout.type == 5) {
      *why = "Unknown type code " + std::to_string(layout.type);
      return false;
    }
    if (!layout.fields.empty()) {
      *why = "A scalar layout with fields";
      return false;
    }
    return true;
  }
  for (const WireField &f : layout.fields) {
    if (f.type > 10 || f.type == 5) {
      *why = "Unknown type code " + std::to_string(f.type) + " of field " + f.name;
      return false;
    }
    if (f.offset > layout.length || f.length > layout.length - f.offset) {
      *why = "Field " + f.name + " lies outside its structure";
      return false;
    }
  }
  return true;
}

void WireWipe(std::string *text) {
  volatile char *p = text->empty() ? nullptr : &(*text)[0];
  for (size_t i = 0; i < text->size(); ++i)
    p[i] = 0;
  text->clear();
}
