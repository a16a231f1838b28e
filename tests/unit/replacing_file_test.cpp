// ReplacingFile: a file takes its place whole or not at all; an older file
// stays as it was until then and after a failure; devices are written as
// streams; links and permissions of the file replaced are kept. Where the
// shell would write in place (a file already open for writing, hard links,
// a directory without room for a temporary), so does it; a file the user
// may not write is refused; a signal leaves no temporary behind.
#include "core/replacing_file.h"

#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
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

ino_t InodeOf(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Opens target, writes text and commits; false when a step failed.
bool WriteWhole(const std::string &target, const std::string &text) {
  ReplacingFile file;
  if (!file.Open(target.c_str(), false))
    return false;
  std::fputs(text.c_str(), file.Stream());
  return file.Commit();
}

// A descriptor of the test's own, closed at scope end.
struct OpenDescriptor {
  int fd = -1;
  ~OpenDescriptor() {
    if (fd >= 0)
      ::close(fd);
  }
};

// Where the bytes of out.txt (holding "old\n") go: a new file that takes
// its place, or the file itself, as the shell's redirection would write it.
TEST_F(ReplacingFileTest, InPlaceWhereTheShellWouldWriteInPlace) {
  const struct {
    const char *title;
    // Prepares the case with out.txt in place; the name to write to.
    std::function<std::string(const TempDir &, OpenDescriptor &)> prepare;
    bool inPlace;
    std::string content; // of out.txt afterwards
  } cases[] = {
      {"a plain file", [](const TempDir &dir, OpenDescriptor &) { return dir.file("out.txt"); }, false,
       "new\n"},
      {"a file with a second hard link",
       [](const TempDir &dir, OpenDescriptor &) {
         fs::create_hard_link(dir.file("out.txt"), dir.file("other.txt"));
         return dir.file("out.txt");
       },
       true, "new\n"},
      // Standard output redirected to the file after a header: /dev/stdout,
      // /dev/fd/N or the file's own name continue after what was written.
      {"/dev/fd/N of the file, open for appending",
       [](const TempDir &dir, OpenDescriptor &open) {
         open.fd = ::open(dir.file("out.txt").c_str(), O_WRONLY | O_APPEND);
         return "/dev/fd/" + std::to_string(open.fd);
       },
       true, "old\nnew\n"},
      {"the name of a file open for writing, after a header",
       [](const TempDir &dir, OpenDescriptor &open) {
         open.fd = ::open(dir.file("out.txt").c_str(), O_WRONLY | O_TRUNC);
         EXPECT_EQ(::write(open.fd, "header\n", 7), 7);
         return dir.file("out.txt");
       },
       true, "header\nnew\n"},
      {"a file open for reading only",
       [](const TempDir &dir, OpenDescriptor &open) {
         open.fd = ::open(dir.file("out.txt").c_str(), O_RDONLY);
         return dir.file("out.txt");
       },
       false, "new\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteBytes(dir.file("out.txt"), "old\n");
    ino_t before = InodeOf(dir.file("out.txt"));
    OpenDescriptor open;
    std::string target = c.prepare(dir, open);
    EXPECT_TRUE(WriteWhole(target, "new\n"));
    EXPECT_EQ(InodeOf(dir.file("out.txt")) == before, c.inPlace);
    EXPECT_EQ(ReadBytes(dir.file("out.txt")), c.content);
    for (const auto &[name, bytes] : ReadFiles(dir.path()))
      EXPECT_EQ(bytes, c.content) << name << ": a temporary left, or a hard link split";
  }
}

// Links and names: a dangling link makes the file it names (absolute or
// relative to the link's directory), and a name too long for a suffix still
// gets a temporary of its own.
TEST_F(ReplacingFileTest, DanglingLinksAndLongNames) {
  fs::create_directory(dir_.file("sub"));
  fs::create_symlink(dir_.file("absolute.txt"), dir_.file("a-link"));
  fs::create_symlink("../relative.txt", dir_.file("sub/r-link"));
  const std::string longName(250, 'n');
  for (const std::string &target : {dir_.file("a-link"), dir_.file("sub/r-link"), dir_.file(longName)}) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(WriteWhole(target, "new\n"));
  }
  EXPECT_TRUE(fs::is_symlink(dir_.file("a-link")));
  EXPECT_TRUE(fs::is_symlink(dir_.file("sub/r-link")));
  EXPECT_EQ(Files(), (FileMap{{"absolute.txt", "new\n"}, {"relative.txt", "new\n"}, {longName, "new\n"}}));
}

constexpr uid_t kOtherUser = 65534; // nobody

// Runs check in a child process as kOtherUser when the test runs as root,
// whose rights would hide what a user meets; else in this process. Its
// result, false when the child failed. The caller opens the directories
// the check needs to that user.
bool AsPlainUser(const std::function<bool()> &check) {
  if (::geteuid() != 0)
    return check();
  pid_t child = ::fork();
  if (child == 0)
    ::_exit(::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0 && check() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A user's file in the directory's hands: owned by the user running the
// case (kOtherUser under root), with mode.
std::string UsersFile(const TempDir &dir, const std::string &name, mode_t mode) {
  std::string path = dir.file(name);
  WriteBytes(path, "old\n");
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  }
  ::chmod(path.c_str(), mode);
  return path;
}

// A write-protected file is refused, whoever writes: the user, and root,
// who could write it but would overwrite what its owner protected.
TEST_F(ReplacingFileTest, AWriteProtectedFileIsRefused) {
  std::string target = UsersFile(dir_, "out.txt", 0444);
  auto refused = [&] {
    ReplacingFile file;
    bool opened = file.Open(target.c_str(), false);
    return !opened && errno == EACCES;
  };
  EXPECT_TRUE(refused());
  fs::permissions(dir_.path(), fs::perms::all);
  EXPECT_TRUE(AsPlainUser(refused));
  EXPECT_EQ(Files(), (FileMap{{"out.txt", "old\n"}}));
  EXPECT_EQ(ModeOf(target), 0444u);
}

// Where the user may write the file but a replacement could not keep it as
// it is, the file is written in place: a directory the user may not write
// in, a file of another user's that is open to the user's writing.
TEST_F(ReplacingFileTest, WrittenInPlaceWhereNoReplacementCanKeepIt) {
  const struct {
    const char *title;
    mode_t fileMode;
    mode_t directoryMode;
    bool ownedByRoot; // and writable for others
  } cases[] = {
      {"a read-only directory", 0644, 0555, false},
      {"another user's file", 0666, 0777, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    if (c.ownedByRoot && ::geteuid() != 0)
      continue; // a file of another user's needs root to be made
    TempDir dir;
    std::string target = UsersFile(dir, "out.txt", c.fileMode);
    if (c.ownedByRoot) {
      EXPECT_EQ(::chown(target.c_str(), 0, 0), 0);
      ::chmod(target.c_str(), c.fileMode);
    }
    struct stat before {};
    ::stat(target.c_str(), &before);
    ::chmod(dir.path().c_str(), c.directoryMode);
    EXPECT_TRUE(AsPlainUser([&] { return WriteWhole(target, "new\n"); }));
    ::chmod(dir.path().c_str(), 0755);
    struct stat after {};
    ::stat(target.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, c.ownedByRoot ? 0u : before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ReadFiles(dir.path()), (FileMap{{"out.txt", "new\n"}}));
  }
}

// Root replacing another user's file gives the new one the old one's owner,
// group and mode: the owner can still read it.
TEST_F(ReplacingFileTest, AReplacementKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can write a file that another user owns and alone may read";
  std::string target = dir_.file("out.txt");
  WriteBytes(target, "old\n");
  ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherUser + 1), 0);
  ::chmod(target.c_str(), 0600);
  ino_t before = InodeOf(target);
  EXPECT_TRUE(WriteWhole(target, "new\n"));
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before);
  EXPECT_EQ(after.st_uid, kOtherUser);
  EXPECT_EQ(after.st_gid, kOtherUser + 1);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
}

// A signal that ends the program while the temporary is being written
// removes it, and the program still ends by that signal.
TEST_F(ReplacingFileTest, ASignalThatEndsTheProgramLeavesNoTemporary) {
  std::string target = dir_.file("out.txt");
  WriteBytes(target, "old\n");
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    pid_t child = ::fork();
    if (child == 0) {
      // As a program starts: a signal ignored by the test's own process
      // would not end the child.
      struct sigaction now {};
      if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
        std::signal(signal, SIG_DFL);
      ReplacingFile file;
      if (!file.Open(target.c_str(), false))
        ::_exit(2);
      std::fputs("half a ro", file.Stream());
      std::fflush(file.Stream());
      std::raise(signal);
      ::_exit(3); // not ended by the signal
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Files(), (FileMap{{"out.txt", "old\n"}}));
  }
}

} // namespace
