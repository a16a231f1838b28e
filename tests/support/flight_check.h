// FlightCheck: reads a SIMDB file directly (SQLite) to tell whether the
// flights' seat counts agree with their bookings, for tests that book under
// load or across failures.
//
// Owns: nothing.
#ifndef VORTEL_TESTS_SUPPORT_FLIGHT_CHECK_H
#define VORTEL_TESTS_SUPPORT_FLIGHT_CHECK_H

#include <string>

struct FlightCounts {
  int bookings = -1;    // rows of SBOOK
  int disagreeing = -1; // flights whose SEATSOCC, SEATSOCC_B or SEATSOCC_F
                        // differ from their bookings of class Y, C or F
};

// -1 in both counts when the file cannot be read.
FlightCounts CountFlights(const std::string &file);

#endif
