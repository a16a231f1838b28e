#include "tools/row_render.h"

#include "core/allocator.h"

#include <new>

std::string_view RowColumnText(const char *row, const RowColumn &column) {
  const char *first = row + column.offset;
  const char *last = first + column.length;
  while (first < last && *first == ' ')
    ++first;
  while (last > first && last[-1] == ' ')
    --last;
  return {first, static_cast<size_t>(last - first)};
}

RowRender::RowRender(const RowRenderSetup &setup)
    : setup_(setup), converted_(setup.columns.size()), scratch_(setup.columns.size()),
      values_(setup.columns.size()) {
  // JSON lines are UTF-8 whatever the user's character set: their writer
  // converts. The other formats write texts in the user's character set.
  if (setup_.writer.format != kRowFormatJsonl) {
    charset_ = CharsetCreate(setup_.codePage.c_str());
    if (!charset_)
      throw std::bad_alloc();
  }
}

RowRender::~RowRender() { CharsetDestroy(charset_); }

// text in the system's code page made into the user's character set, or
// false when the user's character set cannot hold one of its characters
// (or it is no text in the system's code page).
bool RowRender::toUser(std::string_view text, std::string &converted) {
  CharsetStatus status = CharsetStatus::kDone;
  size_t size = 0;
  AllocatorText user(CharsetToUser(charset_, text.data(), text.size(), &size, &status));
  if (status == CharsetStatus::kNoMemory)
    throw std::bad_alloc();
  if (!user)
    return false;
  converted.assign(user.get(), size);
  return true;
}

bool RowRender::Render(const char *row, std::string &line) {
  const std::vector<RowColumn> &columns = setup_.columns;
  lost_.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    TypedValue value{kTypedValueText, RowColumnText(row, columns[i]), false};
    if (!setup_.types.empty())
      value = TypedValueOf(setup_.types[i], value.text, scratch_[i]);
    if (charset_ && value.kind == kTypedValueText &&
        !CharsetPassesUnchanged(charset_, value.text.data(), value.text.size())) {
      if (!toUser(value.text, converted_[i])) {
        unwritable_ = i;
        return false;
      }
      value.text = converted_[i];
    }
    values_[i] = value;
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    RowWriterAppendValue(setup_.writer, i, values_[i].kind, values_[i].text, line);
    if (values_[i].lost)
      lost_.push_back(static_cast<uint16_t>(i));
  }
  RowWriterEndRow(setup_.writer, line);
  return true;
}
