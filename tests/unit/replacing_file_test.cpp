// ReplacingFile: a file takes its place whole or not at all; an older file
// stays as it was until then and after a failure; devices are written as
// streams; links and permissions of the file replaced are kept.
#include "core/replacing_file.h"

#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  // Whatever the directory holds besides the files named.
  FileMap Files() const { return ReadFiles(dir_.path()); }
  static mode_t ModeOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  }
  TempDir dir_;
};

TEST_F(ReplacingFileTest, TheOldFileStaysUntilTheCommit) {
  std::string target = dir_.file("out.txt");
  WriteBytes(target, "old\n");
  ReplacingFile file;
  ASSERT_TRUE(file.Open(target.c_str(), false));
  ASSERT_NE(file.Stream(), nullptr);
  std::fputs("new\n", file.Stream());
  std::fflush(file.Stream());
  EXPECT_EQ(ReadBytes(target), "old\n");
  EXPECT_EQ(Files().size(), 2u); // the target and its temporary, side by side
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(Files(), (FileMap{{"out.txt", "new\n"}}));
}

// Abandoned, or left without a commit: the temporary goes, the old file stays.
TEST_F(ReplacingFileTest, AnAbandonedFileLeavesTheOldOne) {
  std::string target = dir_.file("out.txt");
  WriteBytes(target, "old\n");
  for (bool explicitly : {true, false}) {
    ReplacingFile file;
    ASSERT_TRUE(file.Open(target.c_str(), true));
    std::fputs("half a ro", file.Stream());
    if (explicitly)
      file.Abandon();
  }
  EXPECT_EQ(Files(), (FileMap{{"out.txt", "old\n"}}));
}

// A write that fails (the file size limit, with its signal ignored) makes
// the commit fail; nothing of the new file is left.
TEST_F(ReplacingFileTest, AFailedWriteFailsTheCommit) {
  std::string target = dir_.file("out.txt");
  WriteBytes(target, "old\n");
  ReplacingFile file;
  ASSERT_TRUE(file.Open(target.c_str(), true));
  std::FILE *stream = file.Stream();
  std::fputs("abc", stream);
  // A stream error from any cause counts: close the descriptor under it.
  ::close(fileno(stream));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Files(), (FileMap{{"out.txt", "old\n"}}));
}

TEST_F(ReplacingFileTest, NewFilesGetThePlainModeAndOldFilesKeepTheirs) {
  mode_t mask = ::umask(022);
  std::string fresh = dir_.file("new.txt"), kept = dir_.file("kept.txt");
  WriteBytes(kept, "old");
  ::chmod(kept.c_str(), 0640);
  for (const std::string &target : {fresh, kept}) {
    ReplacingFile file;
    ASSERT_TRUE(file.Open(target.c_str(), false));
    EXPECT_TRUE(file.Commit());
  }
  ::umask(mask);
  EXPECT_EQ(ModeOf(fresh), 0644u);
  EXPECT_EQ(ModeOf(kept), 0640u);
}

// A link stays a link: the file it names is the one replaced.
TEST_F(ReplacingFileTest, ALinkIsFollowed) {
  std::string target = dir_.file("real.txt"), link = dir_.file("link.txt");
  WriteBytes(target, "old");
  fs::create_symlink(target, link);
  ReplacingFile file;
  ASSERT_TRUE(file.Open(link.c_str(), false));
  std::fputs("new", file.Stream());
  EXPECT_TRUE(file.Commit());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "new");
}

// A device is no file to replace: it is written directly, and its failures
// fail the commit.
TEST_F(ReplacingFileTest, DevicesAreWrittenAsStreams) {
  ReplacingFile null;
  ASSERT_TRUE(null.Open("/dev/null", true));
  std::fputs("gone", null.Stream());
  EXPECT_TRUE(null.Commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  ReplacingFile full;
  ASSERT_TRUE(full.Open("/dev/full", true));
  std::fputs("no room", full.Stream());
  EXPECT_FALSE(full.Commit());
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(ReplacingFileTest, AMissingDirectoryCannotBeOpened) {
  ReplacingFile file;
  EXPECT_FALSE(file.Open(dir_.file("no/such/out.txt").c_str(), false));
  EXPECT_EQ(file.Stream(), nullptr);
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(Files().empty());
}

} // namespace
