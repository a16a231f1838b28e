// RangeReader: one session of vortel-table reading the rows of a table
// under a condition (the user's, a key range's, the key after which a
// resumed file goes on), one after the other in key order, each block
// after the first asked for by the key of the last row (extract/key_pages.h).
// With retries, a connection lost on the way is opened again, after a wait
// that doubles with each try, and the read goes on after the key of the last
// row handed out (by its row number when no condition can name the key);
// each try is one line on the error stream. The first time a block ends at a
// key no condition names, one line on the error stream says that the rows
// after it are read by row number.
//
// Owns: its session (logged on by Open, or handed over by Adopt), its
// DataTable and its KeyPages; the caller owns the setup, which must outlive
// the reader.
#ifndef VORTEL_TOOLS_RANGE_READER_H
#define VORTEL_TOOLS_RANGE_READER_H

#include "extract/data_table.h"
#include "extract/key_pages.h"
#include "extract/key_range.h"
#include "session/session.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct RangeReaderSetup {
  const std::string *connection = nullptr; // for a logon and every retry
  std::string table;
  std::vector<std::string> fields; // empty: every field
  uint32_t budget = 0;
  std::vector<KeyField> key;       // the key fields; empty when not known
  uint32_t retries = 0;
  uint32_t retryWaitMs = 1000;     // before the first retry; doubled for each next
  std::FILE *err = nullptr;        // the retry lines
};

// The session's message ("KEY\ntext") on one line.
std::string RangeReaderRemoteText(const Session *session);

// What went wrong in a call of RFC_READ_TABLE on table, in words, from R/3's
// exception key at the start of the session's message.
std::string RangeReaderRemoteReason(const Session *session, const std::string &table);

class RangeReader {
public:
  explicit RangeReader(const RangeReaderSetup &setup) : setup_(setup) {}
  ~RangeReader();
  RangeReader(const RangeReader &) = delete;
  RangeReader &operator=(const RangeReader &) = delete;

  // Takes a logged-on session as its own.
  void Adopt(Session *session) { session_ = session; }
  // Logs on when it has no session yet; false with Problem() set.
  bool LogOn();
  // Creates the DataTable (the fields' descriptions); false with Problem().
  bool Describe();
  // Sets the condition of the rows to read (R/3's WHERE text in the
  // system's code page); false with Problem().
  bool Start(const std::string &condition);
  // Whether the blocks follow the key (false: by row number, exact only on
  // a table that does not change); known after Start.
  bool Paged() const { return pages_ && pages_->Paged(); }
  // The next row (the DataTable's buffer, overwritten by the next call), or
  // null at the end and on failure (Failed() then, with Problem()).
  char *Next();
  bool Failed() const { return failed_; }
  const std::string &Problem() const { return problem_; }
  Session *GetSession() const { return session_; }
  DataTable *Table() const { return table_; }

private:
  bool fail(const std::string &problem);
  bool failRead();
  bool openPages(const KeyPagesPosition &position);
  bool retry(std::string why);
  bool reopen();

  const RangeReaderSetup &setup_;
  Session *session_ = nullptr;
  DataTable *table_ = nullptr;
  std::unique_ptr<KeyPages> pages_;
  std::string condition_;
  KeyPagesPosition resumeAt_;    // where a new session goes on
  uint32_t retriesLeft_ = 0;
  uint32_t waitMs_ = 0;
  bool retriesSet_ = false;
  bool toldRowNumbers_ = false;  // the line about rows read by row number
  bool failed_ = false;
  std::string problem_;
};

#endif
