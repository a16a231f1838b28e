// SimFlightCustomer: the flight customers (SCUSTOM) of the simulated
// system, each made from its customer number alone, so that the demo data,
// the booking generator and a file of an older build that gains the table
// all give a number the same customer.
//
// A booking takes its customer's type (SBOOK-CUSTTYPE); a private
// customer flies itself (PASSNAME and PASSFORM are the customer's NAME and
// FORM), a business customer sends a passenger of its own.
//
// Owns: nothing; rows live in the database.
#ifndef VORTEL_SIM_FLIGHT_CUSTOMER_H
#define VORTEL_SIM_FLIGHT_CUSTOMER_H

#include "sim/engine/db.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SimFlightCustomer {
  std::string type;          // CUSTTYPE: "B" business, "P" private
  std::string passenger;     // who flies on its bookings
  std::string passengerForm; // and the form of address
  // The SCUSTOM row but MANDT, (field, value) in the table's field order.
  std::vector<std::pair<std::string, std::string>> fields;
};

// The customer number of the demo bookings' passenger number passenger
// (0, 1, ...): 1 + 7 x passenger mod 4000, which leads back to the
// passenger, so that a demo booking's passenger is its customer's.
uint64_t SimFlightDemoCustomer(uint64_t passenger);

// The customer of number (SCUSTOM-ID, SBOOK-CUSTOMID).
SimFlightCustomer SimFlightCustomerOf(uint64_t number);

// Adds the SCUSTOM row of every customer number of client's bookings that
// has none yet (of every client when client is empty). false with *error
// set.
bool SimFlightAddCustomers(SimDb &db, const std::string &client, std::string *error);

#endif
