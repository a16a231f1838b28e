// FlightBooking: a booking made through the access library, left as the
// session's uncommitted work, for the tests of vortel -K's commit; and the
// free seats another session sees, to tell whether a booking was kept.
//
// Owns: a FunctionPtr owns its function object; everything else is the
// caller's.
#ifndef VORTEL_TESTS_SUPPORT_FLIGHT_BOOKING_H
#define VORTEL_TESTS_SUPPORT_FLIGHT_BOOKING_H

#include "core/allocator.h"
#include "function/call.h"
#include "function/discover.h"
#include "function/parameter.h"
#include "session/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

struct FunctionDeleter {
  void operator()(Function *function) const { FunctionDestroy(function); }
};
using FunctionPtr = std::unique_ptr<Function, FunctionDeleter>;

// A booking of flight of LH on date in bookingClass, made in session and
// left uncommitted; the called function, its RETURN filled.
inline FunctionPtr BookFlight(Session *session, const char *date, const char *bookingClass,
                              const char *flight = "0400") {
  FunctionPtr f(FunctionDiscover(session, "BAPI_FLBOOKING_CREATEFROMDATA"));
  EXPECT_NE(f, nullptr) << session->message;
  if (!f)
    return f;
  Parameter *data = FunctionFindImport(f.get(), "BOOKING_DATA");
  const char *fields[][2] = {{"AIRLINEID", "LH"}, {"CONNECTID", flight}, {"FLIGHTDATE", date},
                             {"CUSTOMERID", "1"}, {"AGENCYNUM", "100"},
                             {"CLASS", bookingClass}, {"PASSNAME", "Kay"}};
  for (const auto &field : fields)
    EXPECT_EQ(ParameterSetElementText(data, field[0], field[1]), 1) << field[0];
  EXPECT_EQ(FunctionCall(session, f.get()), 0) << session->message;
  return f;
}

// The free seats of economy class on flight of LH on date, as session sees
// them (BAPI_FLIGHT_GETDETAIL); -1 when the call fails.
inline long FreeEconomySeats(Session *session, const char *date, const char *flight = "0400") {
  FunctionPtr f(FunctionDiscover(session, "BAPI_FLIGHT_GETDETAIL"));
  if (!f)
    return -1;
  ParameterSetText(FunctionFindImport(f.get(), "AIRLINEID"), "LH");
  ParameterSetText(FunctionFindImport(f.get(), "CONNECTIONID"), flight);
  ParameterSetText(FunctionFindImport(f.get(), "FLIGHTDATE"), date);
  if (FunctionCall(session, f.get()) != 0)
    return -1;
  char *text = ParameterGetElementText(FunctionFindExport(f.get(), "AVAILIBILITY"), "ECONOFREE");
  long seats = text ? std::strtol(text, nullptr, 10) : -1;
  AllocatorFreeOptional(text);
  return seats;
}

#endif
