// The frame of the upload files: text rules, the stored paper's figures, and the run that writes
// them into a private run folder with their archive.
#include "modules/tks/tks_vozav.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "pkg/utils/error.h"
#include "pkg/utils/run_folder.h"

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
  // The high bits of the first byte give the length: E2 starts three bytes, C2 two. A continuation
  // byte (80 to BF) matches no pattern, gets 0 and is returned below as one invalid byte.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return {0xFFFD, 1};
  // The mask drops the length bits of the lead byte. For E3 80 80, n is 3, the mask is 0x0F and
  // leaves 3; two shifts by six then give 0x3000, the ideographic space.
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
  // `end` must be above 0. The walk back stops after at most four bytes, so a long run of
  // continuation bytes costs a bounded step; the caller checks that what starts here really ends
  // at `end`.
  size_t i = end - 1;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

double Num(const json::Json& obj, const char* name) {
  auto it = obj.find(name);
  return it != obj.end() && it->is_number() ? it->get<double>() : 0;
}

// Fractions are cut towards zero: a stored 2.9 reads as 2.
int Int(const json::Json& obj, const char* name) {
  return static_cast<int>(Num(obj, name));
}

std::mutex g_writer_mu;
VozavWriteFn g_writer;

// Precedence is the run's own writer, then the test writer, then the default. The function is
// returned by value, so the lock is released before any file is written.
VozavWriteFn Writer(const VozavWriteFn& given) {
  if (given) return given;
  std::lock_guard lk(g_writer_mu);
  return g_writer ? g_writer : VozavWriteFn(WriteVozavFile);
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
    // The decoded character must end exactly at `e`. In C2 A0 A0 the walk back reaches C2, which
    // decodes to a two-byte white space, but one stray byte remains behind it; trimming stops
    // there instead of removing that byte unseen.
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
    // A pipe or line break inside a value would start a new field or record in the upload file.
    // "a|b" followed by CR LF and "c" becomes "a b c".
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
  // With exceptions switched off, malformed text yields a discarded value, which the next line
  // turns into nullopt.
  const json::Json j = json::Json::parse(stored_json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // Static because `tab` returns a reference to it; a missing or non-object section then reads as
  // all zeros through the same code as a present one.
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
  // An empty list is sent as null, not as an empty array, so a reader has to accept both null and
  // an array here.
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
  return utils::WriteChecked(path, bytes);
}

GenerateVozavTxtResponse GenerateVozavTxtFiles(const TksFullData& report, const std::optional<VozavPaper>& paper,
                                               const std::string& mode, const std::string& folder,
                                               const VozavSettings& settings, const VozavWriteFn& write) {
  // Names are checked before anything touches the disk.
  VozavBuild build = BuildVozavFiles(report, paper, mode, settings);
  SweepVozavRunFolders();

  fs::path dir;
  // Marks a folder this run created. A folder passed in by the caller is left in place on failure,
  // along with whatever was written to it.
  bool made = false;
  if (folder.empty()) {
    dir = utils::MakeRunFolder(kVozavRunPrefix);
    made = true;
  } else {
    dir = folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Error("gagal membuat direktori sementara: " + ec.message());
  }

  try {
    const VozavWriteFn w = Writer(write);
    for (const auto& f : build.files) {
      // The writer reports failure through its text, not by throwing; a non-empty cause becomes an
      // exception here, so the cleanup below runs for it too.
      const std::string e = w((dir / f.filename).string(), f.preview);
      if (!e.empty()) throw Error(e);
    }
    std::vector<utils::ArchiveEntry> entries;
    entries.reserve(build.files.size());
    for (const auto& f : build.files) entries.push_back({f.filename, f.preview, {}});
    // The archive is packed from the texts in memory, not read back from disk, so `build.files`
    // may be moved into the response only after this call.
    utils::ZipEntries((dir / build.zip_filename).string(), entries);
  } catch (...) {
    // A partial run holds officials' identity numbers and must not be served; drop it.
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing, so the caller still receives the
    // original exception.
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
  // The part before the underscore is the bank code, 1 to 12 characters, the same limit RunValues
  // sets when it builds the name.
  if (us == std::string_view::npos || us == 0 || us > 12) return false;
  for (size_t i = 0; i < us; ++i) {
    const char c = rest[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  rest = rest.substr(us + 1);
  // Twelve characters are the eight date digits and ".zip"; an exact length leaves no room for
  // anything after the extension.
  if (rest.size() != 12 || rest.substr(8) != ".zip") return false;
  for (size_t i = 0; i < 8; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  return true;
}

std::string FindVozavZip(const std::string& name) {
  // The pattern admits no path separator, so the search below only receives a bare file name; any
  // other name gives "" without looking at the disk.
  return IsVozavZipName(name) ? utils::FindInRunFolders(kVozavRunPrefix, name) : "";
}

void SweepVozavRunFolders(int64_t max_age_seconds) {
  utils::SweepRunFolders(kVozavRunPrefix, std::chrono::seconds(max_age_seconds));
}

}  // namespace rovalt::tks
