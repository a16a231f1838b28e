// The fault sweep itself, on small operations that take blocks from the
// allocator: which positions it runs in which mode, that it ends at the
// clean run, and that it names the first position where an operation leaks
// or gives an outcome the test refuses; and the two common judgements of a
// run.
#include "tests/support/fault_sweep.h"

#include "core/allocator.h"
#include "core/error.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

// Blocks the leaky operation lost, released by the test once it has seen
// the sweep report them.
std::vector<void *> forgotten;

// Up to three blocks, in a plain array so that the operation takes nothing
// from operator new.
struct Blocks {
  void *block[3] = {};
  size_t count = 0;
  bool empty() const { return count == 0; }
  size_t size() const { return count; }
};

// Takes three blocks, all or none: when one cannot be had, the ones taken
// so far are released; the leaky variant forgets the first one instead.
Blocks TakeThree(bool leaky) {
  Blocks blocks;
  for (int i = 0; i < 3; ++i) {
    void *block = AllocatorAlloc(8);
    if (!block) {
      for (size_t k = 0; k < blocks.count; ++k)
        if (leaky && k == 0)
          forgotten.push_back(blocks.block[k]);
        else
          AllocatorFree(blocks.block[k]);
      return {};
    }
    blocks.block[blocks.count++] = block;
  }
  return blocks;
}

void Release(Blocks &blocks) {
  for (size_t k = 0; k < blocks.count; ++k)
    AllocatorFree(blocks.block[k]);
}

// A sweep over TakeThree that accepts every failure and demands the three
// blocks when nothing was injected.
FaultSweep<Blocks> TakeThreeSweep(bool leaky) {
  FaultSweep<Blocks> sweep;
  sweep.what = leaky ? "leaky TakeThree" : "TakeThree";
  sweep.attempt = [leaky] { return TakeThree(leaky); };
  sweep.accept = [](const Blocks &blocks, const FaultRun &run) {
    return run.injected ? blocks.empty() && run.code == kErrorAllocatorAlloc
                        : blocks.size() == 3 && run.code == 0;
  };
  sweep.cleanup = Release;
  return sweep;
}

struct Seen {
  FaultMode mode;
  long position;
  bool injected;
  bool operator==(const Seen &other) const {
    return mode == other.mode && position == other.position && injected == other.injected;
  }
};

// The failures a sweep reports, caught so that the test itself passes.
struct Reported {
  testing::TestPartResultArray results;
  // Their texts without the heading that ADD_FAILURE puts before them.
  std::vector<std::string> Messages() const {
    const std::string heading = "Failed\n";
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
      std::string message = results.GetTestPartResult(i).message();
      messages.push_back(message.compare(0, heading.size(), heading) == 0 ? message.substr(heading.size()) : message);
    }
    return messages;
  }
};

template <typename Outcome> FaultSweepSummary SweepCaught(const FaultSweep<Outcome> &sweep, Reported *reported) {
  testing::ScopedFakeTestPartResultReporter catcher(
      testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported->results);
  return SweepFaults(sweep);
}

// Every test leaves the allocator as it found it.
class FaultSweepTest : public ::testing::Test {
protected:
  void SetUp() override { live_ = AllocatorLiveBlocks(); }
  void TearDown() override {
    for (void *block : forgotten)
      AllocatorFreeOptional(block);
    forgotten.clear();
    EXPECT_EQ(AllocatorLiveBlocks(), live_);
  }
  long live_ = 0;
};

TEST_F(FaultSweepTest, RunsEachPositionInBothModesUntilTheCleanRun) {
  FaultSweep<Blocks> sweep = TakeThreeSweep(false);
  std::vector<Seen> seen;
  auto accept = sweep.accept;
  sweep.accept = [&](const Blocks &blocks, const FaultRun &run) {
    seen.push_back({run.mode, run.position, run.injected});
    return accept(blocks, run);
  };
  Reported reported;
  FaultSweepSummary summary = SweepCaught(sweep, &reported);
  EXPECT_EQ(reported.Messages(), std::vector<std::string>{});
  const FaultMode once = FaultMode::kOnce, persistent = FaultMode::kPersistent;
  const std::vector<Seen> expected = {{once, 1, true},       {once, 2, true},       {once, 3, true},
                                      {once, 4, false},      {persistent, 1, true}, {persistent, 2, true},
                                      {persistent, 3, true}, {persistent, 4, false}};
  EXPECT_EQ(seen, expected);
  for (const FaultModeSummary &mode : {summary.once, summary.persistent}) {
    EXPECT_EQ(mode.positions, 4);
    EXPECT_TRUE(mode.clean);
    EXPECT_EQ(mode.firstFailure, 0);
  }
}

// An operation that tries a failed allocation again: it gets its block when
// the failure happens once, and not when every later allocation fails too.
TEST_F(FaultSweepTest, PersistentModeKeepsFailing) {
  FaultSweep<void *> sweep;
  sweep.what = "retry";
  sweep.attempt = [] {
    void *block = AllocatorAlloc(8);
    return block ? block : AllocatorAlloc(8);
  };
  std::vector<std::string> got;
  sweep.accept = [&](void *const &block, const FaultRun &run) {
    got.push_back(std::string(run.mode == FaultMode::kOnce ? "once " : "persistent ") +
                  std::to_string(run.position) + (block ? " block" : " none"));
    return true;
  };
  sweep.cleanup = [](void *&block) {
    if (block)
      AllocatorFree(block);
  };
  SweepFaults(sweep);
  EXPECT_EQ(got, (std::vector<std::string>{"once 1 block", "once 2 block", "persistent 1 none", "persistent 2 block"}));
}

TEST_F(FaultSweepTest, NamesTheFirstPositionThatLeaks) {
  forgotten.reserve(8); // room made before the sweep, so that keeping a lost block takes nothing
  Reported reported;
  FaultSweepSummary summary = SweepCaught(TakeThreeSweep(true), &reported);
  // Allocation 1 fails before anything is taken; at 2 the first block is lost.
  EXPECT_EQ(summary.once.firstFailure, 2);
  EXPECT_EQ(summary.persistent.firstFailure, 2);
  EXPECT_FALSE(summary.once.clean);
  EXPECT_EQ(reported.Messages(),
            (std::vector<std::string>{"leaky TakeThree: allocation 2 failing once: 1 block(s) left behind;",
                                      "leaky TakeThree: allocation 2 failing from then on: 1 block(s) left behind;"}));
  EXPECT_EQ(forgotten.size(), 2u);
}

TEST_F(FaultSweepTest, NamesTheFirstRefusedOutcome) {
  FaultSweep<Blocks> sweep = TakeThreeSweep(false);
  sweep.accept = [](const Blocks &, const FaultRun &run) { return run.position < 3; };
  Reported reported;
  FaultSweepSummary summary = SweepCaught(sweep, &reported);
  EXPECT_EQ(summary.once.firstFailure, 3);
  EXPECT_EQ(summary.once.positions, 3);
  EXPECT_EQ(summary.persistent.firstFailure, 3);
  ASSERT_EQ(reported.results.size(), 2);
  EXPECT_EQ(reported.Messages()[0], "TakeThree: allocation 3 failing once: outcome refused (last code 0x00010002);");
}

// A sweep whose attempt takes no block tests nothing.
TEST_F(FaultSweepTest, ReportsAnAttemptWithoutAllocations) {
  FaultSweep<int> sweep;
  sweep.what = "nothing";
  sweep.attempt = [] { return 1; };
  sweep.accept = [](const int &, const FaultRun &) { return true; };
  Reported reported;
  FaultSweepSummary summary = SweepCaught(sweep, &reported);
  EXPECT_EQ(summary.once.positions, 1);
  EXPECT_EQ(reported.Messages(),
            std::vector<std::string>(2, "nothing: the attempt made no allocation, so there was nothing to fail"));
}

// operator new counts in the same sequence as the allocator: a text built
// with the standard library between two blocks fails at its own position,
// and the std::bad_alloc that leaves the operation is reported as an escape.
TEST_F(FaultSweepTest, FailsOperatorNewInTheSameCountAndReportsTheEscape) {
  FaultSweep<Blocks> sweep;
  sweep.what = "block, text, block";
  forgotten.reserve(8); // the first block waits here while the text is made
  sweep.attempt = [] {
    Blocks blocks;
    blocks.block[blocks.count++] = AllocatorAlloc(8);
    forgotten.push_back(blocks.block[0]);
    std::string text(64, 'x'); // longer than the in-place buffer: one operator new
    forgotten.pop_back();
    blocks.block[blocks.count++] = AllocatorAlloc(text.size());
    return blocks;
  };
  sweep.accept = [](const Blocks &, const FaultRun &) { return true; };
  sweep.cleanup = [](Blocks &blocks) {
    for (size_t k = 0; k < blocks.count; ++k)
      AllocatorFreeOptional(blocks.block[k]);
  };
  Reported reported;
  FaultSweepSummary summary = SweepCaught(sweep, &reported);
  EXPECT_EQ(summary.once.firstFailure, 2);
  EXPECT_EQ(summary.once.escapes, 1);
  // From then on, the text fails right after the first block did.
  EXPECT_EQ(summary.persistent.firstFailure, 1);
  EXPECT_EQ(reported.Messages(),
            (std::vector<std::string>{"block, text, block: allocation 2 failing once: an exception escaped the "
                                      "operation; 1 block(s) left behind;",
                                      "block, text, block: allocation 1 failing from then on: an exception escaped "
                                      "the operation;"}));
}

// A block of operator new that an operation keeps is a leak like one of the
// allocator's.
TEST_F(FaultSweepTest, CountsOperatorNewBlocksLeftBehind) {
  static std::vector<std::string *> kept;
  kept.reserve(8);
  FaultSweep<int> sweep;
  sweep.what = "keeps a text";
  sweep.attempt = [] {
    auto *text = new (std::nothrow) std::string("kept");
    if (!text)
      return 0;
    kept.push_back(text);
    void *block = AllocatorAlloc(8);
    AllocatorFreeOptional(block);
    return block ? 1 : 0;
  };
  sweep.accept = [](const int &, const FaultRun &) { return true; };
  Reported reported;
  FaultSweepSummary summary = SweepCaught(sweep, &reported);
  EXPECT_EQ(summary.once.firstFailure, 2);
  EXPECT_EQ(summary.once.leaks, 1);
  EXPECT_EQ(reported.Messages()[0], "keeps a text: allocation 2 failing once: 1 block(s) left behind;");
  for (std::string *text : kept)
    delete text;
  kept.clear();
}

// What an operation does with a text of operator new on the path a failed
// allocation leads it onto, which a run without failures never takes.
enum class OnFailure {
  kMakeOnce, // makes it the first time and keeps it for good, as a registry does
  kReplace,  // releases the one made before and keeps a new one until next time
  kLose,     // makes a new one each time and loses it
};

// A block made once for the process on a path first taken in a failed run
// is no leak: the run is repeated, which leaves nothing and releases none of
// it. A block the next call releases and one lost every time are leaks.
TEST_F(FaultSweepTest, BlocksMadeOnceOnAPathFirstTakenAreKeptForGood) {
  static std::vector<std::string *> texts;
  texts.reserve(8);
  const struct {
    const char *what;
    OnFailure onFailure;
    std::vector<std::string> reported;
    long keptForGood;
  } kCases[] = {
      {"made once", OnFailure::kMakeOnce, {}, 1},
      {"replaced",
       OnFailure::kReplace,
       {"replaced: allocation 1 failing once: 1 block(s) left behind;",
        "replaced: allocation 1 failing from then on: -1 block(s) left behind;"},
       0},
      {"lost", OnFailure::kLose, {"lost: allocation 1 failing once: 1 block(s) left behind;"}, 0},
  };
  for (const auto &c : kCases) {
    FaultSweep<int> sweep;
    sweep.what = c.what;
    sweep.attempt = [&] {
      void *block = AllocatorAlloc(8);
      AllocatorFreeOptional(block);
      if (block || (c.onFailure == OnFailure::kMakeOnce && !texts.empty()))
        return block ? 1 : 0;
      if (c.onFailure == OnFailure::kReplace && !texts.empty()) {
        delete texts.back();
        texts.pop_back();
      }
      if (auto *text = new (std::nothrow) std::string("made"))
        texts.push_back(text);
      return 0;
    };
    sweep.accept = [](const int &, const FaultRun &) { return true; };
    Reported reported;
    FaultSweepSummary summary = SweepCaught(sweep, &reported);
    EXPECT_EQ(reported.Messages(), c.reported) << c.what;
    EXPECT_EQ(summary.once.keptForGood + summary.persistent.keptForGood, c.keptForGood) << c.what;
    for (std::string *text : texts)
      delete text;
    texts.clear();
  }
}

// An operation that allocates until it is refused never runs clean; the
// limit ends the sweep.
TEST_F(FaultSweepTest, StopsAtTheLimit) {
  FaultSweep<int> sweep;
  sweep.what = "greedy";
  sweep.limit = 5;
  sweep.attempt = [] {
    void *blocks[8];
    int count = 0;
    while (count < 8 && (blocks[count] = AllocatorAlloc(8)))
      ++count;
    for (int k = 0; k < count; ++k)
      AllocatorFree(blocks[k]);
    return count;
  };
  sweep.accept = [](const int &, const FaultRun &) { return true; };
  Reported reported;
  FaultSweepSummary summary = SweepCaught(sweep, &reported);
  EXPECT_EQ(summary.once.positions, 5);
  EXPECT_FALSE(summary.once.clean);
  EXPECT_EQ(summary.once.firstFailure, 0);
  EXPECT_EQ(reported.Messages(),
            (std::vector<std::string>{"greedy: failing once, every one of 5 positions still reached an armed failure",
                                      "greedy: failing from then on, every one of 5 positions still reached an armed "
                                      "failure"}));
}

// Checks made inside a step carry the sweep's name, mode and position.
TEST_F(FaultSweepTest, ChecksInsideTheStepsNameThePosition) {
  FaultSweep<Blocks> sweep = TakeThreeSweep(false);
  sweep.accept = [](const Blocks &, const FaultRun &run) {
    EXPECT_NE(run.position, 2);
    return true;
  };
  Reported reported;
  SweepCaught(sweep, &reported);
  ASSERT_EQ(reported.results.size(), 2);
  EXPECT_NE(reported.Messages()[0].find("TakeThree: allocation 2 failing once"), std::string::npos)
      << reported.Messages()[0];
  EXPECT_NE(reported.Messages()[1].find("TakeThree: allocation 2 failing from then on"), std::string::npos)
      << reported.Messages()[1];
}

TEST(FaultJudgementTest, ResultAgainstTheCodes) {
  const std::set<ErrorCode> codes = {kErrorTableCreate};
  struct Case {
    FaultResult result;
    bool injected;
    ErrorCode code;
    ErrorCode cleanCode;
    bool acceptable;
  };
  const FaultResult failed = FaultResult::kFailed, degraded = FaultResult::kDegraded, whole = FaultResult::kWhole;
  const Case cases[] = {
      {failed, true, kErrorTableCreate, 0, true},
      {failed, true, kErrorAllocatorAlloc, 0, false}, // a code not listed
      {degraded, true, kErrorAllocatorAlloc, 0, true},
      {whole, true, kErrorAllocatorAlloc, 0, true},
      {whole, false, 0, 0, true},
      {whole, false, kErrorUtilNotFound, kErrorUtilNotFound, true},
      {whole, false, kErrorUtilNotFound, 0, false}, // the clean run recorded a code
      {degraded, false, 0, 0, false},               // short of whole without a failure
      {failed, false, kErrorTableCreate, 0, false},
  };
  for (const Case &c : cases) {
    FaultRun run{FaultMode::kOnce, 1, c.injected, c.code};
    EXPECT_EQ(FaultResultAcceptable(c.result, run, codes, c.cleanCode), c.acceptable)
        << static_cast<int>(c.result) << " injected " << c.injected << " code " << std::hex << c.code;
  }
}

TEST(FaultJudgementTest, CodeAtPosition) {
  const std::vector<ErrorCode> codes = {kErrorElementCreate, kErrorLinkedListAlloc};
  struct Case {
    long position;
    bool made;
    bool injected;
    ErrorCode code;
    bool acceptable;
  };
  const Case cases[] = {
      {1, false, true, kErrorElementCreate, true},    {2, false, true, kErrorLinkedListAlloc, true},
      {2, false, true, kErrorElementCreate, false},   // the code of another position
      {1, true, true, kErrorAllocatorAlloc, false},   // made despite the failure
      {1, false, false, kErrorElementCreate, false},  // failed without a failure
      {3, true, false, 0, true},                      // the clean run
      {3, false, true, kErrorElementCreate, false},   // more allocations than codes
      {3, true, false, kErrorElementCreate, false},   // the clean run recorded a code
  };
  for (const Case &c : cases) {
    FaultRun run{FaultMode::kPersistent, c.position, c.injected, c.code};
    EXPECT_EQ(FaultCodeAtPosition(c.made, run, codes), c.acceptable)
        << "position " << c.position << " made " << c.made << " injected " << c.injected;
  }
}

} // namespace
