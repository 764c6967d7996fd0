#pragma once
// What the four event reports (insidental, SAFT, PKAP/EKAP, LSF) share: the pool-set record they
// work on, the bank code, the cleaners that feed the portal's names, amounts, ids and stamps, the
// reply envelope, the document store and the archive reply.
//
// None of it keeps state: every call asks the pool set for the current main pool, so a reconnect
// is followed without being told. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "http/router.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/run_folder.h"

namespace rovalt::events {

using SettingFn = std::function<std::string(const std::string&)>;

// What every store and handler of the event reports works on. `pool` outlives them.
struct EventEnv {
  db::DBPool* pool = nullptr;
  SettingFn settings;
  // The configured core-banking database name as it stands now (may be empty).
  std::function<std::string()> main_name;

  // The current main pool; throws rovalt::Error "koneksi database tidak tersedia" when none.
  db::PoolPtr Main() const;
  // The trimmed setting `key`, "" without a settings lookup.
  std::string Setting(const std::string& key) const;
  // main_name() trimmed, "" without one.
  std::string MainName() const;
};

// ---- Bank and names --------------------------------------------------------------------------

// The bank's reporting code: `LBI_SANDI_BANK`, else `APP_SANDI_BANK` (each trimmed), else the
// first non-blank `sandi_bank` of `app_kode_kantor` ordered by `kode_kantor`, else "600000". A
// failed read counts as none.
std::string BankCode(const EventEnv& env);

// The bank's name for the narrative texts: `APP_NAMA_LEMBAGA`, else the first non-blank
// `nama_kantor` of `<main>`.`app_kode_kantor` ordered by `kode_kantor`, else "PT BPR".
std::string BankName(const EventEnv& env, const db::PoolPtr& main, const std::string& main_name);

// One event report as the module wires it: its tables (start-up and reconnect) and its routes.
class EventPart {
 public:
  virtual ~EventPart() = default;
  // Creates the part's tables when missing. Throws on failure; the module logs it.
  virtual void EnsureTables() = 0;
  // Registers the part's routes inside the /api group (session guarded).
  virtual void RegisterRoutes(http::Router& api) = 0;
};

// A name component's failure: download-zip answers it as plain text, generate-txt as "50".
struct BadName : Error {
  using Error::Error;
};

// Every component of a file, entry or archive name must be letters and digits only: a value that
// could carry "/", ".." or a quote never reaches a path or a header. Throws BadName
// "nama berkas tidak valid: <field> <value>".
void CheckNameComponent(std::string_view field, std::string_view value);
bool IsNameComponent(std::string_view value);

// Report ids that name folders: ^[A-Za-z0-9_-]{1,64}$.
bool IsFolderId(std::string_view id);

// ---- Cleaners --------------------------------------------------------------------------------

// Leading and trailing blanks (space, tab, CR, LF) removed.
std::string Trim(std::string_view s);
std::string Upper(std::string_view s);

// A report kind as every rule sees it: trimmed and upper-cased.
std::string NormalizeKind(std::string_view kind);
// The normalised kind when it is one of `allowed`; else throws InvalidInput
// "<field> tidak valid: <kind as normalised>".
std::string CheckKind(std::string_view kind, std::initializer_list<std::string_view> allowed,
                      std::string_view field = "kode_laporan");

// A valid day-first date DD/MM/YYYY or DD-MM-YYYY becomes YYYYMMDD; any other text comes back
// unchanged. Every date cleaner of the portal's files runs this first, so a date typed the
// Indonesian way still lands in the file as the portal reads it.
std::string DayFirstToCompact(std::string_view s);

// The cleaners of the document reports' lines: a date trimmed with every "-" and "/" removed
// (a day-first date first becomes YYYYMMDD); a text trimmed, CR removed, LF and "|" turned into
// spaces, so a field can never break its line.
std::string CleanDate(std::string_view s);
std::string CleanVal(std::string_view s);

// True for a real calendar date written YYYY-MM-DD, YYYYMMDD or DD/MM/YYYY.
bool IsRealDate(std::string_view s);
// The same date as YYYYMMDD, "" when `s` is no real date in those forms.
std::string CompactDate(std::string_view s);

// Saves check what later feeds file names; each throws InvalidInput "<field> tidak valid: <v>".
void CheckPeriod(std::string_view field, std::string_view value);
void CheckSubmissionKind(std::string_view field, std::string_view value);  // "R" or "K"
void CheckDigits(std::string_view field, std::string_view value, size_t count);

// "%.0f" of `v` with ties to even (1234567.5 → "1234568", 1234566.5 → "1234566").
std::string Amount0(double v);

// ---- Ids and stamps --------------------------------------------------------------------------

// A random version-4 UUID in its 36-character text form, from the OpenSSL generator. Throws
// rovalt::Error when the generator fails.
std::string NewUuid();
// `n` random lower-case hexadecimal digits.
std::string RandomHex(size_t n);

// The wall clock in Asia/Jakarta: "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD", "HHMMSS".
std::string JakartaStamp();
std::string JakartaToday();
std::string JakartaClock();

// A stored Jakarta wall-clock stamp "YYYY-MM-DD HH:MM:SS" as RFC 3339 with its offset.
std::string Rfc3339(const std::string& stamp);

// Column `i` of a row as text, "" for NULL or a short row.
std::string Cell(const db::Row& r, size_t i);

// ---- Replies ---------------------------------------------------------------------------------

// The event reports' envelope: responseCode, responseDesc, responseData (null when absent), as
// one JSON object and a line feed. Status from the code: "00" 200, "40" 400, "04" 404, else 500.
void Reply(http::Response& res, const std::string& code, const std::string& desc,
           json::OrderedJson data = nullptr);
// A download's failure: text/plain, nosniff, the message and a line feed.
void PlainError(http::Response& res, int status, const std::string& message);

// ---- Request bodies --------------------------------------------------------------------------

// A body member of the wrong type or a body that is no JSON object: answered as an undecodable
// request ("Format request tidak valid: <cause>").
struct BadBody : InvalidInput {
  using InvalidInput::InvalidInput;
};

// The body as a JSON object; throws BadBody "isi permintaan kosong" or the parser's cause.
json::Json ParseObject(std::string_view body);
// The text member `key` of `obj`: "" when absent or null; throws BadBody
// "<key> harus berupa teks" for any other type.
std::string TextMember(const json::Json& obj, std::string_view key);
// The array member `key` (empty when absent or null); throws BadBody
// "<key> harus berupa daftar" for any other type.
const json::Json& ArrayMember(const json::Json& obj, std::string_view key);
// The number member `key`: 0 when absent or null; throws BadBody "<key> harus berupa angka".
double NumberMember(const json::Json& obj, std::string_view key);

// A failure's cause as the user reads it: a database refusal becomes an Indonesian sentence
// (a value too long names its column), never the server's own text; other errors pass as they
// are.
std::string Cause(const std::exception& e);

// ---- Document store --------------------------------------------------------------------------

// The largest PDF taken: 20 MiB of decoded content.
inline constexpr size_t kMaxPdfBytes = 20u << 20;

// Throws InvalidInput "berkas PDF melebihi batas 20 MiB" or "berkas bukan dokumen PDF".
void CheckPdf(std::string_view bytes);

// The base name a stored file keeps: the last path element of `name`, [A-Za-z0-9._-] kept and
// every other byte "_", cut to 120 bytes with the ".pdf" end kept; "dokumen.pdf" when nothing is
// left.
std::string StoredBaseName(std::string_view name);

// The documents of one kind ("insidental", "saft", "pkap", "lsf") and, for PKAP and LSF, one
// report: `<upload base>/vozav/<kind>[/<report id>]`, folders 0700.
class DocumentStore {
 public:
  // `base` empty: utils::GetUploadBaseDir(). `kind` is lower-case letters.
  explicit DocumentStore(std::string kind, std::filesystem::path base = {});

  // The folder, created (0700 each level below the base) when missing. `report_id` empty or a
  // folder id (else throws InvalidInput "laporan_id dan kode_form wajib diisi").
  std::filesystem::path Folder(std::string_view report_id = {}) const;

  // Writes `bytes` to a new file (0600, O_EXCL) of the folder named `base_name` (already
  // StoredBaseName-reduced); a taken name becomes "<stem>-2.pdf", "-3"… Returns the stored
  // path relative to the upload base. Throws rovalt::Error "gagal menyimpan berkas PDF: <cause>";
  // a failed write leaves no file.
  std::string Save(std::string_view report_id, const std::string& base_name, std::string_view bytes) const;

  // The absolute path of a stored relative path; throws Error "path dokumen tidak valid: <p>"
  // for an absolute path or one holding "..".
  std::filesystem::path Resolve(std::string_view stored) const;
  // Removes a stored file; a missing file is no failure. Returns "" or the cause (a refused or
  // unremovable path), which callers log.
  std::string Remove(std::string_view stored) const;
  // Removes every path of `stored`, logging each one that cannot go.
  void RemoveAll(const std::vector<std::string>& stored) const;

  const std::filesystem::path& base() const { return base_; }

 private:
  std::string kind_;
  std::filesystem::path base_;
};

// The bytes of an upload's base64 text (or a data URL: a media-type prefix, one comma, the
// base64), checked to be a PDF within bounds. Throws Error "format base64 tidak valid: …" or
// InvalidInput from CheckPdf.
std::string DecodePdfContent(const std::string& content);

// Writes the document's file, then its row through `insert` (given the stored relative path);
// a row that cannot be written takes the file with it, so no file is left without its row.
// Returns the stored path. Throws Error "gagal mencatat dokumen ke database: <cause>".
std::string StoreDocument(const DocumentStore& store, std::string_view report_id, const std::string& base_name,
                          std::string_view bytes, const std::function<void(const std::string& stored)>& insert);

// INSERT of `rows` into `table` (a fixed, trusted name) over `cols`, a few hundred rows a
// statement.
void BatchInsert(db::Conn& c, const std::string& table, const std::vector<std::string>& cols,
                 const std::vector<std::vector<db::Value>>& rows);

// Removes the document rows that `where` (a fixed condition on one bound value) selects from
// `table`, inside `c`'s transaction; returns their stored paths for RemoveAll once committed.
std::vector<std::string> DeleteDocumentRows(db::Conn& c, const std::string& table, const char* where,
                                            const std::string& value);
// One document: its row, then its file. Throws Error "gagal menghapus dokumen: <cause>".
void DeleteDocument(const EventEnv& env, const DocumentStore& store, const std::string& table, const std::string& id);

// ---- Archives --------------------------------------------------------------------------------

// The portal's archive: entries in order, deflated, bare names, date and time fields zero. Writes
// into a fresh run folder of `prefix` and returns the archive's path. Throws rovalt::Error.
std::filesystem::path WriteArchive(std::string_view run_prefix, const std::string& zip_name,
                                   const std::vector<utils::ArchiveEntry>& entries);

// One stored document bound for an archive: its entry name, stored path and the user's name.
struct ArchiveDoc {
  std::string entry, stored, nama_file;
};

// What an archive will hold: the texts first (their bytes held by the caller for as long as the
// plan lives), then every document that can be read; the documents that cannot (missing, not a
// regular file, empty, or a refused path) and the entry names two documents share are listed.
struct ArchivePlan {
  std::vector<utils::ArchiveEntry> entries;
  std::vector<std::string> missing_docs;    // nama_file of each unreadable document
  std::vector<std::string> duplicate_docs;  // each doubled entry name once
};
ArchivePlan PlanArchive(const DocumentStore& store, std::vector<utils::ArchiveEntry> texts,
                        const std::vector<ArchiveDoc>& docs);

// The download: a plan with a missing or doubled document is refused with 500 plain text
// `prefix` + "dokumen <nama_file> tidak dapat dibaca" or + "nama berkas ganda <entry>", so the
// portal never gets a package short of a file; else the archive is written and sent.
void ReplyArchive(http::Response& res, const ArchivePlan& plan, const std::string& zip_name,
                  std::string_view run_prefix, std::string_view prefix);

// Sends the archive at `path` as an attachment named `zip_name` (checked: letters, digits, "_",
// "-" and one ".zip" end; else 500 plain text "nama berkas tidak valid: zip <name>").
void SendZip(http::Response& res, const std::filesystem::path& path, const std::string& zip_name);

}  // namespace rovalt::events
