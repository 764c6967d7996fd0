/*
 * Shared helpers for event reports: bank identity, input cleaning and checks, Jakarta time, JSON
 * replies, PDF storage and ZIP downloads. Checks report bad input by throwing InvalidInput,
 * BadBody or BadName, while failures of storage or the database mostly surface as Error. A PDF is
 * decoded and checked, saved by DocumentStore and then recorded through a caller's insert;
 * deletion goes the other way, rows first and files after. For a download, PlanArchive gathers
 * entries and problems, ReplyArchive stops on any problem, WriteArchive zips into a run folder,
 * and SendZip reads the archive back and removes that folder.
 */
#include "modules/events/event_common.h"

#include <date/tz.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "pkg/logger/logger.h"
#include "pkg/response/response.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::events {
namespace fs = std::filesystem;

// Throws instead of handing back a null pool, so callers can use the result without a check of
// their own.
db::PoolPtr EventEnv::Main() const {
  db::PoolPtr p = pool ? pool->GetMain() : nullptr;
  if (!p) throw Error("koneksi database tidak tersedia");
  return p;
}

std::string EventEnv::Setting(const std::string& key) const {
  return settings ? Trim(settings(key)) : std::string();
}

std::string EventEnv::MainName() const { return main_name ? Trim(main_name()) : std::string(); }

namespace {

// `table` enters the SQL as given, so callers must pass it already quoted; only the column is
// quoted here. Ordering by `kode_kantor` keeps the choice stable when several offices have a
// value.
std::string FirstNonBlank(const db::PoolPtr& main, const std::string& table, const char* column) {
  const std::string col = db::QuoteIdent(column);
  const db::ResultSet rs = main->Query("SELECT " + col + " FROM " + table + " WHERE TRIM(COALESCE(" + col +
                                       ", '')) <> '' ORDER BY `kode_kantor` LIMIT 1");
  if (rs.rows.empty() || rs.rows[0].empty() || !rs.rows[0][0]) return {};
  return Trim(*rs.rows[0][0]);
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only, so callers run IsDigits first. They pass at most four characters, which
// keeps the sum far inside an int.
int Num(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// The range checks come before the casts, so a negative number never turns into a large unsigned
// one. The date library then settles month lengths and leap years: 2023-02-29 is refused.
bool RealYmd(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  return date::year_month_day(date::year(y), date::month(static_cast<unsigned>(m)),
                              date::day(static_cast<unsigned>(d)))
      .ok();
}

// DD?MM?YYYY with `sep` at the third and sixth place, a real date: YYYYMMDD, else "".
std::string DayFirst(std::string_view s, char sep) {
  if (s.size() != 10 || s[2] != sep || s[5] != sep) return {};
  const std::string_view d = s.substr(0, 2), m = s.substr(3, 2), y = s.substr(6, 4);
  if (!IsDigits(d) || !IsDigits(m) || !IsDigits(y) || !RealYmd(Num(y), Num(m), Num(d))) return {};
  return std::string(y) + std::string(m) + std::string(d);
}

// The lookup runs once per process and its outcome is kept, a failure included. If the zone
// database is absent at the first call, later calls also get null and WallNow stays on its fixed
// offset.
const date::time_zone* Jakarta() {
  static const date::time_zone* zone = []() -> const date::time_zone* {
    try {
      return date::locate_zone("Asia/Jakarta");
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return zone;
}

// The Jakarta wall clock; UTC+7 (the zone has kept no daylight time since 1964) when the zone
// database is missing.
std::chrono::sys_seconds WallNow() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  if (const date::time_zone* z = Jakarta()) {
    const auto local = z->to_local(now);
    // The result holds Jakarta's clock reading in a system-time type, not the true instant. It
    // suits formatting only and must not be compared with real timestamps.
    return std::chrono::sys_seconds(local.time_since_epoch());
  }
  return now + std::chrono::hours(7);
}

std::string FormatWall(const char* fmt) {
  const std::time_t t = std::chrono::system_clock::to_time_t(WallNow());
  std::tm tm{};
  // The offset is already in the value, so it is broken down as UTC; localtime_r could shift it
  // again. At 20:00 UTC this gives 03:00 on the next day.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

bool HasDotDot(std::string_view p) {
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    // Whole segments are compared, so "a..b.pdf" is accepted while "a/../b.pdf" is caught.
    if (p.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// The two settings win in the order listed, then the first office row with a value, then the fixed
// default. It doesn't throw for a database failure, which is logged before the default is used.
std::string BankCode(const EventEnv& env) {
  for (const char* key : {"LBI_SANDI_BANK", "APP_SANDI_BANK"}) {
    std::string v = env.Setting(key);
    if (!v.empty()) return v;
  }
  try {
    // Main() is called inside the try block so that a missing pool also ends in the default.
    std::string v = FirstNonBlank(env.Main(), "`app_kode_kantor`", "sandi_bank");
    if (!v.empty()) return v;
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [EVENTS] sandi bank dari app_kode_kantor tidak terbaca: {}", e.what());
  }
  return "600000";
}

// Follows the same steps as BankCode, but the table is qualified with `main_name`, and a null
// `main` skips the query without a log line.
std::string BankName(const EventEnv& env, const db::PoolPtr& main, const std::string& main_name) {
  std::string v = env.Setting("APP_NAMA_LEMBAGA");
  if (!v.empty()) return v;
  if (main) {
    try {
      v = FirstNonBlank(main, db::QuoteIdent(main_name, "app_kode_kantor"), "nama_kantor");
      if (!v.empty()) return v;
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [EVENTS] nama lembaga dari app_kode_kantor tidak terbaca: {}", e.what());
    }
  }
  return "PT BPR";
}

bool IsNameComponent(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void CheckNameComponent(std::string_view field, std::string_view value) {
  if (!IsNameComponent(value))
    throw BadName("nama berkas tidak valid: " + std::string(field) + " " + std::string(value));
}

bool IsFolderId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

std::string Upper(std::string_view s) { return utils::Upper(s); }

std::string NormalizeKind(std::string_view kind) { return Upper(Trim(kind)); }

// The input is trimmed and upper-cased before comparing, so the entries of `allowed` must be upper
// case to match. The normalised form is returned, and callers should go on with that instead of
// their raw text.
std::string CheckKind(std::string_view kind, std::initializer_list<std::string_view> allowed,
                      std::string_view field) {
  std::string k = NormalizeKind(kind);
  for (std::string_view a : allowed)
    if (k == a) return k;
  throw InvalidInput(std::string(field) + " tidak valid: " + k);
}

// "31/12/2024" and "31-12-2024" both give "20241231". Text that is not a real day-first date comes
// back unchanged, so the result is no proof of validity.
std::string DayFirstToCompact(std::string_view s) {
  std::string out = DayFirst(s, '/');
  if (out.empty()) out = DayFirst(s, '-');
  return out.empty() ? std::string(s) : out;
}

// Takes YYYY-MM-DD, YYYYMMDD or DD/MM/YYYY and returns an empty string for anything else, which is
// how IsRealDate tells the cases apart. DD-MM-YYYY is not accepted here, and the text must already
// be trimmed.
std::string CompactDate(std::string_view s) {
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    const std::string_view y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
    if (IsDigits(y) && IsDigits(m) && IsDigits(d) && RealYmd(Num(y), Num(m), Num(d)))
      return std::string(y) + std::string(m) + std::string(d);
    return {};
  }
  if (s.size() == 8 && IsDigits(s)) {
    if (RealYmd(Num(s.substr(0, 4)), Num(s.substr(4, 2)), Num(s.substr(6, 2)))) return std::string(s);
    return {};
  }
  return DayFirst(s, '/');
}

// Cleans without validating: "2024-12-31" becomes "20241231", and text that is no date only loses
// its dashes and slashes.
std::string CleanDate(std::string_view s) {
  std::string out;
  for (char c : DayFirstToCompact(Trim(s)))
    if (c != '-' && c != '/') out += c;
  return out;
}

std::string CleanVal(std::string_view s) {
  std::string out;
  for (char c : Trim(s)) {
    if (c == '\r') continue;
    // Dropping the carriage return and turning the line feed into a space makes a CRLF one space,
    // not two: "A\r\nB|C" gives "A B C".
    out += (c == '\n' || c == '|') ? ' ' : c;
  }
  return out;
}

// Works by position and converts nothing, so the stamp must already be Jakarta time: "2024-05-01
// 08:30:00" becomes "2024-05-01T08:30:00+07:00". Fractions of a second are cut off, and text under
// 19 characters is returned as it came.
std::string Rfc3339(const std::string& stamp) {
  if (stamp.size() < 19) return stamp;
  return stamp.substr(0, 10) + "T" + stamp.substr(11, 8) + "+07:00";
}

std::string Cell(const db::Row& r, size_t i) { return i < r.size() && r[i] ? *r[i] : std::string(); }

bool IsRealDate(std::string_view s) { return !CompactDate(s).empty(); }

// Trims only for the test; the caller's value keeps its surrounding blanks.
void CheckPeriod(std::string_view field, std::string_view value) {
  if (!IsRealDate(Trim(value))) throw InvalidInput(std::string(field) + " tidak valid: " + std::string(value));
}

void CheckSubmissionKind(std::string_view field, std::string_view value) {
  if (value != "R" && value != "K") throw InvalidInput(std::string(field) + " tidak valid: " + std::string(value));
}

void CheckDigits(std::string_view field, std::string_view value, size_t count) {
  if (value.size() != count || !IsDigits(value))
    throw InvalidInput(std::string(field) + " tidak valid: " + std::string(value));
}

std::string Amount0(double v) {
  if (!std::isfinite(v)) return "0";
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  // Ties go to the even neighbour, whatever rounding mode the thread had: 2.5 gives "2" and 3.5
  // gives "4". The old mode is put back straight after, since other arithmetic on the thread
  // depends on it.
  const double r = std::nearbyint(v);
  std::fesetround(old);
  char buf[64];
  // A value such as -0.4 rounds to negative zero, which would print as "-0"; the comparison swaps
  // in a plain zero.
  std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
  return buf;
}

std::string RandomHex(size_t n) {
  // Rounds up for odd lengths: n = 5 draws 3 bytes, writes 6 digits and cuts the last one.
  std::string bytes((n + 1) / 2, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
    throw Error("gagal membuat bilangan acak");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out.resize(n);
  return out;
}

std::string NewUuid() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw Error("gagal membuat bilangan acak");
  // Sets the version and variant bits of a random (version 4) UUID, leaving the other 122 bits
  // random: 0xff in these two bytes becomes 0x4f and 0xbf.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

std::string JakartaStamp() { return FormatWall("%Y-%m-%d %H:%M:%S"); }
std::string JakartaToday() { return FormatWall("%Y-%m-%d"); }
std::string JakartaClock() { return FormatWall("%H%M%S"); }

void Reply(http::Response& res, const std::string& code, const std::string& desc, json::OrderedJson data) {
  // A code other than these three is sent as HTTP 500, so a new kind of outcome needs its own
  // branch here.
  const int status = code == "00" ? 200 : code == "40" ? 400 : code == "04" ? 404 : 500;
  json::OrderedJson o;
  o["responseCode"] = code;
  o["responseDesc"] = desc;
  o["responseData"] = std::move(data);
  res.Send(status, "application/json", json::EncodeDocument(o));
}

void PlainError(http::Response& res, int status, const std::string& message) {
  res.SetHeader("X-Content-Type-Options", "nosniff");
  res.Send(status, "text/plain; charset=utf-8", message + "\n");
}

// Every failure leaves as BadBody, the parser's own exceptions included, so callers have one type
// to catch for an unusable body.
json::Json ParseObject(std::string_view body) {
  if (Trim(body).empty()) throw BadBody("isi permintaan kosong");
  json::Json j;
  try {
    j = json::Json::parse(body);
  } catch (const std::exception& e) {
    throw BadBody(std::string("JSON tidak dapat dibaca: ") + e.what());
  }
  if (!j.is_object()) throw BadBody("isi permintaan harus berupa objek JSON");
  return j;
}

// An absent key and a null both read as empty text; only a value of another type is an error.
// ArrayMember and NumberMember follow the same rule with an empty list and zero.
std::string TextMember(const json::Json& obj, std::string_view key) {
  const auto it = obj.find(std::string(key));
  if (it == obj.end() || it->is_null()) return {};
  if (!it->is_string()) throw BadBody(std::string(key) + " harus berupa teks");
  return it->get<std::string>();
}

const json::Json& ArrayMember(const json::Json& obj, std::string_view key) {
  // Static because a reference is returned: a local empty array would be gone on return. A found
  // array still belongs to `obj`, which must outlive the reference.
  static const json::Json kEmpty = json::Json::array();
  const auto it = obj.find(std::string(key));
  if (it == obj.end() || it->is_null()) return kEmpty;
  if (!it->is_array()) throw BadBody(std::string(key) + " harus berupa daftar");
  return *it;
}

double NumberMember(const json::Json& obj, std::string_view key) {
  const auto it = obj.find(std::string(key));
  if (it == obj.end() || it->is_null()) return 0;
  if (!it->is_number()) throw BadBody(std::string(key) + " harus berupa angka");
  return it->get<double>();
}

// Database errors become short fixed texts, so the driver's message is not passed on; other
// exceptions keep their own text. A code without a case still shows its number.
std::string Cause(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  if (!d) return e.what();
  const std::string m = d->what();
  switch (d->code()) {
    case 1406: {  // ER_DATA_TOO_LONG: "Data too long for column 'x' at row n"
      // Takes the text between the first two quotes: "Data too long for column 'nama' at row 1"
      // yields nama. If either quote is absent, b is npos and the column shows as "?".
      const size_t a = m.find('\''), b = a == std::string::npos ? a : m.find('\'', a + 1);
      const std::string col = b == std::string::npos ? "?" : m.substr(a + 1, b - a - 1);
      return "isian " + col + " melebihi panjang kolom";
    }
    case 1062:
      return "data dengan kunci yang sama sudah tersimpan";
    case 1146:
      return "tabel laporan belum tersedia";
    case 1366:
    case 1265:
      return "format isian tidak sesuai kolom";
    default:
      return "kesalahan database (" + std::to_string(d->code()) + ")";
  }
}

void CheckPdf(std::string_view bytes) {
  if (bytes.size() > kMaxPdfBytes) throw InvalidInput("berkas PDF melebihi batas 20 MiB");
  if (!bytes.starts_with("%PDF-")) throw InvalidInput("berkas bukan dokumen PDF");
}

// Cuts at the last slash of either kind, then replaces byte by byte, so "C:\docs\Surat Kuasa.pdf"
// gives "Surat_Kuasa.pdf" and a two-byte UTF-8 letter becomes two underscores. An empty name ends
// up as the default one.
std::string StoredBaseName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
    out += keep ? c : '_';
  }
  // A name of dots alone would be "." or ".." on disk.
  if (out.find_first_not_of('.') == std::string::npos) out = "dokumen.pdf";
  if (out.size() > 120) {
    // A long name is shortened before its extension, so 116 characters and ".pdf" remain; Save
    // relies on that ending when it numbers names.
    const bool pdf = utils::Lower(out.substr(out.size() - 4)) == ".pdf";
    const std::string end = pdf ? out.substr(out.size() - 4) : std::string();
    out = out.substr(0, 120 - end.size()) + end;
  }
  return out;
}

DocumentStore::DocumentStore(std::string kind, fs::path base) : kind_(std::move(kind)), base_(std::move(base)) {
  if (base_.empty()) base_ = utils::GetUploadBaseDir();
}

fs::path DocumentStore::Folder(std::string_view report_id) const {
  if (!report_id.empty() && !IsFolderId(report_id)) throw InvalidInput("laporan_id dan kode_form wajib diisi");
  fs::path dir = base_;
  std::error_code ec;
  // The error code is ignored on purpose of flow: if the base is still absent, the first mkdir
  // below fails and reports it.
  fs::create_directories(dir, ec);
  for (const fs::path& part : {fs::path("vozav"), fs::path(kind_), fs::path(std::string(report_id))}) {
    if (part.empty()) continue;
    dir /= part;
    // Each level is made by mkdir so that new folders get mode 0700 at most. EEXIST is normal, as
    // earlier saves leave the folders behind.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      throw Error("gagal menyiapkan folder dokumen: " + std::string(std::strerror(errno)));
    struct stat st {};
    // lstat does not follow links, so a symbolic link standing in place of a folder is refused, as
    // is a plain file.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw Error("gagal menyiapkan folder dokumen: " + dir.string() + " bukan folder");
  }
  return dir;
}

std::string DocumentStore::Save(std::string_view report_id, const std::string& base_name,
                                std::string_view bytes) const {
  const fs::path dir = Folder(report_id);
  const size_t dot = utils::Lower(base_name).ends_with(".pdf") ? base_name.size() - 4 : base_name.size();
  const std::string stem = base_name.substr(0, dot), ext = base_name.substr(dot);
  // The first try uses the plain name, then "a-2.pdf", "a-3.pdf" and so on.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base_name : stem + "-" + std::to_string(n) + ext;
    const fs::path path = dir / name;
    // O_EXCL makes testing and creating one step, so two saves running at once can't take the same
    // name; the loser sees EEXIST and tries the next number.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw Error("gagal menyimpan berkas PDF: " + std::string(std::strerror(errno)));
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    std::string cause;
    while (left > 0) {
      // write may take fewer bytes than asked, so the loop moves on by what was accepted and
      // repeats a call broken off by a signal.
      const ssize_t w = ::write(fd, p, left);
      if (w < 0) {
        if (errno == EINTR) continue;
        cause = std::strerror(errno);
        break;
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
    // Some file systems report a failed write only at close, so its result counts as well, unless
    // an earlier cause is already held.
    if (::close(fd) != 0 && cause.empty()) cause = std::strerror(errno);
    if (!cause.empty()) {
      ::unlink(path.c_str());
      throw Error("gagal menyimpan berkas PDF: " + cause);
    }
    // Relative to the base and with forward slashes, which is the form Resolve takes back.
    return path.lexically_relative(base_).generic_string();
  }
  throw Error("gagal menyimpan berkas PDF: terlalu banyak berkas bernama " + base_name);
}

fs::path DocumentStore::Resolve(std::string_view stored) const {
  if (stored.empty() || stored.front() == '/' || stored.find('\\') != std::string_view::npos || HasDotDot(stored))
    throw Error("path dokumen tidak valid: " + std::string(stored));
  return base_ / fs::path(std::string(stored));
}

std::string DocumentStore::Remove(std::string_view stored) const {
  if (stored.empty()) return {};
  try {
    const fs::path p = Resolve(stored);
    // A file that is already gone counts as removed, so a repeated delete succeeds. Failures come
    // back as text, and empty text means success.
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Failures are only logged, so one stubborn file does not stop the others or undo the database
// work done before.
void DocumentStore::RemoveAll(const std::vector<std::string>& stored) const {
  for (const std::string& s : stored) {
    const std::string cause = Remove(s);
    if (!cause.empty()) ROVALT_LOG("⚠️ [EVENTS] dokumen {} tidak dapat dihapus: {}", s, cause);
  }
}

namespace {

// Letters, digits, "_" and "-", then ".zip": safe in a path and in a quoted header value.
bool IsZipName(const std::string& name) {
  if (!name.ends_with(".zip") || name.size() <= 4) return false;
  for (size_t i = 0; i + 4 < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  }
  return true;
}

}  // namespace

fs::path WriteArchive(std::string_view run_prefix, const std::string& zip_name,
                      const std::vector<utils::ArchiveEntry>& entries) {
  // Checked before the sweep and the new folder, so a refused name leaves nothing on disk.
  if (!IsZipName(zip_name)) throw BadName("nama berkas tidak valid: zip " + zip_name);
  utils::SweepRunFolders(run_prefix);
  const fs::path dir = utils::MakeRunFolder(run_prefix);
  const fs::path zip = dir / zip_name;
  utils::ZipOptions opts;
  opts.dos_epoch_date = false;
  try {
    utils::ZipEntries(zip.string(), entries, opts);
  } catch (...) {
    // The error-code overload keeps a failed cleanup from replacing the exception that is
    // rethrown. On success the folder stays, and whoever receives the path must remove it, as
    // SendZip does.
    std::error_code ec;
    fs::remove_all(dir, ec);
    throw;
  }
  return zip;
}

std::string DecodePdfContent(const std::string& content) {
  std::optional<std::string> bytes = utils::DecodeBase64(content, false);
  if (!bytes) {
    // The second attempt serves data URLs such as "data:application/pdf;base64,..." by decoding
    // what follows the comma. It applies only when there is exactly one comma.
    const size_t comma = content.find(',');
    if (comma != std::string::npos && content.find(',', comma + 1) == std::string::npos)
      bytes = utils::DecodeBase64(std::string_view(content).substr(comma + 1), false);
  }
  if (!bytes) throw Error("format base64 tidak valid: isi bukan base64 standar");
  CheckPdf(*bytes);
  return std::move(*bytes);
}

// The file is written before the row, so a row never names a file that was not saved. If the
// insert throws, the file is removed again.
std::string StoreDocument(const DocumentStore& store, std::string_view report_id, const std::string& base_name,
                          std::string_view bytes, const std::function<void(const std::string& stored)>& insert) {
  const std::string stored = store.Save(report_id, base_name, bytes);
  try {
    insert(stored);
  } catch (const std::exception& e) {
    store.RemoveAll({stored});
    throw Error("gagal mencatat dokumen ke database: " + Cause(e));
  }
  return stored;
}

// Paths are read before the DELETE because they vanish with the rows. The caller supplies the
// transaction on `c` and removes the returned files itself. `where` goes into the SQL as it
// stands, so it must be a fixed, quoted column name and not input.
std::vector<std::string> DeleteDocumentRows(db::Conn& c, const std::string& table, const char* where,
                                            const std::string& value) {
  std::vector<std::string> files;
  const std::string t = db::QuoteIdent(table);
  for (const auto& r : c.Query("SELECT `file_path` FROM " + t + " WHERE " + where + " = ?", {value}).rows)
    files.push_back(Cell(r, 0));
  c.Exec("DELETE FROM " + t + " WHERE " + where + " = ?", {value});
  return files;
}

void DeleteDocument(const EventEnv& env, const DocumentStore& store, const std::string& table, const std::string& id) {
  std::vector<std::string> files;
  try {
    env.Main()->WithTx([&](db::Conn& c) { files = DeleteDocumentRows(c, table, "`id`", id); });
  } catch (const std::exception& e) {
    throw Error("gagal menghapus dokumen: " + Cause(e));
  }
  // Files go only after WithTx has returned: if it throws, the rows and their files are both still
  // there.
  store.RemoveAll(files);
}

void BatchInsert(db::Conn& c, const std::string& table, const std::vector<std::string>& cols,
                 const std::vector<std::vector<db::Value>>& rows) {
  std::string head = "INSERT INTO " + db::QuoteIdent(table) + " (";
  for (size_t i = 0; i < cols.size(); ++i) head += (i ? ", " : "") + db::QuoteIdent(cols[i]);
  head += ") VALUES ";
  const std::string one = "(" + db::Placeholders(cols.size()) + ")";
  constexpr size_t kBatch = 200;
  // Sends at most 200 rows per statement, so 450 rows make batches of 200, 200 and 50, and no rows
  // send nothing. Every row needs one value per column, in column order. Batches are separate
  // statements, so all-or-nothing needs a transaction on `c`.
  for (size_t start = 0; start < rows.size(); start += kBatch) {
    std::string sql = head;
    std::vector<db::Value> args;
    for (size_t n = start; n < rows.size() && n < start + kBatch; ++n) {
      sql += (n > start ? ", " : "") + one;
      args.insert(args.end(), rows[n].begin(), rows[n].end());
    }
    c.Exec(sql, args);
  }
}

// Collects problems instead of throwing, so the caller can see all of them before anything is
// zipped. A document's stored path that Resolve refuses is treated like a file that is absent.
ArchivePlan PlanArchive(const DocumentStore& store, std::vector<utils::ArchiveEntry> texts,
                        const std::vector<ArchiveDoc>& docs) {
  ArchivePlan plan;
  plan.entries = std::move(texts);
  std::vector<std::string> names;
  for (const auto& e : plan.entries) names.push_back(e.name);
  for (const ArchiveDoc& d : docs) {
    // Compared with the text entries as well as earlier documents. A name used three times is
    // listed once.
    if (std::find(names.begin(), names.end(), d.entry) != names.end()) {
      if (std::find(plan.duplicate_docs.begin(), plan.duplicate_docs.end(), d.entry) == plan.duplicate_docs.end())
        plan.duplicate_docs.push_back(d.entry);
    }
    names.push_back(d.entry);
    std::string path;
    try {
      path = store.Resolve(d.stored).string();
    } catch (const std::exception&) {
    }
    bool readable = false;
    if (!path.empty()) {
      // Opening the file tests read permission, which a stat alone would not. The checks then run
      // on the open descriptor, and an empty file or a symbolic link counts as missing.
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        struct stat st {};
        readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
        ::close(fd);
      }
    }
    if (!readable) {
      plan.missing_docs.push_back(d.nama_file);
      continue;
    }
    plan.entries.push_back(utils::ArchiveEntry{d.entry, {}, path});
  }
  return plan;
}

// Missing documents are reported before duplicate names, and only the first of them is named.
// Nothing is written to disk until both lists are empty.
void ReplyArchive(http::Response& res, const ArchivePlan& plan, const std::string& zip_name,
                  std::string_view run_prefix, std::string_view prefix) {
  if (!plan.missing_docs.empty())
    return PlainError(res, 500, std::string(prefix) + "dokumen " + plan.missing_docs.front() + " tidak dapat dibaca");
  if (!plan.duplicate_docs.empty())
    return PlainError(res, 500, std::string(prefix) + "nama berkas ganda " + plan.duplicate_docs.front());
  fs::path zip;
  try {
    zip = WriteArchive(run_prefix, zip_name, plan.entries);
  } catch (const std::exception& e) {
    return PlainError(res, 500, std::string(prefix) + e.what());
  }
  SendZip(res, zip, zip_name);
}

// Deletes the whole parent folder of `path` on every outcome, so the archive must sit in a folder
// of its own, as WriteArchive arranges.
void SendZip(http::Response& res, const fs::path& path, const std::string& zip_name) {
  const fs::path dir = path.parent_path();
  auto drop = [&dir] {
    std::error_code ec;
    fs::remove_all(dir, ec);
  };
  if (!IsZipName(zip_name)) {
    drop();
    return PlainError(res, 500, "nama berkas tidak valid: zip " + zip_name);
  }
  // Read back and the folder removed at once: the bank's documents never outlive the reply.
  // One buffer of the archive's own size: a growing copy would hold up to twice the archive.
  std::error_code size_ec;
  const auto size = fs::file_size(path, size_ec);
  std::string bytes(size_ec ? 0 : size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short read or a failed size query must not go out as a truncated archive, so the byte count
  // has to equal the file size.
  const bool read_ok = !size_ec && in && static_cast<uintmax_t>(in.gcount()) == size;
  drop();
  if (!read_ok) return PlainError(res, 500, "Gagal membuat berkas ZIP: arsip tidak dapat dibaca");
  res.SetHeader("Content-Disposition", "attachment; filename=\"" + zip_name + "\"");
  res.Send(200, "application/zip", std::move(bytes));
}

}  // namespace rovalt::events
