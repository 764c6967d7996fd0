#pragma once
// The only door to the operating system. Nothing outside src/platform includes an OS header for
// these concerns; a port to another desktop is one more implementation file of this contract.
// Every function is thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Opens a file with the desktop's default program for its type, the path handed over as one
// argument (no shell involved), without waiting for it. Returns false, doing nothing, when there
// is no desktop session. Throws rovalt::Error when the opener cannot be started. (The window's
// Desktop::OpenWithDefaultApp does the same for the page inside it.)
bool OpenWithDefaultApp(const std::string& file);

// Starts a program with its arguments (no shell involved) and does not wait for it; the child is
// reaped in the background. Throws rovalt::Error when it cannot be started.
void Launch(const std::string& program, const std::vector<std::string>& args);

// The user's download folder: XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs) when it names a folder other than the home folder itself, else
// <home>/Downloads, else <temp>/Downloads when the home folder is unknown. Not created here.
std::string DownloadsDir();

// --- The desktop window and what the page asks of the desktop ---------------------------------

// One filter of a file dialog. Patterns are written as the page knows them ("*.zip", "*.*" for
// every file); each implementation maps them to its own rules.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

struct SaveDialogRequest {
  std::string title;
  std::string folder;        // where the dialog starts; "" leaves it to the desktop
  std::string name;          // suggested file name
  std::vector<FileFilter> filters;
};

struct OpenDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
  bool multiple = false;
};

// A request the page sent to the window's own scheme (rovalt://app/...).
struct SchemeRequest {
  std::string method;
  std::string raw_path;      // escaped form, without the query
  std::string query;         // after "?", "" when there is none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The answer to it: a body, a file read as it is sent, or a stream written as it is produced.
struct SchemeReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string file_path;     // when set, the answer is this file instead of `body`
  // When set, the answer is what this writes; `write` returns false once the page is gone.
  std::function<void(const std::function<bool(std::string_view)>& write)> stream;
};

struct WindowOptions {
  std::string title;
  int width = 1366;
  int height = 868;
  int min_width = 1024;
  int min_height = 700;
  std::uint8_t red = 248, green = 250, blue = 252, alpha = 255;
  // Base address of the REST API as the page inside the window is to use it.
  std::string api_base;
  // Answers every rovalt://app request. Called on a worker thread, several at once.
  std::function<void(const SchemeRequest&, SchemeReply&)> scheme;
  // Names of the bound methods of the one object the page sees.
  std::vector<std::string> methods;
  // Runs one bound call: the method name and its arguments as a JSON array text; returns the
  // result as JSON text. A thrown exception rejects the page's promise with its what(). Called
  // on a worker thread, several at once.
  std::function<std::string(const std::string& method, const std::string& args)> call;
  // Runs on the window's thread once the window exists.
  std::function<void()> on_started;
};

// The window and the few things a page inside it cannot do by itself. One per process.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // REQUIRES: the thread that created this object. Shows the window and blocks until it was
  // closed (by the user or CloseWindow). Throws rovalt::Error when the window cannot be shown.
  virtual void RunWindow(const WindowOptions& opts) = 0;
  // Any thread; closes the window so RunWindow returns. Nothing happens when none is running.
  virtual void CloseWindow() = 0;
  // REQUIRES: the window's thread (on_started). Centres the window on its screen.
  virtual void CenterWindow() = 0;

  // REQUIRES: not the window's thread. Shows a save dialog (overwrite confirmation on) and
  // blocks until it is answered: the chosen path, or "" when cancelled. Throws rovalt::Error
  // when no dialog can be shown.
  virtual std::string SaveDialog(const SaveDialogRequest& req) = 0;
  // Same for opening: the chosen paths (at most one unless `multiple`), empty when cancelled.
  virtual std::vector<std::string> OpenDialog(const OpenDialogRequest& req) = 0;

  // Any thread; does not wait. Shows the file manager with this existing file selected, or its
  // folder when the file manager cannot select. Failures are logged, not thrown.
  virtual void ShowItem(const std::string& file) = 0;
  // Any thread; does not wait. Opens the file with the desktop's default program for its type.
  // Failures are logged, not thrown.
  virtual void OpenWithDefaultApp(const std::string& file) = 0;
};

}  // namespace rovalt::platform
