#include "http/file_server.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "pkg/utils/error.h"

namespace rovalt::http {
namespace fs = std::filesystem;
namespace {

using Seconds = std::chrono::sys_seconds;

constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    // The page's own table; it wins over the standard list below.
    {".js", "application/javascript; charset=utf-8"},
    {".mjs", "application/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".json", "application/json; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".xml", "text/xml; charset=utf-8"},
    {".map", "application/json"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".bmp", "image/bmp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
    {".rar", "application/vnd.rar"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".mp4", "video/mp4"},
    {".mp3", "audio/mpeg"},
};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

// From the first bytes, for names without a known extension. Markup is never guessed: an
// uploaded file without an extension must not turn into a page of this origin.
std::string Sniff(std::string_view head) {
  static constexpr std::pair<std::string_view, std::string_view> kMagic[] = {
      {"%PDF-", "application/pdf"}, {"\x89PNG\r\n\x1a\n", "image/png"},
      {"GIF87a", "image/gif"},      {"GIF89a", "image/gif"},
      {"\xFF\xD8\xFF", "image/jpeg"}, {"PK\x03\x04", "application/zip"},
  };
  for (const auto& [magic, type] : kMagic) {
    if (head.starts_with(magic)) return std::string(type);
  }
  bool binary = std::any_of(head.begin(), head.end(), [](unsigned char c) {
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
  });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

std::string HttpDate(Seconds t) {
  auto day = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd(day);
  std::chrono::hh_mm_ss hms(t - day);
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kWeekdays[std::chrono::weekday(day).c_encoding()].data(),
                static_cast<unsigned>(ymd.day()),
                kMonths[static_cast<unsigned>(ymd.month()) - 1].data(),
                static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return buf;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the form every client sends back.
std::optional<Seconds> ParseHttpDate(const std::string& s) {
  unsigned d = 0, h = 0, mi = 0, sec = 0;
  int y = 0;
  char mon[4] = {};
  if (std::sscanf(s.c_str(), "%*3s, %2u %3s %4d %2u:%2u:%2u GMT", &d, mon, &y, &h, &mi, &sec) != 6)
    return std::nullopt;
  auto m = std::find(kMonths.begin(), kMonths.end(), std::string_view(mon));
  if (m == kMonths.end()) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y),
                                  std::chrono::month(static_cast<unsigned>(m - kMonths.begin()) + 1),
                                  std::chrono::day(d)};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::hours(h) + std::chrono::minutes(mi) +
         std::chrono::seconds(sec);
}

// Location relative to the request, keeping its query.
void LocalRedirect(const Request& req, Response& res, std::string target) {
  if (!req.query.empty()) target += "?" + req.query;
  res.SetHeader("Location", target);
  res.WriteHeader(301);
}

std::string_view BaseName(std::string_view clean) { return clean.substr(clean.rfind('/') + 1); }

void ServeDiskFile(const Request& req, Response& res, const fs::path& file) {
  std::error_code ec;
  uint64_t size = fs::file_size(file, ec);
  auto mtime = ec ? fs::file_time_type() : fs::last_write_time(file, ec);
  if (ec == std::errc::no_such_file_or_directory) return NotFound(res);
  if (ec) throw Wrap("Gagal membaca berkas " + file.string(), ec.message());

  auto modified = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::to_sys(mtime));
  res.SetHeader("Last-Modified", HttpDate(modified));
  if (req.method == "GET" || req.method == "HEAD") {
    auto since = ParseHttpDate(req.Header("If-Modified-Since"));
    if (since && modified <= *since) {
      res.headers().Remove("Content-Type");
      res.headers().Remove("Content-Length");
      res.WriteHeader(304);
      return;
    }
  }
  std::string type = res.headers().Get("Content-Type");
  if (type.empty()) type = ContentTypeByExtension(file.filename().string());
  if (type.empty()) {
    std::array<char, 512> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), head.size());
    type = Sniff(std::string_view(head.data(), static_cast<size_t>(in.gcount())));
  }
  res.SetHeader("Accept-Ranges", "bytes");
  res.SendFile(200, type, file.string(), size);
}

}  // namespace

std::string ContentTypeByExtension(std::string_view name) {
  name = name.substr(name.rfind('/') + 1);  // npos + 1 is 0: no folder part
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "";
}

std::string CleanUrlPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = std::min(path.find('/', pos), path.size());
    std::string_view part = path.substr(pos, slash - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  std::string out;
  for (auto part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

fs::path CanonicalFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path abs = fs::absolute(folder, ec);
  if (ec) return folder;
  fs::path canon = fs::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : canon;
}

std::optional<fs::path> ResolveInside(const fs::path& root, std::string_view rel) {
  // A NUL would cut the name short at the system call.
  if (rel.find('\0') != std::string_view::npos) return std::nullopt;
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  std::error_code ec;
  fs::path file = fs::canonical(root / fs::path(rel), ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (r != root.end()) return std::nullopt;
  return file;
}

const embedded::File* FindFile(std::span<const embedded::File> tree, std::string_view rel) {
  auto it = std::lower_bound(tree.begin(), tree.end(), rel,
                             [](const embedded::File& f, std::string_view p) { return f.path < p; });
  return it != tree.end() && it->path == rel ? &*it : nullptr;
}

void ServeFromFolder(const Request& req, Response& res, const fs::path& root,
                     std::string_view url_path) {
  if (url_path.ends_with("/index.html")) return LocalRedirect(req, res, "./");
  std::string clean = CleanUrlPath(url_path);
  auto file = ResolveInside(root, clean);
  if (!file) return NotFound(res);
  if (url_path.ends_with('/')) return LocalRedirect(req, res, "../" + std::string(BaseName(clean)));
  ServeDiskFile(req, res, *file);
}

void ServeFromTree(const Request& req, Response& res, std::span<const embedded::File> tree,
                   std::string_view url_path) {
  if (url_path.ends_with("/index.html")) return LocalRedirect(req, res, "./");
  std::string clean = CleanUrlPath(url_path);
  const embedded::File* file = FindFile(tree, std::string_view(clean).substr(1));
  if (!file) return NotFound(res);
  if (url_path.ends_with('/')) return LocalRedirect(req, res, "../" + std::string(BaseName(clean)));
  std::string type = res.headers().Get("Content-Type");
  if (type.empty()) type = ContentTypeByExtension(file->path);
  if (type.empty()) type = Sniff(file->data.substr(0, 512));
  res.SetHeader("Accept-Ranges", "bytes");
  res.SendFileBytes(200, type, std::string(file->data));
}

void ServeFile(const Request& req, Response& res, const fs::path& file) {
  if (std::string_view(req.path).ends_with("/index.html")) return LocalRedirect(req, res, "./");
  ServeDiskFile(req, res, file);
}

Handler ServeUploadFolder(std::string url_prefix, std::string folder) {
  return [prefix = std::move(url_prefix), root = CanonicalFolder(folder)](Request& req,
                                                                          Response& res) {
    std::string_view path = req.path;
    if (!path.starts_with(prefix)) return NotFound(res);
    ServeFromFolder(req, res, root, path.substr(prefix.size()));
  };
}

void MountUploadFolder(Router& router, const std::string& url_prefix, const std::string& folder) {
  router.Mount(url_prefix, ServeUploadFolder(url_prefix, folder));
}

}  // namespace rovalt::http
