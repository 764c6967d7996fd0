#pragma once
// The desktop object `App`: the native methods the page inside the window calls. It reaches the
// desktop only through platform::Desktop, so tests run it on the headless desktop with scripted
// dialogs. Every method may be called from several threads at once; the dialog guard lets one
// dialog be open at a time and refuses (empty result, no error) any other while it is.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "platform/platform.h"
#include "pkg/response/json.h"

namespace rovalt::app {

// A picked file as the page receives it: {"name", "content" (Base64), "size", "path"}.
struct SelectedFile {
  std::string name;
  std::string content;
  std::int64_t size = 0;
  std::string path;
};

// The largest file a pick reads into memory: 50 MiB.
inline constexpr std::int64_t kMaxPickBytes = 52'428'800;

class App {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `desktop` outlives the object. `now` tells the time (the dialog guard's age, the time suffix
  // of SaveToDownloads, the milliseconds of PrintPdfDocument).
  explicit App(platform::Desktop& desktop, Clock now = std::chrono::system_clock::now);

  // The window's start-up hook (its thread): the window is there, so centre it.
  void Startup();

  // Asks for a target path and writes the decoded content there. Returns the path, or "" when
  // cancelled or refused. Throws rovalt::Error on a dialog, decoding or writing failure.
  std::string SaveFile(const std::string& name, const std::string& content);
  // Writes the decoded content into the download folder under the sanitised name; a taken name
  // gets the local time "_HHMMSS" before its extension, then a counter "_2", "_3"…; nothing is
  // ever overwritten. Returns the full path. Throws rovalt::Error (nothing is created when the
  // content does not decode).
  std::string SaveToDownloads(const std::string& name, const std::string& content);
  // Shows an existing file (absolute path) in the file manager; anything else is ignored.
  void ShowInFolder(const std::string& path);
  // An open dialog; the chosen path, or "" when cancelled or refused.
  std::string SelectFile(const std::string& title, const std::string& filter_ext);
  // An open dialog, then the file read whole; nullopt when cancelled or refused. Throws
  // rovalt::Error when the file is above kMaxPickBytes or cannot be read.
  std::optional<SelectedFile> PickFile(const std::string& title, const std::string& filter_name,
                                       const std::string& filter_pattern);
  // A multi-select open dialog; files that are too large or unreadable are left out silently.
  std::vector<SelectedFile> PickMultipleFiles(const std::string& title,
                                              const std::string& filter_name,
                                              const std::string& filter_pattern);
  // The 400 most recent lines of the log.
  std::vector<std::string> GetLogs();
  void ClearLogs();
  void OpenLogFolder();
  // Writes the PDF owner-only into the temporary folder as ROVALT_<clean title>_<ms>.pdf and
  // opens it in the desktop's viewer without waiting. Returns the path.
  std::string PrintPdfDocument(const std::string& title, const std::string& content);
  // Closes the window, so the shutdown runs exactly as when the user closes it. Returns at once.
  void Quit();

  // --- Files too large for Base64 through the page (several-GB backups) --------------------
  // Both reach the REST API in-process through `root`, and only for URLs at or below
  // `api_base` (the base the page itself uses); `authorization` is the page's session header
  // ("Bearer <token>"), sent as it is. REQUIRES: SetApi before the window opens.
  void SetApi(std::string api_base, http::Handler root);
  // GETs `url` and streams a 200 reply into the download folder, named by its
  // Content-Disposition filename, else `name`, with SaveToDownloads' naming rules (sanitised, a
  // taken name suffixed). Returns the path. Throws rovalt::Error with the reply's `message` (or
  // "HTTP <status>") for any other status; nothing is left behind on a failure.
  std::string DownloadToDownloads(const std::string& url, const std::string& name,
                                  const std::string& authorization);
  // With an empty `url`: the open dialog (filters from `accept`, ".zo4vezeve,.json"), the chosen
  // file kept on this side; answers {name, size}, or null when cancelled or refused. With a
  // `url`: POSTs the kept file (picking one first when none is kept) as the multipart field
  // "file", read from disk as it is sent, and forgets it; answers {status, body, name} (the
  // body cut at 1 MiB), or null when cancelled. The page never names a path.
  json::OrderedJson UploadPickedFile(const std::string& url, const std::string& accept,
                                     const std::string& authorization);

  // The names the page sees.
  static const std::vector<std::string>& MethodNames();
  // One call from the page: `args_json` is the JSON array of its arguments (strings); the
  // result comes back as JSON text. Throws rovalt::Error for an unknown method, wrong arguments,
  // or the method's own failure.
  std::string Call(const std::string& method, const std::string& args_json);

 private:
  bool AcquireDialog();
  void ReleaseDialog();
  // The open dialog of UploadPickedFile; "" when cancelled or refused.
  std::string PickForUpload(const std::string& accept);
  // The path of `url` below the API base, with its query; throws for any other address.
  std::pair<std::string, std::string> ApiTarget(const std::string& url) const;

  platform::Desktop& desktop_;
  Clock now_;
  std::mutex dialog_mu_;
  bool dialog_open_ = false;
  std::chrono::system_clock::time_point dialog_since_;
  std::string api_base_;
  http::Handler api_root_;
  std::mutex picked_mu_;
  std::string picked_;  // the file UploadPickedFile chose and has not sent yet
};

}  // namespace rovalt::app
