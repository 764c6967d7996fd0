#pragma once
// The self-updater: asks the update service for its manifest, compares the release with the
// running version, downloads the release's program in the background (verified TLS, SHA-256,
// an ELF for this machine), puts it in the executable's place, and asks the entry for a restart.
//
// The update service's address comes only from the environment (ROVALT_UPDATE_URL, read at
// start-up): it decides which code this program runs, so no request or stored setting changes it.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::service {

// The running version; the about endpoint reports the same.
inline constexpr const char* kUpdaterCurrentVersion = "1.3.0";

// One download entry of the manifest.
struct UpdatePlatform {
  std::string url;            // url
  std::string binary_url;     // binary_url: the bare program, preferred
  std::string checksum;       // checksum: SHA-256 as hex, optionally "sha256:<hex>"
  std::string installer_url;  // installer_url
};

// The check's state: no update service set up (nothing was asked), or the answer it gave.
inline constexpr const char* kUpdateNotConfigured = "belum diatur";
inline constexpr const char* kUpdateAvailable = "tersedia";
inline constexpr const char* kUpdateCurrent = "terbaru";

struct CheckUpdateResponse {
  std::string state = kUpdateCurrent;
  bool has_update = false;
  std::string current_version = kUpdaterCurrentVersion;
  std::string latest_version;
  std::string release_date;
  std::string title;
  std::vector<std::string> changelog;
  bool mandatory = false;
  std::string download_url;
  std::string binary_url;
  std::string installer_url;
  std::string platform_key;
  // Not sent: the entry's checksum, kept for the download.
  std::string checksum;

  // The record's members in their order.
  json::OrderedJson ToJson() const;
};

struct DownloadProgress {
  std::string status = "idle";  // idle, downloading, applying, done, error
  int progress = 0;
  std::string message = "Siap";
  std::string error;            // left out of the JSON while empty

  json::OrderedJson ToJson() const;
};

// 1 when a is newer than b, -1 when older, 0 when equal: white space trimmed, one leading
// lower-case "v" dropped, parts compared as numbers (missing or not a whole number = 0).
int CompareVersions(std::string_view a, std::string_view b);

// "linux-" followed by the build's processor ("linux-amd64").
std::string UpdatePlatformKey();

struct UpdaterOptions {
  // https base of the update service; the manifest is <base>/version.json. Empty: not set.
  std::string base_url;
  // A CA bundle that replaces the system's (tests). Empty: the system CAs.
  std::string ca_file;
  // The running executable's path as resolved at start-up (after a swap the running inode is
  // <exe>.old, so the path is never looked up again).
  std::string executable;
  // Asks the entry to restart the program from `executable` once the reply is out. Not called
  // on the caller's thread's behalf for long: it only schedules.
  std::function<void(const std::string& executable)> restart;
  // Limits; shorter in tests.
  std::chrono::milliseconds check_timeout = std::chrono::seconds(15);
  std::chrono::milliseconds download_timeout = std::chrono::minutes(15);
  std::chrono::milliseconds task_timeout = std::chrono::minutes(30);

  // ROVALT_UPDATE_URL, ROVALT_UPDATE_CA_FILE and the executable's path of this process.
  static UpdaterOptions FromEnvironment();
};

// Thread-safe. One download at a time.
class UpdaterService {
 public:
  explicit UpdaterService(UpdaterOptions opts);
  // Stops a running download (its staging file goes) and waits for it.
  ~UpdaterService();
  UpdaterService(const UpdaterService&) = delete;
  UpdaterService& operator=(const UpdaterService&) = delete;

  // Reads the manifest (15 s of its own). Throws rovalt::Error with the cause
  // ("gagal menghubungi update server: …", "server mengembalikan status HTTP %d", …).
  CheckUpdateResponse CheckUpdate();

  DownloadProgress GetProgress() const;

  // Starts DownloadAndApply in the background; false, starting nothing, while one runs.
  bool StartDownload();
  // Runs the whole update on the calling thread; every outcome is left in the progress. Returns
  // the error text, empty on success.
  // REQUIRES: no other DownloadAndApply runs (StartDownload sees to it).
  std::string DownloadAndApply();
  // True while a download started by StartDownload runs.
  bool DownloadRunning() const { return running_.load(); }

  // Checks that the executable can be started again and hands it to the entry's restart hook.
  // Throws rovalt::Error ("gagal menjalankan proses baru: …").
  void RestartApp();

 private:
  void SetProgress(std::string status, int progress, std::string message, std::string error = "");
  std::string Fail(const std::string& message, const std::string& cause);

  const UpdaterOptions opts_;
  mutable std::mutex mu_;
  DownloadProgress progress_;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
  std::mutex thread_mu_;
  std::thread worker_;
};

}  // namespace rovalt::service
