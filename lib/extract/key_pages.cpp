#include "extract/key_pages.h"

#include "core/error.h"

#include <algorithm>
#include <cstring>

namespace {

// Floating-point keys are written rounded: no condition names them.
bool isFloat(char type) { return type == 'F' || type == 'a' || type == 'e'; }

// The names of the elements of structure, in order, with their lengths.
std::vector<std::pair<std::string, uint32_t>> elementsOf(Structure *structure) {
  std::vector<std::pair<std::string, uint32_t>> elements;
  LinkedListRewind(structure->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(structure->elements)))
    elements.emplace_back(element->name, element->length);
  return elements;
}

} // namespace

// One table read beside the others: its fields' bytes copied into the
// assembled row, and where its key fields lie.
struct KeyPages::Part {
  Part() = default;
  ~Part() {
    if (owned)
      DataTableDestroy(table);
  }
  Part(const Part &) = delete;
  Part &operator=(const Part &) = delete;
  struct Copy {
    uint32_t from, to, length;
  };
  DataTable *table = nullptr;
  bool owned = false;
  std::vector<Copy> copies;
  std::vector<Copy> keyAt; // from: the key field's offset in this part's row
};

KeyPages::KeyPages(DataTable *layout, const std::vector<KeyField> &key) : layout_(layout), key_(key) {}

KeyPages::~KeyPages() = default;

bool KeyPages::Open() {
  bool nameable = !key_.empty() &&
                  std::none_of(key_.begin(), key_.end(), [](const KeyField &f) { return isFloat(f.type); });
  bool keyShown = std::all_of(key_.begin(), key_.end(), [this](const KeyField &f) {
    return StructureFindElement(layout_->rowStructure, f.name.c_str()) != nullptr;
  });
  if (nameable && (layout_->groups || !keyShown)) {
    if (!planParts())
      return false;
    if (paged_)
      return true;
  }
  // The layout itself: every key field among its fields in one line, or
  // blocks by row number.
  paged_ = nameable && !layout_->groups && keyShown;
  parts_.push_back(std::make_unique<Part>());
  Part *part = parts_.back().get();
  part->table = layout_;
  for (const KeyField &field : key_)
    if (const Element *element = StructureFindElement(layout_->rowStructure, field.name.c_str()))
      part->keyAt.push_back({element->offset, 0, element->length});
  return true;
}

// The widths of the key fields: from the layout, or from R/3 when the
// layout does not show them all.
bool KeyPages::keyWidths(std::vector<uint32_t> *widths) {
  widths->clear();
  std::vector<const char *> names;
  for (const KeyField &field : key_) {
    const Element *element = StructureFindElement(layout_->rowStructure, field.name.c_str());
    widths->push_back(element ? element->length : 0);
    names.push_back(field.name.c_str());
  }
  names.push_back(nullptr);
  if (std::find(widths->begin(), widths->end(), 0u) == widths->end())
    return true;
  DataTable *keyOnly = DataTableCreate(layout_->session, layout_->tableName, names.data(), 1);
  if (!keyOnly)
    return false;
  for (size_t i = 0; i < key_.size(); ++i) {
    const Element *element = StructureFindElement(keyOnly->rowStructure, key_[i].name.c_str());
    (*widths)[i] = element ? element->length : 0;
  }
  DataTableDestroy(keyOnly);
  return true;
}

// Cuts the fields of the layout that are not key fields into runs that fit
// a line beside the key fields, and creates a part for each. Leaves paged_
// false when some field does not fit beside the key.
bool KeyPages::planParts() {
  std::vector<uint32_t> widths;
  if (!keyWidths(&widths))
    return false;
  uint64_t keyWidth = 0;
  for (uint32_t width : widths)
    keyWidth += width;
  std::vector<std::string> keyNames;
  for (const KeyField &field : key_)
    keyNames.push_back(field.name);
  std::vector<std::vector<std::string>> runs;
  uint64_t used = kDataTableLineMax; // no run open
  for (const auto &[name, length] : elementsOf(layout_->rowStructure)) {
    if (std::find(keyNames.begin(), keyNames.end(), name) != keyNames.end())
      continue;
    if (keyWidth + length >= kDataTableLineMax)
      return true; // it cannot go beside the key
    if (used + length >= kDataTableLineMax) {
      runs.push_back(keyNames);
      used = keyWidth;
    }
    runs.back().push_back(name);
    used += length;
  }
  if (runs.empty())
    runs.push_back(keyNames);
  for (const auto &fields : runs)
    if (!addPart(fields))
      return false;
  paged_ = true;
  return true;
}

bool KeyPages::addPart(const std::vector<std::string> &fields) {
  std::vector<const char *> names;
  for (const std::string &name : fields)
    names.push_back(name.c_str());
  names.push_back(nullptr);
  parts_.push_back(std::make_unique<Part>());
  Part *part = parts_.back().get();
  DataTable *table = DataTableCreate(layout_->session, layout_->tableName, names.data(), layout_->budget);
  if (!table)
    return false;
  part->table = table;
  part->owned = true;
  if (table->groups) { // R/3 described the fields wider than asked
    ErrorSet(kErrorDataTableArgument);
    return false;
  }
  // Every part fetches the blocks of the layout's size, so that they meet.
  table->rowsPerFetch = layout_->rowsPerFetch;
  for (const KeyField &field : key_) {
    const Element *element = StructureFindElement(table->rowStructure, field.name.c_str());
    if (!element) {
      ErrorSet(kErrorDataTableNotFound);
      return false;
    }
    part->keyAt.push_back({element->offset, 0, element->length});
  }
  LinkedListRewind(table->rowStructure->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(table->rowStructure->elements))) {
    const Element *shown = StructureFindElement(layout_->rowStructure, element->name);
    bool first = parts_.size() == 1;
    bool isKey = std::any_of(key_.begin(), key_.end(), [element](const KeyField &f) { return f.name == element->name; });
    if (shown && (first || !isKey))
      part->copies.push_back({element->offset, shown->offset, std::min(element->length, shown->length)});
  }
  return true;
}

bool KeyPages::Start(const std::string &base, const KeyPagesPosition &position) {
  base_ = base;
  position_ = position;
  handedOut_ = false;
  rereads_ = 0;
  rowNumbered_ = position.since > 0;
  return restart();
}

// Sets the condition of every part from the position: the held blocks are
// dropped, so the next row is fetched.
bool KeyPages::restart() {
  std::string after =
      position_.anchor ? KeyRangeCondition(key_, &*position_.anchor, false, nullptr) : std::string();
  std::string condition = KeyRangeAnd(base_, after);
  for (const auto &part : parts_)
    if (!DataTableSetCondition(part->table, condition.c_str()))
      return false;
  return true;
}

bool KeyPages::sameKey(const std::vector<char *> &rows) const {
  for (size_t p = 1; p < parts_.size(); ++p)
    for (size_t i = 0; i < key_.size(); ++i) {
      const Part::Copy &mine = parts_[p]->keyAt[i], &first = parts_[0]->keyAt[i];
      if (mine.length != first.length || std::memcmp(rows[p] + mine.from, rows[0] + first.from, mine.length) != 0)
        return false;
    }
  return true;
}

// Goes on after the key of row (of the first part) when a condition can
// name it; true when it does.
bool KeyPages::moveAnchor(const char *row) {
  KeyValue value;
  if (!KeyRangeValueOf(parts_[0]->table, row, key_, &value) || !KeyRangeNameable(key_, value))
    return false;
  position_.anchor = std::move(value);
  position_.since = 0;
  return true;
}

char *KeyPages::assemble(const std::vector<char *> &rows) {
  if (parts_.size() == 1 && parts_[0]->table == layout_)
    return rows[0];
  row_.assign(static_cast<size_t>(DataTableRowWidth(layout_)) + 1, '\0');
  for (size_t p = 0; p < parts_.size(); ++p)
    for (const Part::Copy &copy : parts_[p]->copies)
      std::memcpy(row_.data() + copy.to, rows[p] + copy.from, copy.length);
  return row_.data();
}

char *KeyPages::Next() {
  std::vector<char *> &rows = rows_;
  rows.resize(parts_.size());
  while (true) {
    if (position_.since == UINT32_MAX)
      return nullptr;
    uint32_t n = position_.since + 1;
    size_t got = 0;
    for (size_t p = 0; p < parts_.size(); ++p) {
      ErrorSet(0);
      rows[p] = DataTableGetRow(parts_[p]->table, n);
      if (!rows[p] && ErrorGetLast() != 0)
        return nullptr;
      got += rows[p] != nullptr;
    }
    if (got == 0)
      return nullptr;
    if (got == parts_.size() && sameKey(rows))
      break;
    // A row came or went between the parts' calls: the block is read again
    // from after the last row handed out.
    if (++rereads_ > kKeyPagesMostRereads) {
      SessionCopyMessage(layout_->session->message,
                         "ROWS_CHANGING\nThe rows change between the calls that read the parts of a block");
      ErrorSet(kErrorDataTableRemote);
      return nullptr;
    }
    if (handedOut_ && paged_)
      moveAnchor(lastKeyRow_.data());
    if (!restart())
      return nullptr;
  }
  rereads_ = 0;
  char *row = assemble(rows);
  ++position_.since;
  handedOut_ = true;
  if (!key_.empty())
    lastKeyRow_.assign(rows[0], rows[0] + DataTableRowWidth(parts_[0]->table));
  if (paged_ && position_.since % parts_[0]->table->rowsPerFetch == 0) {
    if (moveAnchor(rows[0])) {
      if (!restart())
        return nullptr;
    } else {
      rowNumbered_ = true;
    }
  }
  return row;
}

KeyPagesPosition KeyPages::Position() const {
  KeyValue value;
  if (handedOut_ && !key_.empty() && KeyRangeValueOf(parts_[0]->table, lastKeyRow_.data(), key_, &value) &&
      KeyRangeNameable(key_, value))
    return {std::move(value), 0};
  return position_;
}
