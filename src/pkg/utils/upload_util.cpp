#include "pkg/utils/upload_util.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "platform/platform.h"

namespace rovalt::utils {
namespace fs = std::filesystem;
namespace {

// A storage folder beside the program is used only when it can really be written to (a
// read-only install folder falls back to the home folder).
bool Writable(const fs::path& pdf_dir) {
  std::error_code ec;
  fs::create_directories(pdf_dir, ec);
  if (ec) return false;
  fs::path probe = pdf_dir / ".write_probe";
  {
    std::ofstream out(probe, std::ios::trunc);
    if (!out) return false;
    out.close();
    if (!out) return false;
  }
  return fs::remove(probe, ec) && !ec;
}

std::string UploadSubdir(const char* name) {
  fs::path dir = fs::path(GetUploadBaseDir()) / name;
  std::error_code ec;
  fs::create_directories(dir, ec);  // ignored by contract: the caller's write reports it
  return dir.string();
}

// Reads a JSON upload body without building its values: the top-level text members are found
// as spans of the body, so the Base64 payload is decoded straight from the body it came in and
// exists only once more, as the decoded file. Every other value is checked and passed over.
class UploadScanner {
 public:
  // A top-level text member: its raw text between the quotes, and whether it holds escapes.
  struct Text {
    std::string_view raw;
    bool escaped = false;
  };

  explicit UploadScanner(std::string_view body) : s_(body) {}

  // The top-level text members in body order (a repeated name appears again, later); false with
  // error() when the body is not one JSON object.
  bool Scan(std::vector<std::pair<std::string, Text>>& members) {
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte-order mark, as editors save it
    Blanks();
    if (pos_ >= s_.size()) return Fail("isi JSON kosong");
    if (s_[pos_] != '{') {
      error_ = "isi JSON bukan sebuah objek";
      return false;
    }
    ++pos_;
    Blanks();
    if (Peek('}')) {
      ++pos_;
    } else {
      for (;;) {
        Blanks();
        Text key;
        if (!Peek('"') || !String(key)) return Fail("nama anggota objek tidak valid");
        Blanks();
        if (!Peek(':')) return Fail("tanda ':' tidak ditemukan");
        ++pos_;
        Blanks();
        if (Peek('"')) {
          Text value;
          if (!String(value)) return false;
          members.emplace_back(Unescape(key), value);
        } else if (!Value()) {
          return false;
        }
        Blanks();
        if (Peek(',')) {
          ++pos_;
          continue;
        }
        if (Peek('}')) {
          ++pos_;
          break;
        }
        return Fail("tanda ',' atau '}' tidak ditemukan");
      }
    }
    Blanks();
    if (pos_ < s_.size()) return Fail("sisa teks setelah objek JSON");
    return true;
  }

  const std::string& error() const { return error_; }

  // The text a member's raw span stands for.
  static std::string Unescape(const Text& t) {
    if (!t.escaped) return std::string(t.raw);
    std::string out;
    out.reserve(t.raw.size());
    for (size_t i = 0; i < t.raw.size(); ++i) {
      const char c = t.raw[i];
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      const char e = t.raw[++i];
      switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t cp = Hex4(t.raw.substr(i + 1, 4));
          i += 4;
          if (cp >= 0xD800 && cp <= 0xDBFF) {  // checked by String: a low half follows
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4(t.raw.substr(i + 3, 4)) - 0xDC00);
            i += 6;
          }
          utils::AppendUtf8(out, cp);
          break;
        }
        default: out.push_back(e);  // '"', '\\', '/'
      }
    }
    return out;
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // REQUIRES: four hex digits (String checked them).
  static uint32_t Hex4(std::string_view h) {
    uint32_t v = 0;
    for (char c : h) v = v << 4 | static_cast<uint32_t>(HexDigit(c));
    return v;
  }

  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why) + " (posisi " + std::to_string(pos_) + ")";
    return false;
  }
  bool Peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  void Blanks() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  // At the opening quote: the raw text up to the closing one, checked (escapes, control
  // characters, UTF-8).
  bool String(Text& out) {
    const size_t begin = ++pos_;
    bool escaped = false;
    while (pos_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        out.raw = s_.substr(begin, pos_ - begin);
        out.escaped = escaped;
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("karakter kendali di dalam teks");
      if (c == '\\') {
        escaped = true;
        if (!Escape()) return false;
        continue;
      }
      if (c < 0x80) {
        ++pos_;
        continue;
      }
      if (!Utf8()) return Fail("teks bukan UTF-8 yang sah");
    }
    return Fail("teks tidak ditutup");
  }

  bool Escape() {
    if (pos_ + 1 >= s_.size()) return Fail("teks tidak ditutup");
    const char e = s_[pos_ + 1];
    if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
      pos_ += 2;
      return true;
    }
    if (e != 'u') return Fail("escape tidak dikenal");
    auto hex4 = [&](size_t at) {
      if (at + 4 > s_.size()) return -1L;
      for (size_t i = at; i < at + 4; ++i)
        if (HexDigit(s_[i]) < 0) return -1L;
      return static_cast<long>(Hex4(s_.substr(at, 4)));
    };
    const long cp = hex4(pos_ + 2);
    if (cp < 0) return Fail("escape \\u tidak valid");
    pos_ += 6;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("surrogate rendah tanpa pasangan");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
        return Fail("surrogate tinggi tanpa pasangan");
      const long low = hex4(pos_ + 2);
      if (low < 0xDC00 || low > 0xDFFF) return Fail("surrogate tinggi tanpa pasangan");
      pos_ += 6;
    }
    return true;
  }

  // One multi-byte UTF-8 sequence at pos_ (its lead byte is >= 0x80).
  bool Utf8() {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(s_[i]); };
    const unsigned char c = at(pos_);
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (pos_ + n >= s_.size()) return false;
    if (at(pos_ + 1) < lo || at(pos_ + 1) > hi) return false;
    for (size_t i = 2; i <= n; ++i)
      if (at(pos_ + i) < 0x80 || at(pos_ + i) > 0xBF) return false;
    pos_ += n + 1;
    return true;
  }

  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return Fail("nilai JSON tidak dikenal");
    pos_ += word.size();
    return true;
  }

  bool Number() {
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (Peek('-')) ++pos_;
    if (Peek('0')) {
      ++pos_;
    } else if (!digits()) {
      return Fail("angka tidak valid");
    }
    if (Peek('.')) {
      ++pos_;
      if (!digits()) return Fail("angka tidak valid");
    }
    if (Peek('e') || Peek('E')) {
      ++pos_;
      if (Peek('+') || Peek('-')) ++pos_;
      if (!digits()) return Fail("angka tidak valid");
    }
    return true;
  }

  // Any JSON value at pos_, checked and passed over; nesting is counted, not recursed, so a
  // deep document cannot exhaust the stack.
  bool Value() {
    std::vector<char> open;  // '{' or '[' of each container being read
    for (;;) {
      Blanks();
      if (pos_ >= s_.size()) return Fail("isi JSON terpotong");
      const char c = s_[pos_];
      bool opened = false;
      if (c == '{' || c == '[') {
        open.push_back(c);
        ++pos_;
        Blanks();
        if (Peek(c == '{' ? '}' : ']')) {
          ++pos_;
          open.pop_back();
        } else {
          opened = true;
          if (c == '{' && !Key()) return false;
        }
      } else if (c == '"') {
        Text ignored;
        if (!String(ignored)) return false;
      } else if (c == 't') {
        if (!Literal("true")) return false;
      } else if (c == 'f') {
        if (!Literal("false")) return false;
      } else if (c == 'n') {
        if (!Literal("null")) return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!Number()) return false;
      } else {
        return Fail("nilai JSON tidak dikenal");
      }
      if (opened) continue;
      // After a value: the next member or element, or the end of containers.
      for (;;) {
        if (open.empty()) return true;
        Blanks();
        const char close = open.back() == '{' ? '}' : ']';
        if (Peek(',')) {
          ++pos_;
          if (open.back() == '{' && !Key()) return false;
          break;
        }
        if (!Peek(close)) return Fail("tanda ',' atau penutup tidak ditemukan");
        ++pos_;
        open.pop_back();
      }
    }
  }

  // A member's name and its colon, inside a nested object.
  bool Key() {
    Blanks();
    Text ignored;
    if (!Peek('"') || !String(ignored)) return Fail("nama anggota objek tidak valid");
    Blanks();
    if (!Peek(':')) return Fail("tanda ':' tidak ditemukan");
    ++pos_;
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

// Decodes into `out`, reusing its buffer between the two alphabets.
bool DecodeBase64Into(std::string_view text, bool url_safe, std::string& out) {
  static constexpr auto kTables = [] {
    std::array<std::array<int8_t, 256>, 2> t{};
    constexpr std::string_view kStd =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (auto& table : t) table.fill(-1);
    for (size_t i = 0; i < 64; ++i) {
      t[0][static_cast<unsigned char>(kStd[i])] = static_cast<int8_t>(i);
      t[1][static_cast<unsigned char>(kStd[i])] = static_cast<int8_t>(i);
    }
    t[1]['+'] = t[1]['/'] = -1;
    t[1]['-'] = 62;
    t[1]['_'] = 63;
    return t;
  }();
  const auto& table = kTables[url_safe ? 1 : 0];
  out.clear();
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int quad = 0;   // symbols in the current group of four
  int pad = 0;    // "=" seen so far
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      if (quad < 2 || ++pad + quad > 4) return false;
      continue;
    }
    const int8_t v = table[static_cast<unsigned char>(c)];
    if (v < 0 || pad > 0) return false;
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++quad == 4) {
      out.push_back(static_cast<char>(acc >> 16));
      out.push_back(static_cast<char>(acc >> 8));
      out.push_back(static_cast<char>(acc));
      acc = 0;
      quad = 0;
    }
  }
  if (quad == 0) return pad == 0;
  if (quad + pad != 4) return false;
  if (quad == 2) {
    out.push_back(static_cast<char>(acc >> 4));
  } else {
    out.push_back(static_cast<char>(acc >> 10));
    out.push_back(static_cast<char>(acc >> 2));
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

std::string FirstNonEmpty(const std::map<std::string, std::string>& params,
                          std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto it = params.find(name);
    if (it != params.end() && !it->second.empty()) return it->second;
  }
  return std::string(kDefaultUploadFilename);
}

}  // namespace

std::string UploadedFile::GetParam(const std::string& name) const {
  auto it = Params.find(name);
  return it == Params.end() ? "" : it->second;
}

std::optional<std::string> DecodeBase64(std::string_view text, bool url_safe) {
  std::string out;
  if (!DecodeBase64Into(text, url_safe, out)) return std::nullopt;
  return out;
}

std::string_view StripDataUrlPrefix(std::string_view text) {
  if (!StartsWithNoCase(text, "data:")) return text;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return text;
  constexpr std::string_view kMarker = ";base64";
  const std::string_view header = text.substr(0, comma);
  if (header.size() < kMarker.size() ||
      !StartsWithNoCase(header.substr(header.size() - kMarker.size()), kMarker)) {
    return text;
  }
  return text.substr(comma + 1);
}

UploadedFile ReadJsonUpload(std::string_view body, std::map<std::string, std::string> params) {
  std::vector<std::pair<std::string, UploadScanner::Text>> members;
  UploadScanner scan(body);
  if (!scan.Scan(members)) throw Wrap("format JSON tidak valid", scan.error());
  // A repeated name counts with its last text.
  std::map<std::string_view, const UploadScanner::Text*> last;
  for (const auto& [key, text] : members) last[key] = &text;
  const UploadScanner::Text* content = nullptr;
  std::string_view content_key;
  for (const char* key : {"file_base64", "content", "file", "data"}) {
    auto it = last.find(key);
    if (it != last.end() && !it->second->raw.empty()) {
      content = it->second;
      content_key = key;
      break;
    }
  }
  if (!content) throw Error("payload JSON tidak memiliki field file_base64 / content / file");
  for (const auto& [key, text] : last)
    if (key != content_key) params[std::string(key)] = UploadScanner::Unescape(*text);

  UploadedFile file;
  {
    // Base64 has no escapes to undo, so its text is read where it lies in the body.
    std::string unescaped;
    if (content->escaped) unescaped = UploadScanner::Unescape(*content);
    const std::string_view payload =
        StripDataUrlPrefix(content->escaped ? std::string_view(unescaped) : content->raw);
    if (!DecodeBase64Into(payload, false, file.Bytes) &&
        !DecodeBase64Into(payload, true, file.Bytes)) {
      file.Bytes.assign(payload);
    }
  }
  file.Filename = FirstNonEmpty(params, {"filename", "name"});
  file.Params = std::move(params);
  return file;
}

std::string GetUserDataPath() {
  const char* env = std::getenv("USER_DATA_PATH");
  if (env && *env) return env;
  return platform::WorkingDir();
}

namespace {

// The folder the file routes serve, once they were built; empty before.
std::mutex g_served_mu;
std::string g_served;

std::string ResolveUploadBaseDir() {
  std::error_code ec;
  if (fs::is_directory("storage", ec)) {
    fs::path candidate = fs::absolute(fs::path("storage") / "uploads", ec);
    if (!ec && Writable(candidate / "pdf")) return candidate.string();
  }
  if (auto home = platform::HomeDir()) {
    return (fs::path(*home) / ".rovalt-backend" / "storage" / "uploads").string();
  }
  return (fs::path(GetUserDataPath()) / "storage" / "uploads").string();
}

}  // namespace

std::string ServeUploadBaseDir() {
  std::string base = ResolveUploadBaseDir();
  std::lock_guard lock(g_served_mu);
  g_served = base;
  return base;
}

std::string GetUploadBaseDir() {
  {
    std::lock_guard lock(g_served_mu);
    if (!g_served.empty()) return g_served;
  }
  return ResolveUploadBaseDir();
}

std::string GetPdfUploadDir() { return UploadSubdir("pdf"); }

std::string GetUnstructuredUploadDir() { return UploadSubdir("unstructured"); }

}  // namespace rovalt::utils
