// SimLogon: hashing, logon checks, locking, rights.
#include "sim/engine/logon.h"

#include "sim/engine/store.h"
#include "sim/engine/text.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace {

// yescrypt at its lowest cost: the seeds are demo users and every test logs
// on many times. The cost is stored in each hash, so verification follows
// whatever a hash was made with.
constexpr unsigned long kHashCost = 1;

constexpr const char *kBadLogon = "Name or password is incorrect (repeat logon)";
constexpr const char *kNotRecorded = "The logon cannot be recorded in the system's database";

struct Seed {
  const char *client;
  const char *user;
  const char *password;
  const char *rights;
};

// Demo data: documented in docs/simulated-system.md. S_TABU_DIS values are the
// authorization groups of the application tables (engine/app_table.h):
// RESTRICTED may read every table but the bookings and the customers
// (SBOO), which hold names and addresses of people.
const Seed kSeedUsers[] = {
    {"800", "DEMO", "welcome", "S_RFC=*,S_TABU_DIS=*"},
    {"800", "RESTRICTED", "restricted", "S_RFC=*,S_TABU_DIS=SFLI,S_TABU_DIS=ZDEM"},
    {"800", "LIMITED", "limited", "S_RFC=RFC*"},
    {"000", "ADMIN", "admin123", "S_RFC=*,S_TABU_DIS=*"},
};

const struct {
  const char *client;
  const char *text;
} kSeedClients[] = {{"000", "SAP AG Konzern"}, {"800", "Vortel demo client"}};

// No password matches it: it holds no digest.
constexpr const char *kNoUserHash = "$y$j75$rXP6eyqCZg9JDuWP2sb0H.$";

bool fail(std::string *key, std::string *message, const char *text) {
  *key = "RFC_ERROR_LOGON_FAILURE";
  *message = text;
  return false;
}

} // namespace

std::string SimLogonHash(const std::string &password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$y$", kHashCost, nullptr, 0, salt, sizeof salt) == nullptr)
    return std::string();
  auto data = std::make_unique<crypt_data>();
  const char *hash = crypt_r(password.c_str(), salt, data.get());
  std::string result = hash != nullptr && hash[0] == '$' ? hash : "";
  std::memset(data.get(), 0, sizeof *data);
  return result;
}

bool SimLogonMatches(const std::string &password, const std::string &hash) {
  if (hash.empty() || hash[0] != '$')
    return false;
  auto data = std::make_unique<crypt_data>();
  const char *computed = crypt_r(password.c_str(), hash.c_str(), data.get());
  bool same = computed != nullptr && computed[0] == '$' && hash.size() == std::strlen(computed);
  // Compare every byte, so the time does not tell how much matched.
  unsigned char difference = 0;
  for (size_t i = 0; same && i < hash.size(); ++i)
    difference |= static_cast<unsigned char>(hash[i] ^ computed[i]);
  std::memset(data.get(), 0, sizeof *data);
  return same && difference == 0;
}

bool SimLogonAddUser(SimDb &db, const std::string &client, const std::string &user,
                     const std::string &password, const std::string &rights, std::string *error) {
  std::string hash = SimLogonHash(password);
  if (hash.empty()) {
    *error = "cannot hash a password";
    return false;
  }
  std::string name = SimUpper(user);
  if (!SimStatement(db, "INSERT OR REPLACE INTO sim_user(mandt, bname, passcode, locked, failed) "
                        "VALUES(?1, ?2, ?3, 0, 0)")
           .Bind(1, client)
           .Bind(2, name)
           .Bind(3, hash)
           .Run()) {
    *error = "cannot store user " + name;
    return false;
  }
  SimStatement(db, "DELETE FROM sim_user_right WHERE mandt = ?1 AND bname = ?2")
      .Bind(1, client)
      .Bind(2, name)
      .Run();
  SimStatement insert(db, "INSERT OR IGNORE INTO sim_user_right(mandt, bname, object, value) "
                          "VALUES(?1, ?2, ?3, ?4)");
  size_t at = 0;
  while (at < rights.size()) {
    size_t end = rights.find(',', at);
    if (end == std::string::npos)
      end = rights.size();
    std::string right = rights.substr(at, end - at);
    size_t eq = right.find('=');
    if (eq != std::string::npos) {
      insert.Reset();
      insert.Bind(1, client).Bind(2, name).Bind(3, right.substr(0, eq)).Bind(4, right.substr(eq + 1));
      insert.Run();
    }
    at = end + 1;
  }
  return true;
}

bool SimLogonSeed(SimDb &db, std::string *error) {
  for (const auto &c : kSeedClients)
    SimStatement(db, "INSERT OR REPLACE INTO sim_client(mandt, mtext) VALUES(?1, ?2)")
        .Bind(1, c.client)
        .Bind(2, c.text)
        .Run();
  for (const Seed &s : kSeedUsers)
    if (!SimLogonAddUser(db, s.client, s.user, s.password, s.rights, error))
      return false;
  return true;
}

namespace {

// One failed logon more for user; the fifth in a row locks the user.
bool countFailure(SimDb &db, const std::string &client, const std::string &user) {
  return SimStatement(db, "UPDATE sim_user SET failed = failed + 1, "
                   "locked = CASE WHEN failed + 1 >= ?3 THEN 1 ELSE locked END "
                   "WHERE mandt = ?1 AND bname = ?2")
      .Bind(1, client)
      .Bind(2, user)
      .Bind(3, int64_t{kSimLogonMaxFailures})
      .Run();
}

bool clientKnown(SimDb &db, const std::string &client) {
  SimStatement known(db, "SELECT 1 FROM sim_client WHERE mandt = ?1");
  known.Bind(1, client);
  return known.Row();
}

std::string clientOf(SimDb &db, const WireLogon &logon) {
  return logon.client.empty() ? SimStoreSetting(db, "default_client") : logon.client;
}

// The user's hash and lock; false when the user does not exist.
bool userRow(SimDb &db, const std::string &client, const std::string &user, std::string *hash,
             bool *locked) {
  SimStatement select(db, "SELECT passcode, locked FROM sim_user WHERE mandt = ?1 AND bname = ?2");
  select.Bind(1, client).Bind(2, user);
  if (!select.Row())
    return false;
  *hash = select.Text(0);
  *locked = select.Int(1) != 0;
  return true;
}

// Whether password matches hash, taken from proof when it was made against
// that very hash.
bool matches(const std::string &password, const std::string &hash, const SimLogonProof *proof) {
  return proof != nullptr && proof->hash == hash ? proof->matches
                                                 : SimLogonMatches(password, hash);
}

// SimLogonCheck inside its transaction.
bool checkAndCount(SimDb &db, const WireLogon &logon, const SimLogonProof *proof,
                   std::string *client, std::string *user, std::string *key,
                   std::string *message) {
  *client = clientOf(db, logon);
  *user = SimUpper(logon.user);
  if (!clientKnown(db, *client))
    return fail(key, message, "Client is not available in this system");
  std::string hash;
  bool locked = false;
  if (!userRow(db, *client, *user, &hash, &locked)) {
    // Spend the time of a hash anyway, so that an unknown user cannot be
    // told from a wrong password by the answer's delay.
    matches(logon.password, kNoUserHash, proof);
    return fail(key, message, kBadLogon);
  }
  if (locked)
    return fail(key, message, "User is locked. Please notify the person responsible");
  if (!matches(logon.password, hash, proof))
    return fail(key, message, countFailure(db, *client, *user) ? kBadLogon : kNotRecorded);
  // A count that stays up would lock the user early: no logon without it.
  if (!SimStatement(db, "UPDATE sim_user SET failed = 0 WHERE mandt = ?1 AND bname = ?2")
           .Bind(1, *client)
           .Bind(2, *user)
           .Run())
    return fail(key, message, kNotRecorded);
  return true;
}

} // namespace

std::string SimLogonStoredHash(SimDb &db, const WireLogon &logon) {
  std::string client = clientOf(db, logon);
  std::string hash;
  bool locked = false;
  if (!clientKnown(db, client) || !userRow(db, client, SimUpper(logon.user), &hash, &locked))
    return kNoUserHash;
  return hash;
}

bool SimLogonCheck(SimDb &db, const WireLogon &logon, std::string *client, std::string *user,
                   std::string *key, std::string *message, const SimLogonProof *proof) {
  bool accepted = false;
  // The check and the count are one write transaction, so logons in
  // parallel are checked one after the other: none of them reads a count
  // that another is about to raise. A wrong password still commits its
  // count; a count that cannot be written refuses the logon.
  std::string ignored;
  bool written = db.Immediate(
      [&] {
        accepted = checkAndCount(db, logon, proof, client, user, key, message);
        return true;
      },
      &ignored);
  return written && accepted;
}

bool SimLogonAuthorized(SimDb &db, const std::string &client, const std::string &user,
                        std::string_view object, std::string_view value) {
  SimStatement select(db, "SELECT value FROM sim_user_right WHERE mandt = ?1 AND bname = ?2 "
                          "AND object = ?3");
  select.Bind(1, client).Bind(2, user).Bind(3, object);
  while (select.Row()) {
    std::string granted = select.Text(0);
    if (granted == value)
      return true;
    if (!granted.empty() && granted.back() == '*' &&
        value.substr(0, granted.size() - 1) == std::string_view(granted).substr(0, granted.size() - 1))
      return true;
  }
  return false;
}
