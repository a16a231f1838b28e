// KeyPages: the rows of a table under a condition, in key order, each block
// after the first asked for by the key of the last row handed out (the
// condition and `key > last`, field by field), not by its row number. A row
// committed while the table is read then comes at most once: before the
// read position it is not read, after it it is; a row deleted before the
// read position moves no later row. RFC_READ_TABLE gives no snapshot, so a
// row changed during the read comes as it was when its block was read.
//
// A row as wide as a line or wider is read in parts, one call per part and
// block: every part carries the key fields and some of the others, each part
// narrower than a line, and the parts of a row are joined by key. Where the
// parts of a block disagree (a row committed or deleted between their
// calls), the rows before that place are handed out and the rest of the
// block is read again, so no row is put together from two records. Fields
// that the row does not show but the key needs (a -f without them) are
// read in the parts alone.
//
// Blocks are read by row number (DataTable's own way, exact only on a table
// that does not change) when the key cannot be named in a condition: no key
// fields, a floating-point field (R/3 rounds its text), or key fields too
// wide to go beside another field in a line. A block that ends at a key no
// condition can name (a value longer than a condition's line, a number R/3
// could not write) is followed by row number from the last key that could
// be named; RowNumbered() says so from then on.
//
// Owns: the part tables it creates, and the assembled row. Not the layout
// DataTable, whose rowStructure gives the rows' layout as handed out and
// whose session every part uses; it must outlive the KeyPages.
#ifndef VORTEL_EXTRACT_KEY_PAGES_H
#define VORTEL_EXTRACT_KEY_PAGES_H

#include "extract/data_table.h"
#include "extract/key_range.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Consecutive reads of a block whose parts disagree before it fails.
constexpr uint32_t kKeyPagesMostRereads = 50;

// Where a read stands: after the key anchor (none: from the first row) and
// then `since` rows by row number.
struct KeyPagesPosition {
  std::optional<KeyValue> anchor;
  uint32_t since = 0;
};

class KeyPages {
public:
  KeyPages(DataTable *layout, const std::vector<KeyField> &key);
  ~KeyPages();
  KeyPages(const KeyPages &) = delete;
  KeyPages &operator=(const KeyPages &) = delete;

  // Finds how to read and creates the part tables (one call of
  // RFC_READ_TABLE each, without rows). false when one cannot be created:
  // the last error and the session's message say why, as DataTableCreate
  // records them.
  bool Open();
  // Whether blocks follow the key (false: by row number from the start).
  bool Paged() const { return paged_; }
  // Whether some rows were, or are being, read by row number: the key
  // cannot be named, or a block ended at a key no condition can name.
  bool RowNumbered() const { return !paged_ || rowNumbered_; }

  // Reads the rows under base (R/3's WHERE text in the system's code page,
  // "" for every row) from position on; false after recording the codes of
  // DataTableSetCondition.
  bool Start(const std::string &base, const KeyPagesPosition &position);
  // The next row in the layout's rowStructure, or null: at the end with no
  // code recorded, on failure with DataTableGetRow's codes, or with
  // kErrorDataTableRemote and the session's message "ROWS_CHANGING" when the
  // parts of a block disagreed kKeyPagesMostRereads times in a row. The
  // buffer is overwritten by the next call.
  char *Next();
  // Where the read goes on after the last row handed out: after that row's
  // key when a condition can name it.
  KeyPagesPosition Position() const;

private:
  struct Part;
  bool planParts();
  bool keyWidths(std::vector<uint32_t> *widths);
  bool addPart(const std::vector<std::string> &fields);
  bool restart();
  bool sameKey(const std::vector<char *> &rows) const;
  bool moveAnchor(const char *row);
  char *assemble(const std::vector<char *> &rows);

  DataTable *layout_;
  std::vector<KeyField> key_;
  std::vector<std::unique_ptr<Part>> parts_; // every part carries every key field
  bool paged_ = false;
  bool rowNumbered_ = false;
  std::string base_;
  KeyPagesPosition position_; // of the rows handed out
  std::vector<char *> rows_;  // each part's row of the place read last
  std::vector<char> row_;     // the assembled row and a zero byte
  std::vector<char> lastKeyRow_;
  bool handedOut_ = false;    // a row was handed out since Start
  uint32_t rereads_ = 0;
};

#endif
