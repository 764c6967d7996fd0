// The frame of the upload files: text rules, the stored paper's figures, the private run folder
// with its clean-up, the checked writes and the archive.
#include "modules/tks/tks_vozav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "pkg/utils/error.h"

namespace rovalt::tks {
namespace fs = std::filesystem;

namespace {

bool IsWhiteCodePoint(uint32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// The code point starting at `i` and its length; an invalid byte counts as itself (no space).
std::pair<uint32_t, size_t> DecodeAt(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return {0xFFFD, 1};
  uint32_t cp = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, n};
}

// Start of the code point that ends at `end` (exclusive).
size_t StartBefore(std::string_view s, size_t end) {
  size_t i = end - 1;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

double Num(const json::Json& obj, const char* name) {
  auto it = obj.find(name);
  return it != obj.end() && it->is_number() ? it->get<double>() : 0;
}

int Int(const json::Json& obj, const char* name) {
  return static_cast<int>(Num(obj, name));
}

std::string Errno() { return std::strerror(errno); }

std::string ZipErr(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

// No entry carries a time of its own: every one shows the DOS epoch, 1980-01-01 00:00 (day 1,
// month 1, year 0), so two runs of the same report give the same archive.
constexpr zip_uint16_t kDosEpochDate = (1 << 5) | 1;

// The archive of the items in list order: deflated, bare names, no time, no attributes.
void WriteArchive(const std::string& path, const std::vector<GeneratedFileItem>& files) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw Error("gagal membuat berkas zip: " + Errno());
  ::close(fd);
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw Error("gagal membuat berkas zip: " + msg);
  }
  for (const auto& f : files) {
    zip_source_t* src = zip_source_buffer(za, f.preview.data(), f.preview.size(), 0);
    zip_int64_t idx = src ? zip_file_add(za, f.filename.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0 && src) zip_source_free(src);
    const auto i = static_cast<zip_uint64_t>(idx);
    if (idx < 0 || zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(za, i, 0, kDosEpochDate, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, 0) != 0) {
      std::string msg = ZipErr(za);
      zip_discard(za);
      throw Error("gagal menambah " + f.filename + " ke berkas zip: " + msg);
    }
  }
  // An archive without entries is not written by libzip at all; the portal still gets one.
  if (files.empty()) {
    zip_discard(za);
    static const unsigned char kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
    const std::string e = WriteVozavFile(path, std::string_view(reinterpret_cast<const char*>(kEmpty), 22));
    if (!e.empty()) throw Error("gagal menyelesaikan berkas zip: " + e);
    return;
  }
  if (zip_close(za) != 0) {
    std::string msg = ZipErr(za);
    zip_discard(za);
    throw Error("gagal menyelesaikan berkas zip: " + msg);
  }
}

// A run folder's name: the prefix and digits only.
bool IsRunFolderName(const std::string& name) {
  if (name.size() <= kVozavRunPrefix.size() || name.compare(0, kVozavRunPrefix.size(), kVozavRunPrefix) != 0)
    return false;
  for (size_t i = kVozavRunPrefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Real folders of this user only: a planted link or someone else's folder is never used.
bool IsOwnRunFolder(const fs::path& p, struct stat* st) {
  return IsRunFolderName(p.filename().string()) && ::lstat(p.c_str(), st) == 0 && S_ISDIR(st->st_mode) &&
         st->st_uid == ::geteuid();
}

std::mutex g_writer_mu;
VozavWriteFn g_writer;

VozavWriteFn Writer(const VozavWriteFn& given) {
  if (given) return given;
  std::lock_guard lk(g_writer_mu);
  return g_writer ? g_writer : VozavWriteFn(WriteVozavFile);
}

fs::path TempDir() {
  std::error_code ec;
  fs::path t = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : t;
}

}  // namespace

std::string_view TrimWhite(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e) {
    auto [cp, n] = DecodeAt(s, b);
    if (!IsWhiteCodePoint(cp)) break;
    b += n;
  }
  while (e > b) {
    const size_t st = StartBefore(s, e);
    auto [cp, n] = DecodeAt(s, st);
    if (st + n != e || !IsWhiteCodePoint(cp)) break;
    e = st;
  }
  return s.substr(b, e - b);
}

std::string SanitizeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '|' || c == '\n') {
      out += ' ';
    } else if (c == '\r') {
      out += ' ';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;  // CR LF is one break
    } else {
      out += c;
    }
  }
  return std::string(TrimWhite(out));
}

std::string FormatVozavDate(std::string_view s) {
  std::string d;
  for (char c : TrimWhite(s))
    if (c != '-') d += c;
  if (d.size() != 8) return std::string(s);
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

std::optional<VozavPaper> VozavPaperFromStored(std::string_view stored_json) {
  if (TrimWhite(stored_json).empty()) return std::nullopt;
  const json::Json j = json::Json::parse(stored_json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  static const json::Json kNone = json::Json::object();
  auto tab = [&](const char* name) -> const json::Json& {
    auto it = j.find(name);
    return it != j.end() && it->is_object() ? *it : kNone;
  };
  const json::Json& r = tab("rentabilitas");
  const json::Json& k = tab("kpmm");
  VozavPaper p;
  p.roa = Num(r, "roa");
  p.peringkat_roa = Int(r, "peringkatRoa");
  p.bopo = Num(r, "bopo");
  p.peringkat_bopo = Int(r, "peringkatBopo");
  p.nim = Num(r, "nim");
  p.rata_rata_total_aset = Num(r, "rataRataTotalAset");
  p.rasio_kpmm = Num(k, "rasioKpmm");
  p.peringkat_kpmm = Int(k, "peringkatKpmm");
  p.rasio_modal_inti = Num(k, "rasioModalInti");
  p.peringkat_modal_inti = Int(k, "peringkatModalInti");
  return p;
}

json::OrderedJson ToJson(const GenerateVozavTxtResponse& r) {
  json::OrderedJson o;
  o["zipFilename"] = r.zip_filename;
  o["downloadUrl"] = r.download_url;
  o["totalFiles"] = r.files.size();
  if (r.files.empty()) {
    o["files"] = nullptr;
  } else {
    o["files"] = json::OrderedJson::array();
    for (const auto& f : r.files)
      o["files"].push_back({{"filename", f.filename},
                            {"formCode", f.form_code},
                            {"category", f.category},
                            {"preview", f.preview},
                            {"size", f.size}});
  }
  return o;
}

void SetVozavWriterForTest(VozavWriteFn fn) {
  std::lock_guard lk(g_writer_mu);
  g_writer = std::move(fn);
}

std::string WriteVozavFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return "tidak dapat membuat " + fs::path(path).filename().string() + ": " + Errno();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string e = Errno();
      ::close(fd);
      return "tidak dapat menulis " + fs::path(path).filename().string() + ": " + e;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return "tidak dapat menutup " + fs::path(path).filename().string() + ": " + Errno();
  return "";
}

GenerateVozavTxtResponse GenerateVozavTxtFiles(const TksFullData& report, const std::optional<VozavPaper>& paper,
                                               const std::string& mode, const std::string& folder,
                                               const VozavSettings& settings, const VozavWriteFn& write) {
  // Names are checked before anything touches the disk.
  VozavBuild build = BuildVozavFiles(report, paper, mode, settings);
  SweepVozavRunFolders();

  fs::path dir;
  bool made = false;
  if (folder.empty()) {
    // Exclusive: a folder that already exists (another run, a planted link) is never reused.
    for (int attempt = 0; attempt < 16 && !made; ++attempt) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
      dir = TempDir() / (std::string(kVozavRunPrefix) + std::to_string(ns + attempt));
      if (::mkdir(dir.c_str(), 0700) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        throw Error("gagal membuat direktori sementara: " + Errno());
      }
    }
    if (!made) throw Error("gagal membuat direktori sementara: " + std::string(std::strerror(EEXIST)));
    ::chmod(dir.c_str(), 0700);  // the umask never widens it, but may narrow it
  } else {
    dir = folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Error("gagal membuat direktori sementara: " + ec.message());
  }

  try {
    const VozavWriteFn w = Writer(write);
    for (const auto& f : build.files) {
      const std::string e = w((dir / f.filename).string(), f.preview);
      if (!e.empty()) throw Error(e);
    }
    WriteArchive((dir / build.zip_filename).string(), build.files);
  } catch (...) {
    // A partial run holds officials' identity numbers and must not be served; drop it.
    std::error_code ec;
    if (made) fs::remove_all(dir, ec);
    throw;
  }

  GenerateVozavTxtResponse res;
  res.zip_filename = build.zip_filename;
  res.download_url = "/api/v1/tks/download-zip?file=" + build.zip_filename;
  res.files = std::move(build.files);
  return res;
}

bool IsVozavZipName(std::string_view name) {
  std::string_view rest;
  if (name.substr(0, 9) == "TKSBPRKS_")
    rest = name.substr(9);
  else if (name.substr(0, 10) == "VOZAV_TKS_")
    rest = name.substr(10);
  else
    return false;
  const size_t us = rest.find('_');
  if (us == std::string_view::npos || us == 0 || us > 12) return false;
  for (size_t i = 0; i < us; ++i) {
    const char c = rest[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  rest = rest.substr(us + 1);
  if (rest.size() != 12 || rest.substr(8) != ".zip") return false;
  for (size_t i = 0; i < 8; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  return true;
}

std::string FindVozavZip(const std::string& name) {
  if (!IsVozavZipName(name)) return "";
  std::string best;
  std::error_code ec;
  for (fs::directory_iterator it(TempDir(), ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (!IsOwnRunFolder(it->path(), &st)) continue;
    const fs::path cand = it->path() / name;
    struct stat fst {};
    if (::lstat(cand.c_str(), &fst) != 0 || !S_ISREG(fst.st_mode)) continue;
    if (cand.string() > best) best = cand.string();
  }
  return best;
}

void SweepVozavRunFolders(int64_t max_age_seconds) {
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  std::vector<fs::path> old;
  for (fs::directory_iterator it(TempDir(), ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (!IsOwnRunFolder(it->path(), &st)) continue;
    const auto mtime = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (now - mtime > std::chrono::seconds(max_age_seconds)) old.push_back(it->path());
  }
  for (const auto& p : old) {
    std::error_code rm;
    fs::remove_all(p, rm);
  }
}

}  // namespace rovalt::tks
