// SimGenerate: adds any number of deterministic bookings to a simulated
// system, for large tests and the benchmarks.
//
// The bookings are spread evenly over the client's connections (SPFLI, in
// key order). Each connection gets new flights (SFLIGHT), one a day on the
// days that have no flight of it yet, from about half of the days they
// take before the system's date on, so that they lie before and after it
// as R/3's flight data do; each is filled to 70 to 95 percent of its seats
// (economy first, then business, then first class); every flight's
// SEATSOCC and PAYMENTSUM count its bookings, and booking numbers go on
// from the largest of each airline. The bookings' customers (numbers 1 to
// 4999) get their SCUSTOM rows where they have none yet. The same database and the same count
// give the same rows: the pseudo-random choices come from a fixed seed and
// the number of bookings that the client has already.
//
// Owns: nothing; rows go into the database in one transaction.
#ifndef VORTEL_SIM_FLIGHT_GENERATE_H
#define VORTEL_SIM_FLIGHT_GENERATE_H

#include "sim/engine/db.h"

#include <cstdint>
#include <string>

struct SimGenerateReport {
  uint64_t bookings = 0;
  uint64_t flights = 0;
};

// Adds count bookings for client; false with *error set and nothing added.
bool SimGenerateBookings(SimDb &db, const std::string &client, uint64_t count,
                         SimGenerateReport *report, std::string *error);

// The same on the SIMDB file path, created and seeded when new.
bool SimGenerateBookingsInFile(const std::string &path, const std::string &client, uint64_t count,
                               SimGenerateReport *report, std::string *error);

#endif
