#pragma once
// What the self-updater needs of the operating system: the build's processor name, the check that
// a file is a program for this machine, a staging file beside the executable, the swap that puts
// a verified file in the executable's place, and the re-execution of the program. Part of the
// platform contract (platform.h); every function is thread-safe.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rovalt::platform {

// The processor of this build as release names spell it: "amd64", "arm64", "386", "arm", or
// "unknown".
std::string BuildArch();

// True when `head` (the first bytes of a file, at least 64) is an ELF header of an executable for
// the machine this program runs on (class, byte order and machine all match).
bool IsProgramForThisMachine(std::string_view head);

// True when new files can be made in `dir` by this process. Tests can force a refusal (a root
// account writes everywhere) with RefuseWritesForTests.
bool FolderWritable(const std::string& dir);

// Test seam: while set, FolderWritable and StagingFile::Create treat every folder for which this
// returns true as refused (permission denied). An empty function removes the seam.
void RefuseWritesForTests(std::function<bool(const std::string& dir)> refuse);

// A file made only for this process: created exclusively (an existing file of that name is never
// reused), owner-only, closed on exec. Removed by the destructor unless Keep() was called.
class StagingFile {
 public:
  virtual ~StagingFile() = default;
  // Creates a new file in `dir` whose name starts with `prefix`. Throws rovalt::Error; the text
  // names the cause, and a refused folder reads
  // "folder program tidak dapat ditulis (permission denied): <dir>".
  static std::unique_ptr<StagingFile> Create(const std::string& dir, const std::string& prefix);

  virtual const std::string& path() const = 0;
  // Appends all bytes. Throws rovalt::Error.
  virtual void Write(const char* data, size_t n) = 0;
  // The file stays on disk after the object goes (it was installed).
  virtual void Keep() = 0;
};

// Puts the staged file in the place of `exe`: the staged file gets the mode of `exe` (without
// group and other write), is flushed to disk, `exe` is hard-linked as `<exe>.old` (replacing an
// earlier one) and the staged file is renamed to `exe`. Throws rovalt::Error when any step fails;
// `exe` is then untouched and the staged file is left for its owner to remove.
void InstallExecutable(StagingFile& staged, const std::string& exe);

// True when `path` is a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

// Replaces this process with a new run of `path` (no arguments, the same environment and working
// directory). Every descriptor above 2 is closed on exec and the signal mask cleared first.
// Returns only when that failed, with the cause's text.
std::string ReExec(const std::string& path);

}  // namespace rovalt::platform
