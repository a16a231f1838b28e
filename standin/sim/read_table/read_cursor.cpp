// SimReadCursors: remembered block ends of RFC_READ_TABLE.
#include "sim/read_table/read_cursor.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

// Each query string maps to its positions, and every position carries a stamp from one clock
// shared by all queries. The smallest stamp therefore marks the least recently used entry, both
// among queries and among one query's positions.
struct SimReadCursors {
  struct Query {
    uint64_t lastUse = 0;
    std::vector<std::pair<uint64_t, SimReadPosition>> positions; // (last use, position)
  };
  // Starts at -1, so the first check records the database's generation; queries is empty then, so
  // clearing loses nothing.
  int64_t generation = -1;
  uint64_t clock = 0;
  std::map<std::string, Query> queries;

  // Forgets everything when the database changed since the last use.
  void check(int64_t now) {
    if (now != generation)
      queries.clear();
    generation = now;
  }
};

std::shared_ptr<SimReadCursors> SimReadCursorsCreate() {
  return std::make_shared<SimReadCursors>();
}

int64_t SimReadGeneration(SimDb &db) { return db.ContentGeneration(); }

bool SimReadCursorsFind(SimReadCursors &cursors, const std::string &query,
                        int64_t generation, uint64_t skip,
                        SimReadPosition *found) {
  cursors.check(generation);
  auto it = cursors.queries.find(query);
  if (it == cursors.queries.end())
    return false;
  auto *best = static_cast<std::pair<uint64_t, SimReadPosition> *>(nullptr);
  // Keeps the position with the most rows not beyond skip. For example, with positions at 100, 200
  // and 300 rows and skip 250, it picks 200, leaving 50 rows to skip by hand.
  for (auto &entry : it->second.positions)
    if (entry.second.rows <= skip && (best == nullptr || entry.second.rows > best->second.rows))
      best = &entry;
  if (best == nullptr)
    return false;
  // A hit restamps both the position and its query, so neither is evicted next.
  best->first = it->second.lastUse = ++cursors.clock;
  *found = best->second;
  return true;
}

void SimReadCursorsRemember(SimReadCursors &cursors, const std::string &query,
                            int64_t generation, SimReadPosition position) {
  cursors.check(generation);
  // A query is evicted only to make room for a new one, and the one evicted is the query unused
  // longest.
  if (cursors.queries.count(query) == 0 && cursors.queries.size() >= kSimReadMaxQueries) {
    auto oldest = std::min_element(cursors.queries.begin(), cursors.queries.end(),
                                   [](const auto &a, const auto &b) {
                                     return a.second.lastUse < b.second.lastUse;
                                   });
    cursors.queries.erase(oldest);
  }
  SimReadCursors::Query &q = cursors.queries[query];
  q.lastUse = ++cursors.clock;
  // A position with the same row count replaces the earlier one, so the repeated reads of one
  // block by field group take a single slot.
  auto same = std::find_if(q.positions.begin(), q.positions.end(),
                           [&](const auto &e) { return e.second.rows == position.rows; });
  if (same != q.positions.end()) {
    *same = {q.lastUse, std::move(position)};
    return;
  }
  // At the bound, the least recently used position goes before the new one is added.
  if (q.positions.size() >= kSimReadMaxPositions)
    q.positions.erase(std::min_element(
        q.positions.begin(), q.positions.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; }));
  q.positions.push_back({q.lastUse, std::move(position)});
}

size_t SimReadCursorsSize(const SimReadCursors &cursors) {
  size_t n = 0;
  for (const auto &q : cursors.queries)
    n += q.second.positions.size();
  return n;
}
