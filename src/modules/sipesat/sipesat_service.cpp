/*
 * Reads and stores the reporter id, serves a page of customers with its summary, and writes the
 * upload workbook. Both list operations check the dates, resolve the filter to a Period, turn that
 * into a WHERE clause with bound values, and stream the rows through RecordOf to a callback. The
 * page's count and its rows use the same clause, so they describe the same selection. The export
 * writes straight to the target path and removes the file again unless every step succeeds.
 */
#include "modules/sipesat/sipesat_service.h"

#include <xlsxwriter.h>

#include <array>
#include <filesystem>
#include <optional>

#include "pkg/utils/excel_builder.h"
#include "pkg/utils/strings.h"

namespace rovalt::sipesat {

// The export's put_row call lists its cells in this same order; change the two together, along
// with the array size of ten.
const std::vector<std::string> kUploadHeadings = {
    "IDPJK",  "Kode Nasabah",    "Nama Nasabah",         "Tempat Lahir",            "Tanggal Lahir",
    "Alamat", "NIK / Nomor KTP", "Nomor Identitas Lain", "Nomor CIF / Kepesertaan", "Nomor NPWP",
};

namespace {

constexpr const char* kIdKey = "SIPESAT_ID_PJK";
constexpr const char* kIdDescription = "ID Penyedia Jasa Keuangan (PJK) PPATK SIPESAT";

// The WHERE clause of a period (and search) with its bound values.
struct Where {
  // Empty or beginning with a space, so that it can be appended directly to a table name.
  std::string sql;
  // One value for each placeholder in `sql`, in the same order.
  std::vector<db::Value> args;
};

// A start of 2024-04-01 and an end of 2024-07-01 give " WHERE tgl_register >= ? AND tgl_register <
// ?"; without bounds and search the clause stays empty and selects the whole table.
Where WhereOf(const Period& p, const std::string& search) {
  Where w;
  std::vector<std::string> parts;
  if (!p.start.empty()) {
    parts.push_back("tgl_register >= ?");
    w.args.emplace_back(p.start);
  }
  if (!p.end_exclusive.empty()) {
    parts.push_back("tgl_register < ?");
    w.args.emplace_back(p.end_exclusive);
  }
  const std::string_view s = utils::TrimSpace(search);
  if (!s.empty()) {
    // "Contains" literally: the user's % and _ are not wildcards.
    std::string like = "%";
    for (char c : s) {
      // The backslash is MySQL's default LIKE escape, so it must be escaped as well: a search for
      // 50%_a becomes %50\%\_a%.
      if (c == '%' || c == '_' || c == '\\') like += '\\';
      like += c;
    }
    like += '%';
    parts.push_back("(nasabah_id LIKE ? OR nama_nasabah LIKE ? OR no_id LIKE ? OR npwp LIKE ?)");
    for (int i = 0; i < 4; ++i) w.args.emplace_back(like);
  }
  for (size_t i = 0; i < parts.size(); ++i) w.sql += (i == 0 ? " WHERE " : " AND ") + parts[i];
  return w;
}

// IsEntity in SQL, compared byte for byte so that the count agrees with the rows' codes (a
// case- or accent-blind collation would count "PŤ " or "pt " differently from the row rule).
std::string EntitySql() {
  // A NULL jenis_debitur makes the first test NULL, not false. A matching name still makes the
  // whole expression true; otherwise SUM skips the NULL, which counts the row as a person.
  std::string sql = "(CAST(jenis_debitur AS BINARY) = '1'";
  // The prefixes go into the statement as literals, so an entry with a quote, % or _ would change
  // its meaning.
  for (std::string_view p : kEntityPrefixes)
    sql += " OR CAST(UPPER(nama_nasabah) AS BINARY) LIKE '" + std::string(p) + "%'";
  return sql + ")";
}

// nasabah_id breaks ties between equal registration times; without it such rows could repeat or go
// missing between LIMIT pages.
std::string SelectRows(const Where& w, bool oldest_first) {
  return std::string("SELECT ") + kRecordColumns + " FROM nasabah" + w.sql +
         (oldest_first ? " ORDER BY tgl_register ASC, nasabah_id ASC"
                       : " ORDER BY tgl_register DESC, nasabah_id ASC");
}

// Streams the rows of `sql`, each as a record; a row that cannot stand for a customer ends the
// read after the result is released.
void StreamRecords(db::Conn& conn, const std::string& sql, const std::vector<db::Value>& args,
                   const std::string& id_pjk,
                   const std::function<void(const SipesatRecord&)>& on_record) {
  // Only the message survives: whatever type the callback threw, the caller gets a plain Error
  // with the same text.
  std::optional<Error> failed;
  conn.Stream(
      sql, args, [](const std::vector<db::Column>&) {},
      [&](const db::Row& row) {
        try {
          on_record(RecordOf(row, id_pjk));
          return true;
        } catch (const std::exception& e) {
          failed.emplace(e.what());
          // False stops the stream, so no further row is read after a failure.
          return false;
        }
      });
  if (failed) throw *failed;
}

}  // namespace

std::string SipesatService::GetIDPJK(const Context& ctx) {
  for (const char* key : {kIdKey, "LBI_SANDI_BANK", "APP_SANDI_BANK"}) {
    const std::string v(utils::TrimSpace(sysparam_.GetVal(ctx, key)));
    if (!v.empty()) return v;
  }
  return "";
}

void SipesatService::SetIDPJK(const Context& ctx, const std::string& id) {
  const std::string trimmed(utils::TrimSpace(id));
  if (trimmed.empty()) throw Error("ID PJK tidak boleh kosong");
  // Checked before anything is written, so a refused id leaves the stored one alone.
  if (!IsValidReporterId(trimmed)) throw Error("ID PJK hanya boleh berisi huruf dan angka");
  if (!pool_.GetMain()) throw Error("koneksi database utama tidak tersedia");
  parameters_.Upsert(ctx, kIdKey, kIdKey, trimmed, kIdDescription);
  // Must follow the write: refreshed earlier, the cache could pick up the old id again.
  sysparam_.Refresh(kIdKey);
}

SipesatPage SipesatService::GetNasabahList(
    const Context& ctx, const SipesatFilter& f,
    const std::function<void(const SipesatRecord&)>& on_record) {
  CheckDates(f);
  db::PoolPtr main = pool_.GetMain();
  if (!main) throw Error("koneksi database utama tidak aktif");
  const std::string id_pjk = GetIDPJK(ctx);
  const Period period = ResolveDateRange(f, TodayJakarta());
  const Where w = WhereOf(period, f.search);

  SipesatPage out;
  out.summary.periode_desc = period.description;
  db::Conn conn = main->Acquire(ctx.deadline());
  try {
    // An aggregate without GROUP BY returns one row even when nothing matches, which is why row 0
    // can be read. SUM is then NULL and COALESCE makes it 0, while the MIN and MAX dates become
    // empty strings.
    const db::ResultSet rs = conn.Query(
        "SELECT COUNT(*), COALESCE(SUM(" + EntitySql() +
            "), 0), MIN(tgl_register), MAX(tgl_register) FROM nasabah" + w.sql,
        w.args);
    const db::Row& r = rs.rows.at(0);
    out.summary.total_nasabah = std::stoll(r[0].value_or("0"));
    out.summary.total_korporasi = std::stoll(r[1].value_or("0"));
    // Derived by subtraction, so persons and entities always add up to the total.
    out.summary.total_perorangan = out.summary.total_nasabah - out.summary.total_korporasi;
    out.summary.min_tgl_register = r[2].value_or("");
    out.summary.max_tgl_register = r[3].value_or("");
  } catch (const std::exception& e) {
    throw Wrap("gagal menghitung summary nasabah", e);
  }

  // A page size of -1 lists every row oldest first, like the export; pages run newest first.
  std::string sql = SelectRows(w, f.page_size == -1);
  std::vector<db::Value> args = w.args;
  if (f.page_size != -1) {
    // A size of 0 becomes 50 and 1000 becomes 500. Page 3 of size 50 then skips 100 rows.
    const int size = f.page_size < 1 ? 50 : f.page_size > 500 ? 500 : f.page_size;
    out.page = f.page < 1 ? 1 : f.page;
    sql += " LIMIT ? OFFSET ?";
    args.emplace_back(int64_t{size});
    // Widened before multiplying, so a very high page number does not overflow int.
    args.emplace_back(int64_t{out.page - 1} * size);
  } else {
    // Every row is served here, so the page number is only echoed back.
    out.page = f.page < 1 ? 1 : f.page;
  }
  try {
    StreamRecords(conn, sql, args, id_pjk, [&](const SipesatRecord& rec) {
      ++out.records;
      on_record(rec);
    });
  } catch (const std::exception& e) {
    throw Wrap("gagal mengambil data nasabah", e);
  }
  return out;
}

std::string SipesatService::ExportSipesatExcel(const Context& ctx, int batch,
                                               const SipesatFilter& f, const std::string& path) {
  db::PoolPtr main = pool_.GetMain();
  if (!main) throw Error("database utama tidak aktif");
  CheckDates(f);
  const std::string id_pjk = GetIDPJK(ctx);
  if (id_pjk.empty()) throw InvalidInput("ID PJK belum diatur");
  // Needed although SetIDPJK checks too: GetIDPJK may return one of the other two settings, which
  // did not pass through that check.
  if (!IsValidReporterId(id_pjk))
    throw InvalidInput("ID PJK tidak valid untuk nama berkas: " + id_pjk);
  // Taken once for both period and file name, so an export running over midnight does not mix two
  // days.
  const LocalDate today = TodayJakarta();
  const Period period = ResolveDateRange(f, today);
  const Where w = WhereOf(period, "");
  const std::string name = ExportFileName(f, id_pjk, today, batch);

  // Never a half-written file at `path`: a failure removes what was written.
  struct RemoveOnFailure {
    // The guard is created before the workbook's block, so on an exception the workbook is
    // destroyed first and its file removed afterwards.
    const std::string& path;
    bool keep = false;
    ~RemoveOnFailure() {
      if (keep) return;
      // The error_code overload does not throw on a filesystem error, which matters in a
      // destructor that may run during unwinding.
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } guard{path};
  {
    utils::XlsxWorkbook wb(path);
    lxw_worksheet* sheet = wb.Sheet("Sheet1");
    lxw_row_t row = 0;
    // Writes one row of text cells and moves down; the heading takes row 0 and customers start at
    // row 1.
    auto put_row = [&](const std::array<const std::string*, 10>& cells) {
      for (lxw_col_t c = 0; c < cells.size(); ++c) {
        const lxw_error err = utils::WriteCellText(sheet, row, c, *cells[c], nullptr);
        if (err != LXW_NO_ERROR)
          throw Error(std::string("gagal write excel file: ") + lxw_strerror(err));
      }
      ++row;
    };
    {
      std::array<const std::string*, 10> head;
      for (size_t i = 0; i < head.size(); ++i) head[i] = &kUploadHeadings[i];
      put_row(head);
    }
    db::Conn conn = main->Acquire(ctx.deadline());
    try {
      StreamRecords(conn, SelectRows(w, true), w.args, id_pjk, [&](const SipesatRecord& r) {
        put_row({&r.id_pjk, &r.kode_nasabah, &r.nama_nasabah, &r.tempat_lahir, &r.tanggal_lahir,
                 &r.alamat, &r.nik, &r.identitas_lain, &r.cif, &r.npwp});
      });
    } catch (const std::exception& e) {
      const std::string what = e.what();
      // StreamRecords passes on text only, so this prefix is what tells a cell write error from a
      // query error. It has to match the message in put_row, or write errors get reported as query
      // failures.
      if (what.starts_with("gagal write excel file: ")) throw;
      throw Wrap("gagal query data export sipesat", e);
    }
    try {
      wb.Save();
    } catch (const std::exception& e) {
      throw Wrap("gagal write excel file", e);
    }
  }
  // Set only after Save has succeeded and the workbook is gone; any earlier exit removes the file.
  guard.keep = true;
  return name;
}

}  // namespace rovalt::sipesat
