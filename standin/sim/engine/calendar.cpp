// SimCalendar: civil dates and the system's date.
#include "sim/engine/calendar.h"

#include "sim/engine/store.h"
#include "sim/engine/text.h"

#include <cstdlib>
#include <mutex>

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Shifts the year to start in March, so February's leap day falls at the end of the year. For
  // 1970-01-01 the year becomes 1969, then era 4, yoe 369, doy 306, doe 135080, and the result is
  // 0.
  y -= m <= 2;
  // Rounds the division down for negative years too, so a year before 0 lands in the era below
  // instead of era 0.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: day 0 gives 1970, 1, 1. Written through pointers so that callers can
// pass their own variables back in, as SimDateAddDays does.
void civilFromDays(int64_t z, int64_t *y, int64_t *m, int64_t *d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Accepts exactly eight digits; signs, blanks and other lengths are refused before any number is
// read.
bool splitDate(std::string_view date, int64_t *y, int64_t *m, int64_t *d) {
  if (date.size() != 8 || !SimAllDigits(date))
    return false;
  std::string text(date);
  *y = std::atoi(text.substr(0, 4).c_str());
  *m = std::atoi(text.substr(4, 2).c_str());
  *d = std::atoi(text.substr(6, 2).c_str());
  // Day 0 and year 0000 are refused here. Days past the end of a month are left for the round trip
  // below.
  if (*y < 1 || *m < 1 || *m > 12 || *d < 1)
    return false;
  int64_t ny, nm, nd;
  // A day past the month's end rolls into the next month: 20230230 comes back as 20230302 and is
  // refused. That same check refuses 20230229 and accepts 20240229.
  civilFromDays(daysFromCivil(*y, *m, *d), &ny, &nm, &nd);
  return ny == *y && nm == *m && nd == *d;
}

std::mutex &dateLock() {
  static std::mutex lock;
  return lock;
}

// A function-local static is created on first use, so it exists before any caller that runs during
// static initialization. Every read and write of it goes through dateLock().
std::string &dateForNewSystems() {
  static std::string date;
  return date;
}

} // namespace

bool SimDateValid(std::string_view date) {
  int64_t y, m, d;
  return splitDate(date, &y, &m, &d);
}

std::string SimDateAddDays(std::string_view date, int64_t days) {
  int64_t y, m, d;
  if (!splitDate(date, &y, &m, &d))
    return std::string();
  civilFromDays(daysFromCivil(y, m, d) + days, &y, &m, &d);
  // Keeps the result within four-digit years, so SimDigits never meets a wider year. For example,
  // 99991231 plus 1 gives "".
  if (y < 1 || y > 9999)
    return std::string();
  return SimDigits(static_cast<uint64_t>(y), 4) + SimDigits(static_cast<uint64_t>(m), 2) +
         SimDigits(static_cast<uint64_t>(d), 2);
}

bool SimDateSetForNewSystems(const std::string &date) {
  // An empty text is allowed and clears the process's date, so that VORTEL_SIM_DATE or the clock
  // decides again.
  if (!date.empty() && !SimDateValid(date))
    return false;
  std::lock_guard<std::mutex> hold(dateLock());
  dateForNewSystems() = date;
  return true;
}

bool SimDateForNewSystems(std::string *date, std::string *error) {
  {
    std::lock_guard<std::mutex> hold(dateLock());
    *date = dateForNewSystems();
  }
  // The environment is read after the lock is released. It counts only when no date was set for
  // the process; an empty value counts as unset.
  const char *fromEnvironment = std::getenv("VORTEL_SIM_DATE");
  if (!date->empty() || fromEnvironment == nullptr || fromEnvironment[0] == '\0')
    return true;
  if (!SimDateValid(fromEnvironment)) {
    *error = std::string("VORTEL_SIM_DATE=") + fromEnvironment + " is no date YYYYMMDD";
    return false;
  }
  *date = fromEnvironment;
  return true;
}

std::string SimDateToday(SimDb &db) {
  // A stored setting that is missing or invalid falls back to the clock's date, as returned by
  // SimNow.
  std::string own = SimStoreSetting(db, "date");
  if (SimDateValid(own))
    return own;
  std::string date, time;
  SimNow(&date, &time);
  return date;
}
