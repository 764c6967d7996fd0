#pragma once
// The only door to the operating system. Nothing outside src/platform includes an OS header for
// these concerns; a port to another desktop is one more implementation file of this contract.
// Every function is thread-safe.

#include <optional>
#include <string>
#include <vector>

namespace rovalt::platform {

// $HOME when set and not empty.
std::optional<std::string> HomeDir();

// The folder for temporary files ($TMPDIR, else /tmp).
std::string TempDir();

// Absolute path of the running executable, when the system can tell it.
std::optional<std::string> ExecutablePath();

// Absolute working directory ("." when it cannot be read).
std::string WorkingDir();

// True when a graphical session is there to show windows (a display is set).
bool HasDesktopSession();

// Shows a folder in the file manager without waiting for it. Returns false, doing nothing, when
// there is no desktop session (the caller logs that). Throws rovalt::Error when the file manager
// cannot be started.
bool OpenFolder(const std::string& path);

// Starts a program with its arguments (no shell involved) and does not wait for it; the child is
// reaped in the background. Throws rovalt::Error when it cannot be started.
void Launch(const std::string& program, const std::vector<std::string>& args);

}  // namespace rovalt::platform
