// SimStore: the database of a simulated system: schema, creation with the
// seed data of every area, and the release.
//
// Tables (all prefixed sim_, none of them reachable by any function module
// that reads application tables):
//   sim_system         key/value settings: release, sysid, default client,
//                      repository version, date (the system's own date,
//                      "" for the machine's; engine/calendar.h)
//   sim_client         clients (R/3's T000)
//   sim_user           users per client: salted password hash, lock flag,
//                      failed logons in a row
//   sim_user_right     authorizations: object and value per user
//   sim_dd_table, sim_dd_field, sim_dd_field_text   the dictionary
//   sim_function, sim_function_param, sim_function_param_text   the
//                      function repository
//
// Owns: nothing beyond the database it is given.
#ifndef VORTEL_SIM_ENGINE_STORE_H
#define VORTEL_SIM_ENGINE_STORE_H

#include "sim/engine/db.h"

#include <string>

// Releases a system can have.
constexpr const char *kSimRelease46C = "46C";
constexpr const char *kSimRelease31I = "31I";

// The version of the dictionary and function repository this build seeds:
// raised whenever an area changes them, so that an existing SIMDB file takes
// the new definitions at its next attach.
int SimStoreRepositoryVersion();

// 1 when release is one that a system can have.
bool SimStoreReleaseKnown(const std::string &release);

// Creates the schema and seeds an empty database for release; false with
// *error set. Runs in one transaction: a failure leaves nothing behind.
bool SimStoreCreate(SimDb &db, const std::string &release, std::string *error);

// Makes db a simulated system: a database without any table (a new or
// empty file) is created and seeded for release, exactly once however many
// processes open it together; an existing system's dictionary and
// repository are brought up to this build's version. false with *error set
// for a database that is no system's, or on a failure of the database
// (busy after the bounded wait, damaged).
bool SimStoreOpen(SimDb &db, const std::string &release, std::string *error);

// A setting of sim_system ("" when missing).
std::string SimStoreSetting(SimDb &db, const char *key);

#endif
