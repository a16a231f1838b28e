#include "core/replacing_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

#ifdef _WIN32

// A new file of that name, opened exclusively; -1 when it exists or cannot
// be made. Windows keeps no permission bits beyond read-only.
int createTemporary(std::string &name, bool binary, const struct stat *) {
  if (_mktemp_s(&name[0], name.size() + 1) != 0)
    return -1;
  return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | (binary ? _O_BINARY : _O_TEXT),
               _S_IREAD | _S_IWRITE);
}

bool flushToDisk(std::FILE *stream) { return _commit(_fileno(stream)) == 0; }

bool replace(const std::string &from, const std::string &to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The file a symbolic link names; Windows links are left to the system.
void followLink(std::string &) {}

#else

// A new file made from the template name (its last six characters become
// unique), with the mode of the file it replaces, or the one a plain create
// would give: read and write for all, less the process's mask.
int createTemporary(std::string &name, bool, const struct stat *existing) {
  int fd = ::mkstemp(&name[0]);
  if (fd < 0)
    return -1;
  mode_t mode;
  if (existing) {
    mode = existing->st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    ::unlink(name.c_str());
    return -1;
  }
  return fd;
}

bool flushToDisk(std::FILE *stream) { return ::fsync(fileno(stream)) == 0; }

bool replace(const std::string &from, const std::string &to) { return std::rename(from.c_str(), to.c_str()) == 0; }

// A symbolic link stays: the file it names is the one replaced.
void followLink(std::string &target) {
  struct stat link;
  char resolved[PATH_MAX];
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(target.c_str(), resolved))
    target = resolved;
}

#endif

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
    if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
      stream_ = std::fopen(path, binary ? "wb" : "w"); // a device or a pipe
      return stream_ != nullptr;
    }
    followLink(target_);
    bool exists = ::stat(target_.c_str(), &status) == 0;
    temporary_ = target_ + ".XXXXXX";
    int fd = createTemporary(temporary_, binary, exists ? &status : nullptr);
    if (fd < 0) {
      temporary_.clear();
      return false;
    }
#ifdef _WIN32
    stream_ = _fdopen(fd, binary ? "wb" : "w");
#else
    stream_ = ::fdopen(fd, binary ? "wb" : "w");
#endif
    if (!stream_) {
      int error = errno;
#ifdef _WIN32
      _close(fd);
#else
      ::close(fd);
#endif
      Abandon();
      errno = error;
    }
    return stream_ != nullptr;
  } catch (const std::bad_alloc &) {
    Abandon();
    errno = ENOMEM;
    return false;
  }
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
  if (written)
    written = replace(temporary_, target_);
  if (!written)
    std::remove(temporary_.c_str());
  temporary_.clear();
  return written;
}

void ReplacingFile::Abandon() {
  if (stream_)
    std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty())
    std::remove(temporary_.c_str());
  temporary_.clear();
}
