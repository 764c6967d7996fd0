/*
 * Each update run starts by fetching version.json from the configured https base and comparing its
 * version with the running one. DownloadAndApply builds on that check: it streams the program into
 * a staging file while hashing it, and installs it once digest and machine type fit. StartDownload
 * runs this on one worker thread, guarded by running_. The worker reports through progress_ under
 * mu_, which GetProgress reads from other threads, and the destructor ends it through cancel_. A
 * new program takes effect after RestartApp hands the path to the restart hook.
 */
#include "modules/maintenance/updater_service.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "modules/maintenance/update_client.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "platform/platform.h"
#include "platform/self_update.h"

namespace rovalt::service {
namespace {

// These limits go to the client as max_bytes. The kTooLarge messages below spell out the same
// sizes (1 MiB and 1 GiB), so change both together.
constexpr std::int64_t kMaxManifestBytes = 1 << 20;
constexpr std::int64_t kMaxBinaryBytes = std::int64_t{1} << 30;
constexpr const char* kVerifyFailed = "Verifikasi berkas pembaruan gagal";

using utils::Lower;

bool StartsWithHttps(std::string_view url) { return Lower(url.substr(0, 8)) == "https://"; }

// A whole number part, else 0 ("0-beta" and "" are 0).
long long VersionPart(std::string_view s) {
  // Eighteen digits stay below 10^18, which fits a long long, so the loop cannot overflow. A
  // longer part counts as 0 instead of wrapping.
  if (s.empty() || s.size() > 18) return 0;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The parts are views into the caller's text, which must outlive them. There is at least one part:
// "" gives one empty part and "1.2." gives "1", "2" and "".
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos
                                                                   : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::string_view CleanVersion(std::string_view v) {
  v = utils::TrimSpace(v);
  if (!v.empty() && v.front() == 'v') v.remove_prefix(1);
  return v;
}

// A missing or null member reads as "", so optional manifest fields need no special case. Another
// type throws, and CheckUpdate turns that into its parse error.
std::string Text(const json::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return "";
  if (!it->is_string()) throw Error(std::string("kolom ") + key + " bukan teks");
  return it->get<std::string>();
}

UpdatePlatform ReadPlatform(const json::Json& p) {
  if (!p.is_object()) throw Error("entri platform bukan objek");
  return {Text(p, "url"), Text(p, "binary_url"), Text(p, "checksum"), Text(p, "installer_url")};
}

// The 64 hex digits of an accepted checksum, lower case; throws with the detail otherwise.
std::string ExpectedDigest(const std::string& checksum, const std::string& key) {
  std::string_view v = utils::TrimSpace(checksum);
  if (v.empty()) throw Error("checksum SHA-256 tidak tersedia untuk platform " + key);
  // The prefix is matched in either case and removed before counting, so "SHA256:" plus 64 digits
  // passes. Nothing is trimmed after it: a space behind the colon makes 65 characters and is
  // refused.
  if (Lower(v.substr(0, 7)) == "sha256:") v.remove_prefix(7);
  std::string hex = Lower(v);
  bool ok = hex.size() == 64;
  for (char c : hex) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok) throw Error("format checksum tidak dikenal (harus SHA-256 64 digit heksadesimal): " + checksum);
  return hex;
}

// Writes the high half of each byte first, so 0xA7 becomes "a7". The digits are lower case like
// ExpectedDigest's result, which lets the two be compared as plain strings.
std::string HexOf(const unsigned char* d, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(digits[d[i] >> 4]);
    out.push_back(digits[d[i] & 15]);
  }
  return out;
}

// "/opt/x/app" gives "/opt/x", "/app" gives "/", and a bare "app" gives ".", so the result can
// always be used as a folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

json::OrderedJson CheckUpdateResponse::ToJson() const {
  json::OrderedJson j;
  j["has_update"] = has_update;
  j["current_version"] = current_version;
  j["latest_version"] = latest_version;
  j["release_date"] = release_date;
  j["title"] = title;
  j["changelog"] = changelog;
  j["mandatory"] = mandatory;
  j["download_url"] = download_url;
  j["binary_url"] = binary_url;
  j["installer_url"] = installer_url;
  j["platform_key"] = platform_key;
  j["state"] = state;
  return j;
}

json::OrderedJson DownloadProgress::ToJson() const {
  json::OrderedJson j;
  j["status"] = status;
  j["progress"] = progress;
  j["message"] = message;
  if (!error.empty()) j["error"] = error;
  return j;
}

int CompareVersions(std::string_view a, std::string_view b) {
  const auto pa = SplitDots(CleanVersion(a));
  const auto pb = SplitDots(CleanVersion(b));
  // The longer version sets the number of rounds and the shorter is padded with zeros: "1.3"
  // equals "1.3.0". Parts compare as numbers, so "1.10.0" against "1.9.2" is decided by 10 > 9 and
  // gives 1.
  const size_t n = std::max(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    const long long x = i < pa.size() ? VersionPart(pa[i]) : 0;
    const long long y = i < pb.size() ? VersionPart(pb[i]) : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

std::string UpdatePlatformKey() { return "linux-" + platform::BuildArch(); }

UpdaterOptions UpdaterOptions::FromEnvironment() {
  UpdaterOptions o;
  // Trimming makes a variable of nothing but white space count as not configured, the same as an
  // unset one.
  if (const char* u = std::getenv("ROVALT_UPDATE_URL")) o.base_url = std::string(utils::TrimSpace(u));
  if (const char* c = std::getenv("ROVALT_UPDATE_CA_FILE")) o.ca_file = c;
  // If the path cannot be resolved, executable stays empty. Construction still works;
  // DownloadAndApply and RestartApp report the missing path when they need it.
  if (auto exe = platform::ExecutablePath()) o.executable = *exe;
  return o;
}

UpdaterService::UpdaterService(UpdaterOptions opts) : opts_(std::move(opts)) {}

UpdaterService::~UpdaterService() {
  // The flag goes up before the join, otherwise this would wait for the whole transfer. The join
  // must finish before the members go, because the worker still uses progress_, mu_ and opts_.
  cancel_ = true;
  std::lock_guard lock(thread_mu_);
  if (worker_.joinable()) worker_.join();
}

CheckUpdateResponse UpdaterService::CheckUpdate() {
  std::string base = opts_.base_url;
  // A workstation without an update service is set up that way on purpose: the check says
  // so, it is no failure.
  if (base.empty()) {
    CheckUpdateResponse none;
    none.state = kUpdateNotConfigured;
    none.platform_key = UpdatePlatformKey();
    return none;
  }
  if (!StartsWithHttps(base) || base.size() <= 8) {
    throw Error("alamat update server harus memakai https (ROVALT_UPDATE_URL): " + base);
  }
  while (!base.empty() && base.back() == '/') base.pop_back();

  std::string body;
  FetchRequest req;
  req.url = base + "/version.json";
  req.timeout = opts_.check_timeout;
  req.max_bytes = kMaxManifestBytes;
  // Collects the manifest in memory; max_bytes above bounds how far body can grow.
  req.on_data = [&body](const char* d, size_t n) {
    body.append(d, n);
    return true;
  };
  req.cancelled = [this] { return cancel_.load(); };
  const FetchResult r = UpdateClient(opts_.ca_file).Get(req);
  switch (r.kind) {
    case FetchResult::kOk: break;
    case FetchResult::kStatus:
      throw Error("server mengembalikan status HTTP " + std::to_string(r.status));
    case FetchResult::kTooLarge:
      throw Error("gagal parsing data manifest versi: manifest melebihi 1 MiB");
    case FetchResult::kStopped:
      throw Error("gagal menghubungi update server: dihentikan");
    case FetchResult::kTransport:
      throw Error("gagal menghubungi update server: " + r.error);
  }

  CheckUpdateResponse out;
  out.platform_key = UpdatePlatformKey();
  // Everything that can go wrong with the manifest's content, from broken JSON to a member of the
  // wrong type, ends in the one catch below and gets the same prefix.
  try {
    const json::Json m = json::Json::parse(body);
    if (!m.is_object()) throw Error("manifest bukan objek JSON");
    out.latest_version = Text(m, "version");
    out.release_date = Text(m, "release_date");
    out.title = Text(m, "title");
    if (auto it = m.find("mandatory"); it != m.end() && !it->is_null()) {
      if (!it->is_boolean()) throw Error("kolom mandatory bukan true/false");
      out.mandatory = it->get<bool>();
    }
    if (auto it = m.find("changelog"); it != m.end() && !it->is_null()) {
      if (!it->is_array()) throw Error("kolom changelog bukan daftar");
      for (const auto& line : *it) {
        if (!line.is_string()) throw Error("baris changelog bukan teks");
        out.changelog.push_back(line.get<std::string>());
      }
    }
    UpdatePlatform entry;
    if (auto it = m.find("platforms"); it != m.end() && !it->is_null()) {
      if (!it->is_object()) throw Error("kolom platforms bukan objek");
      // The exact key, such as "linux-amd64", wins over the general "linux" entry. With neither,
      // entry stays empty and the check still succeeds; DownloadAndApply then reports the missing
      // URL.
      if (auto p = it->find(out.platform_key); p != it->end()) {
        entry = ReadPlatform(*p);
      } else if (auto f = it->find("linux"); f != it->end()) {
        entry = ReadPlatform(*f);
      }
    }
    out.download_url = entry.url;
    out.binary_url = entry.binary_url;
    out.installer_url = entry.installer_url;
    out.checksum = entry.checksum;
  } catch (const std::exception& e) {
    throw Wrap("gagal parsing data manifest versi", e);
  }
  // A manifest without a version compares as 0 against 1.3.0, gives -1 and so offers no update.
  out.has_update = CompareVersions(out.latest_version, kUpdaterCurrentVersion) == 1;
  out.state = out.has_update ? kUpdateAvailable : kUpdateCurrent;
  return out;
}

DownloadProgress UpdaterService::GetProgress() const {
  // The copy is made under the lock, so a reader gets status, percentage and message from the same
  // step.
  std::lock_guard lock(mu_);
  return progress_;
}

void UpdaterService::SetProgress(std::string status, int progress, std::string message,
                                 std::string error) {
  std::lock_guard lock(mu_);
  // The whole record is replaced, so an error left by an earlier run disappears with the next
  // step's empty default.
  progress_ = DownloadProgress{std::move(status), progress, std::move(message), std::move(error)};
}

// Records the failure for GetProgress and returns the cause, so that DownloadAndApply can leave
// with a single return statement.
std::string UpdaterService::Fail(const std::string& message, const std::string& cause) {
  SetProgress("error", 0, message, cause);
  ROVALT_LOG("⚠️ [Updater] {}: {}", message, cause);
  return cause;
}

bool UpdaterService::StartDownload() {
  bool expected = false;
  // Test and set are one atomic step: of two simultaneous calls one gets through and the other
  // returns false.
  if (!running_.compare_exchange_strong(expected, true)) return false;
  std::lock_guard lock(thread_mu_);
  // A finished thread stays joinable until joined, and assigning over a joinable std::thread
  // terminates the process.
  if (worker_.joinable()) worker_.join();  // the previous run has ended: running_ was false
  worker_ = std::thread([this] {
    DownloadAndApply();
    // Cleared last, so a new run cannot be let in while this one still writes progress or files.
    running_ = false;
  });
  return true;
}

std::string UpdaterService::DownloadAndApply() {
  // One deadline for the whole task, counted from before the manifest check. The download's
  // cancelled hook polls it, so time spent on the check shortens what is left for the transfer.
  const auto task_end = std::chrono::steady_clock::now() + opts_.task_timeout;
  // 1-2.
  SetProgress("downloading", 5, "Memeriksa paket pembaruan...");
  CheckUpdateResponse info;
  try {
    info = CheckUpdate();
  } catch (const std::exception& e) {
    return Fail("Gagal cek update", e.what());
  }
  if (info.state == kUpdateNotConfigured) {
    return Fail("Gagal cek update", "alamat update server belum diatur (ROVALT_UPDATE_URL)");
  }
  if (!info.has_update) {
    SetProgress("done", 100, "Aplikasi sudah dalam versi terbaru.");
    return "";
  }
  // 3.
  const std::string url = !info.binary_url.empty() ? info.binary_url : info.download_url;
  if (url.empty()) {
    return Fail("URL tidak ditemukan",
                "URL download binary tidak tersedia untuk platform " + info.platform_key);
  }
  if (!StartsWithHttps(url)) return Fail("Alamat unduhan ditolak", url);
  std::string expected;
  try {
    // The checksum is validated before anything is fetched, so a manifest without a usable one
    // costs no download.
    expected = ExpectedDigest(info.checksum, info.platform_key);
  } catch (const std::exception& e) {
    return Fail(kVerifyFailed, e.what());
  }
  const std::string exe = opts_.executable;
  if (exe.empty()) return Fail("Gagal memasang binary update", "lokasi executable tidak diketahui");
  const std::string dir = FolderOf(exe);
  // Both the staging file and the replacement need this folder, so a read-only installation is
  // reported before the transfer starts.
  if (!platform::FolderWritable(dir)) {
    return Fail("Gagal memasang binary update",
                "folder program tidak dapat ditulis (permission denied): " + dir);
  }

  // 4-5: streamed into a staging file beside the executable and hashed as it arrives.
  std::unique_ptr<platform::StagingFile> staged;
  try {
    staged = platform::StagingFile::Create(dir, "." + NameOf(exe) + ".update-");
  } catch (const std::exception& e) {
    return Fail("Gagal memasang binary update", e.what());
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) {
    return Fail(kVerifyFailed, "SHA-256 tidak tersedia");
  }
  SetProgress("downloading", 15, "Menghubungi server download...");
  std::string head;
  std::string write_error;
  // total stays -1 until on_start reports a size. Without a positive size no percentage can be
  // worked out and the progress remains at 15.
  std::int64_t total = -1, downloaded = 0;
  int last_pct = -1;
  FetchRequest req;
  req.url = url;
  req.timeout = opts_.download_timeout;
  req.max_bytes = kMaxBinaryBytes;
  req.follow_redirects = true;
  req.on_start = [&total](std::int64_t t) { total = t; };
  req.on_data = [&](const char* d, size_t n) {
    if (head.size() < 64) head.append(d, std::min(n, 64 - head.size()));
    // A write failure, such as a full disk, is kept in write_error and ends the transfer through
    // the false return. The switch below then reports it in place of the general text.
    try {
      staged->Write(d, n);
    } catch (const std::exception& e) {
      write_error = e.what();
      return false;
    }
    EVP_DigestUpdate(sha.get(), d, n);
    downloaded += static_cast<std::int64_t>(n);
    if (total > 0) {
      // Maps the transfer onto 20 to 90: 50 of 200 MiB gives p = 25 and a progress of 20 + 175 /
      // 10 = 37. The multiplication is done in 64 bits, since 1 GiB times 100 would overflow an
      // int.
      const int p = static_cast<int>(downloaded * 100 / total);
      // Updates once per whole percent, not per chunk. The upper bound skips values that arise
      // when more bytes arrive than were announced.
      if (p != last_pct && p <= 100) {
        last_pct = p;
        SetProgress("downloading", 20 + p * 7 / 10,
                    "Mengunduh pembaruan... (" + std::to_string(p) + "%)");
      }
    }
    return true;
  };
  req.cancelled = [this, task_end] {
    return cancel_.load() || std::chrono::steady_clock::now() > task_end;
  };
  const FetchResult r = UpdateClient(opts_.ca_file).Get(req);
  switch (r.kind) {
    case FetchResult::kOk: break;
    case FetchResult::kStatus:
      return Fail("Gagal unduh", "server download merespon status HTTP " + std::to_string(r.status));
    case FetchResult::kTooLarge:
      return Fail("Gagal mengunduh berkas", "berkas pembaruan melebihi batas 1 GiB");
    // Three things end up here: a failed write, shutdown and the task deadline. Only the first
    // leaves a text in write_error.
    case FetchResult::kStopped:
      return Fail("Gagal mengunduh berkas",
                  write_error.empty() ? "pengunduhan dihentikan" : write_error);
    case FetchResult::kTransport:
      return Fail("Gagal mengunduh berkas", r.error);
  }

  // 6. Nothing is replaced unless the bytes match the manifest and are a program for us.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(sha.get(), digest, &len);
  const std::string got = HexOf(digest, len);
  if (got != expected) {
    return Fail(kVerifyFailed,
                "checksum SHA-256 tidak cocok (manifest " + expected + ", berkas " + got + ")");
  }
  if (!platform::IsProgramForThisMachine(head)) {
    return Fail(kVerifyFailed, "berkas pembaruan bukan program untuk platform " + info.platform_key);
  }

  // 7, 9.
  SetProgress("applying", 92, "Memasang pembaruan ke sistem...");
  try {
    platform::InstallExecutable(*staged, exe);
  } catch (const std::exception& e) {
    // Fail's result is dropped on purpose here: the progress keeps the bare cause while the caller
    // gets it with a prefix.
    Fail("Gagal memasang binary update", e.what());
    return "gagal apply binary update: " + std::string(e.what());
  }
  // 10.
  SetProgress("done", 100, "Pembaruan berhasil dipasang. Silakan restart aplikasi.");
  ROVALT_LOG("🎉 [Updater] Berhasil memperbarui ROVALT ke versi {}", info.latest_version);
  return "";
}

void UpdaterService::RestartApp() {
  const std::string exe = opts_.executable;
  if (exe.empty()) throw Error("gagal menemukan lokasi executable: lokasi tidak diketahui");
  if (!platform::IsExecutableFile(exe)) {
    throw Error("gagal menjalankan proses baru: " + exe + " bukan berkas yang dapat dijalankan");
  }
  // Calling an empty std::function would throw std::bad_function_call, so a missing hook is turned
  // into an Error with a readable cause.
  if (!opts_.restart) throw Error("gagal menjalankan proses baru: restart tidak tersedia");
  ROVALT_LOG("🔄 [Updater] Melakukan restart aplikasi: {}", exe);
  opts_.restart(exe);
}

}  // namespace rovalt::service
