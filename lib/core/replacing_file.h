// ReplacingFile: an output file that is written whole or not at all, where
// the user could have written it with the shell. The bytes go to a temporary
// file beside the target, which takes the target's place by one rename when
// everything was written; a failure removes the temporary and leaves an
// older file of that name as it was. The replacement keeps the file's owner,
// group and mode, and a symbolic link stays a link (a dangling one makes the
// file it names). A file the user may not write is refused.
//
// Written in place, as the shell would, instead: a name that stands for a
// device or a pipe (/dev/null, a FIFO, a terminal); a file this process
// already has open for writing (/dev/stdout or /dev/fd/N while standard
// output goes to a file), written through that descriptor, so what was
// written before stays; a file with more than one hard link, which a
// replacement would split; and a file in a directory where no temporary can
// be made, or whose owner the process could not give to a new file.
//
// A signal that ends the program (interrupt, termination, hang-up, a closed
// pipe) removes the live temporaries first.
//
// Owns: its stream and the temporary file until Commit or Abandon (or the
// destructor, which abandons). The caller owns the path it hands in.
//
// With core/process_guard.cpp, one of the two files of the core layer that
// call the operating system.
#ifndef VORTEL_CORE_REPLACING_FILE_H
#define VORTEL_CORE_REPLACING_FILE_H

#include <cstdio>
#include <string>

struct stat;

class ReplacingFile {
public:
  ReplacingFile() = default;
  ~ReplacingFile() { Abandon(); }
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  // Opens the temporary file for path, or path itself where it is written
  // in place (text mode unless binary; a file that exists keeps its
  // permissions, a new one gets those a plain create gives). false when it
  // cannot be made (errno tells: EACCES for a file the user may not write),
  // also for lack of memory and for the empty path.
  bool Open(const char *path, bool binary);

  // Where the bytes go; null when not open.
  std::FILE *Stream() const { return stream_; }

  // Flushes the bytes to the disk, closes the stream and renames the
  // temporary over the target. false when any step failed: the temporary is
  // gone and the target as it was.
  bool Commit();

  // Closes the stream and removes the temporary; the target stays as it was.
  void Abandon();

private:
  bool openInPlace(bool binary);
  bool openTemporary(bool binary, const struct stat *existing);

  std::FILE *stream_ = nullptr;
  std::string target_;    // the file replaced
  std::string temporary_; // empty when writing the target directly
  int slot_ = -1;         // where the signal handler finds the temporary
};

#endif
