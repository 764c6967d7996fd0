// The desktop object's big-file methods: a REST reply streamed into Downloads, a picked file
// streamed into a REST upload. Neither passes the content through the page.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/app.h"
#include "app/asset_server.h"
#include "app/file_names.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace fs = std::filesystem;

namespace rovalt::app {
namespace {

// Files are read in pieces of this size, so memory use does not grow with the file.
constexpr size_t kChunk = 256 * 1024;
// Cap for replies held in memory as error text or upload answer; a download written to disk is not
// bound by it.
constexpr size_t kReplyLimit = 1 << 20;

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string LocalHhmmss(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[8];
  std::strftime(buf, sizeof buf, "%H%M%S", &tm);
  return buf;
}

// On false errno still holds the cause, and the caller must read it before another system call.
// Some of the data may already be written.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves the view forward, so the next round sends only the remainder.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The filename of a Content-Disposition value, quoted or not; "" when there is none.
std::string DispositionName(const std::string& v) {
  // Skips the 9 characters of "filename=". From `attachment; filename="a;b.zip"` comes a;b.zip, as
  // quotes protect the semicolon; unquoted, the name ends at the first ';' and is trimmed. An
  // empty result makes the caller use its own name.
  const size_t at = v.find("filename=");
  if (at == std::string::npos) return "";
  std::string rest = v.substr(at + 9);
  if (!rest.empty() && rest[0] == '"') {
    const size_t end = rest.find('"', 1);
    return rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return std::string(utils::TrimSpace(rest.substr(0, rest.find(';'))));
}

// Writes a reply's content, whatever form the handler gave it, through `write`.
bool Drain(http::Response& res, const std::function<bool(std::string_view)>& write) {
  // A reply has one of three forms: a file on disk, a stream function or a plain body. False means
  // that the source could not be read or `write` refused a piece; the caller has to keep track of
  // which.
  if (res.file()) {
    const int fd = ::open(res.file()->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), kChunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A read of 0 is the regular end of the file, a negative one a failure.
        ok = n == 0;
        break;
      }
      if (!write(std::string_view(buf.get(), static_cast<size_t>(n)))) {
        ok = false;
        break;
      }
    }
    ::close(fd);
    return ok;
  }
  if (const auto stream = res.stream()) {
    class Sink : public http::StreamSink {
     public:
      explicit Sink(const std::function<bool(std::string_view)>& w) : w_(w) {}
      // A refusal sticks: after the first false `w_` is not called again, even if the producer
      // keeps writing. So no later piece can land behind a gap.
      bool Write(std::string_view d) override { return ok_ = ok_ && w_(d); }
      bool ok_ = true;

     private:
      const std::function<bool(std::string_view)>& w_;
    } sink(write);
    (*stream)(sink);
    return sink.ok_;
  }
  return write(res.body());
}

// The first kReplyLimit bytes of a reply.
std::string Collect(http::Response& res) {
  // With 1,000,000 bytes held, a piece of 100,000 adds only 48,576 and reaches the limit;
  // returning false then stops the source. Drain's result is ignored because stopping early is
  // intended here.
  std::string out;
  Drain(res, [&](std::string_view d) {
    out.append(d.substr(0, kReplyLimit - std::min(out.size(), kReplyLimit)));
    return out.size() < kReplyLimit;
  });
  return out;
}

// The failure a reply stands for: its JSON `message` (or the envelope's), else the status.
std::string FailureOf(http::Response& res) {
  const std::string body = Collect(res);
  // A body that is not JSON, or was cut at the limit and no longer parses, is not an object, so
  // the result falls back to the status.
  const json::Json v = json::Json::parse(body, nullptr, false);
  for (const char* key : {"message", "responseMessage"}) {
    // An empty or non-text value is passed over: {"message":""} with status 503 ends as "HTTP 503"
    // unless the second key has text.
    if (v.is_object() && v.contains(key) && v[key].is_string() && !v[key].get<std::string>().empty())
      return v[key].get<std::string>();
  }
  return "HTTP " + std::to_string(res.status());
}

// The accept list of a file input (".zo4vezeve,.json") as the dialog's filters.
std::vector<platform::FileFilter> AcceptFilters(const std::string& accept) {
  platform::FileFilter f{"Berkas Backup", {}};
  size_t start = 0;
  while (start <= accept.size()) {
    size_t end = accept.find(',', start);
    if (end == std::string::npos) end = accept.size();
    std::string p(utils::TrimSpace(std::string_view(accept).substr(start, end - start)));
    // ".json" becomes "*.json"; an entry without a leading dot is passed on as written.
    if (!p.empty()) f.patterns.push_back(p[0] == '.' ? "*" + p : p);
    start = end + 1;
  }
  std::vector<platform::FileFilter> out;
  if (!f.patterns.empty()) out.push_back(std::move(f));
  out.push_back({"Semua Berkas (*.*)", {"*.*"}});
  return out;
}

}  // namespace

void App::SetApi(std::string api_base, http::Handler root) {
  while (!api_base.empty() && api_base.back() == '/') api_base.pop_back();
  // Stored without a trailing '/', as ApiTarget expects the separator right after the base. No
  // lock covers these two fields, so they must not change while calls are running.
  api_base_ = std::move(api_base);
  api_root_ = std::move(root);
}

std::pair<std::string, std::string> App::ApiTarget(const std::string& url) const {
  if (!api_root_ || api_base_.empty()) throw Error("API aplikasi belum tersedia");
  // The base's own scheme and host; only what follows it is ours to choose.
  const bool under = url.size() > api_base_.size() && url.compare(0, api_base_.size(), api_base_) == 0 &&
                     (url[api_base_.size()] == '/' || url[api_base_.size()] == '?');
  if (!under) throw Error("alamat di luar API aplikasi: " + url);
  const size_t path_at = api_base_.find('/', api_base_.find("://") + 3);
  std::string rest = url.substr(path_at);
  const size_t q = rest.find('?');
  std::string query = q == std::string::npos ? "" : rest.substr(q + 1);
  if (q != std::string::npos) rest.resize(q);
  // Tested once the query is split off, so ".." within a query value does not refuse the address.
  if (rest.find("/../") != std::string::npos || rest.ends_with("/..")) {
    throw Error("alamat di luar API aplikasi: " + url);
  }
  return {rest, query};
}

std::string App::DownloadToDownloads(const std::string& url, const std::string& name,
                                     const std::string& authorization) {
  ROVALT_LOG("📥 [DownloadToDownloads] Permintaan unduh ke Downloads: {}", url);
  const auto [path, query] = ApiTarget(url);
  http::Request req = WindowRequest("GET", path, query);
  if (!authorization.empty()) req.headers.Set("Authorization", authorization);
  http::Response res;
  api_root_(req, res);
  // The status is settled before a file is created, so a refused download leaves nothing to
  // remove.
  if (res.status() != 200) {
    const std::string why = FailureOf(res);
    ROVALT_LOG("❌ [DownloadToDownloads] Gagal unduh {}: {}", url, why);
    throw Error(why);
  }
  std::string wanted = DispositionName(res.headers().Get("Content-Disposition"));
  if (wanted.empty()) wanted = name;

  const std::string dir = platform::DownloadsDir();
  std::error_code ec;
  fs::create_directories(dir, ec);  // a failure shows at the create
  const std::string clean = SanitizeFileName(wanted);
  const std::string ext = ExtensionOf(clean);
  const std::string stem = clean.substr(0, clean.size() - ext.size());
  const std::string suffix = utils::Cat({"_", LocalHhmmss(now_())});
  int fd = -1;
  std::string target;
  int err = 0;
  // The winning name keeps its descriptor open, so name and file are claimed in a single step.
  // Only EEXIST moves on to the next name.
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
    std::string file = clean;
    if (attempt == 1) file = stem + suffix + ext;
    if (attempt > 1) file = stem + suffix + "_" + std::to_string(attempt) + ext;
    target = dir + "/" + file;
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    err = fd < 0 ? errno : 0;
    if (fd < 0 && err != EEXIST) break;
  }
  if (fd < 0) {
    ROVALT_LOG("❌ [DownloadToDownloads] Gagal tulis file: {}", ErrnoText(err));
    throw Error("Gagal tulis file: " + ErrnoText(err));
  }
  int write_err = 0;
  const bool ok = Drain(res, [&](std::string_view d) {
    if (WriteAll(fd, d)) return true;
    // Kept at once, since Drain closes its source file before returning and that may change errno.
    write_err = errno;
    return false;
  });
  // A close error counts only when all went well before, so the first cause is the one reported.
  if (::close(fd) != 0 && ok && write_err == 0) write_err = errno;
  // Removes the partial file. A failure with write_err at 0 came from the reply's side and is
  // reported as an interrupted download.
  if (!ok || write_err != 0) {
    ::unlink(target.c_str());
    const std::string why = write_err ? ErrnoText(write_err) : "unduhan terputus";
    ROVALT_LOG("❌ [DownloadToDownloads] Gagal tulis file: {}", why);
    throw Error("Gagal tulis file: " + why);
  }
  ROVALT_LOG("✅ [DownloadToDownloads] Berkas sukses disimpan langsung ke: {}", target);
  return target;
}

std::string App::PickForUpload(const std::string& accept) {
  if (!AcquireDialog()) {
    ROVALT_LOG("⚠️ [UploadPickedFile] Ditolak: dialog lain sedang aktif.");
    return "";
  }
  // Declared after the guard was obtained, so a refused call cannot release another dialog's
  // guard.
  struct Lease {
    App* app;
    ~Lease() { app->ReleaseDialog(); }
  } lease{this};
  std::vector<std::string> paths;
  try {
    paths = desktop_.OpenDialog({"Pilih Berkas Backup", AcceptFilters(accept), false});
  } catch (const std::exception& e) {
    throw Wrap("Gagal membuka dialog pilih file", e);
  }
  const std::string path = paths.empty() ? "" : paths.front();
  ROVALT_LOG("📂 [UploadPickedFile] Hasil dialog: path={}", Quote(path));
  return path;
}

json::OrderedJson App::UploadPickedFile(const std::string& url, const std::string& accept,
                                        const std::string& authorization) {
  std::string path;
  if (url.empty()) {
    path = PickForUpload(accept);
    // Returns before `picked_` is touched, so a cancelled dialog keeps an earlier choice.
    if (path.empty()) return nullptr;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || !fs::is_regular_file(path, ec)) throw Error("Gagal membaca berkas: " + path);
    // The lock covers only the assignment, not the dialog; a new choice replaces one not yet sent.
    std::lock_guard lock(picked_mu_);
    picked_ = path;
    return json::OrderedJson{{"name", fs::path(path).filename().string()},
                             {"size", static_cast<int64_t>(size)}};
  }
  // Comes before the kept file is taken, so a refused address does not lose the choice.
  const auto [api_path, query] = ApiTarget(url);
  {
    std::lock_guard lock(picked_mu_);
    // Taking and clearing under one lock means two simultaneous uploads cannot both send the kept
    // file; the second has to open a dialog. The choice is gone before sending starts, so a retry
    // needs a new pick.
    path = std::exchange(picked_, {});
  }
  if (path.empty()) path = PickForUpload(accept);
  if (path.empty()) return nullptr;
  const std::string filename = fs::path(path).filename().string();
  ROVALT_LOG("📤 [UploadPickedFile] Mengunggah {} ke {}", filename, url);

  http::Request req = WindowRequest("POST", api_path, query);
  if (!authorization.empty()) req.headers.Set("Authorization", authorization);
  // Marks the request as multipart for the handler. No body is encoded with this boundary, because
  // read_multipart hands over the part directly.
  req.headers.Set("Content-Type", "multipart/form-data; boundary=rovalt-native-upload");
  req.multipart = true;
  // The file is read from disk as the handler takes it: one part, the field "file".
  auto read_file = [path](const std::function<bool(const char*, size_t)>& on_data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), kChunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      // A handler that wants no more data ends the loop with `ok` still true: stopping early is
      // not a read error.
      if (!on_data(buf.get(), static_cast<size_t>(n))) break;
    }
    ::close(fd);
    return ok;
  };
  // The closures hold copies of the name and path, and each run opens the file anew from its
  // start.
  req.read_multipart = [filename, read_file](auto on_part, auto on_data) {
    if (!on_part(http::MultipartPart{"file", filename, "application/octet-stream"})) return true;
    return read_file(on_data);
  };
  // The raw form delivers the file's bytes alone, without multipart framing.
  req.read_body = [read_file](auto on_data) { return read_file(on_data); };
  http::Response res;
  api_root_(req, res);
  const int status = res.status();
  std::string body = Collect(res);
  ROVALT_LOG("📤 [UploadPickedFile] Balasan {} untuk {}", status, filename);
  // An error status is handed to the page as data, unlike in DownloadToDownloads, which throws for
  // it.
  return json::OrderedJson{{"status", status}, {"body", std::move(body)}, {"name", filename}};
}

}  // namespace rovalt::app
