// SimReadCursors: where the blocks of RFC_READ_TABLE ended, per connection.
//
// RFC_READ_TABLE pages with ROWSKIPS and ROWCOUNT. Skipping S rows from the
// first one for every block would make a read of the whole table cost the
// square of its rows; instead each block remembers the key of its last row
// with the number of rows up to it, and the next block that starts there
// continues after that key through the primary key (keyset paging). A block
// that starts elsewhere continues from the nearest remembered position
// before it and skips only the rows between. A reader of wide rows asks for
// the same block once per field group, so every query keeps several
// positions.
//
// A position belongs to one query: table, client and condition (the field
// list does not change which rows come). Any write to the database, by
// this process or another, makes every remembered position stale; they are
// dropped at the next look-up.
//
// Owns: the positions of one connection, bounded in number.
#ifndef VORTEL_SIM_READ_TABLE_READ_CURSOR_H
#define VORTEL_SIM_READ_TABLE_READ_CURSOR_H

#include "sim/engine/db.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Queries remembered per connection, and positions per query.
constexpr size_t kSimReadMaxQueries = 8;
constexpr size_t kSimReadMaxPositions = 16;

struct SimReadPosition {
  uint64_t rows = 0;             // rows of the query up to and including key
  std::vector<SimSqlValue> key;  // primary key of that row
};

struct SimReadCursors;

std::shared_ptr<SimReadCursors> SimReadCursorsCreate();

// The state of the database's contents (SimDb::ContentGeneration): it
// changes with every committed write to it, from any connection or process,
// and means the same on every connection of the process, so that a session
// served by one work process after another keeps its positions.
int64_t SimReadGeneration(SimDb &db);

// The remembered position of query with the most rows not beyond skip;
// false when there is none (or the database changed since).
bool SimReadCursorsFind(SimReadCursors &cursors, const std::string &query,
                        int64_t generation, uint64_t skip,
                        SimReadPosition *found);

// Remembers a position of query, dropping the least recently used ones
// beyond the bounds.
void SimReadCursorsRemember(SimReadCursors &cursors, const std::string &query,
                            int64_t generation, SimReadPosition position);

// Positions remembered for every query together (for tests of the bounds).
size_t SimReadCursorsSize(const SimReadCursors &cursors);

#endif
