/*
 * Checks a report request, writes one text file per form and packs them into a zip. Generate
 * settles participant, date, kind and sending period first, because these values go into both the
 * header line and the name of every file. It then hands the forms one by one to WriteForm, all on
 * one connection. Request values are checked before that connection is acquired, register values
 * after it, and both before the work folder exists. GenerateTxtFolder feeds Generate from the
 * request body and turns its exceptions into error replies; the ExportWork carries the folder from
 * one to the other.
 */
#include "modules/scv/scv_txt_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "http/handler_util.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_reply.h"
#include "modules/scv/scv_txt_format.h"
#include "pkg/database/database.h"
#include "pkg/database/read_snapshot.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/buffered_file.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace fs = std::filesystem;

namespace {



bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file date of a period: a real month's last day, or a real date itself.
std::optional<std::string> FileDate(const std::string& periode) {
  // Six digits stand for a month and become its last day: "202402" gives "20240229".
  if (periode.size() == 6 && IsValidPeriode(periode)) {
    std::string d = utils::YYYYMMDDStrip(utils::EndOfMonth(periode));
    std::erase(d, '-');
    return d;
  }
  // With eight digits assured, the fixed substr offsets exist and std::stoi cannot throw.
  if (periode.size() != 8 || !AllDigits(periode)) return std::nullopt;
  const int y = std::stoi(periode.substr(0, 4));
  const int m = std::stoi(periode.substr(4, 2));
  const int d = std::stoi(periode.substr(6, 2));
  // The month has to be in range here, since it indexes kDays below.
  if (y < 1 || m < 1 || m > 12 || d < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // "20240229" passes because 2024 is a leap year (limit 28 + 1); "20230229" exceeds 28 and is
  // refused, as is "19000229", a century year not divisible by 400.
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  return periode;
}

// The register row's kind and sending period of an SCV report, "" for what it lacks.
std::pair<std::string, std::string> RegisterRow(db::Conn& conn, const std::string& main,
                                                const std::string& prefix) {
  // Should several rows match, the one with the lowest id decides.
  const auto rs = conn.Query("SELECT jenis_pelaporan, periode_pengiriman FROM " +
                                 db::QuoteIdent(main, "status_pelaporan") +
                                 " WHERE kode_laporan = ? AND prefix_table = ? ORDER BY id LIMIT 1",
                             {std::string(kModuleCode), prefix});
  if (rs.rows.empty()) return {};
  // NULL and blank-only values both become "", the form in which Generate recognises a missing
  // value and applies its default.
  auto text = [](const std::optional<std::string>& v) {
    return std::string(utils::TrimSpace(v.value_or("")));
  };
  return {text(rs.rows[0][0]), text(rs.rows[0][1])};
}

// Writes one form's file: the header, then CR LF and a line per row. A missing table gives the
// header alone with count 0; any other failure to read is thrown, so that no archive claims a
// form it could not read.
void WriteForm(db::Conn& conn, const ScvForm& form, const std::string& quoted,
               const std::string& head, const fs::path& path) {
  // A form without a registry entry makes at() throw, which Generate reports as a failure of that
  // form.
  const tablemap::TableDef& def = tablemap::ScvTableRegistry().at(std::string(form.code));
  int64_t count = 0;
  bool missing = false;
  // The count is read before the file is opened because it closes the header line, which precedes
  // the rows.
  try {
    const auto rs = conn.Query("SELECT COUNT(*) FROM " + quoted);
    count = std::stoll(rs.rows.at(0).at(0).value_or("0"));
  } catch (const db::DbError& e) {
    if (e.code() != db::kErrNoSuchTable) throw;
    missing = true;
  }
  utils::BufferedFile file(path.string(), 0600);
  // `head` already ends in "|", so the count becomes the last field: "H|000000|20240229|M|R|12"
  // for twelve rows.
  file.Write(head + std::to_string(count));
  if (!missing && count > 0) {
    const txt::LineFormatter formatter(form.code, def);
    std::vector<int> pick;  // registry column → result column, -1 when the table lacks it
    // One slot per registry column, reused for every row; LineFormatter::Append requires exactly
    // this width.
    std::vector<const txt::Cell*> cells(def.Columns.size(), nullptr);
    std::string line;
    int64_t written = 0;
    // Rows in `id` order (the order the steps wrote them): the same rows give the same file
    // however the server lays them out.
    std::string order;
    // LIMIT 0 fetches the column list without rows. A table without an `id` column is read with no
    // ORDER BY, since naming the column would fail the query.
    for (const db::Column& c : conn.Query("SELECT * FROM " + quoted + " LIMIT 0").columns)
      if (utils::Lower(c.name) == "id") order = " ORDER BY " + db::QuoteIdent(c.name);
    conn.Stream(
        "SELECT * FROM " + quoted + order, {},
        [&](const std::vector<db::Column>& cols) {
          // Columns are matched by name without regard to case, so the table may hold them in
          // another order or hold extra ones. `pick` must get an entry even for an absent column,
          // or later fields would shift.
          for (const auto& c : def.Columns) {
            int at = -1;
            for (size_t i = 0; i < cols.size() && at < 0; ++i)
              if (utils::EqualFold(cols[i].name, c.Name)) at = static_cast<int>(i);
            pick.push_back(at);
          }
        },
        [&](const db::Row& r) {
          // The pointers refer into `r`, so the row is formatted and written before this callback
          // returns.
          for (size_t f = 0; f < pick.size(); ++f)
            cells[f] = pick[f] < 0 || static_cast<size_t>(pick[f]) >= r.size()
                           ? nullptr
                           : &r[static_cast<size_t>(pick[f])];
          // The line break goes before each row, so the file has none after its last line, and a
          // form with no rows is the header alone. assign() also clears the previous row's text.
          line.assign("\r\n");
          formatter.Append(cells, line);
          file.Write(line);
          ++written;
          return true;
        });
    // Inside the snapshot the two reads see the same rows; anything else is a broken read.
    if (written != count)
      throw Error("jumlah baris " + std::to_string(written) + " tidak sama dengan " +
                  std::to_string(count));
  }
  file.Close();
}

}  // namespace

// Trimming comes first, so a setting of blanks alone counts as empty and gives "000000".
std::optional<std::string> ParticipantCode(const std::string& setting) {
  std::string code(utils::TrimSpace(setting));
  if (code.empty()) return "000000";
  // It goes into every file name: letters and digits only, never cleaned into something else.
  if (code.size() > 12) return std::nullopt;
  // Explicit ASCII ranges keep path separators, dots and the "_" that separates the parts of a
  // file name out of the code.
  for (char c : code)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return std::nullopt;
  return code;
}

// An empty kind or sending period is no error in the first checks: it means the register row, then
// the default, decides.
service::ExportWork ScvTxtExport::Generate(const Context& ctx, const TxtExportRequest& r) {
  ROVALT_LOG("📤 [SCV Export TXT] Memulai pembuatan file TXT OJK SCV periode {} (prefix: {})...",
             r.periode, r.prefix);
  const std::optional<std::string> date8 = FileDate(r.periode);
  if (!date8) throw InvalidInput("periode tidak valid: " + r.periode);
  if (!r.prefix.empty() && !IsValidPrefix(r.prefix))
    throw InvalidInput("prefixTable tidak valid: " + r.prefix);
  if (!r.kind.empty() && !(r.kind.size() == 1 && r.kind[0] >= '0' && r.kind[0] <= '3'))
    throw InvalidInput("versiLaporan tidak valid: " + r.kind);
  if (!r.sending.empty() && r.sending != "M" && r.sending != "S" && r.sending != "D")
    throw InvalidInput("periodePengiriman tidak valid: " + r.sending);
  // The settings reader may be an empty function; the participant code then falls back to
  // "000000".
  const std::string setting = settings_ ? settings_(kParticipantKey) : "";
  const std::optional<std::string> participant = ParticipantCode(setting);
  if (!participant)
    throw InvalidInput("kode kepesertaan LPS tidak valid: " + std::string(utils::TrimSpace(setting)));
  // Fetched once, so the pool and both database names used below come from the same target.
  const auto t = target_->Get();
  if (!t->pool) throw Error("koneksi database belum aktif");

  db::Conn conn = t->pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(30)));
  std::string kind = r.kind, sending = r.sending;
  // The register is asked only when a value is missing and there is a prefix to look it up by.
  if ((kind.empty() || sending.empty()) && !r.prefix.empty()) {
    const auto [reg_kind, reg_sending] = RegisterRow(conn, t->main_name, r.prefix);
    // Each value is filled on its own and the request wins: sending "S" with no kind, against a
    // row of "2" and "M", gives kind "2" and sending "S".
    if (kind.empty()) kind = reg_kind;
    if (sending.empty()) sending = reg_sending;
  }
  if (kind.empty()) kind = "0";
  if (sending.empty()) sending = "M";
  // Checked again because the values may now come from the register row, and they are about to
  // become part of file names.
  if (!(kind.size() == 1 && kind[0] >= '0' && kind[0] <= '3'))
    throw InvalidInput("versiLaporan tidak valid: " + kind);
  if (sending != "M" && sending != "S" && sending != "D")
    throw InvalidInput("periodePengiriman tidak valid: " + sending);
  // Kind "0" is marked "R"; the others keep their digit, so "2" becomes "K2".
  const std::string mark = kind == "0" ? "R" : "K" + kind;

  service::ExportWork work = service::ExportWork::Create("scv_gen_");
  const std::string stamp = utils::LocalStamp();
  // The text files get a subfolder of their own, while the zip is written beside it in the work
  // folder.
  const fs::path out = fs::path(work.dir()) / stamp;
  fs::create_directory(out);
  fs::permissions(out, fs::perms::owner_all);
  const std::string head = "H|" + *participant + "|" + *date8 + "|" + sending + "|" + mark + "|";

  std::vector<utils::ZipInput> files;
  {
    // Opened before the first count and held until the last form is written, so the four files
    // also agree with one another. The block ends it before the zipping starts.
    db::ReadSnapshot snapshot(conn);
    for (const ScvForm& f : kForms) {
      ctx.Check();
      // The table name and the database in the next statement must switch together: templates are
      // in the main database, prefixed working tables in the reporting one.
      const std::string table = r.prefix.empty() ? std::string(f.tmpl) : WorkingTable(r.prefix, f.tmpl);
      const std::string quoted =
          db::QuoteIdent(r.prefix.empty() ? t->main_name : t->reporting_name, table);
      // For example "DN_000000_20240229_M_R.txt".
      const std::string name = std::string(f.code) + "_" + *participant + "_" + *date8 + "_" +
                               sending + "_" + mark + ".txt";
      try {
        WriteForm(conn, f, quoted, head, out / name);
      } catch (const std::exception& e) {
        ROVALT_LOG("❌ [SCV Export TXT] Gagal membaca form {} ({}): {}", f.code, table, e.what());
        // Rethrown as Error with form and table named, so a database failure while reading a form
        // reaches the route's general handler, not its DbError one.
        throw Error("gagal membaca form " + std::string(f.code) + " (" + table + "): " + e.what());
      }
      // The bare name is the entry name, which keeps the work folder's path out of the archive.
      files.push_back({(out / name).string(), name});
    }
  }
  // The insurer's checker expects the entries in name order: DK, DN, DSJ, DSN.
  std::sort(files.begin(), files.end(),
            [](const utils::ZipInput& a, const utils::ZipInput& b) { return a.name < b.name; });
  // The zip carries the period as requested, the entries the full date: "SCV_202402_….zip" holds
  // files dated 20240229.
  const std::string zip_name = "SCV_" + r.periode + "_" + stamp + ".zip";
  const std::string zip = (fs::path(work.dir()) / zip_name).string();
  try {
    utils::ZipFiles(files, zip, 1);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SCV Export TXT] Gagal membuat file zip: {}", e.what());
    throw Error(std::string("Gagal membuat file zip: ") + e.what());
  }
  ROVALT_LOG("✅ [SCV Export TXT] Berhasil membuat zip TXT: {} ({})", zip_name, zip);
  // GenerateTxtFolder reads this path back to name the download.
  work.set_zip(zip);
  return work;
}

// The DbError handler has to stand before the general one. It answers with the error code alone
// and leaves the server's message to the log.
void ScvTxtExport::GenerateTxtFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", "Invalid JSON payload");
  TxtExportRequest r;
  r.periode = FieldText(*body, "periode");
  r.prefix = FieldText(*body, "prefixTable");
  r.kind = FieldText(*body, "versiLaporan");
  r.sending = FieldText(*body, "periodePengiriman");
  auto work = std::make_shared<service::ExportWork>();
  try {
    *work = Generate(Context(req.deadline), r);
  } catch (const db::DbError& e) {
    ROVALT_LOG("❌ [SCV Export TXT] {}", e.what());
    return writeError(res, 500, "99", "Gagal membuat file TXT: database gagal (kode " +
                                          std::to_string(e.code()) + ")");
  } catch (const std::exception& e) {
    return writeError(res, http::FailureStatus(e), "99", e.what());
  }
  // The period passed FileDate, so the name is digits, letters and "_".
  const std::string name = fs::path(work->zip()).filename().string();
  // `name` is a copy taken beforehand, because the work is moved away in this call.
  service::SendExportWork(res, std::move(work), "application/zip", name);
}

}  // namespace rovalt::scv
