// SimFlight: the flight data model of R/3's training system in the
// simulated system: the application tables SCARR (carriers), SPFLI
// (connections), SFLIGHT (flights), SBOOK (bookings) and SCUSTOM (their
// customers, flight/customer.h), client-dependent,
// with R/3's field names, types and lengths and field texts in English and
// German; the demo tables ZWIDEDEMO (rows of 613 bytes, wider than one
// RFC_READ_TABLE line) and ZLONGDEMO (one field of 600 characters); the
// BAPI structures; and the demo data of client 800. The area's dictionary
// entries are in flight/dictionary.cpp, its demo rows in flight/data.h, its
// function modules in flight/bapi.cpp, the bulk bookings in
// flight/generate.h; this header holds what they share.
//
// Rules that the BAPIs and the booking generator share:
// - Seats: SEATSMAX/SEATSOCC economy (class Y), _B business (C), _F first
//   (F). SEATSOCC counts the bookings of the flight in that class, and
//   PAYMENTSUM sums their LOCCURAM.
// - A ticket costs the flight's PRICE in economy, twice that in business
//   and three times in first class, in the flight's currency.
// - Booking numbers (BOOKID) count up per client and airline.
//
// Owns: nothing; rows live in the database.
#ifndef VORTEL_SIM_FLIGHT_MODEL_H
#define VORTEL_SIM_FLIGHT_MODEL_H

#include "sim/engine/db.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A plane type with its seats in economy, business and first class.
struct SimFlightPlane {
  const char *type;
  int seats, business, first;
};
const std::vector<SimFlightPlane> &SimFlightPlanes();

// The n-th of the demo passengers' names (first and last name).
std::string SimFlightPassengerName(uint64_t n);

// The form of address of the n-th demo passenger: "Mrs." or "Mr.", as its
// first name is a woman's or a man's.
const char *SimFlightPassengerForm(uint64_t n);

// An amount in hundredths as R/3 writes it: "1234.50", "-0.05".
std::string SimFlightAmount(int64_t cents);

// Price factor of a booking class (Y 1, C 2, F 3); 0 for any other class.
int SimFlightClassFactor(char bookingClass);

// The largest booking number (BOOKID) of airline in client; 0 when none.
int64_t SimFlightLastBookingId(SimDb &db, const std::string &client, const std::string &airline);

// The largest booking number that BOOKID can hold.
constexpr int64_t kSimFlightMaxBookingId = 99999999;

// The next booking number of airline in client: the largest BOOKID plus 1,
// as 8 digits; "" when none is left.
std::string SimFlightNextBookingId(SimDb &db, const std::string &client,
                                   const std::string &airline);

#endif
