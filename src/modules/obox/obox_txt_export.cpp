/*
 * Turns one OBOX report into a ZIP of text files, attachment archives and their markers. Generate
 * checks the period, prefix and bank code, then reads inside one snapshot: WriteForm streams the
 * rows of a form through formatOboxVal, and CollectAttachments gathers only paths and entry names.
 * The attachment archives are zipped after the connection is released, and the whole folder is
 * zipped last. A form or attachment archive that fails is logged and passed over, while a failure
 * of the outer ZIP ends the export.
 */
#include "modules/obox/obox_txt_export.h"

#include "modules/obox/obox_unstructured_handler.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "modules/obox/obox_forms.h"
#include "pkg/database/database.h"
#include "pkg/database/read_snapshot.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/buffered_file.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::obox {
namespace fs = std::filesystem;

namespace {

// Used both in the header line of a form and at the front of the file names, so a change here
// alters both.
constexpr std::string_view kReportCode = "01020101";

// Comparing plain characters keeps the bytes of multi-byte UTF-8 letters from ever counting as
// blanks, whatever the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Empty text passes too, so a caller has to check the length as well.
bool IsDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "%.0f" / "%.2f" of the value; what rounds to zero is written without a sign.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, decimals == 0 ? "%.0f" : "%.2f", v);
  std::string out = buf;
  // With two decimals -0.004 prints as "-0.00" and becomes "0.00"; -0.01 holds another digit and
  // keeps its sign.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

// A form's `id` is the order the rows were written in; reading by it gives the same file for
// the same rows however the server lays them out. A table without one is read as it comes.
std::string OrderById(db::Conn& conn, const std::string& quoted) {
  // LIMIT 0 brings the column list without any row. The name is matched in any letter case but
  // quoted as the server spells it.
  for (const db::Column& c : conn.Query("SELECT * FROM " + quoted + " LIMIT 0").columns)
    if (utils::Lower(c.name) == "id") return " ORDER BY " + db::QuoteIdent(c.name);
  return "";
}

// The result goes into the header line and also decides whether WriteForm reads the table at all.
int64_t CountRows(db::Conn& conn, const std::string& quoted) {
  try {
    const auto rs = conn.Query("SELECT COUNT(*) FROM " + quoted);
    if (!rs.rows.empty() && rs.rows[0][0]) return std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
    // no such table: the form has no rows
  }
  return 0;
}

// The form's text file: the header, then a line per row of `quoted` in the registry's fields.
void WriteForm(db::Conn& conn, const std::string& quoted, int64_t count,
               const tablemap::TableDef* def, const std::string& header, const fs::path& path) {
  utils::BufferedFile file(path.string(), 0666);
  file.Write(header);
  if (count > 0 && def) {
    // Filled once by the column callback and then read for each row; `pick` runs parallel to
    // def->Columns.
    std::vector<db::Column> columns;
    std::vector<int> pick;  // registry field → result column, -1 when the table lacks it
    std::string line;
    try {
      conn.Stream(
          "SELECT * FROM " + quoted + OrderById(conn, quoted), {},
          [&](const std::vector<db::Column>& cols) {
            columns = cols;
            // The registry sets the order of fields, not the table. With fields A, B, C and table
            // columns c, a, `pick` becomes 1, -1, 0, and a row (x, y) is written as "y||x".
            for (const auto& field : def->Columns) {
              int at = -1;
              for (size_t i = 0; i < cols.size() && at < 0; ++i)
                if (utils::EqualFold(cols[i].name, field.Name)) at = static_cast<int>(i);
              pick.push_back(at);
            }
          },
          [&](const db::Row& r) {
            line.clear();
            for (size_t f = 0; f < pick.size(); ++f) {
              // The separator goes in before the check for a missing column, so an absent field
              // still keeps its place and later fields do not shift.
              if (f) line.push_back('|');
              const auto at = static_cast<size_t>(pick[f]);
              if (pick[f] < 0 || at >= r.size()) continue;
              line += formatOboxVal(utils::DbValue::FromCell(columns[at], r[at]), def->Columns[f].Type);
            }
            line += "\r\n";
            file.Write(line);
            return true;
          });
    } catch (const db::DbError& e) {
      ROVALT_LOG("⚠️ [OBOX Export TXT] Gagal membaca {}: {}", quoted, e.what());
      // Rows may already have been written when the read breaks off; cutting back to the header's
      // length removes them, including a partly sent set.
      file.Truncate(header.size());
    }
  }
  file.Close();
}

// The marker beside a file: its bytes and its time, which the regulator's checker compares.
void WriteMarker(const fs::path& file, const fs::path& marker) {
  // The copy comes first because writing it gives the marker a new time, which is then replaced by
  // that of the file.
  utils::CopyFile(file.string(), marker.string());
  std::error_code ec;
  fs::last_write_time(marker, fs::last_write_time(file, ec), ec);
}

// A piece of an archive or entry name: nothing that would make it a path.
bool IsNamePiece(std::string_view s) {
  for (char c : s)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

struct Archive {
  std::vector<utils::ZipInput> files;
  // Counted per reference and not per archive, because references of the same day can share one
  // archive.
  std::map<std::string, int> added;  // reference → files added so far
};

// The attachment archives of the report, by file name, from the attachment records.
std::map<std::string, Archive> CollectAttachments(db::Conn& conn, const std::string& quoted,
                                                  const std::string& bank, const std::string& date8,
                                                  const fs::path& root) {
  // Keyed by the finished archive name, so records that produce the same name are collected
  // together.
  std::map<std::string, Archive> out;
  db::ResultSet rs;
  try {
    rs = conn.Query("SELECT `no_referensi`, `form`, `filename` FROM " + quoted + OrderById(conn, quoted));
  } catch (const std::exception&) {
    return out;  // no attachment table: no archive
  }
  std::error_code ec;
  for (const db::Row& row : rs.rows) {
    const std::string ref(utils::TrimSpace(row[0].value_or("")));
    const std::string form = row[1].value_or("");
    const std::string filename = row[2].value_or("");
    std::string last = ref;
    const std::string code = utils::Upper(utils::TrimSpace(form));
    // These forms' references are "<id>-<yyyymmdd>": one archive per day.
    if ((code == "OP001-A" || code == "OP003-A") && ref.find('-') != std::string::npos) {
      // The part between the first and second dash is taken, or up to the end if there is no
      // second: both "15-20250131" and "15-20250131-2" give "20250131".
      const size_t a = ref.find('-') + 1;
      last = ref.substr(a, ref.find('-', a) - a);
    }
    // "OP001-A" is cut to "OP001", and the name below then continues with "UN-A". A shorter form
    // code is taken whole.
    const std::string form5 = form.substr(0, 5);
    // Both texts go into archive or entry names. `last` needs no check of its own, being the
    // reference or a piece of it.
    if (!IsNamePiece(ref) || !IsNamePiece(form5)) {
      ROVALT_LOG("⚠️ [OBOX Export TXT] Referensi lampiran tidak aman dilewati: {} ({})", ref, form);
      continue;
    }
    // Looking up the name creates the archive at once, so a reference whose file name is empty or
    // whose file is skipped below still has an entry, possibly with no files.
    Archive& archive = out[std::string(kReportCode) + "." + bank + "." + form5 + "UN-A." + date8 +
                           "." + last + ".ZIP"];
    if (filename.empty()) continue;
    // The same rule the attachment endpoints keep: a plain name that lands in the folder itself.
    const auto path = AttachmentPath(root.string(), filename);
    if (!path) {
      ROVALT_LOG("⚠️ [OBOX Export TXT] Nama berkas lampiran tidak valid dilewati: {}", filename);
      continue;
    }
    // Resolving links first means that the checks below and the later zipping use the same final
    // path.
    const fs::path real = fs::weakly_canonical(*path, ec);
    if (!fs::is_regular_file(real, ec) || access(real.c_str(), R_OK) != 0) {
      ROVALT_LOG("⚠️ [OBOX Export TXT] File fisik lampiran tidak ditemukan di server: {} ({})",
                 (root / filename).string(), ec ? ec.message() : std::string(std::strerror(errno)));
      continue;
    }
    const size_t dot = filename.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : filename.substr(dot);
    // Counted only after the file has passed its checks, so skipped files leave no gap. Two files
    // of reference "77" become "77-1.pdf" and "77-2.jpg", each with the extension of its stored
    // name.
    const int n = ++archive.added[ref];
    archive.files.push_back({real.string(), ref + "-" + std::to_string(n) + ext});
  }
  return out;
}


}  // namespace

std::string formatOboxVal(const utils::DbValue& raw, std::string_view type) {
  const utils::DbValue v = utils::NormalizeRawBytes(raw);
  if (v.kind == utils::DbValue::Kind::kNull) return "";
  if (type == tablemap::kTypeDate) {
    // Keeping digits alone makes the separators irrelevant: "2025-01-31 00:00:00" gives
    // "20250131". Fewer than eight digits give an empty field.
    std::string digits;
    for (char c : utils::ToString(v))
      if (c >= '0' && c <= '9') digits.push_back(c);
    return digits.size() >= 8 ? digits.substr(0, 8) : "";
  }
  if (type == tablemap::kTypeNumber) return Fixed(utils::ToFloat64(v), 0);
  if (type == tablemap::kTypeDecimal) return Fixed(utils::ToFloat64(v), 2);
  if (type == tablemap::kTypeDecimalKoma) {
    // Rounded as a decimal first, then the point is swapped: 1234.5 becomes "1234,50".
    std::string s = Fixed(utils::ToFloat64(v), 2);
    for (char& c : s)
      if (c == '.') c = ',';
    return s;
  }
  std::string out;
  // Remembers a pending gap. It is written only before the next real character, so a run of
  // slashes and blanks shrinks to one space and none is left at either end: " A/ B\r\n" becomes "A
  // B". Line breaks inside a value are folded the same way and cannot split the record.
  bool blank = false;
  for (char c : utils::ToString(v)) {
    if (c == '/' || IsSpace(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  // A whole amount stored as text loses its decimals: "1500.00" becomes "1500", while "1500.50" is
  // kept.
  if (out.ends_with(".00")) out.resize(out.size() - 3);
  return out;
}

std::optional<std::string> ReportDate(std::string_view p) {
  // Checking digits and length first means that the conversions below get two or four digits and
  // cannot throw.
  if (!IsDigits(p) || (p.size() != 8 && p.size() != 6)) return std::nullopt;
  const int year = std::stoi(std::string(p.substr(0, 4)));
  const int month = std::stoi(std::string(p.substr(4, 2)));
  // The month has to be in range before it indexes kDays.
  if (year < 1 || month < 1 || month > 12) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  // The last day is 28 or more, so it adds two digits: "202402" becomes "20240229".
  if (p.size() == 6) return std::string(p) + std::to_string(last);
  const int day = std::stoi(std::string(p.substr(6, 2)));
  if (day < 1 || day > last) return std::nullopt;
  return std::string(p);
}

service::ExportWork OboxTxtExport::Generate(const Context& ctx, const std::string& periode,
                                            const std::string& prefix, const std::string& jenis) {
  // `date8` goes into headers and inner file names, while the outer ZIP keeps the period as sent:
  // "202501" gives "20250131" inside and "OBOX_202501_…" outside.
  const std::optional<std::string> date = ReportDate(periode);
  if (!date) throw InvalidInput("periode tidak valid: " + periode);
  if (!prefix.empty() && !IsValidPrefix(prefix)) throw InvalidInput("prefixTable tidak valid");
  const std::string& date8 = *date;
  const std::string bank(utils::TrimSpace(settings_ ? settings_("LBI_SANDI_BANK") : ""));
  // It names every file: one that would make a name a path is refused, never cleaned.
  if (!IsNamePiece(bank)) throw InvalidInput("kode bank LBI_SANDI_BANK tidak valid: " + bank);
  ROVALT_LOG("📤 [OBOX Export TXT] Memulai pembuatan file TXT OJK OBOX periode {} (prefix: {}, jenis: {})...",
             periode, prefix, jenis);
  const auto t = target_->Get();
  if (!t->pool) throw Error("koneksi database belum aktif");

  service::ExportWork work = service::ExportWork::Create("obox_gen_");
  const std::string stamp = utils::LocalStamp();
  // The files go into a subfolder and the outer ZIP is placed beside it, so the archive does not
  // take itself in.
  const fs::path out = fs::path(work.dir()) / stamp;
  std::error_code ec;
  fs::create_directories(out, ec);
  fs::permissions(out, fs::perms(0755), ec);
  const fs::path upload_root = upload_dir_.empty() ? fs::path(utils::GetUnstructuredUploadDir())
                                                   : fs::path(upload_dir_);

  // Declared outside the block so that the list outlives the connection, which goes back before
  // any compression starts.
  std::map<std::string, Archive> archives;
  {
    db::Conn conn = t->pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(30)));
    // Count and rows are separate queries; reading both in one snapshot keeps the number in the
    // header in step with the lines below it. Declared after the connection, the snapshot is also
    // destroyed before it.
    db::ReadSnapshot snapshot(conn);
    const auto& registry = tablemap::OboxTableRegistry();
    for (const ObxForm& f : Forms()) {
      // Outside the try, so an ended context stops the export and is not logged as a failed form.
      ctx.Check();
      const std::string code(f.form_ojk);
      const std::string quoted =
          prefix.empty() ? "" : db::QuoteIdent(t->reporting_name, WorkTable(prefix, f));
      // Without a prefix there is no table name, and a count of 0 keeps WriteForm from querying
      // one.
      const int64_t count = quoted.empty() ? 0 : CountRows(conn, quoted);
      const auto def = registry.find(code);
      const std::string base = std::string(kReportCode) + "." + bank + "." + code + "." + date8;
      // Caught per form, so one that cannot be written or copied does not keep the others from
      // being made.
      try {
        WriteForm(conn, quoted, count, def == registry.end() ? nullptr : &def->second,
                  "H|" + std::string(kReportCode) + "|" + bank + "|A|" + date8 + "|" +
                      std::to_string(count) + "\r\n",
                  out / (base + ".txt"));
        WriteMarker(out / (base + ".txt"), out / (base + ".ready"));
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [OBOX Export TXT] Gagal membuat file {}.txt: {}", base, e.what());
      }
    }
    if (!prefix.empty())
      archives = CollectAttachments(conn, db::QuoteIdent(t->reporting_name, UnstructuredTable(prefix)),
                                    bank, date8, upload_root);
    snapshot.End();
  }
  for (const auto& [name, archive] : archives) {
    ctx.Check();
    const fs::path zip = out / name;
    try {
      utils::ZipFiles(archive.files, zip.string());
      // The last four characters are the ".ZIP" added by CollectAttachments; a change of that
      // ending has to be matched here.
      WriteMarker(zip, out / (name.substr(0, name.size() - 4) + ".ready"));
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [OBOX Export TXT] Gagal membuat arsip lampiran {}: {}", name, e.what());
      // A partly written archive would otherwise be packed into the outer ZIP with the rest of the
      // folder. The error code overload keeps a failed removal from throwing.
      fs::remove(zip, ec);
    }
  }

  const std::string zip_name = "OBOX_" + periode + "_" + stamp + ".zip";
  const std::string zip = (fs::path(work.dir()) / zip_name).string();
  try {
    utils::ZipFolder(out.string(), zip);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [OBOX Export TXT] Gagal membuat file zip: {}", e.what());
    throw Error(std::string("Gagal membuat file zip: ") + e.what());
  }
  ROVALT_LOG("✅ [OBOX Export TXT] Berhasil membuat zip TXT: {}", zip_name);
  // Set only once the archive is complete; on a throw above, `work` is never handed to the caller.
  work.set_zip(zip);
  return work;
}

}  // namespace rovalt::obox
