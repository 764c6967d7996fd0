/*
 * Builds one report's ZIP in reply to a request. GenerateTxtFolder checks the input, confirms that
 * the prefix is registered, derives the bank code, dates and letter, and hands them to
 * ArchiveWriter, which walks the catalogue and puts a text file or uploaded PDFs per form into a
 * work folder. That folder is then zipped, read back into memory and sent. FormatByType and
 * FooterText turn cell values into the fields of the pipe-separated records. Once the folder stage
 * begins, expected failures travel as a thrown Refusal and become the failure reply at the end of
 * the handler.
 */
#include "modules/ltbpr/ltbpr_archive.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <re2/re2.h>

#include "http/handler_util.h"
#include "modules/common/export_work.h"
#include "modules/common/module_reply.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "pkg/logger/logger.h"
#include "platform/platform.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::ltbpr {
namespace fs = std::filesystem;
namespace {

using Kind = utils::DbValue::Kind;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Each run of characters for which `joins` holds becomes one blank; the result trimmed.
template <typename Pred>
std::string CollapseRuns(std::string_view s, Pred joins) {
  std::string out;
  out.reserve(s.size());
  // A run is only remembered here; its blank is written once a kept character follows. Leading and
  // trailing runs therefore leave nothing: with blanks and "/" joined, " a / b/" gives "a b".
  bool pending = false;
  for (char c : s) {
    if (joins(c)) {
      pending = true;
      continue;
    }
    if (pending && !out.empty()) out.push_back(' ');
    pending = false;
    out.push_back(c);
  }
  return std::string(utils::TrimSpace(out));
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "-?digits.00" → "-?digits"; anything else unchanged.
std::string DropWholeCents(std::string s) {
  // Four characters are the least that can hold a digit before ".00". "-1500.00" becomes "-1500",
  // while "1,500.00" and "a.00" fail the digit test and stay whole.
  if (s.size() < 4 || s.compare(s.size() - 3, 3, ".00") != 0) return s;
  std::string_view whole(s.data(), s.size() - 3);
  if (!whole.empty() && whole[0] == '-') whole.remove_prefix(1);
  if (AllDigits(whole)) s.resize(s.size() - 3);
  return s;
}

std::string TwoDecimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string Joined(const std::vector<std::string>& codes) {
  std::string out;
  for (const std::string& c : codes) out += (out.empty() ? "" : ",") + c;
  return out;
}

// The text record's columns found in a result, by name in any letter case (-1: missing).
int FindColumn(const std::vector<db::Column>& cols, std::string_view name) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (utils::EqualFold(cols[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Where an uploaded PDF may lie, in the order looked at; regular files only.
std::string FindPdf(const std::string& name) {
  std::vector<fs::path> dirs{fs::path(utils::GetPdfUploadDir())};
  if (auto home = platform::HomeDir())
    dirs.push_back(fs::path(*home) / ".rovalt-backend" / "storage" / "uploads" / "pdf");
  // The error_code overloads report failure through ec instead of throwing, so an absent folder is
  // simply passed over.
  std::error_code ec;
  dirs.push_back(fs::current_path(ec) / "storage" / "uploads" / "pdf");
  for (const fs::path& d : dirs) {
    const fs::path p = d / name;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return "";
}

// A request refused before anything is read.
struct Refusal {
  // Thrown by ArchiveWriter and by the handler's folder stage; status and message go to
  // WriteFailure unchanged. It does not derive from std::exception, so handlers for that type let
  // it through and it needs its own catch.
  int status;
  std::string message;
};

struct ArchiveRequest {
  std::string periode, prefix, jenis, kode_surat;
};

// Values computed once and shared by the files: for period 202402, report_date is "2024-02-29" and
// file_period "20240229"; letter is "R" or "K".
struct Derived {
  std::string bank, report_date, file_period, letter;
};

// Writes the files of one report into dir. It keeps references, not copies, so the target,
// request, derived values and folder name must outlive it. Call WriteAll once per object, since
// the missing lists are never cleared.
class ArchiveWriter {
 public:
  ArchiveWriter(const service::ReportTarget& t, const ArchiveRequest& r, const Derived& d,
                const std::string& dir)
      : t_(t), r_(r), d_(d), dir_(dir) {}

  // Every form in catalogue order. Throws Refusal for a table that cannot be read.
  void WriteAll() {
    // One query up front settles which tables exist, so an absent table is told apart from a
    // failed read: the first yields a header-only file or a skipped PDF form, the second stops the
    // archive.
    const std::set<std::string> present = PresentTables();
    for (const LtbprForm& f : kForms) {
      const std::string table = WorkingTable(r_.prefix, f.tmpl);
      const bool exists = present.count(table) > 0;
      if (f.pdf) {
        if (exists) CopyPdf(f, table);
        continue;
      }
      if (!exists) {
        ROVALT_LOG("⚠️ [LTBPR TXT] Tabel {} tidak ada; berkas {} hanya berisi header", table, f.code);
        missing_tables.emplace_back(f.code);
      }
      WriteText(f, table, exists);
    }
  }

  // Form codes in catalogue order, at most once each after one WriteAll; the handler turns them
  // into reply headers.
  std::vector<std::string> missing_tables, missing_pdfs;

 private:
  std::string FileName(const LtbprForm& f, std::string_view ext) const {
    // For A0301, letter R, period end 20251231 and bank code 123 this gives
    // LTBPRK-A0301-R-A-20251231-123-01.txt.
    return "LTBPRK-" + std::string(f.code) + "-" + d_.letter + "-A-" + d_.file_period + "-" +
           d_.bank + "-01." + std::string(ext);
  }

  std::set<std::string> PresentTables() const {
    std::vector<db::Value> args{t_.reporting_name};
    for (const LtbprForm& f : kForms) args.emplace_back(WorkingTable(r_.prefix, f.tmpl));
    auto rs = t_.pool->Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                             "AND TABLE_NAME IN (" + db::Placeholders(kForms.size()) + ")",
                             args);
    std::set<std::string> out;
    for (const auto& row : rs.rows)
      if (row[0]) out.insert(*row[0]);
    return out;
  }

  // Every row of the table in key order, handed over as it arrives.
  void ReadRows(const std::string& table,
                const std::function<void(const std::vector<db::Column>&)>& on_columns,
                const std::function<void(const db::Row&)>& on_row) {
    try {
      t_.pool->Acquire().Stream("SELECT * FROM " + db::QuoteIdent(t_.reporting_name, table) +
                                    " ORDER BY `id`",
                                {}, on_columns, [&](const db::Row& row) {
                                  on_row(row);
                                  return true;
                                });
    } catch (const db::DbError& e) {
      // The database's own text goes to the log; the reply carries just the table name and error
      // code. Throwing ends the whole archive, as a partly read table would give a file that looks
      // complete.
      ROVALT_LOG("❌ [LTBPR TXT] Gagal membaca {}: {}", table, e.what());
      throw Refusal{500, "Gagal membuat file ZIP: " + table + ": database gagal (kode " +
                             std::to_string(e.code()) + ")"};
    }
  }

  void WriteText(const LtbprForm& f, const std::string& table, bool exists) {
    const tablemap::TableDef* rec = TextRecord(f.tmpl);
    // With bank code 123, period 202512 and kind 0, A0301 starts
    // "H01|010201|123|2025-12-31|LTBPRK|A0301|0|". An empty kind still keeps its field, giving
    // "||", whereas an empty letter number adds no field at all.
    std::string out = "H01|010201|" + d_.bank + "|" + d_.report_date + "|LTBPRK|" +
                      std::string(f.code) + "|" + r_.jenis + "|";
    if (!r_.kode_surat.empty()) out += r_.kode_surat + "|";
    out += "\r\n";
    if (exists && rec) {
      std::vector<db::Column> cols;
      std::vector<int> at;
      int ket = -1;
      std::string footer;
      ReadRows(
          table,
          [&](const std::vector<db::Column>& c) {
            cols = c;
            // at runs parallel to rec->Columns, so the record definition sets the field order,
            // whatever order the table has; -1 marks a column the table lacks.
            for (const tablemap::ColumnDef& cd : rec->Columns) at.push_back(FindColumn(cols, cd.Name));
            ket = FindColumn(cols, "keterangan");
          },
          [&](const db::Row& row) {
            std::string line;
            for (size_t i = 0; i < at.size(); ++i) {
              if (i) line.push_back('|');
              // The separator is already written, so a lacking column leaves an empty field and
              // later ones keep their position, as in "a||c".
              if (at[i] < 0) continue;
              line += FormatByType(utils::DbValue::FromCell(cols[at[i]], row[at[i]]),
                                   rec->Columns[i].Type);
            }
            out += line + "\r\n";
            // The footer comes from the first row whose keterangan gives non-empty text; NULLs and
            // blank values are passed over.
            if (ket >= 0 && footer.empty() && row[ket]) footer = FooterText(*row[ket]);
          });
      if (!footer.empty()) out += "F01|" + footer + "\r\n";
    }
    // The archive's contents are small; one write keeps the file whole or absent.
    std::ofstream file(fs::path(dir_) / FileName(f, "txt"), std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) throw Refusal{500, "Gagal membuat file ZIP: " + FileName(f, "txt") + ": gagal menulis"};
  }

  void CopyPdf(const LtbprForm& f, const std::string& table) {
    std::vector<std::string> paths;
    int at = -1;
    ReadRows(
        table, [&](const std::vector<db::Column>& c) { at = FindColumn(c, "path"); },
        [&](const db::Row& row) {
          if (at >= 0 && row[at]) paths.push_back(*row[at]);
        });
    bool lost = false;
    for (const std::string& stored : paths) {
      std::string lower = stored;
      // std::tolower is undefined for negative values other than EOF, hence the cast. The lowered
      // copy serves the suffix test only; the lookup keeps the stored spelling.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".pdf") != 0) continue;
      // Only the base name is looked up, so a stored path never leads outside the PDF folders.
      const size_t cut = stored.find_last_of("/\\");
      const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
      const std::string src = name.empty() || name == "." || name == ".." ? "" : FindPdf(name);
      if (src.empty()) {
        ROVALT_LOG("❌ Source PDF tidak ditemukan untuk {}: {}", f.tmpl, name);
        lost = true;
        continue;
      }
      try {
        utils::CopyFile(src, (fs::path(dir_) / FileName(f, "pdf")).string());
        ROVALT_LOG("✅ LTBPR PDF copied: {}", FileName(f, "pdf"));
      } catch (const std::exception& e) {
        // A failed copy is treated like a missing file: the form is noted and the archive goes on,
        // unlike a failed table read.
        ROVALT_LOG("❌ [LTBPR TXT] Gagal menyalin PDF {}: {}", src, e.what());
        lost = true;
      }
    }
    if (lost) missing_pdfs.emplace_back(f.code);
  }

  const service::ReportTarget& t_;
  const ArchiveRequest& r_;
  const Derived& d_;
  const std::string& dir_;
};

}  // namespace

std::string FormatByType(const utils::DbValue& raw, std::string_view type) {
  const utils::DbValue v = utils::NormalizeRawBytes(raw);
  if (v.kind == Kind::kNull) return "";
  if (type == tablemap::kTypeDate) {
    const std::string s = utils::ToString(v);
    if (s.size() == 8 && AllDigits(s)) return s;
    // The length is tested before s[4] and s[7] are touched. Only the shape counts: "2025-12-31"
    // gives "20251231", while "2025/12/31" gives an empty field.
    if (s.size() == 10 && s[4] == '-' && s[7] == '-' && AllDigits(s.substr(0, 4)) &&
        AllDigits(s.substr(5, 2)) && AllDigits(s.substr(8, 2)))
      return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
    return "";
  }
  if (type == tablemap::kTypeNumber) {
    if (v.kind == Kind::kInt || v.kind == Kind::kBool) return std::to_string(v.i);
    // Truncation goes toward zero: 12.9 gives 12 and -12.9 gives -12. NaN and infinity have no
    // integer value, so they are caught before the cast.
    if (v.kind == Kind::kFloat)
      return std::isfinite(v.f) ? std::to_string(static_cast<int64_t>(std::trunc(v.f))) : "0";
    std::string s(utils::TrimSpace(utils::ToString(v)));
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, ".00") == 0) s.resize(s.size() - 3);
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars must consume the whole text: " 1500.00 " gives "1500", whereas "12x", an empty
    // text or a number beyond int64 gives "0". Printing n again also drops leading zeros, so "007"
    // becomes "7".
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? std::to_string(n) : "0";
  }
  if (type == tablemap::kTypeDecimal) {
    if (v.kind == Kind::kFloat) return TwoDecimals(v.f);
    const std::string s(utils::TrimSpace(utils::ToString(v)));
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for a new error.
    errno = 0;
    const double d = s.empty() ? 0 : std::strtod(s.c_str(), &end);
    // s.empty() is tested first because end is still null then. The finite test is needed as
    // strtod accepts "inf" and "nan" as complete numbers.
    if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(d)) return "0.00";
    return TwoDecimals(d);
  }
  // A "/" or "|" inside a text would read as a separator on the portal.
  return DropWholeCents(
      CollapseRuns(utils::ToString(v), [](char c) { return IsBlank(c) || c == '/' || c == '|'; }));
}

std::string FooterText(std::string_view keterangan) {
  std::string s(utils::TrimSpace(keterangan));
  for (char& c : s)
    if (c == '|') c = ' ';
  // Blanks stay as they are; only line breaks and tabs collapse.
  std::string out;
  // A run is held back until a kept character follows: "a", CR, LF, "b" gives "a b", while two
  // plain blanks in a row both stay.
  bool pending = false;
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\t') {
      pending = true;
      continue;
    }
    if (pending) out.push_back(' ');
    pending = false;
    out.push_back(c);
  }
  return out;
}

void LtbprArchiveHandler::GenerateTxtFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  ArchiveRequest r;
  // An unreadable body leaves every field empty and so ends at the empty-period refusal below.
  if (body) {
    r.periode = Text(*body, "periode");
    r.prefix = Text(*body, "prefixTable");
    r.jenis = Text(*body, "jenisLaporan");
    r.kode_surat = Text(*body, "kodeSurat");
  }
  if (r.periode.empty()) return WriteFailure(res, 400, "99", "Periode wajib disertakan");
  // Compiled once, on first use, and shared by all requests. FullMatch anchors both ends: "202512"
  // passes, "202513" and "2025-12" do not.
  static const RE2 period_re("[0-9]{4}(0[1-9]|1[0-2])");
  if (!RE2::FullMatch(r.periode, period_re))
    return WriteFailure(res, 400, "99", "Periode tidak valid: " + r.periode);
  // Must precede the building of table names: identifiers cannot be bound as query parameters, so
  // the prefix becomes part of the SQL text.
  if (!IsValidPrefix(r.prefix))
    return WriteFailure(res, 400, "99", "prefixTable tidak valid: " + r.prefix);
  if (r.jenis != "" && r.jenis != "0" && r.jenis != "1" && r.jenis != "2")
    return WriteFailure(res, 400, "99", "jenisLaporan tidak valid: " + r.jenis);
  // The letter number is one header field: separators and line breaks would split the record.
  for (char& c : r.kode_surat)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';

  const auto t = target_->Get();
  if (!t->pool) return WriteFailure(res, 500, "99", "Koneksi database belum tersedia");
  try {
    auto reg = t->pool->Query("SELECT 1 FROM " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                                  " WHERE kode_laporan = ? AND prefix_table = ? LIMIT 1",
                              {std::string(kModuleCode), r.prefix});
    if (reg.rows.empty())
      return WriteFailure(res, 400, "99", "Laporan LTBPR dengan prefix " + r.prefix + " tidak ditemukan");
  } catch (const db::DbError& e) {
    ROVALT_LOG("❌ [LTBPR TXT] Gagal membaca status_pelaporan: {}", e.what());
    return WriteFailure(res, 500, "99", "Gagal membaca daftar laporan (kode " + std::to_string(e.code()) + ")");
  }

  Derived d;
  // Calling an empty std::function would throw; with none given the bank code stays empty and the
  // pattern below refuses it.
  d.bank = settings_ ? std::string(utils::TrimSpace(settings_("LBI_SANDI_BANK"))) : "";
  static const RE2 bank_re("[A-Za-z0-9]{1,12}");
  if (!RE2::FullMatch(d.bank, bank_re))
    return WriteFailure(res, 500, "99", "sandi bank tidak valid untuk nama berkas: " + d.bank);
  const int year = std::stoi(r.periode.substr(0, 4)), month = std::stoi(r.periode.substr(4, 2));
  char day[3];
  std::snprintf(day, sizeof day, "%02d", utils::DaysInMonth(year, month));
  d.report_date = r.periode.substr(0, 4) + "-" + r.periode.substr(4, 2) + "-" + day;
  d.file_period = r.periode + day;
  d.letter = r.jenis.empty() || r.jenis == "0" ? "R" : "K";
  const std::string name = "LTBPR_" + r.periode + "_" + utils::LocalStamp() + ".zip";

  try {
    // Removed with everything in it when this scope ends, on every path.
    service::ExportWork work = service::ExportWork::Create("ltbpr_gen_");
    // The files get a subfolder of their own and the ZIP lies beside it, so zipping the folder
    // does not pick up the archive itself.
    const std::string files = (fs::path(work.dir()) / "files").string();
    if (::mkdir(files.c_str(), 0700) != 0)
      throw Refusal{500, "Gagal membuat file ZIP: folder kerja tidak dapat dibuat"};
    ArchiveWriter writer(*t, r, d, files);
    writer.WriteAll();
    const std::string zip = (fs::path(work.dir()) / name).string();
    try {
      utils::ZipFolder(files, zip);
    } catch (const std::exception& e) {
      throw Refusal{500, std::string("Gagal membuat file ZIP: ") + e.what()};
    }
    std::ifstream in(zip, std::ios::binary);
    // The work folder vanishes at the end of this block, so the reply has to own the bytes.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Refusal{500, "Gagal membaca ZIP: berkas tidak dapat dibaca"};
    // The headers are set after the last point that throws a Refusal, so those failure replies do
    // not carry them.
    if (!writer.missing_tables.empty()) {
      res.SetHeader("X-Ltbpr-Tabel-Hilang", Joined(writer.missing_tables));
    }
    if (!writer.missing_pdfs.empty()) {
      ROVALT_LOG("⚠️ [LTBPR TXT] PDF tidak ditemukan untuk form {}", Joined(writer.missing_pdfs));
      res.SetHeader("X-Ltbpr-Pdf-Hilang", Joined(writer.missing_pdfs));
    }
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.Send(200, "application/zip", std::move(bytes));
  } catch (const Refusal& f) {
    return WriteFailure(res, f.status, "99", f.message);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LTBPR TXT] {}", e.what());
    return WriteFailure(res, 500, "99", std::string("Gagal membuat file ZIP: ") + e.what());
  }
}

}  // namespace rovalt::ltbpr
