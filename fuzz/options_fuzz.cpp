// vortel's option scan: the input is a command line, its words separated by
// NUL bytes. Whatever the words, the scan ends in one of its outcomes, and
// releasing the settings gives back every block it took.
#include "core/allocator.h"
#include "driver/options.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words = FuzzWords(data, size, "vortel");
  std::vector<char *> argv = FuzzArgv(words);
  long before = AllocatorLiveBlocks();
  Settings settings{};
  OptionsOutcome outcome =
      OptionsScan(static_cast<int>(words.size()), argv.data(), &settings, FuzzSink(), FuzzSink());
  FuzzCheck(outcome == kOptionsRun || outcome == kOptionsUsage || outcome == kOptionsExit,
            "the scan ends in one of its outcomes");
  for (Request *list : {settings.importRequests, settings.outputRequests, settings.tableRequests})
    for (Request *request = list; request; request = request->next)
      FuzzCheck(request->name != nullptr, "every request has a name");
  OptionsDestroy(&settings);
  FuzzCheck(AllocatorLiveBlocks() == before, "the settings give back every block");
  return 0;
}
