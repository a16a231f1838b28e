// vortel-load: one client session that makes a number of mixed calls
// through the access library, for load tests and benchmarks of a served
// system: STFC_CONNECTION (its echo checked), a block of SBOOK rows
// through RFC_READ_TABLE, and a booking with BAPI_FLBOOKING_CREATEFROMDATA
// committed with BAPI_TRANSACTION_COMMIT.
//
//   vortel-load CONNECTION CALLS SEED
//
// Prints "calls C errors E booked B refused R": a call that failed or
// answered wrongly is an error; a booking is booked when it returns a
// booking number and its commit reports no error, refused when R/3
// answered with a message of type E (a full flight; the work is rolled
// back) or its commit did (another client took the last seat first). Exit code 0 when there was no error.
#include "core/allocator.h"
#include "function/call.h"
#include "function/discover.h"
#include "session/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Client {
  Session *session = nullptr;
  Function *echo = nullptr;
  Function *read = nullptr;
  Function *book = nullptr;
  Function *commit = nullptr;
  Function *rollback = nullptr;
  unsigned errors = 0, booked = 0, refused = 0;

  ~Client() {
    for (Function *f : {echo, read, book, commit, rollback})
      if (f)
        FunctionDestroy(f);
    if (session)
      SessionDestroy(session);
  }
};

std::string textOf(char *text) {
  std::string copy = text ? text : "";
  if (text)
    AllocatorFree(text);
  while (!copy.empty() && copy.back() == ' ')
    copy.pop_back();
  return copy;
}

bool called(Client &c, Function *f) {
  if (FunctionCall(c.session, f) == 0)
    return true;
  std::fprintf(stderr, "vortel-load: %s\n", c.session->message);
  return false;
}

// A call that answered, but not as it should.
bool wrong(const char *what, const std::string &got) {
  std::fprintf(stderr, "vortel-load: %s: %s\n", what, got.c_str());
  return false;
}

bool echoCall(Client &c, unsigned i) {
  std::string text = "load " + std::to_string(i);
  ParameterSetText(FunctionFindImport(c.echo, "REQUTEXT"), text.c_str());
  if (!called(c, c.echo))
    return false;
  std::string echo = textOf(ParameterGetText(FunctionFindExport(c.echo, "ECHOTEXT")));
  return echo == text || wrong("STFC_CONNECTION echoed", echo);
}

bool readCall(Client &c, unsigned i) {
  ParameterSetText(FunctionFindImport(c.read, "QUERY_TABLE"), "SBOOK");
  ParameterSetText(FunctionFindImport(c.read, "ROWSKIPS"), std::to_string(i % 100).c_str());
  ParameterSetText(FunctionFindImport(c.read, "ROWCOUNT"), "20");
  if (!called(c, c.read))
    return false;
  uint32_t rows = TableGetRowCount(FunctionFindTable(c.read, "DATA"));
  return rows == 20 || wrong("RFC_READ_TABLE rows", std::to_string(rows));
}

bool bookCall(Client &c, unsigned i) {
  // The demo flights after the date of the tests' systems (20250201).
  static const char *kDates[] = {"20250215", "20250315"};
  Parameter *data = FunctionFindImport(c.book, "BOOKING_DATA");
  ParameterSetElementText(data, "AIRLINEID", "LH");
  ParameterSetElementText(data, "CONNECTID", "0400");
  ParameterSetElementText(data, "FLIGHTDATE", kDates[i % 2]);
  ParameterSetElementText(data, "CUSTOMERID", "1");
  ParameterSetElementText(data, "AGENCYNUM", "100");
  ParameterSetElementText(data, "CLASS", "Y");
  ParameterSetElementText(data, "PASSNAME", "Load");
  if (!called(c, c.book))
    return false;
  std::string number = textOf(ParameterGetText(FunctionFindExport(c.book, "BOOKINGNUMBER")));
  if (number.find_first_not_of('0') == std::string::npos)
    number.clear(); // the initial value of the numeric text: no booking
  Table *messages = FunctionFindTable(c.book, "RETURN");
  std::string type = TableGetRowCount(messages) > 0 ? textOf(TableGetFieldText(messages, 1, "TYPE")) : "";
  if (!number.empty() && type == "S") {
    ParameterSetText(FunctionFindImport(c.commit, "WAIT"), "X");
    if (!called(c, c.commit))
      return false;
    std::string verdict =
        textOf(ParameterGetElementText(FunctionFindExport(c.commit, "RETURN"), "TYPE"));
    if (verdict == "E")
      ++c.refused; // another client took the last seat and committed first
    else if (verdict.empty())
      ++c.booked;
    else
      return wrong("commit answered", "type '" + verdict + "'");
  } else if (number.empty() && type == "E") {
    if (!called(c, c.rollback))
      return false;
    ++c.refused;
  } else {
    return wrong("booking answered", "number '" + number + "' type '" + type + "'");
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vortel-load CONNECTION CALLS SEED\n");
    return 2;
  }
  unsigned calls = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  unsigned seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  Client c;
  c.session = SessionCreate(nullptr);
  if (!c.session || SessionOpen(c.session, argv[1]) != 0) {
    std::fprintf(stderr, "vortel-load: %s\n", c.session ? c.session->message : "no memory");
    return 1;
  }
  c.echo = FunctionDiscover(c.session, "STFC_CONNECTION");
  c.read = FunctionDiscover(c.session, "RFC_READ_TABLE");
  c.book = FunctionDiscover(c.session, "BAPI_FLBOOKING_CREATEFROMDATA");
  c.commit = FunctionDiscover(c.session, "BAPI_TRANSACTION_COMMIT");
  c.rollback = FunctionDiscover(c.session, "BAPI_TRANSACTION_ROLLBACK");
  if (!c.echo || !c.read || !c.book || !c.commit || !c.rollback) {
    std::fprintf(stderr, "vortel-load: %s\n", c.session->message);
    return 1;
  }
  for (unsigned i = 0; i < calls; ++i) {
    unsigned n = i + seed;
    bool ok = n % 3 == 0 ? echoCall(c, n) : n % 3 == 1 ? readCall(c, n) : bookCall(c, n);
    if (!ok)
      ++c.errors;
  }
  std::printf("calls %u errors %u booked %u refused %u\n", calls, c.errors, c.booked, c.refused);
  return c.errors == 0 ? 0 : 1;
}
