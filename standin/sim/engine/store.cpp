// SimStore: schema, seeding and upgrade.
#include "sim/engine/store.h"

#include "sim/engine/areas.h"
#include "sim/engine/calendar.h"
#include "sim/engine/logon.h"
#include "sim/engine/repository.h"

#include <sqlite3.h>

#include <cstdlib>

namespace {

// Raised whenever an area changes its dictionary or function modules, so
// that existing SIMDB files take the new definitions at their next attach.
constexpr int kRepositoryVersion = 6;

const char *const kSchema = R"sql(
CREATE TABLE sim_system(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE sim_client(mandt TEXT PRIMARY KEY, mtext TEXT NOT NULL);
CREATE TABLE sim_user(mandt TEXT NOT NULL, bname TEXT NOT NULL, passcode TEXT NOT NULL,
  locked INTEGER NOT NULL DEFAULT 0, failed INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(mandt, bname));
CREATE TABLE sim_user_right(mandt TEXT NOT NULL, bname TEXT NOT NULL, object TEXT NOT NULL,
  value TEXT NOT NULL, PRIMARY KEY(mandt, bname, object, value));
CREATE TABLE sim_dd_table(tabname TEXT PRIMARY KEY, tabclass TEXT NOT NULL,
  length INTEGER NOT NULL);
CREATE TABLE sim_dd_field(tabname TEXT NOT NULL, position INTEGER NOT NULL,
  fieldname TEXT NOT NULL, keyflag TEXT NOT NULL, datatype TEXT NOT NULL, leng INTEGER NOT NULL,
  decimals INTEGER NOT NULL, inttype TEXT NOT NULL, intlen INTEGER NOT NULL,
  offset INTEGER NOT NULL, PRIMARY KEY(tabname, position));
CREATE TABLE sim_dd_field_text(tabname TEXT NOT NULL, fieldname TEXT NOT NULL,
  langu TEXT NOT NULL, fieldtext TEXT NOT NULL, reptext TEXT NOT NULL, scrtext_s TEXT NOT NULL,
  scrtext_m TEXT NOT NULL, scrtext_l TEXT NOT NULL, PRIMARY KEY(tabname, fieldname, langu));
CREATE TABLE sim_function(funcname TEXT PRIMARY KEY);
CREATE TABLE sim_function_param(funcname TEXT NOT NULL, seq INTEGER NOT NULL,
  paramclass TEXT NOT NULL, parameter TEXT NOT NULL, tabname TEXT NOT NULL,
  fieldname TEXT NOT NULL, exid TEXT NOT NULL, position INTEGER NOT NULL,
  offset INTEGER NOT NULL, intlength INTEGER NOT NULL, decimals INTEGER NOT NULL,
  defaultval TEXT NOT NULL, PRIMARY KEY(funcname, seq));
CREATE TABLE sim_function_param_text(funcname TEXT NOT NULL, parameter TEXT NOT NULL,
  langu TEXT NOT NULL, stext TEXT NOT NULL, PRIMARY KEY(funcname, parameter, langu));
)sql";

void putSetting(SimDb &db, const char *key, const std::string &value) {
  SimStatement(db, "INSERT OR REPLACE INTO sim_system(key, value) VALUES(?1, ?2)")
      .Bind(1, key)
      .Bind(2, value)
      .Run();
}

// Dictionary and repository of every area, for the stored release.
bool seedDefinitions(SimDb &db, std::string *error) {
  bool release3 = SimStoreSetting(db, "release").rfind('3', 0) == 0;
  for (const SimArea &area : SimAreas())
    if (!area.seedDictionary(db, release3, error))
      return false;
  for (const SimFunctionDef &def : SimRepositoryDefs())
    if (!SimRepositoryStore(db, def, error))
      return false;
  putSetting(db, "repository_version", std::to_string(kRepositoryVersion));
  return true;
}

// Schema and seed data of a new system; inside the caller's transaction.
bool createInTransaction(SimDb &db, const std::string &release, std::string *error) {
  if (!SimStoreReleaseKnown(release)) {
    *error = "unknown release (46C or 31I)";
    return false;
  }
  if (!db.Execute(kSchema, error))
    return false;
  putSetting(db, "release", release);
  putSetting(db, "sysid", "SIM");
  putSetting(db, "default_client", "800");
  // The date goes in before the areas seed: their demo data lie around it.
  std::string date;
  if (!SimDateForNewSystems(&date, error))
    return false;
  putSetting(db, "date", date);
  return seedDefinitions(db, error) && SimLogonSeed(db, error);
}

enum class Contents { kEmpty, kSystem, kForeign, kFailed };

// What the database holds: no table at all (a new or empty file), a
// system's tables, or something else.
Contents contentsOf(SimDb &db) {
  SimStatement tables(db, "SELECT COUNT(*), COALESCE(SUM(name = 'sim_system'), 0) "
                          "FROM sqlite_master WHERE type = 'table'");
  if (!tables.Row())
    return Contents::kFailed;
  if (tables.Int(0) == 0)
    return Contents::kEmpty;
  return tables.Int(1) != 0 ? Contents::kSystem : Contents::kForeign;
}

constexpr const char *kNotASystem = "the file is not a simulated system's database";

// The reason an open failed on a database failure.
std::string openFailure(SimDb &db) {
  return db.FailureCode() == SQLITE_NOTADB ? kNotASystem : db.FailureText();
}

int repositoryVersion(SimDb &db) {
  return std::atoi(SimStoreSetting(db, "repository_version").c_str());
}

// An existing system: brings its dictionary and repository up to this
// build's version.
bool checkExisting(SimDb &db, std::string *error) {
  std::string version = SimStoreSetting(db, "repository_version");
  if (db.Failed() || version.empty()) {
    *error = db.Failed() ? openFailure(db) : kNotASystem;
    return false;
  }
  if (std::atoi(version.c_str()) >= kRepositoryVersion)
    return true;
  // Another process may have brought the file up to date meanwhile.
  return db.Immediate(
      [&] { return repositoryVersion(db) >= kRepositoryVersion || seedDefinitions(db, error); },
      error);
}

} // namespace

int SimStoreRepositoryVersion() { return kRepositoryVersion; }

bool SimStoreReleaseKnown(const std::string &release) {
  return release == kSimRelease46C || release == kSimRelease31I;
}

std::string SimStoreSetting(SimDb &db, const char *key) {
  SimStatement select(db, "SELECT value FROM sim_system WHERE key = ?1");
  select.Bind(1, key);
  return select.Row() ? select.Text(0) : std::string();
}

bool SimStoreCreate(SimDb &db, const std::string &release, std::string *error) {
  return db.Immediate([&] { return createInTransaction(db, release, error); }, error);
}

bool SimStoreOpen(SimDb &db, const std::string &release, std::string *error) {
  Contents contents = contentsOf(db);
  if (contents == Contents::kEmpty) {
    // Processes that start together on a new file all get here: the first
    // to take the write lock creates the system, the others find it made.
    bool ok = db.Immediate(
        [&] {
          contents = contentsOf(db);
          return contents != Contents::kEmpty || createInTransaction(db, release, error);
        },
        error);
    if (!ok)
      return false;
    if (contents == Contents::kEmpty)
      return true;
  }
  if (contents == Contents::kFailed) {
    *error = openFailure(db);
    return false;
  }
  if (contents == Contents::kForeign) {
    *error = kNotASystem;
    return false;
  }
  return checkExisting(db, error);
}
