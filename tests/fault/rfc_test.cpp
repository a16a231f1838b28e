// The stand-in RFC library's entry points under allocation failures, with
// the embedded system behind them (whose allocations fail in the same
// count): no exception leaves the library, nothing is left behind, and each
// entry point answers as its C interface says: a handle or 0, a result code,
// an internal table or null.
#include "core/rfc_binding.h"
#include "sim/engine/control.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/rfc_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

class RfcFault : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  }
};

TEST_F(RfcFault, RfcOpenEx) {
  FaultSweep<RfcHandle> sweep;
  sweep.what = "RfcOpenEx";
  RfcErrorRecord error{};
  sweep.attempt = [&] { return RfcOpenEx(kDemoLogon, &error); };
  sweep.accept = [&](const RfcHandle &handle, const FaultRun &run) {
    EXPECT_TRUE(handle != 0 || run.injected) << error.key << ": " << error.message;
    return handle != 0 || run.injected;
  };
  sweep.cleanup = [](RfcHandle &handle) {
    if (handle != 0)
      RfcClose(handle);
  };
  SweepFaults(sweep);
}

// RfcCall and RfcReceive in one (RfcCallReceive), on a connection opened
// for each run: RFC_SYSTEM_INFO with its 200-byte record, and
// RFC_READ_TABLE, whose rows fill an internal table as they arrive.
TEST_F(RfcFault, RfcCallReceive) {
  std::optional<TestConnection> connection;
  std::string info;
  FaultSweep<int> sweep;
  sweep.what = "RfcCallReceive RFC_SYSTEM_INFO";
  sweep.prepare = [&] {
    connection.emplace();
    info.assign(200, ' ');
  };
  sweep.attempt = [&] {
    RfcParameter none[] = {{}};
    RfcParameter receiving[] = {{"RFCSI_EXPORT", 12, kRfcTypeChar, 200, &info[0]}, {}};
    RfcTable tables[] = {{}};
    char *exception = nullptr;
    return RfcCallReceive(connection->handle, "RFC_SYSTEM_INFO", none, receiving, tables, &exception);
  };
  sweep.accept = [&](const int &result, const FaultRun &run) {
    if (result == kRfcOk)
      return info.compare(111, 3, "46C") == 0;
    return run.injected;
  };
  sweep.cleanup = [&](int &) { connection.reset(); };
  SweepFaults(sweep);

  std::optional<TestTable> data;
  std::string table = Fixed("SCARR", 30);
  FaultSweep<int> rows;
  rows.what = "RfcCallReceive RFC_READ_TABLE";
  rows.prepare = [&] {
    connection.emplace();
    data.emplace("DATA", 512);
  };
  rows.attempt = [&] {
    RfcParameter sending[] = {{"QUERY_TABLE", 11, kRfcTypeChar, 30, &table[0]}, {}};
    RfcParameter none[] = {{}};
    RfcTable tables[] = {{"DATA", 4, kRfcTypeChar, 512, data->itab, 0, 0}, {}};
    char *exception = nullptr;
    return RfcCallReceive(connection->handle, "RFC_READ_TABLE", sending, none, tables, &exception);
  };
  rows.accept = [&](const int &result, const FaultRun &run) {
    if (result == kRfcOk)
      return ItFill(data->itab) > 0;
    return run.injected;
  };
  rows.cleanup = [&](int &) {
    data.reset();
    connection.reset();
  };
  SweepFaults(rows);
}

// The same structure each time: the warm-up run installs it (an installed
// type stays for the life of the process, as in the vendor's library), and
// every later run builds its layout again and finds it installed.
TEST_F(RfcFault, RfcInstallStructure) {
  FaultSweep<int> sweep;
  sweep.what = "RfcInstallStructure";
  sweep.attempt = [] {
    RfcFieldEntry fields[] = {{"NAME", kRfcTypeChar, 10, 0, 0}, {"QTY", kRfcTypeInt, 4, 0, 0}};
    RfcTypeHandle handle = 0;
    return RfcInstallStructure("ZFAULT_STRUCTURE_WITH_A_LONG_NAME", fields, 2, &handle);
  };
  sweep.accept = [](const int &result, const FaultRun &run) { return result == 0 || run.injected; };
  SweepFaults(sweep);
}

TEST_F(RfcFault, InternalTables) {
  FaultSweep<ItHandle> sweep;
  sweep.what = "ItCreate and ItAppLine";
  sweep.attempt = [] {
    ItHandle itab = ItCreate("A_NAME_LONGER_THAN_A_SHORT_STRING", 64, 0, 0);
    if (itab == nullptr)
      return itab;
    for (int i = 0; i < 3; ++i)
      if (ItAppLine(itab) == nullptr) {
        ItDelete(itab);
        return static_cast<ItHandle>(nullptr);
      }
    return itab;
  };
  sweep.accept = [](const ItHandle &itab, const FaultRun &run) {
    return itab != nullptr ? ItFill(itab) == 3 : run.injected;
  };
  sweep.cleanup = [](ItHandle &itab) {
    if (itab != nullptr)
      ItDelete(itab);
  };
  SweepFaults(sweep);
}

} // namespace
