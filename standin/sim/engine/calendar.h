// SimCalendar: dates "YYYYMMDD" of the proleptic Gregorian calendar, and
// the date of a simulated system.
//
// A system has a date of its own, its SY-DATUM: the one it was created with
// (vortel-sim init --date, or the date set for the process when it creates
// a system: vortel-sim serve --date, or VORTEL_SIM_DATE for the embedded
// system), kept in the system's settings; a system created without one
// follows the machine's clock (UTC). The demo flights lie around the date a
// system was created with, so that a fixed date gives the same data, and
// the same answers, every day.
//
// Owns: the date set for systems that this process creates.
#ifndef VORTEL_SIM_ENGINE_CALENDAR_H
#define VORTEL_SIM_ENGINE_CALENDAR_H

#include "sim/engine/db.h"

#include <cstdint>
#include <string>
#include <string_view>

// 1 when date is a valid calendar date "YYYYMMDD" (years 0001 to 9999).
bool SimDateValid(std::string_view date);

// date moved by days; "" when date is no valid date or the result leaves
// the years 0001 to 9999.
std::string SimDateAddDays(std::string_view date, int64_t days);

// Sets the date of the systems that this process creates from now on ("":
// the machine's, unless VORTEL_SIM_DATE names one). false for a text that
// is neither "" nor a valid date.
bool SimDateSetForNewSystems(const std::string &date);

// The date a system created now gets into *date: the one set above, else
// VORTEL_SIM_DATE, else "" (the machine's clock). false with *error set
// when VORTEL_SIM_DATE is set but no valid date.
bool SimDateForNewSystems(std::string *date, std::string *error);

// The system's date (SY-DATUM): its own when it has one, else the machine's.
std::string SimDateToday(SimDb &db);

#endif
