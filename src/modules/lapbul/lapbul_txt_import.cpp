/*
 * Loads uploaded text files, plain or zipped, back into the tables of their report. A first pass
 * reads only the header, name and line count of each file; the files are then grouped by period, a
 * report is found or created for each period, and each file's lines are read a second time
 * straight into its table, in one transaction per file. A file that fails becomes a message and a
 * count for its period, the other files go on, and a period with a count above zero isn't marked
 * as finished. The second reading goes back to the uploads and zip readers of the first pass, so
 * both must stay alive until the end.
 */
#include "modules/lapbul/lapbul_txt_import.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <utility>

#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/cat.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/error.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

// A batch is sent at whichever limit is reached first. The row limit also bounds the lines
// MergePositionLines holds back.
constexpr size_t kBatchRows = 500;
constexpr size_t kBatchBytes = size_t{1} << 20;
constexpr const char* kLapbulRows = "kode_laporan IN ('LAPBUL','LAPBULBPR')";

using utils::Lower;

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// Empty fields are kept, since a field's meaning lies in its position: "D01|A||5" gives four
// fields, the third of them empty. An empty line gives one empty field.
std::vector<std::string> SplitTrim(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    out.push_back(Trim(line.substr(start, bar == std::string_view::npos ? line.npos : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

const std::regex& FileNamePattern() {
  // Built once, on first use, because compiling a regex is costly. The groups are form code, kind
  // letter, date and bank; the name is searched and not matched whole, so what follows the bank,
  // such as "-01.txt", doesn't matter.
  static const std::regex re("LBBPRK-([0-9A-Z_]+)-([0-9A-Z_]+)-M-([0-9]{8})-([0-9]{6})",
                             std::regex::icase | std::regex::ECMAScript);
  return re;
}

// A number field as the server takes it; "" is 0; nullopt: not a number.
std::optional<db::Value> NumberValue(const std::string& f) {
  if (f.empty()) return db::Value(int64_t{0});
  std::string_view s = f;
  if (s.front() == '+') s.remove_prefix(1);
  // Integers are tried first so that large amounts keep all their digits; only text that isn't
  // wholly an int64 goes through a double.
  int64_t i = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
  if (ec == std::errc() && p == s.data() + s.size()) return db::Value(i);
  const std::string text(s);
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // A lone "+" leaves an empty text here, for which strtod stops at the very start and the end
  // test alone would pass it as 0.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
  return db::Value(d);
}

bool ValidDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  int max = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// A date field: "" is NULL; YYYYMMDD or YYYY-MM-DD (a time may follow the latter); nullopt: no
// valid date.
std::optional<db::Value> DateValue(const std::string& f) {
  // Two kinds of nothing: a Value holding Null is a good, empty date, while nullopt makes the
  // caller refuse the line.
  if (f.empty()) return db::Value(db::Null{});
  std::string y, m, d, rest;
  // Digits and lengths are checked before the text is cut, so the indexing stays in range and stoi
  // below can't throw.
  if (f.size() == 8 && AllDigits(f)) {
    y = f.substr(0, 4), m = f.substr(4, 2), d = f.substr(6, 2);
  } else if (f.size() >= 10 && f[4] == '-' && f[7] == '-' && AllDigits(f.substr(0, 4)) &&
             AllDigits(f.substr(5, 2)) && AllDigits(f.substr(8, 2)) &&
             (f.size() == 10 || f[10] == ' ' || f[10] == 'T')) {
    y = f.substr(0, 4), m = f.substr(5, 2), d = f.substr(8, 2), rest = f.substr(10);
  } else {
    return std::nullopt;
  }
  if (!ValidDate(std::stoi(y), std::stoi(m), std::stoi(d))) return std::nullopt;
  // Both forms leave as YYYY-MM-DD: "20240305" becomes "2024-03-05". A time after the date is
  // carried along as written.
  return db::Value(y + "-" + m + "-" + d + rest);
}

bool IsNumberType(std::string_view type) {
  return type == "decimal" || type == "number" || type == "decimal2";
}

// One multi-row INSERT built up row by row and sent when it grows large.
class BatchInsert {
 public:
  // The head must end in "VALUES ". Nothing is sent on destruction, so the owner has to call Flush
  // after the last Add, or the final rows are lost.
  BatchInsert(db::Conn& conn, std::string head) : conn_(conn), head_(std::move(head)) {}
  void Add(const std::vector<db::Value>& values) {
    const std::string tuple = utils::Cat({"(", db::Placeholders(values.size()), ")"});
    sql_ += rows_ ? "," : "";
    // The values go into the statement text here, so the caller may reuse its vector at once. The
    // size is tested after the append, which means a statement can pass the byte limit by one row.
    sql_ += conn_.Bind(tuple, values);
    if (++rows_ >= kBatchRows || sql_.size() >= kBatchBytes) Flush();
  }
  // Rows added and not yet written.
  size_t Pending() const { return rows_; }
  void Flush() {
    if (!rows_) return;
    // The batch is cleared only after Exec returns; if the server refuses it, Pending still counts
    // its rows.
    conn_.Exec(head_ + sql_);
    sql_.clear();
    rows_ = 0;
  }

 private:
  db::Conn& conn_;
  std::string head_;
  std::string sql_;
  size_t rows_ = 0;
};

// n counts data lines from 1; the header and blank lines aren't counted, so "baris 3" is usually
// the fourth line of the file.
std::string LineError(size_t n, const std::string& what) {
  return "baris " + std::to_string(n) + ": " + what;
}

// Hands every data line of one file to the callback, reading the file anew.
using LineSource = std::function<void(const DataLineFn&)>;

// Forms 01, 01_1 and 02: each line updates the rows of its office and position, or adds one
// (the tables carry no key over the two, so the merge is ours).
int64_t MergePositionLines(db::Conn& conn, const std::string& target, const LineSource& lines) {
  // The keys already in the table are loaded once, which spares a lookup per line. FOR UPDATE
  // keeps the rows read locked until the transaction ends, so they can't be changed in between.
  std::set<std::pair<std::string, std::string>> existing;
  for (const auto& row :
       conn.Query("SELECT sandi_kantor, sandi_pos FROM " + target + " FOR UPDATE").rows)
    existing.emplace(Trim(row[0].value_or("")), Trim(row[1].value_or("")));
  BatchInsert insert(conn, "INSERT INTO " + target +
                               " (`flag_detail`, `sandi_kantor`, `sandi_pos`, `jumlah`) VALUES ");
  // Lines still waiting in the batch, so that a repeated position replaces its own values.
  std::map<std::pair<std::string, std::string>, std::vector<db::Value>> pending;
  // The map sorts its keys, so this list keeps the order in which the lines first appeared and the
  // rows are inserted in file order.
  std::vector<std::pair<std::string, std::string>> order;
  auto flush = [&] {
    for (const auto& key : order) insert.Add(pending.at(key));
    insert.Flush();
    // Keys just inserted count as existing from now on. Without this, a later line with the same
    // office and position would add a second row.
    for (const auto& key : order) existing.insert(key);
    pending.clear();
    order.clear();
  };
  int64_t written = 0;
  size_t i = 0;
  lines([&](std::string_view line) {
    const auto f = SplitTrim(line);
    if (f.size() < 3) throw Error(LineError(i + 1, "kurang dari tiga kolom"));
    // Lines come with or without an office: "D01|A1|500" is position A1 of office "000" with
    // amount 500, and "D01|001|A1|500" is the same position of office "001".
    const bool no_office = f.size() == 3;
    std::string office = no_office ? "000" : f[1];
    const std::string& pos = no_office ? f[1] : f[2];
    const std::string& amount_text = no_office ? f[2] : f[3];
    if (pos.empty()) throw Error(LineError(i + 1, "sandi pos kosong"));
    auto amount = NumberValue(amount_text);
    if (!amount) throw Error(LineError(i + 1, "jumlah bukan angka: " + amount_text));
    auto key = std::make_pair(office, pos);
    if (existing.count(key)) {
      conn.Exec("UPDATE " + target + " SET `jumlah`=?, `flag_detail`=? WHERE `sandi_kantor`=? AND `sandi_pos`=?",
                {*amount, f[0], office, pos});
    } else {
      auto [it, fresh] = pending.try_emplace(key);
      // Assigned whether or not the key is new, so the last line of a repeated position wins. Only
      // a new key enters the order list; entering it twice would insert the row twice.
      it->second = {f[0], office, pos, *amount};
      if (fresh) order.push_back(key);
      if (order.size() >= kBatchRows) flush();
    }
    // Counts lines and not rows, so a position that is repeated counts each time.
    ++written;
    ++i;
  });
  // Writes the lines left over after the last full batch.
  flush();
  return written;
}

// Every other form: the file's lines become the table's rows, in the registry's columns.
// An empty number field is NULL where the column takes one (the export writes NULL as an empty
// field, a zero as "0"), else 0.
int64_t ReplaceLines(db::Conn& conn, const std::string& schema, const std::string& table,
                     const tablemap::TableDef& def, const LineSource& lines) {
  const std::string target = db::QuoteIdent(schema, table);
  std::set<std::string> nullable;
  for (const auto& row : conn.Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                    "TABLE_SCHEMA=? AND TABLE_NAME=? AND IS_NULLABLE='YES'",
                                    {schema, table})
                             .rows)
    if (row[0]) nullable.insert(Lower(*row[0]));
  // Worked out once per column and kept by index, so that the loop over lines needs no lookup.
  // Names are compared in lower case because registry and database may differ in letter case.
  std::vector<bool> empty_is_null;
  for (const auto& c : def.Columns) empty_is_null.push_back(nullable.count(Lower(c.Name)) > 0);
  // DELETE takes part in the caller's transaction, so the old rows aren't lost if a later line is
  // refused; TRUNCATE would commit at once in MySQL.
  conn.Exec("DELETE FROM " + target);
  std::string head = "INSERT INTO " + target + " (";
  // Field c of a line goes into column c, the record marker at the start included, so the
  // registry's column order has to be the field order of the file.
  for (size_t c = 0; c < def.Columns.size(); ++c)
    head.append(c ? ", " : "").append(db::QuoteIdent(def.Columns[c].Name));
  head += ") VALUES ";
  BatchInsert insert(conn, head);
  // The lines of the batch under way, so that a batch the server refuses is told by its line and
  // column in words (the server's own text goes to the log).
  std::vector<std::pair<size_t, std::vector<db::Value>>> waiting;
  std::vector<std::string> names;
  for (const auto& c : def.Columns) names.push_back(c.Name);
  // Wraps both Add and the final Flush, since Add may send the batch by itself.
  auto write = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const db::DbError& e) {
      // A deadlock or lock timeout says nothing about the values, so it is passed on unchanged and
      // not blamed on a line.
      if (e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout || waiting.empty()) throw;
      ROVALT_LOG("⚠️ [LAPBUL Import TXT] {} baris {}–{}: {}", table, waiting.front().first,
                 waiting.back().first, e.what());
      utils::FitOptions fit;
      fit.label = [](const std::string& column) { return "kolom " + column; };
      // The server refuses a batch as a whole, so its rows are tried against the columns one at a
      // time, and the first that doesn't fit is named by its line.
      for (auto& [n, v] : waiting) {
        try {
          utils::FitRow(conn, target, names, v, fit);
        } catch (const utils::FieldMisfit& m) {
          throw Error(LineError(n, m.what()));
        }
      }
      const std::string span = waiting.size() == 1 ? std::to_string(waiting.front().first)
                                                   : std::to_string(waiting.front().first) + "–" +
                                                         std::to_string(waiting.back().first);
      // No single row was found at fault, so the message gives the span of the batch, "7" or
      // "7–12", with the refusal in words.
      throw Error("baris " + span + ": " +
                  utils::RefusalText(conn, target, names, waiting.front().second, fit, e));
    }
    // Pending is 0 only once the batch has been sent; until then its lines must stay listed.
    if (insert.Pending() == 0) waiting.clear();
  };
  std::vector<db::Value> values;
  size_t i = 0;
  lines([&](std::string_view line) {
    const auto f = SplitTrim(line);
    values.clear();
    for (size_t c = 0; c < def.Columns.size(); ++c) {
      // A line shorter than the table reads as empty fields to its end; fields beyond the last
      // column are ignored.
      const std::string field = c < f.size() ? f[c] : "";
      const std::string& type = def.Columns[c].Type;
      if (IsNumberType(type)) {
        // Only a column that takes NULL stops here; for the others NumberValue turns the empty
        // field into 0.
        if (field.empty() && empty_is_null[c]) {
          values.emplace_back(db::Null{});
          continue;
        }
        auto v = NumberValue(field);
        if (!v) throw Error(LineError(i + 1, "kolom " + def.Columns[c].Name + " bukan angka: " + field));
        values.push_back(std::move(*v));
      } else if (type == "date") {
        auto v = DateValue(field);
        if (!v) throw Error(LineError(i + 1, "kolom " + def.Columns[c].Name + " bukan tanggal: " + field));
        values.push_back(std::move(*v));
      } else {
        // An empty text field is stored as an empty string, not as NULL.
        values.push_back(field);
      }
    }
    // Listed before Add, because this very line may fill the batch and be refused along with it.
    waiting.emplace_back(i + 1, values);
    write([&] { insert.Add(values); });
    ++i;
  });
  write([&] { insert.Flush(); });
  return static_cast<int64_t>(i);
}

bool TableExists(db::Pool& pool, const std::string& schema, const std::string& table) {
  try {
    return !pool.Query("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA=? AND TABLE_NAME=? LIMIT 1",
                       {schema, table})
                .rows.empty();
  } catch (const std::exception&) {
    // A query that fails counts as a missing table, which sends findOrCreateLapbulReport on to
    // creating the report.
    return false;
  }
}

std::string Extension(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/data" has no extension. Both slash kinds
  // count, in zip entry names as well.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(name.substr(dot));
}

std::string BaseName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void AddOnce(std::vector<std::string>& list, const std::string& v) {
  for (const auto& x : list)
    if (x == v) return;
  list.push_back(v);
}

std::string Join(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out.append(i ? sep : "").append(v[i]);
  return out;
}

}  // namespace

bool TxtFileReader::Feed(std::string_view data) {
  if (ended_) return false;
  while (!data.empty()) {
    // Chunks may end anywhere, so the start of an unfinished line waits in pending_. Fed "D01|a"
    // and then "b\nD01|c", the reader hands on "D01|ab" and keeps "D01|c" for the next call or for
    // Finish.
    const size_t lf = data.find('\n');
    const std::string_view piece = data.substr(0, lf);
    // The limit covers the waiting part and the new piece together, so input without line ends
    // can't grow the buffer past kMaxLine. Once it is passed, reading ends for good: the long line
    // is dropped and later calls return false.
    if (pending_.size() + piece.size() > kMaxLine) {
      ended_ = true;
      pending_.clear();
      return false;
    }
    if (lf == std::string_view::npos) {
      pending_.append(piece);
      return true;
    }
    // A line that lies whole inside the chunk is used in place, without a copy.
    if (pending_.empty()) {
      Line(piece);
    } else {
      pending_.append(piece);
      Line(pending_);
      pending_.clear();
    }
    data.remove_prefix(lf + 1);
  }
  return true;
}

void TxtFileReader::Line(std::string_view raw) {
  // Trimming also removes the CR of a CRLF file. Lines that are neither header nor data are
  // ignored, and if there are several headers the last one counts.
  const std::string_view line = utils::TrimSpace(raw);
  if (line.empty()) return;
  if (line.starts_with("H01|")) {
    header_ = std::string(line);
  } else if (line.starts_with("D01|") || line.starts_with("D|")) {
    ++file_.LineCount;
    // With a callback the lines aren't stored, so a large file costs no memory beyond the line in
    // hand; LineCount is kept either way.
    if (on_line_) on_line_(line);
    else file_.Lines.emplace_back(line);
  }
}

std::optional<ParsedTxtFile> TxtFileReader::Finish() {
  // The last line may lack its line end and would otherwise be lost. After a line over the limit
  // nothing is left to hand on.
  if (!ended_ && !pending_.empty()) Line(pending_);
  pending_.clear();
  ParsedTxtFile& f = file_;
  if (!header_.empty()) {
    const auto h = SplitTrim(header_);
    // A header with fewer than seven fields is ignored as a whole, and the file name then has to
    // supply the values.
    if (h.size() >= 7) {
      f.SandiLaporan = h[1];
      f.SandiBank = h[2];
      f.TglLaporan = h[3];
      f.KodeForm = h[5];
      f.JenisLaporan = h[6];
      if (h.size() >= 8) f.NoSurat = h[7];
    }
  }
  std::smatch m;
  if (std::regex_search(f.FileName, m, FileNamePattern())) {
    // The file name only fills gaps: what the header gave is kept.
    if (f.KodeForm.empty()) f.KodeForm = m[1].str();
    if (f.TglLaporan.empty()) f.TglLaporan = m[3].str();
    if (f.SandiBank.empty()) f.SandiBank = m[4].str();
  }
  std::string date;
  // Header dates have dashes and file name dates have none; without dashes both begin with the
  // period, so "2024-03-31" gives "20240331" and then "202403".
  for (char c : Trim(f.TglLaporan))
    if (c != '-') date.push_back(c);
  if (date.size() >= 6) f.Periode = date.substr(0, 6);
  // Refused only when form and period are both unknown; with one of them the file is kept, and the
  // import can say what it lacks.
  if (f.KodeForm.empty() && f.Periode.empty()) return std::nullopt;
  // Moves the result out, so a reader is good for one file only.
  return std::move(file_);
}

std::optional<ParsedTxtFile> parseTxtStream(std::string name, std::string_view content) {
  TxtFileReader reader(std::move(name));
  reader.Feed(content);
  return reader.Finish();
}

json::OrderedJson ImportLapbulTxtSummary::ToJson() const {
  // Empty lists are written as null, whereas messages is an array even when it is empty.
  auto list = [](const std::vector<std::string>& v) {
    return v.empty() ? json::OrderedJson(nullptr) : json::OrderedJson(v);
  };
  json::OrderedJson o;
  o["totalFiles"] = TotalFiles;
  o["totalRows"] = TotalRows;
  o["periodes"] = list(Periodes);
  o["prefixTables"] = list(PrefixTables);
  o["forms"] = list(Forms);
  o["messages"] = json::OrderedJson::array();
  for (const auto& m : Messages) o["messages"].push_back(m);
  return o;
}

std::string LapbulService::findOrCreateLapbulReport(const Target& t, const std::string& periode,
                                                    int year, int month, const std::string& jenis,
                                                    const std::string& no_surat) {
  db::Pool& pool = *t.pool;
  const std::string reg = db::QuoteIdent(t.main_name, "status_pelaporan");
  // Asked twice: before creating a report, and again when creating failed, because the register
  // may hold a usable one all the same.
  auto registered = [&]() -> std::string {
    auto rs = pool.Query("SELECT prefix_table FROM " + reg + " WHERE " + kLapbulRows +
                             " AND periode=? AND jenis_pelaporan=? ORDER BY id LIMIT 1",
                         {periode, jenis});
    if (rs.rows.empty() || !rs.rows[0][0]) return "";
    // A register prefix of another shape names no tables of ours.
    return IsReportPrefix(*rs.rows[0][0]) ? *rs.rows[0][0] : "";
  };
  const std::string found = registered();
  // A register row alone isn't enough; one table of the report is probed, and if it is missing the
  // report is created instead.
  if (!found.empty() && TableExists(pool, t.reporting_name, found + "_lbi_2018_01")) return found;
  json::Json req = json::Json::object();
  req["kode_laporan"] = "LAPBUL";
  req["tahun"] = year;
  req["bulan"] = month;
  req["jenis_pelaporan"] = jenis;
  if (!no_surat.empty()) req["nomor_surat"] = no_surat;
  req["dibuat_oleh"] = "Import TXT VOZAV";
  req["duplikasi_data"] = "tidak";
  try {
    CreateLaporan(req);
    // The prefix is put together here from period and kind, "202403_0" for the routine report of
    // March 2024.
    return periode + "_" + jenis;
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LAPBUL Import TXT] CreateLaporan notice: {}", e.what());
  }
  // Only a report of the same kind may take the files: another kind's tables stay untouched.
  return registered();
}

ImportLapbulTxtSummary LapbulService::ImportTxtFilesOrZip(
    const Context& ctx, const std::vector<utils::UploadedFile>& uploads) {
  if (uploads.empty()) throw Error("tidak ada file yang diunggah");
  ImportLapbulTxtSummary sum;
  // First pass: every file's header and line count; its lines are read again when written.
  std::vector<ParsedTxtFile> files;
  // Runs parallel to files: sources[n] reads files[n], so the two must be appended together.
  std::vector<LineSource> sources;  // per file, its data lines read anew
  // Sources keep plain pointers to these readers. Holding each by unique_ptr keeps its address
  // fixed while the vector grows.
  std::vector<std::unique_ptr<utils::ZipReader>> zips;
  const DataLineFn skip = [](std::string_view) {};
  for (const auto& up : uploads) {
    ctx.Check();
    const std::string ext = Extension(up.Filename);
    if (ext == ".txt") {
      TxtFileReader reader(up.Filename, skip);
      reader.Feed(up.Bytes);
      if (auto f = reader.Finish()) {
        files.push_back(std::move(*f));
        // Holds the upload by reference, which works because uploads outlives this call's sources.
        sources.push_back([&up](const DataLineFn& on_line) {
          TxtFileReader again(up.Filename, on_line);
          again.Feed(up.Bytes);
        });
      }
    } else if (ext == ".zip") {
      try {
        zips.push_back(std::make_unique<utils::ZipReader>(utils::ZipReader::FromBytes(up.Bytes)));
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [LAPBUL Import TXT] Gagal membaca zip {}: {}", up.Filename, e.what());
        // An archive that can't be opened becomes a message and the other uploads go on.
        sum.Messages.push_back("Gagal membaca zip " + up.Filename + ": " + e.what());
        continue;
      }
      utils::ZipReader* zip = zips.back().get();
      for (size_t i = 0; i < zip->entries().size(); ++i) {
        const std::string& name = zip->entries()[i].name;
        if (!Lower(name).ends_with(".txt")) continue;
        // Folder names inside the archive are cut off, so messages and the file name pattern see
        // only the name itself.
        TxtFileReader reader(BaseName(name), skip);
        try {
          zip->ReadStream(i, [&](const char* d, size_t n) { return reader.Feed({d, n}); });
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [LAPBUL Import TXT] Gagal membaca entri {} dari zip {}: {}", name,
                     up.Filename, e.what());
          sum.Messages.push_back("Gagal membaca " + name + " dari " + up.Filename + ": " + e.what());
          continue;
        }
        if (auto f = reader.Finish()) {
          files.push_back(std::move(*f));
          sources.push_back([zip, i, base = BaseName(name)](const DataLineFn& on_line) {
            TxtFileReader again(base, on_line);
            zip->ReadStream(i, [&](const char* d, size_t n) { return again.Feed({d, n}); });
          });
        }
      }
    }
  }
  if (files.empty()) throw Error("tidak ditemukan file TXT kirim Lapbul yang valid dalam unggahan");
  // Counts the files recognised, including those skipped or failing further down.
  sum.TotalFiles = static_cast<int64_t>(files.size());

  // One target is held for the whole import, so all periods go to the same databases.
  const auto t = target_->Get();
  if (!t->pool) throw Error("koneksi database belum aktif");
  const std::string own_bank = settings_ ? Trim(settings_("LBI_SANDI_BANK")) : "";

  // Periods in the order first met; a file of another bank is left out but keeps its period
  // from being marked done.
  std::vector<std::string> order;
  std::map<std::string, std::vector<size_t>> by_period;  // period → indexes into files
  std::map<std::string, int> failed;
  for (size_t at = 0; at < files.size(); ++at) {
    const ParsedTxtFile& f = files[at];
    const std::string bank = Trim(f.SandiBank);
    // The bank is compared only when both sides name one; an empty code or "000000" on either side
    // lets the file through.
    if (!own_bank.empty() && own_bank != "000000" && !bank.empty() && bank != "000000" &&
        bank != own_bank) {
      ROVALT_LOG("⚠️ [LAPBUL Import TXT] Sandi bank {} pada {} berbeda dengan LBI_SANDI_BANK {}, file dilewati",
                 bank, f.FileName, own_bank);
      sum.Messages.push_back("Sandi bank " + bank + " pada " + f.FileName +
                             " berbeda dengan LBI_SANDI_BANK " + own_bank + ", file dilewati");
      if (!f.Periode.empty()) ++failed[f.Periode];
      continue;
    }
    if (f.Periode.empty()) {
      sum.Messages.push_back("File " + f.FileName + " tanpa tanggal laporan, dilewati");
      continue;
    }
    // The map would give the periods sorted, so the order of first appearance is kept apart.
    if (!by_period.count(f.Periode)) order.push_back(f.Periode);
    by_period[f.Periode].push_back(at);
  }

  const std::string reg = db::QuoteIdent(t->main_name, "status_pelaporan");
  const auto& registry = tablemap::LapbulTableRegistry();
  for (const std::string& periode : order) {
    ctx.Check();
    const auto& group = by_period[periode];
    // Checked before stoi, which would throw on letters. A period is six characters here, so
    // "202403" splits into year 2024 and month 3.
    const bool digits = AllDigits(periode);
    const int year = digits ? std::stoi(periode.substr(0, 4)) : 0;
    const int month = digits ? std::stoi(periode.substr(4)) : 0;
    if (year <= 0 || month < 1 || month > 12) {
      sum.Messages.push_back("Periode " + periode + " tidak valid, " + std::to_string(group.size()) +
                             " file dilewati");
      continue;
    }
    std::string jenis, surat;
    // One report takes all files of the period, so they share one kind and one letter number;
    // where files differ, the last that isn't empty wins.
    for (size_t at : group) {
      if (!files[at].JenisLaporan.empty()) jenis = files[at].JenisLaporan;
      if (!files[at].NoSurat.empty()) surat = files[at].NoSurat;
    }
    if (jenis.empty()) jenis = "0";
    std::string prefix;
    // The kind becomes part of a table prefix, so only a single digit from 0 to 3 goes further.
    if (jenis.size() == 1 && jenis[0] >= '0' && jenis[0] <= '3') {
      try {
        prefix = findOrCreateLapbulReport(*t, periode, year, month, jenis, surat);
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [LAPBUL Import TXT] Gagal mencari laporan periode {}: {}", periode, e.what());
      }
    } else {
      ROVALT_LOG("⚠️ [LAPBUL Import TXT] jenis laporan tidak valid: {}", jenis);
    }
    if (prefix.empty()) {
      ROVALT_LOG("❌ [LAPBUL Import TXT] Gagal menemukan atau membuat laporan Lapbul periode {}", periode);
      sum.Messages.push_back("Gagal menemukan atau membuat laporan Lapbul periode " + periode);
      continue;
    }
    AddOnce(sum.Periodes, periode);
    AddOnce(sum.PrefixTables, prefix);

    // May already be above zero through files of another bank. The entry is used by reference, and
    // map entries don't move.
    int& bad = failed[periode];
    for (size_t at : group) {
      const ParsedTxtFile* f = &files[at];
      ctx.Check();
      auto master = TableOfTextCode(f->KodeForm);
      // Codes that lost their leading zeros are tried again at four digits, "100" as "0100". The
      // length test also keeps the unsigned subtraction from wrapping around.
      if (!master && f->KodeForm.size() < 4)
        master = TableOfTextCode(std::string(4 - f->KodeForm.size(), '0') + f->KodeForm);
      if (!master) {
        ROVALT_LOG("⚠️ [LAPBUL Import TXT] Form code {} tidak dikenali, lewati file {}", f->KodeForm,
                   f->FileName);
        sum.Messages.push_back("Form code " + f->KodeForm + " tidak dikenali, lewati file " + f->FileName);
        ++bad;
        continue;
      }
      const std::string target_name = prefix + "_" + *master;
      int64_t written = 0;
      try {
        auto def_it = registry.find(*master);
        const bool position =
            *master == "lbi_2018_01" || *master == "lbi_2018_01_1" || *master == "lbi_2018_02";
        const bool listed = def_it != registry.end() && !def_it->second.Columns.empty();
        // A file with a header but no data lines leaves its table untouched instead of emptying
        // it, and still counts as an imported form.
        if (f->LineCount > 0 && (position || listed)) {
          // One transaction per file: a file that fails halfway doesn't take earlier files of the
          // period with it.
          t->pool->WithTx([&](db::Conn& conn) {
            written = position ? MergePositionLines(conn, db::QuoteIdent(t->reporting_name, target_name), sources[at])
                               : ReplaceLines(conn, t->reporting_name, target_name, def_it->second, sources[at]);
          });
        }
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [LAPBUL Import TXT] Gagal import {} ke {}: {}", f->FileName, target_name, e.what());
        sum.Messages.push_back("Gagal import " + f->FileName + " ke " + target_name + ": " + e.what());
        ++bad;
        continue;
      }
      // Reached only when the transaction went through, so the totals hold no rows of failed
      // files.
      sum.TotalRows += written;
      AddOnce(sum.Forms, f->KodeForm);
    }
    // The files that did go in stay in their tables; only the finished mark is held back.
    if (bad > 0) {
      sum.Messages.push_back("Periode " + periode + " tidak ditandai Selesai: " + std::to_string(bad) +
                             " file gagal");
      continue;
    }
    try {
      t->pool->Exec("UPDATE " + reg + " SET status_lapor='Selesai', tanggal_update=NOW() WHERE prefix_table=? AND " +
                        kLapbulRows,
                    {prefix});
    } catch (const std::exception& e) {
      // The data is already stored at this point, so failing to set the mark is logged and doesn't
      // fail the import.
      ROVALT_LOG("⚠️ [LAPBUL Import TXT] Gagal menandai Selesai {}: {}", prefix, e.what());
    }
  }
  // Forms holds each code once, so the same form imported for two periods counts as one here.
  sum.Messages.push_back("Berhasil mengimpor " + std::to_string(sum.Forms.size()) + " form dari " +
                         std::to_string(sum.TotalFiles) + " file TXT ke dalam " +
                         std::to_string(sum.Periodes.size()) + " periode pelaporan Lapbul (" +
                         Join(sum.Periodes, ", ") + ")");
  return sum;
}

}  // namespace rovalt::lapbul
