// Wire: message codec (see wire.h for the format).
#include "wire/wire.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kMagic[4] = {'V', 'R', 'F', 'C'};

void putU32(std::string *out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t getU32(const char *p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

void putItem(std::string *out, uint16_t tag, std::string_view bytes) {
  out->push_back(static_cast<char>(tag & 0xFF));
  out->push_back(static_cast<char>(tag >> 8));
  putU32(out, static_cast<uint32_t>(bytes.size()));
  out->append(bytes.data(), bytes.size());
}

void putU32Item(std::string *out, uint16_t tag, uint32_t v) {
  std::string bytes;
  putU32(&bytes, v);
  putItem(out, tag, bytes);
}

std::string encodeLayout(const WireLayout &layout) {
  std::string body;
  putU32Item(&body, kTagType, layout.type);
  putU32Item(&body, kTagLength, layout.length);
  putU32Item(&body, kTagDecimals, layout.decimals);
  for (const WireField &f : layout.fields) {
    std::string field;
    putItem(&field, kTagName, f.name);
    putU32Item(&field, kTagType, f.type);
    putU32Item(&field, kTagOffset, f.offset);
    putU32Item(&field, kTagLength, f.length);
    putU32Item(&field, kTagDecimals, f.decimals);
    putItem(&body, kTagField, field);
  }
  return body;
}

void putValues(std::string *body, const std::vector<WireValue> &values) {
  for (const WireValue &v : values) {
    std::string item;
    putItem(&item, kTagName, v.name);
    putItem(&item, kTagLayout, encodeLayout(v.layout));
    putItem(&item, kTagBytes, v.bytes);
    putItem(body, kTagValue, item);
  }
}

void putTables(std::string *body, const std::vector<WireTable> &tables) {
  for (const WireTable &t : tables) {
    std::string item;
    putItem(&item, kTagName, t.name);
    putItem(&item, kTagLayout, encodeLayout(t.layout));
    putU32Item(&item, kTagRowCount, t.rowCount);
    putItem(&item, kTagRows, t.rows);
    putItem(body, kTagTable, item);
  }
}

std::string frame(WireKind kind, const std::string &body) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(static_cast<char>(kWireVersion));
  out.push_back(static_cast<char>(kind));
  out.push_back(0);
  out.push_back(0);
  putU32(&out, static_cast<uint32_t>(body.size()));
  out += body;
  return out;
}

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
    uint16_t tag = static_cast<uint16_t>(static_cast<unsigned char>(run[at]) |
                                         (static_cast<unsigned char>(run[at + 1]) << 8));
    uint32_t length = getU32(run.data() + at + 2);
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
    *tag = static_cast<uint16_t>(static_cast<unsigned char>(header[0]) |
                                 (static_cast<unsigned char>(header[1]) << 8));
    *length = getU32(header + 2);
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
// any count pass that check, so a layout of 0 bytes holds no rows.
bool checkRows(const WireTable &head, uint32_t rowsLength, WireError *error) {
  if (head.rowCount > 0 && head.layout.length == 0)
    return fail(error, "Table " + head.name + " has rows of 0 bytes");
  if (rowsLength != uint64_t{head.rowCount} * head.layout.length)
    return fail(error, "Rows of table " + head.name + " do not match row count and length");
  return true;
}

// Decodes the table item that ends at end: name, layout and row count, then
// the rows, each handed to rows as it arrives.
bool decodeTable(BodyReader &reader, uint64_t end, WireRows &rows, WireError *error) {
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
      if (!checkRows(head, length, error))
        return false;
      rows.Begin(head);
      for (uint32_t i = 0; i < head.rowCount; ++i) {
        if (!reader.bytes(head.layout.length, &bytes, error))
          return false;
        rows.Row(bytes.data());
      }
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
      if (!decodeTable(reader, reader.at() + length, rows, error))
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
    // The rows' bytes are part of the message in memory, so this is bounded.
    table_->rows.reserve(size_t{head.rowCount} * head.layout.length);
  }
  void Row(const char *row) override { table_->rows.append(row, table_->layout.length); }

private:
  WireMessage *message_;
  WireTable *table_ = nullptr;
};

} // namespace

std::string WireEncodeLogon(const WireLogon &logon) {
  std::string body;
  putItem(&body, kTagClient, logon.client);
  putItem(&body, kTagUser, logon.user);
  putItem(&body, kTagPassword, logon.password);
  putItem(&body, kTagLanguage, logon.language);
  std::string out = frame(kWireLogon, body);
  WireWipe(&body);
  return out;
}

std::string WireEncodeCall(const WireCall &call) {
  std::string body;
  putItem(&body, kTagFunction, call.function);
  putValues(&body, call.parameters);
  putTables(&body, call.tables);
  return frame(kWireCall, body);
}

std::string WireEncodeClose() { return frame(kWireClose, std::string()); }

std::string WireEncodeReply(const WireReply &reply) {
  std::string body;
  putU32Item(&body, kTagStatus, reply.status);
  putItem(&body, kTagKey, reply.key);
  putItem(&body, kTagMessage, reply.message);
  putValues(&body, reply.values);
  putTables(&body, reply.tables);
  return frame(kWireReply, body);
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
  std::vector<Item> items;
  WireError error;
  if (message.size() < kWireHeaderSize || !splitItems(message.substr(kWireHeaderSize), &items, &error))
    return false;
  for (const Item &item : items)
    if (item.tag == tag) {
      *bytes = item.bytes;
      return true;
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
