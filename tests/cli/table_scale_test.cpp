// vortel-table at scale: --parallel N writes the bytes one session writes;
// the outputs of --partition 1/N ... N/N, joined in order, are the whole
// table with no row twice; --resume finishes a file cut anywhere (what a
// killed run leaves) or left by a run that lost its connection, into the
// file of an uninterrupted run; --retries goes on over a server restarted
// in the middle of the read. Against a SIMDB file of the demo data and
// generated bookings, embedded and (as .served) over TCP.
#include "sim/engine/control.h"
#include "tests/support/message_proxy.h"
#include "tests/support/process.h"
#include "tests/support/server_process.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// A SIMDB file with the demo data and bookings generated on top.
std::string MakeDatabase(const TempDir &dir, const std::string &name, const std::string &bookings) {
  std::string path = dir.file(name);
  std::string error;
  EXPECT_TRUE(SimControlCreateDatabase(path, "46C", &error)) << error;
  ProcessResult generated = RunProcess({BuildPath("bin/vortel-sim"), "generate", path, "--bookings", bookings});
  EXPECT_EQ(generated.exitCode, 0) << generated.stderrText;
  return path;
}

ProcessResult Table(const std::string &connection, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {CommandPath("vortel-table"), "-c", connection});
  return RunProcess(arguments);
}

// The output of a run to file, which must end with 0.
std::string Written(const std::string &connection, std::vector<std::string> arguments, const std::string &file) {
  arguments.insert(arguments.end(), {"-o", file});
  ProcessResult r = Table(connection, arguments);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  return ReadBytes(file);
}

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t Lines(const std::string &text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The small file every test but the large one reads: 3000 bookings, so
// that SBOOK spans several blocks at a small budget.
class TableScaleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    database_ = MakeDatabase(*dir_, "sim.db", "3000");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Connection() { return kLogon + " SIMDB=" + database_; }
  std::string File(const std::string &name) const { return here_.file(name); }

  static TempDir *dir_;
  static std::string database_;
  TempDir here_;
};

TempDir *TableScaleTest::dir_ = nullptr;
std::string TableScaleTest::database_;

// The must-show on a large table: SBOOK of 200,000 generated bookings read
// over 2 and 4 sessions equals one session's output, and so do the three
// partitions joined; the condition holds CARRID, the first key field
// behind the client, to one value, so that the ranges split on the
// fields behind it.
TEST(TableScaleLarge, ParallelAndPartitionsOf200000Bookings) {
  TempDir dir;
  std::string connection = kLogon + " SIMDB=" + MakeDatabase(dir, "large.db", "200000");
  for (const char *where : {"", "CARRID = 'LH'"}) {
    SCOPED_TRACE(std::string("condition: ") + where);
    std::vector<std::string> base = {"-t", "SBOOK", "--where", where};
    std::string one = Written(connection, base, dir.file("one.txt"));
    ASSERT_GT(Lines(one), where[0] ? 10000u : 200000u);
    for (const char *sessions : {"2", "4"}) {
      std::vector<std::string> words = base;
      words.insert(words.end(), {"--parallel", sessions});
      EXPECT_TRUE(Written(connection, words, dir.file("parallel.txt")) == one) << sessions << " sessions";
    }
    std::string joined;
    for (const char *part : {"1/3", "2/3", "3/3"}) {
      std::vector<std::string> words = base;
      words.insert(words.end(), {"--partition", part});
      std::string written = Written(connection, words, dir.file("part.txt"));
      EXPECT_GT(Lines(written), Lines(one) / 4) << part << " holds about a third";
      joined += written;
    }
    EXPECT_TRUE(joined == one) << "the partitions joined are the table once";
  }
}

// Each form on the small file: the formats, a budget of a few rows per
// block, and tables with fewer rows than sessions (empty ranges).
TEST_F(TableScaleTest, ParallelWritesTheBytesOfOneSession) {
  const struct {
    const char *title;
    std::vector<std::string> words;
  } kCases[] = {
      {"SBOOK csv with a header", {"-t", "SBOOK", "--format", "csv", "--header"}},
      {"SBOOK jsonl, 7 rows a block", {"-t", "SBOOK", "--format", "jsonl", "--budget", "700"}},
      {"SFLIGHT of one carrier, crlf", {"-t", "SFLIGHT", "--where", "CARRID = 'LH'", "--line-end", "crlf"}},
      {"two rows over more sessions", {"-t", "SCARR", "--where", "CARRID = 'AA' OR CARRID = 'LH'"}},
      {"no row", {"-t", "SCARR", "--where", "CARRID = 'XX'", "--header"}},
      {"SBOOK's key fields only, -n", {"-t", "SBOOK", "-f", "BOOKID,CARRID,CONNID,FLDATE", "-n", "2500"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.title);
    std::string one = Written(Connection(), c.words, File("one.txt"));
    for (const char *sessions : {"2", "4", "7"}) {
      std::vector<std::string> words = c.words;
      words.insert(words.end(), {"--parallel", sessions});
      EXPECT_TRUE(Written(Connection(), words, File("parallel.txt")) == one) << sessions << " sessions";
    }
  }
}

TEST_F(TableScaleTest, PartitionsJoinedAreTheTableOnce) {
  for (const char *table : {"SBOOK", "SCARR"}) {
    std::string whole = Written(Connection(), {"-t", table}, File("whole.txt"));
    for (int parts : {3, 40}) {
      SCOPED_TRACE(std::string(table) + " in " + std::to_string(parts));
      std::string joined;
      std::set<std::string> seen;
      for (int i = 1; i <= parts; ++i)
        joined += Written(Connection(),
                          {"-t", table, "--partition", std::to_string(i) + "/" + std::to_string(parts)},
                          File("part.txt"));
      std::istringstream lines(joined);
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
      EXPECT_TRUE(joined == whole);
    }
  }
}

// A file cut at any byte is what a killed run that writes in place (every
// --resume run) leaves behind: the rows before, perhaps part of one more.
TEST_F(TableScaleTest, ResumeFinishesAFileCutAnywhere) {
  const std::vector<std::vector<std::string>> kForms = {
      {"--header"},
      {"--format", "csv", "--header", "--line-end", "crlf"},
      {"--format", "jsonl"},
      {"-D", "::", "-f", "CARRID,CONNID,FLDATE,BOOKID,MANDT,CUSTOMID"},
  };
  for (const auto &form : kForms) {
    std::vector<std::string> words = {"-t", "SBOOK", "--budget", "5000"};
    words.insert(words.end(), form.begin(), form.end());
    std::string whole = Written(Connection(), words, File("whole.txt"));
    size_t firstLine = whole.find('\n') + 1;
    for (size_t cut : {size_t{0}, size_t{3}, firstLine, firstLine + 1, whole.size() / 3, whole.size() / 2,
                       whole.size() - 1, whole.size()}) {
      SCOPED_TRACE(form[0] + " cut at " + std::to_string(cut));
      WriteBytes(File("resumed.txt"), whole.substr(0, cut));
      std::vector<std::string> resumed = words;
      resumed.push_back("--resume");
      EXPECT_TRUE(Written(Connection(), resumed, File("resumed.txt")) == whole);
    }
  }
  // No file yet: --resume starts one.
  EXPECT_TRUE(Written(Connection(), {"-t", "SCARR", "--resume"}, File("new.txt")) ==
              Written(Connection(), {"-t", "SCARR"}, File("plain.txt")));
}

// Runs killed for real: each --resume run is killed (SIGKILL) when it sends
// its 80th call of RFC_READ_TABLE, three times over, and the fourth run
// finishes the file. The command is the build's own, run through sh so that
// the proxy learns its process id.
TEST_F(TableScaleTest, ResumeAfterKillsAtSeveralPoints) {
  std::vector<std::string> words = {"-t", "SBOOK", "--budget", "2000", "--header"};
  std::string whole = Written(Connection(), words, File("whole.txt"));
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), database_, dir_->path().string(), &why)) << why;
  std::vector<size_t> sizes;
  for (bool kill : {true, true, true, false}) {
    int reads = 0;
    MessageProxy proxy(server.Port(), [&](int, const std::string &request) {
      if (!kill || !MessageProxyIsCall(request, "RFC_READ_TABLE") || ++reads != 80)
        return MessageProxy::Cut::kNone;
      std::ifstream pidFile(File("pid"));
      long pid = 0;
      pidFile >> pid;
      EXPECT_GT(pid, 0);
      if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
      return MessageProxy::Cut::kBeforeRequest;
    });
    std::vector<std::string> run = {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", File("pid"),
                                    BuildPath("bin/vortel-table"), "-c", kLogon + " " + proxy.Entries()};
    run.insert(run.end(), words.begin(), words.end());
    run.insert(run.end(), {"--resume", "-o", File("killed.txt")});
    ProcessResult r = RunProcess(run);
    if (kill) {
      EXPECT_EQ(r.signal, SIGKILL) << r.stderrText;
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    }
    sizes.push_back(ReadBytes(File("killed.txt")).size());
  }
  EXPECT_LT(sizes[0], sizes[1]) << "each killed run left more rows behind";
  EXPECT_LT(sizes[1], sizes[2]);
  EXPECT_TRUE(ReadBytes(File("killed.txt")) == whole);
}

TEST_F(TableScaleTest, ResumeRefusesWhatItCannotGoOnWith) {
  std::string whole = Written(Connection(), {"-t", "SCARR"}, File("whole.txt"));
  const struct {
    const char *title;
    std::string file;
    std::vector<std::string> words;
    std::string message;
  } kCases[] = {
      {"the key not written", whole, {"-f", "CARRNAME"},
       "vortel-table: nothing extracted: --resume goes on after the last row's key, and key field CARRID is "
       "not among the fields written (-f)\n"},
      {"a last row the table does not hold", whole.substr(0, whole.size() - 3) + "XX\n", {},
       "vortel-table: nothing extracted: the last row of " + File("resumed.txt") +
           " is not the table's row with its key as these options write it (another table, other options, "
           "or the row changed since)\n"},
      {"a last line of other fields", "a|b\n", {},
       "vortel-table: nothing extracted: the last line of " + File("resumed.txt") +
           " is no row of 5 fields in this format (a field holding the delimiter or a line end cannot be told "
           "apart)\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.title);
    WriteBytes(File("resumed.txt"), c.file);
    std::vector<std::string> words = {"-t", "SCARR", "--resume", "-o", File("resumed.txt")};
    words.insert(words.end(), c.words.begin(), c.words.end());
    ProcessResult r = Table(Connection(), words);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, PlatformText(c.message));
    EXPECT_EQ(ReadBytes(File("resumed.txt")), c.file) << "the file stays as it was";
  }
}

// A served system of its own behind a proxy that cuts the connection in
// the middle of the read: inside the reply of the 10th call of
// RFC_READ_TABLE, and the server is stopped and started again on the same
// port before the command hears of it.
class RestartedServer {
public:
  explicit RestartedServer(const TempDir &dir, const std::string &database, bool restart) {
    std::string why;
    EXPECT_TRUE(server_.Start(BuildPath("bin/vortel-sim"), database, dir.path().string(), &why)) << why;
    proxy_ = std::make_unique<MessageProxy>(
        server_.Port(),
        [this](int, const std::string &request) {
          if (!MessageProxyIsCall(request, "RFC_READ_TABLE") || ++reads_ != 10)
            return MessageProxy::Cut::kNone;
          return MessageProxy::Cut::kInsideReply;
        },
        [this, &dir, database, restart] {
          std::string sysnr = server_.Sysnr(), why;
          server_.Stop(SIGTERM);
          if (!restart)
            return;
          EXPECT_TRUE(server_.Start(BuildPath("bin/vortel-sim"), database, dir.path().string(), &why)) << why;
          EXPECT_EQ(server_.Sysnr(), sysnr) << "restarted on the port the proxy forwards to";
        });
    proxy_->ForwardLaterClients();
  }
  std::string Connection() const { return kLogon + " " + proxy_->Entries(); }
  int Reads() const { return reads_; }

private:
  ServerProcess server_;
  std::unique_ptr<MessageProxy> proxy_;
  std::atomic<int> reads_{0};
};

TEST_F(TableScaleTest, RetriesGoOnOverARestartedServer) {
  std::vector<std::string> words = {"-t", "SBOOK", "--budget", "2000", "--format", "csv"};
  std::string whole = Written(Connection(), words, File("whole.csv"));
  {
    SCOPED_TRACE("3 retries, one needed");
    RestartedServer served(*dir_, database_, true);
    std::vector<std::string> retried = words;
    retried.insert(retried.end(), {"--retries", "3", "--retry-wait", "10", "-o", File("retried.csv")});
    ProcessResult r = Table(served.Connection(), retried);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_GE(served.Reads(), 10);
    EXPECT_EQ(Lines(r.stderrText), 1u) << r.stderrText;
    EXPECT_NE(r.stderrText.find("; retry 1 of 3 in 10 ms"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(ReadBytes(File("retried.csv")) == whole);
  }
  {
    SCOPED_TRACE("2 retries against a server that stays down, then --resume");
    RestartedServer served(*dir_, database_, false);
    std::vector<std::string> retried = words;
    retried.insert(retried.end(), {"--retries", "2", "--retry-wait", "1", "-o", File("partial.csv")});
    ProcessResult r = Table(served.Connection(), retried);
    EXPECT_EQ(r.exitCode, 2) << r.stderrText;
    EXPECT_NE(r.stderrText.find("retry 1 of 2 in 1 ms"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("retry 2 of 2 in 2 ms"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("; gave up after 2 retries"), std::string::npos) << r.stderrText;
    std::string partial = ReadBytes(File("partial.csv"));
    EXPECT_GT(Lines(partial), 0u);
    EXPECT_LT(Lines(partial), Lines(whole));
    std::vector<std::string> resumed = words;
    resumed.insert(resumed.end(), {"--resume", "-o", File("partial.csv")});
    ProcessResult finished = Table(Connection(), resumed);
    EXPECT_EQ(finished.exitCode, 0) << finished.stderrText;
    EXPECT_TRUE(ReadBytes(File("partial.csv")) == whole);
  }
}

} // namespace
