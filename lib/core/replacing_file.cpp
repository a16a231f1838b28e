#include "core/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The longest name of one directory entry; a temporary named after a
// longer target takes a short name of its own.
constexpr size_t kNameMax = 255;
// What a temporary adds to its target's name: a dot and six characters.
constexpr const char *kUniqueSuffix = ".XXXXXX";
constexpr const char *kShortName = ".vortel.XXXXXX";

#ifdef _WIN32

using ModeBits = int;

// A file that is open cannot be removed, and Ctrl-C's handler runs on a
// thread of its own, where the stream cannot be closed first: signals are
// left to the system, as before.
void blockEndingSignals(bool) {}
void installEndingHandlers(void (*)(int)) {}

int removeFile(const char *name) { return _unlink(name); }

// Writing is refused where the file is read-only.
bool mayWrite(const char *path, const struct stat &) { return _access(path, 2) == 0; }

// Descriptors of this process are not named by paths on Windows.
int openDescriptorOf(const struct stat &) { return -1; }
std::FILE *openDuplicate(int, bool) { return nullptr; }

// Hard links and owners are left to the system, as before.
bool writeInPlace(const struct stat &) { return false; }

// A new file of that name, opened exclusively; -1 when it exists or cannot
// be made. Windows keeps no permission bits beyond read-only.
int createTemporary(std::string &name, bool binary, const struct stat *) {
  if (_mktemp_s(&name[0], name.size() + 1) != 0)
    return -1;
  return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | (binary ? _O_BINARY : _O_TEXT),
               _S_IREAD | _S_IWRITE);
}

int closeDescriptor(int fd) { return _close(fd); }
std::FILE *streamOf(int fd, bool binary) { return _fdopen(fd, binary ? "wb" : "w"); }

bool flushToDisk(std::FILE *stream) { return _commit(_fileno(stream)) == 0; }

bool replace(const std::string &from, const std::string &to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The file a symbolic link names; Windows links are left to the system.
void followLinks(std::string &) {}

#else

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A signal the program was started to ignore stays ignored (nohup, a pipe's
// reader that the caller keeps from ending it).
void installEndingHandlers(void (*handler)(int)) {
  for (int signal : kEndingSignals)
    if (std::signal(signal, handler) == SIG_IGN)
      std::signal(signal, SIG_IGN);
}

// While a temporary is made, renamed or removed, the signals that end the
// program wait: the registry of live names and the disk never disagree.
void blockEndingSignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals)
    sigaddset(&set, signal);
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

int removeFile(const char *name) { return ::unlink(name); }

// Whether the user could write the file as the shell would open it: the
// system's check for the effective user, and for root, who passes that
// check whatever the mode, at least one write bit. A write-protected file
// is a statement that it is not to be overwritten.
bool mayWrite(const char *path, const struct stat &status) {
  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
    return false;
  if (::geteuid() == 0 && (status.st_mode & 0222) == 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

// The descriptor of this process that is already open for writing on the
// file of status (standard output redirected to it, /dev/stdout,
// /dev/fd/N), or -1.
// Writing through it keeps what was written before and an append mode, as
// the shell's redirection does; opening the file anew would start it over.
int openDescriptorOf(const struct stat &status) {
  long most = ::sysconf(_SC_OPEN_MAX);
  int last = most > 0 && most < 4096 ? static_cast<int>(most) : 4096;
  for (int fd = 0; fd < last; ++fd) {
    struct stat open;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &open) == 0 &&
        open.st_dev == status.st_dev && open.st_ino == status.st_ino)
      return fd;
  }
  return -1;
}

std::FILE *openDuplicate(int fd, bool binary) {
  std::fflush(nullptr); // what this process wrote there before comes first
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0)
    return nullptr;
  std::FILE *stream = ::fdopen(copy, binary ? "wb" : "w");
  if (!stream)
    ::close(copy);
  return stream;
}

// A file with more than one name is written where it is, so that every
// name keeps showing the same file; a replacement would split them.
bool writeInPlace(const struct stat &status) { return status.st_nlink > 1; }

// The owner and group of the file replaced, then its mode (a change of
// owner clears the set-user-ID bits). false when the process may not give
// the file its owner: a replacement would take the file from its owner.
bool keepOwnerAndMode(int fd, const struct stat &existing) {
  if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
      ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
    return false;
  return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

// A new file made from the template name (its last six characters become
// unique), with the owner and mode of the file it replaces, or the mode a
// plain create would give: read and write for all, less the process's
// mask. -1 with errno set; EPERM when the owner cannot be kept.
int createTemporary(std::string &name, bool, const struct stat *existing) {
  int fd = ::mkstemp(&name[0]);
  if (fd < 0)
    return -1;
  bool kept;
  if (existing) {
    kept = keepOwnerAndMode(fd, *existing);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    kept = ::fchmod(fd, 0666 & ~mask) == 0;
  }
  if (!kept) {
    int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

int closeDescriptor(int fd) { return ::close(fd); }
std::FILE *streamOf(int fd, bool binary) { return ::fdopen(fd, binary ? "wb" : "w"); }

bool flushToDisk(std::FILE *stream) { return ::fsync(fileno(stream)) == 0; }

bool replace(const std::string &from, const std::string &to) { return std::rename(from.c_str(), to.c_str()) == 0; }

// The name at the end of a chain of symbolic links, whether that file
// exists or not: a link stays a link, and a dangling one makes the file it
// names. A link's relative target counts from the link's directory.
void followLinks(std::string &target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link;
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
      return;
    char named[PATH_MAX];
    ssize_t length = ::readlink(target.c_str(), named, sizeof named - 1);
    if (length <= 0)
      return;
    std::string next(named, static_cast<size_t>(length));
    size_t slash = target.rfind('/');
    if (next[0] != '/' && slash != std::string::npos)
      next = target.substr(0, slash + 1) + next;
    target = next;
  }
}

#endif

// ---------------------------------------------------------------------------
// The live temporaries, for a signal that ends the program: its handler
// removes them and ends the program as the signal would have. A slot's name
// is written while the signals are blocked and only read by the handler.

constexpr int kSlots = 8;
constexpr size_t kSlotName = 4096;

struct Slot {
  std::atomic<bool> live{false};
  char name[kSlotName];
};

Slot slots[kSlots];

void removeLiveTemporaries(int signal) {
  for (Slot &slot : slots)
    if (slot.live.load())
      removeFile(slot.name);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Once per process.
void installHandlers() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  installEndingHandlers(removeLiveTemporaries);
}

// The slot that now holds name, or -1 when none is free or the name does
// not fit (the temporary then goes unguarded).
int registerTemporary(const std::string &name) {
  installHandlers();
  if (name.size() >= kSlotName)
    return -1;
  for (int i = 0; i < kSlots; ++i)
    if (!slots[i].live.load()) {
      std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
      slots[i].live.store(true);
      return i;
    }
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot >= 0)
    slots[slot].live.store(false);
}

// The template of the temporary beside target: target's name and a unique
// suffix, or a short name in the same directory where that would be longer
// than a name may be.
std::string temporaryTemplate(const std::string &target) {
  size_t slash = target.find_last_of("/\\");
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (target.size() - nameStart + std::strlen(kUniqueSuffix) <= kNameMax)
    return target + kUniqueSuffix;
  return target.substr(0, nameStart) + kShortName;
}

// Whether a temporary could not be made for want of a right in the
// directory, or could not be given the owner of the file it would replace
// (EPERM): the file itself, which the user may write, is then written in
// place.
bool directoryRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

} // namespace

bool ReplacingFile::Open(const char *path, bool binary) {
  Abandon();
  // No file has the empty name: opening it must fail as fopen does, not
  // make a temporary beside nothing that no rename can place.
  if (path[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  try {
    target_ = path;
    struct stat status;
    bool exists = ::stat(path, &status) == 0;
    if (exists) {
      int fd = openDescriptorOf(status);
      if (fd >= 0) {
        stream_ = openDuplicate(fd, binary);
        return stream_ != nullptr;
      }
      if (!S_ISREG(status.st_mode))
        return openInPlace(binary); // a device or a pipe
      if (!mayWrite(path, status))
        return false;
      if (writeInPlace(status))
        return openInPlace(binary);
    }
    followLinks(target_);
    return openTemporary(binary, exists ? &status : nullptr);
  } catch (const std::bad_alloc &) {
    Abandon();
    errno = ENOMEM;
    return false;
  }
}

bool ReplacingFile::openInPlace(bool binary) {
  stream_ = std::fopen(target_.c_str(), binary ? "wb" : "w");
  return stream_ != nullptr;
}

bool ReplacingFile::openTemporary(bool binary, const struct stat *existing) {
  temporary_ = temporaryTemplate(target_);
  blockEndingSignals(true);
  int fd = createTemporary(temporary_, binary, existing);
  int error = errno;
  if (fd >= 0)
    slot_ = registerTemporary(temporary_);
  blockEndingSignals(false);
  if (fd < 0) {
    temporary_.clear();
    errno = error;
    // A directory the process may not write in, or a file whose owner it
    // cannot give to a new one: the file is written where it is.
    return directoryRefused(error) && openInPlace(binary);
  }
  stream_ = streamOf(fd, binary);
  if (!stream_) {
    error = errno;
    closeDescriptor(fd);
    Abandon();
    errno = error;
  }
  return stream_ != nullptr;
}

bool ReplacingFile::Commit() {
  if (!stream_)
    return false;
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (written && !temporary_.empty())
    written = flushToDisk(stream_);
  written = std::fclose(stream_) == 0 && written;
  stream_ = nullptr;
  if (temporary_.empty())
    return written;
  blockEndingSignals(true);
  if (written)
    written = replace(temporary_, target_);
  if (!written)
    removeFile(temporary_.c_str());
  unregisterTemporary(slot_);
  blockEndingSignals(false);
  slot_ = -1;
  temporary_.clear();
  return written;
}

void ReplacingFile::Abandon() {
  if (stream_)
    std::fclose(stream_);
  stream_ = nullptr;
  if (temporary_.empty())
    return;
  blockEndingSignals(true);
  removeFile(temporary_.c_str());
  unregisterTemporary(slot_);
  blockEndingSignals(false);
  slot_ = -1;
  temporary_.clear();
}
