// SimLogon: users, passwords and rights of the simulated system.
//
// Passwords are kept only as salted yescrypt hashes (libcrypt), computed
// when a user is seeded. A logon names a client that exists, a user of that
// client that is not locked, and the password of that user; five failed
// logons in a row lock the user, a successful one resets the count. A wrong
// user and a wrong password get the same message.
//
// Demo users (seed data, docs/simulated-system.md):
//   client 800: DEMO / welcome, RESTRICTED / restricted, LIMITED / limited
//   client 000: ADMIN / admin123
//
// Owns: nothing; rows live in the database.
#ifndef VORTEL_SIM_ENGINE_LOGON_H
#define VORTEL_SIM_ENGINE_LOGON_H

#include "sim/engine/db.h"
#include "wire/wire.h"

#include <string>
#include <string_view>

constexpr int kSimLogonMaxFailures = 5;

// A new salted hash of password.
std::string SimLogonHash(const std::string &password);

// 1 when password matches hash.
bool SimLogonMatches(const std::string &password, const std::string &hash);

// A password checked ahead of its logon: the hash it was checked against and
// the outcome. A server computes it outside the lock that orders requests,
// since the hash is the costly part of a logon.
struct SimLogonProof {
  std::string hash;
  bool matches = false;
};

// The hash that the logon's password must match: the user's, or, for a
// client or user that does not exist, a hash no password matches (checking
// it costs the same time, so the delay does not tell which was wrong).
std::string SimLogonStoredHash(SimDb &db, const WireLogon &logon);

// Adds (or replaces) a user of client with a password and the rights
// "object=value" (comma-separated, e.g. "S_RFC=*").
bool SimLogonAddUser(SimDb &db, const std::string &client, const std::string &user,
                     const std::string &password, const std::string &rights, std::string *error);

// Seeds the clients and demo users.
bool SimLogonSeed(SimDb &db, std::string *error);

// Checks a logon, and counts a wrong password, in one write transaction
// (waiting for the lock as long as the database waits). On success fills
// *client (the default client when none was given) and *user (upper case);
// otherwise *key and *message, or, when the database failed (busy,
// damaged) and the count may not be written, db.Failed() tells why and
// the logon is refused. A proof made against the hash that the check reads
// stands for the password's check; without one, or against another hash
// (the password was changed meanwhile), the check hashes the password.
bool SimLogonCheck(SimDb &db, const WireLogon &logon, std::string *client, std::string *user,
                   std::string *key, std::string *message, const SimLogonProof *proof = nullptr);

// 1 when user of client holds object with a value that covers value: the
// same text, "*", or a prefix ending in "*".
bool SimLogonAuthorized(SimDb &db, const std::string &client, const std::string &user,
                        std::string_view object, std::string_view value);

#endif
