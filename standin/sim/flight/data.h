// SimFlightData: the demo rows of the flight data model (carriers,
// connections, flights, bookings and their customers, of client 800) and of
// the demo tables ZWIDEDEMO and ZLONGDEMO.
//
// Owns: nothing; rows live in the database.
#ifndef VORTEL_SIM_FLIGHT_DATA_H
#define VORTEL_SIM_FLIGHT_DATA_H

#include "sim/engine/db.h"

#include <string>

// Creates each application table of the area that is missing (from its
// dictionary entry); a new table gets its demo rows (the four flight tables
// together, with SCARR; SCUSTOM the customer of every booking then in
// SBOOK). Tables that exist keep their rows, so that files of older builds
// gain the tables they lack. false with *error set.
bool SimFlightCreateTables(SimDb &db, std::string *error);

#endif
