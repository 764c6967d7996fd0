/*
 * Runs the calls that arrive as a method name and a JSON array of arguments: Call reads the
 * arguments as text, picks the method and encodes its result as JSON. Methods that open a dialog
 * first take a shared guard and hold it through a DialogLease until they return, so reading or
 * writing the chosen file falls under it too. Content crosses as Base64, and WriteFile puts
 * decoded bytes on disk with flags that decide whether an existing file is replaced or refused.
 * Refusal and cancellation give an empty result, while dialog, decoding and writing failures leave
 * as exceptions.
 */
#include "app/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/base64.h"
#include "app/file_names.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/file_names.h"
#include "pkg/utils/cat.h"
#include "pkg/utils/strings.h"

namespace fs = std::filesystem;

namespace rovalt::app {

namespace {

// Age at which an open dialog stops blocking others, so a dialog call that never returns cannot
// lock the page out for good.
constexpr auto kDialogStaleAfter = std::chrono::seconds(45);
constexpr int kLogLines = 400;
const platform::FileFilter kAllFiles{"Semua Berkas (*.*)", {"*.*"}};

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Writes `data` into a file opened with `flags` and `mode`. Returns 0, or the errno of the first
// failure (EEXIST from an exclusive create among them). A failed write leaves what was written.
int WriteFile(const std::string& path, const std::string& data, int flags, mode_t mode) {
  // Callers pass O_TRUNC to replace a file or O_EXCL to refuse an existing one. With neither, a
  // shorter text written over a longer one would keep the old tail. O_CLOEXEC keeps the descriptor
  // out of programs started meanwhile, such as a viewer.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode);
  if (fd < 0) return errno;
  size_t done = 0;
  // write() may take fewer bytes than offered, so the loop goes on from `done` until everything is
  // out; empty data skips it and leaves an empty file.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close(), which may overwrite errno.
      const int err = errno;
      ::close(fd);
      return err;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) return errno;
  return 0;
}

std::string LocalHhmmss(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // Six digits and the NUL need 7 bytes; strftime leaves the buffer unspecified when the text does
  // not fit, so a longer format needs a larger buffer.
  char buf[8];
  std::strftime(buf, sizeof buf, "%H%M%S", &tm);
  return buf;
}

// The pick's filter: the pattern list as given ("*.xlsx;*.xls" is two patterns), then all files.
std::vector<platform::FileFilter> PickFilters(const std::string& name, const std::string& pattern) {
  std::vector<platform::FileFilter> filters;
  if (!pattern.empty()) {
    platform::FileFilter f{name, {}};
    size_t start = 0;
    // For "*.xlsx;*.xls" (12 characters) the first piece ends at 6, the second runs from 7 to 12,
    // and start becomes 13, which ends the loop. The `<=` lets a trailing ';' produce one last
    // empty piece, which is dropped like other blank ones.
    while (start <= pattern.size()) {
      size_t end = pattern.find(';', start);
      if (end == std::string::npos) end = pattern.size();
      auto p = utils::TrimSpace(std::string_view(pattern).substr(start, end - start));
      if (!p.empty()) f.patterns.emplace_back(p);
      start = end + 1;
    }
    // A pattern of only separators and blanks adds no filter, leaving just the all-files entry.
    if (!f.patterns.empty()) filters.push_back(std::move(f));
  }
  filters.push_back(kAllFiles);
  return filters;
}

// Reads a picked file whole, after checking its size against the limit.
SelectedFile ReadPicked(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) throw Error("Gagal membaca ukuran file: " + ec.message());
  // Checked before the buffer is allocated, so an oversized file costs no memory. The message
  // divides in whole MiB: 60,000,000 bytes reads as 57 MB.
  if (size > static_cast<std::uintmax_t>(kMaxPickBytes)) {
    throw Error("ukuran file (" + std::to_string(size / 1'048'576) +
                " MB) melebihi batas aman memori (50 MB)");
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  // Asks for exactly the size measured above. If the file shrank in between, the read comes up
  // short and throws; bytes appended since then are not included.
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    throw Error("Gagal membaca file: " + path);
  }
  return SelectedFile{fs::path(path).filename().string(), Base64Encode(bytes),
                      static_cast<std::int64_t>(size), path};
}

json::OrderedJson ToJson(const SelectedFile& f) {
  return json::OrderedJson{{"name", f.name}, {"content", f.content}, {"size", f.size},
                           {"path", f.path}};
}

// Releases the dialog guard on every way out of a guarded method.
class DialogLease {
 public:
  // Create it only after AcquireDialog has returned true: built on a refused call, its destructor
  // would clear the guard of the dialog that is still open.
  explicit DialogLease(std::function<void()> release) : release_(std::move(release)) {}
  ~DialogLease() { release_(); }
  DialogLease(const DialogLease&) = delete;
  DialogLease& operator=(const DialogLease&) = delete;

 private:
  std::function<void()> release_;
};

}  // namespace

App::App(platform::Desktop& desktop, Clock now) : desktop_(desktop), now_(std::move(now)) {}

void App::Startup() { desktop_.CenterWindow(); }

// Test and set happen under one lock, so of two simultaneous calls only one gets the guard. On
// true the caller must see to it that ReleaseDialog runs.
bool App::AcquireDialog() {
  std::lock_guard lock(dialog_mu_);
  const auto now = now_();
  // With a dialog opened at second 0, a call at second 44 is refused, while one at second 45 takes
  // the guard over and restarts its age.
  if (dialog_open_ && now - dialog_since_ < kDialogStaleAfter) {
    ROVALT_LOG("⚠️ Dialog sedang aktif di layar, menolak pemanggilan duplikat.");
    return false;
  }
  dialog_open_ = true;
  dialog_since_ = now;
  return true;
}

void App::ReleaseDialog() {
  std::lock_guard lock(dialog_mu_);
  dialog_open_ = false;
}

// The dialog comes before the decoding, so a cancelled save never decodes the content, and bad
// Base64 is reported only after a path was chosen.
std::string App::SaveFile(const std::string& name, const std::string& content) {
  ROVALT_LOG("📂 [SaveFile] Permintaan simpan file: {} (ukuran: {} byte base64)", name,
             content.size());
  if (!AcquireDialog()) {
    ROVALT_LOG("⚠️ [SaveFile] Ditolak: dialog lain sedang aktif.");
    return "";
  }
  DialogLease lease([this] { ReleaseDialog(); });
  const std::string clean = SanitizeFileName(name);

  platform::SaveDialogRequest req{"Simpan File Laporan", "", clean, {}};
  std::error_code ec;
  // Prefers the download folder, then Documents in the home folder. When neither exists, `folder`
  // stays empty and no starting folder is suggested.
  const std::string downloads = platform::DownloadsDir();
  if (fs::is_directory(downloads, ec)) {
    req.folder = downloads;
  } else if (auto home = platform::HomeDir(); home && fs::is_directory(*home + "/Documents", ec)) {
    req.folder = *home + "/Documents";
  }
  // For ".pdf" this gives the label "PDF Files (*.pdf)" with the pattern "*.pdf"; a name without
  // an extension gets only the all-files entry.
  if (const std::string ext = ExtensionOf(clean); !ext.empty()) {
    std::string word = ext.substr(1);
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    req.filters.push_back({word + " Files (*" + ext + ")", {"*" + ext}});
  }
  req.filters.push_back(kAllFiles);

  std::string path;
  try {
    path = desktop_.SaveDialog(req);
  } catch (const std::exception& e) {
    ROVALT_LOG("📂 [SaveFile] Hasil dialog: path={}, err={}", Quote(""), e.what());
    throw Wrap("Gagal membuka dialog simpan", e);
  }
  ROVALT_LOG("📂 [SaveFile] Hasil dialog: path={}, err=<nil>", Quote(path));
  if (path.empty()) return "";

  std::string bytes;
  try {
    bytes = Base64Decode(content);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SaveFile] Gagal decode base64: {}", e.what());
    throw Wrap("Gagal decode base64", e);
  }
  // O_TRUNC replaces the content of an existing file at the path the user picked.
  if (const int err = WriteFile(path, bytes, O_TRUNC, 0644); err != 0) {
    ROVALT_LOG("❌ [SaveFile] Gagal tulis file ke disk: {}", ErrnoText(err));
    throw Error("Gagal tulis file ke disk: " + ErrnoText(err));
  }
  ROVALT_LOG("✅ [SaveFile] Sukses disimpan ke: {}", path);
  return path;
}

// Needs no dialog and so no guard. Decoding comes first, before the folder or a file is created.
std::string App::SaveToDownloads(const std::string& name, const std::string& content) {
  ROVALT_LOG("📥 [SaveToDownloads] Permintaan simpan ke Downloads: {} (ukuran: {} byte base64)",
             name, content.size());
  std::string bytes;
  try {
    bytes = Base64Decode(content);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SaveToDownloads] Gagal decode base64: {}", e.what());
    throw Wrap("Gagal decode base64", e);
  }
  const std::string dir = platform::DownloadsDir();
  std::error_code ec;
  fs::create_directories(dir, ec);  // a failure shows at the write

  // Names in the order they are tried; each try is an exclusive create, so two saves at the same
  // moment never share a file and an existing one (a folder too) is never touched.
  const std::string clean = SanitizeFileName(name);
  const std::string ext = ExtensionOf(clean);
  // Relies on the extension being the tail of the clean name, so the suffix can go between the
  // two.
  const std::string stem = clean.substr(0, clean.size() - ext.size());
  // Computed once, so the later names share one time even when the tries cross a second.
  const std::string suffix = utils::Cat({"_", LocalHhmmss(now_())});
  int err = 0;
  // For "report.pdf" at 14:05:09 the tries are report.pdf, report_140509.pdf, report_140509_2.pdf
  // and so on. Only a taken name leads to the next try; another error stops the loop, since a
  // different name would not help. After 1000 taken names `err` still holds EEXIST, which is what
  // gets thrown.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string file = clean;
    if (attempt == 1) file = stem + suffix + ext;
    if (attempt > 1) file = stem + suffix + "_" + std::to_string(attempt) + ext;
    const std::string path = dir + "/" + file;
    err = WriteFile(path, bytes, O_EXCL, 0644);
    if (err == EEXIST) continue;
    if (err != 0) break;
    ROVALT_LOG("✅ [SaveToDownloads] Berkas sukses disimpan langsung ke: {}", path);
    return path;
  }
  ROVALT_LOG("❌ [SaveToDownloads] Gagal tulis file: {}", ErrnoText(err));
  throw Error("Gagal tulis file: " + ErrnoText(err));
}

void App::ShowInFolder(const std::string& path) {
  if (path.empty()) return;
  ROVALT_LOG("📂 [ShowInFolder] Menyorot berkas di folder: {}", path);
  // Only a file we can point at: a relative path or a folder would make the file manager guess.
  std::error_code ec;
  // With the error_code overload a missing or unreachable path counts as not regular instead of
  // throwing.
  if (!fs::path(path).is_absolute() || !fs::is_regular_file(path, ec)) return;
  desktop_.ShowItem(path);
}

// Returns the path alone and does not read the file, so the size limit of the picks does not apply
// here.
std::string App::SelectFile(const std::string& title, const std::string& filter_ext) {
  ROVALT_LOG("📂 [SelectFile] Permintaan buka file: title={}, filterExt={}", title, filter_ext);
  if (!AcquireDialog()) {
    ROVALT_LOG("⚠️ [SelectFile] Ditolak: dialog lain sedang aktif.");
    return "";
  }
  DialogLease lease([this] { ReleaseDialog(); });
  platform::OpenDialogRequest req{title, {}, false};
  // The extension comes with its dot: ".csv" becomes the label ".csv files" and the pattern
  // "*.csv".
  if (!filter_ext.empty()) req.filters.push_back({filter_ext + " files", {"*" + filter_ext}});
  req.filters.push_back(kAllFiles);
  std::vector<std::string> paths;
  try {
    paths = desktop_.OpenDialog(req);
  } catch (const std::exception& e) {
    ROVALT_LOG("📂 [SelectFile] Hasil dialog: path={}, err={}", Quote(""), e.what());
    throw Wrap("Gagal membuka dialog buka file", e);
  }
  const std::string path = paths.empty() ? "" : paths.front();
  ROVALT_LOG("📂 [SelectFile] Hasil dialog: path={}, err=<nil>", Quote(path));
  return path;
}

std::optional<SelectedFile> App::PickFile(const std::string& title, const std::string& filter_name,
                                          const std::string& filter_pattern) {
  ROVALT_LOG("📂 [PickFile] Permintaan pilih file: title={}, filterName={}, filterPattern={}",
             title, filter_name, filter_pattern);
  if (!AcquireDialog()) {
    ROVALT_LOG("⚠️ [PickFile] Ditolak: dialog lain sedang aktif.");
    return std::nullopt;
  }
  DialogLease lease([this] { ReleaseDialog(); });
  std::vector<std::string> paths;
  try {
    paths = desktop_.OpenDialog({title, PickFilters(filter_name, filter_pattern), false});
  } catch (const std::exception& e) {
    ROVALT_LOG("📂 [PickFile] Hasil dialog: path={}, err={}", Quote(""), e.what());
    throw Wrap("Gagal membuka dialog pilih file", e);
  }
  // A cancelled dialog shows up as an empty list, which becomes an empty path.
  const std::string path = paths.empty() ? "" : paths.front();
  ROVALT_LOG("📂 [PickFile] Hasil dialog: path={}, err=<nil>", Quote(path));
  if (path.empty()) return std::nullopt;
  // Runs with the lease still held, so another dialog is refused until the file has been read and
  // encoded. Its errors reach the caller unchanged.
  return ReadPicked(path);
}

std::vector<SelectedFile> App::PickMultipleFiles(const std::string& title,
                                                 const std::string& filter_name,
                                                 const std::string& filter_pattern) {
  // A refused call looks the same to the caller as a cancelled dialog: an empty list.
  if (!AcquireDialog()) return {};
  DialogLease lease([this] { ReleaseDialog(); });
  std::vector<std::string> paths;
  try {
    paths = desktop_.OpenDialog({title, PickFilters(filter_name, filter_pattern), true});
  } catch (const std::exception& e) {
    throw Wrap("Gagal membuka dialog pilih file", e);
  }
  std::vector<SelectedFile> files;
  for (const auto& path : paths) {
    // The try sits inside the loop so that one bad file costs only itself; the others keep the
    // order the dialog gave.
    try {
      files.push_back(ReadPicked(path));
    } catch (const Error&) {
      // Too large or unreadable: left out of the list, as the page expects.
    }
  }
  return files;
}

std::vector<std::string> App::GetLogs() { return logger::GetRecentLines(kLogLines); }

void App::ClearLogs() { logger::ClearLogs(); }

void App::OpenLogFolder() { logger::OpenLogFolder(); }

std::string App::PrintPdfDocument(const std::string& title, const std::string& content) {
  ROVALT_LOG("🖨️ [PrintPdfDocument] Menerima dokumen untuk dicetak: {} (ukuran: {} byte base64)",
             title, content.size());
  std::string bytes;
  try {
    bytes = Base64Decode(content);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [PrintPdfDocument] Gagal decode base64: {}", e.what());
    throw Wrap("Gagal decode base64", e);
  }
  // The milliseconds set apart two prints of the same title. Should the name exist anyway, the
  // exclusive create fails and the call throws; unlike SaveToDownloads it tries no other name.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      now_().time_since_epoch()).count();
  const std::string path = platform::TempDir() + "/ROVALT_" + utils::CleanDocumentTitle(title) + "_" +
                           std::to_string(ms) + ".pdf";
  // Owner-only and exclusive: the temporary folder is shared with every other user.
  if (const int err = WriteFile(path, bytes, O_EXCL, 0600); err != 0) {
    ROVALT_LOG("❌ [PrintPdfDocument] Gagal tulis file temp: {}", ErrnoText(err));
    throw Error("Gagal tulis file temp: " + ErrnoText(err));
  }
  ROVALT_LOG("📄 [PrintPdfDocument] Dokumen PDF sementara siap di: {}", path);
  // The file is complete and closed by now. It stays in place on return, since the viewer may read
  // it later.
  desktop_.OpenWithDefaultApp(path);
  return path;
}

void App::Quit() {
  ROVALT_LOG("👋 [Quit] Halaman meminta aplikasi ditutup.");
  desktop_.CloseWindow();
}

// Must agree with the names Call compares against: one listed here but not handled there ends in
// the unknown-method error. The list is built on first use, which the language makes thread-safe.
const std::vector<std::string>& App::MethodNames() {
  static const std::vector<std::string> names = {
      "SaveFile",      "SaveToDownloads", "ShowInFolder", "SelectFile",    "PickFile",
      "PickMultipleFiles", "GetLogs",     "ClearLogs",    "OpenLogFolder", "PrintPdfDocument",
      "Quit",          "DownloadToDownloads", "UploadPickedFile"};
  return names;
}

std::string App::Call(const std::string& method, const std::string& args_json) {
  // The last argument turns parse exceptions off; broken JSON yields a discarded value, which is
  // no array and is refused by the next line.
  json::Json args = json::Json::parse(args_json, nullptr, false);
  if (!args.is_array()) throw Error("Argumen " + method + " tidak valid");
  // A missing or undefined argument reads as ""; anything but text is refused.
  auto arg = [&](size_t i) -> std::string {
    if (i >= args.size() || args[i].is_null()) return "";
    if (!args[i].is_string()) throw Error("Argumen " + method + " harus berupa teks");
    return args[i].get<std::string>();
  };
  // Starts as null, which is what the page receives from methods without a result, such as
  // ShowInFolder or Quit.
  json::OrderedJson out;
  if (method == "SaveFile") {
    out = SaveFile(arg(0), arg(1));
  } else if (method == "SaveToDownloads") {
    out = SaveToDownloads(arg(0), arg(1));
  } else if (method == "ShowInFolder") {
    ShowInFolder(arg(0));
  } else if (method == "SelectFile") {
    out = SelectFile(arg(0), arg(1));
  } else if (method == "PickFile") {
    // Without a file `out` stays null, so the page can tell a cancelled pick from a picked empty
    // file.
    if (auto f = PickFile(arg(0), arg(1), arg(2))) out = ToJson(*f);
  } else if (method == "PickMultipleFiles") {
    // Set to an array first, so that picking nothing encodes as [] and not null.
    out = json::OrderedJson::array();
    for (const auto& f : PickMultipleFiles(arg(0), arg(1), arg(2))) out.push_back(ToJson(f));
  } else if (method == "GetLogs") {
    out = GetLogs();
  } else if (method == "ClearLogs") {
    ClearLogs();
  } else if (method == "OpenLogFolder") {
    OpenLogFolder();
  } else if (method == "PrintPdfDocument") {
    out = PrintPdfDocument(arg(0), arg(1));
  } else if (method == "Quit") {
    Quit();
  } else if (method == "DownloadToDownloads") {
    out = DownloadToDownloads(arg(0), arg(1), arg(2));
  } else if (method == "UploadPickedFile") {
    out = UploadPickedFile(arg(0), arg(1), arg(2));
  } else {
    throw Error("Metode tidak dikenal: " + method);
  }
  return json::Encode(out);
}

}  // namespace rovalt::app
