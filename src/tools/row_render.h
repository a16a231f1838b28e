// RowRender: an assembled row of vortel-table made into the line the user
// gets: each field's text without its padding, typed for csv and jsonl, in
// the user's character set, joined as the format's writer joins them.
//
// A RowRender serves one thread: it converts with a Charset of its own
// (converters keep state), so the sessions of a parallel read each render
// their rows on their own thread.
//
// Owns: its Charset and its buffers; it copies the setup.
#ifndef VORTEL_TOOLS_ROW_RENDER_H
#define VORTEL_TOOLS_ROW_RENDER_H

#include "core/charset.h"
#include "dictionary/typed_value.h"
#include "tools/row_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One field of the assembled row: R/3's text in its column.
struct RowColumn {
  std::string name; // a copy: a retry replaces the DataTable the name came from
  uint32_t offset;
  uint32_t length;
};

struct RowRenderSetup {
  RowWriter writer{};
  std::vector<RowColumn> columns;
  std::vector<char> types; // csv and jsonl: each column's ABAP type letter; empty: texts as they are
  std::string codePage;    // the system's SAP code page (the logon's RFCCHARTYP)
};

// The text of one field without the blanks around it: R/3 pads numbers on
// the left and everything else on the right, so the padding carries nothing
// between delimiters.
std::string_view RowColumnText(const char *row, const RowColumn &column);

class RowRender {
public:
  // Throws std::bad_alloc when its converter cannot be made.
  explicit RowRender(const RowRenderSetup &setup);
  ~RowRender();
  RowRender(const RowRender &) = delete;
  RowRender &operator=(const RowRender &) = delete;

  // Appends the row's line to line; false, with nothing appended, when a
  // text cannot be written in the user's character set (UnwritableColumn()
  // names its column). Throws std::bad_alloc.
  bool Render(const char *row, std::string &line);
  size_t UnwritableColumn() const { return unwritable_; }
  // The columns of the last row rendered whose number R/3 could not write
  // into its text column (only typed values are ever lost).
  const std::vector<uint16_t> &LostColumns() const { return lost_; }

private:
  bool toUser(std::string_view text, std::string &converted);

  RowRenderSetup setup_;
  Charset *charset_ = nullptr;
  std::vector<std::string> converted_; // a row's texts in the user's character set
  std::vector<std::string> scratch_;   // a row's values rewritten for their type
  std::vector<TypedValue> values_;     // a row's values as they are written
  std::vector<uint16_t> lost_;
  size_t unwritable_ = 0;
};

#endif
