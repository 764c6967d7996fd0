// PDF attachments: the stored file in the PDF upload folder and the path row the package reads.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_register.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_package.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "pkg/utils/run_folder.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::rbb {
namespace fs = std::filesystem;

// An unknown report code or form gives false, so callers need no check of their own.
bool IsPdfFormOf(std::string_view kode_laporan, std::string_view form_code) {
  const FormMeta* f = FindForm(kode_laporan, form_code);
  return f && f->is_pdf;
}

// Runs in a fixed order: input checks, report lookup, table, file, then the path row. A refused
// request therefore leaves neither a file nor a new table.
PdfUploadResult UploadPdf(RbbService& svc, const Context& ctx, std::string_view prefix_in,
                          std::string_view form_in, std::string_view kode_in, const std::string& filename,
                          const std::string& bytes) {
  const std::string prefix(utils::TrimSpace(prefix_in));
  const std::string form(utils::TrimSpace(form_in));
  if (prefix.empty() || form.empty()) throw InvalidInput("prefixTable dan formCode wajib disertakan");
  CheckPrefix(prefix);
  // Only this lower-cased copy is tested, so "Scan.PDF" passes. The cast to unsigned char matters
  // because tolower is undefined for negative char values.
  std::string lower(filename);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.ends_with(".pdf")) throw InvalidInput("Hanya file format PDF yang diperbolehkan");
  if (static_cast<int64_t>(bytes.size()) > kMaxPdfBytes)
    throw InvalidInput("Ukuran file PDF maksimal 20 MB sesuai ketentuan VOZAV OJK");
  // The name alone proves nothing: the page shows the file in the browser.
  if (!bytes.starts_with("%PDF-")) throw InvalidInput("Hanya file format PDF yang diperbolehkan");

  // The caller's code comes first, then the one registered for the prefix, then kKodeRbb; the
  // result must still be one of the two known codes.
  std::string kode = utils::Upper(utils::TrimSpace(kode_in));
  if (kode.empty()) {
    if (auto rep = svc.FindReport(ctx, prefix, "")) kode = utils::Upper(utils::TrimSpace(rep->kode_laporan));
  }
  if (kode.empty()) kode = std::string(kKodeRbb);
  if (kode != kKodeRbb && kode != kKodeReb) throw InvalidInput("kodeLaporan tidak valid: " + kode);
  // This check also guards the next line: it passes only when FindForm has an entry for the same
  // pair, so meta is not null below.
  if (!IsPdfFormOf(kode, form)) throw InvalidInput("formCode bukan form lampiran PDF");
  const FormMeta* meta = FindForm(kode, form);
  // Neither the file nor its table for a report that does not exist.
  RequireReportOnPrefix(svc, prefix);

  const db::PoolPtr pool = svc.Pool();
  if (!pool) throw Error("Gagal mencatat path dokumen PDF: koneksi database belum siap");
  const std::string reporting = svc.GetDbNamePelaporan();
  const std::string table = ReportTableName(prefix, meta->table_name);
  const std::string qualified = FormTable(reporting, prefix, form, kode);
  // The first upload for a form creates its table from the master's structure, which is why the
  // master tables are ensured first.
  if (!svc.tableExists(ctx, reporting, table)) {
    (void)svc.EnsureMasterTables(ctx);
    try {
      pool->Exec("CREATE TABLE IF NOT EXISTS " + qualified + " LIKE " + db::QuoteIdent(svc.MainName(), meta->table_name));
    } catch (const std::exception&) {
      throw Error("Gagal mencatat path dokumen PDF: tabel " + table + " tidak dapat dibuat");
    }
  }

  const fs::path dir = utils::GetPdfUploadDir();
  std::error_code ec;
  // The error code is not read here; a folder that could not be made shows up as the failure of
  // WriteChecked.
  fs::create_directories(dir, ec);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Prefix abc and form 1234 give abc_form1234_<nanoseconds>.pdf, the shape IsStoredPdfName
  // describes. The client's own file name takes no part in it.
  const std::string stored = prefix + "_form" + form + "_" + std::to_string(ns) + ".pdf";
  const std::string file = (dir / stored).string();
  if (const std::string err = utils::WriteChecked(file, bytes); !err.empty())
    throw Error("Gagal menyimpan file PDF: " + err);
  ::chmod(file.c_str(), 0644);

  const std::string recorded = "/uploads/pdf/" + stored;
  try {
    // Delete and insert share one transaction, so a failed insert keeps the previous path row.
    pool->WithTx([&](db::Conn& c) {
      c.Exec("DELETE FROM " + qualified);
      c.Exec("INSERT INTO " + qualified + " (path) VALUES (?)", {recorded});
    });
  } catch (const std::exception& e) {
    // Without its row the new file would never be found by the package, so it is removed before
    // the error goes out.
    fs::remove(file, ec);
    throw Error(std::string("Gagal mencatat path dokumen PDF: ") +
                (dynamic_cast<const db::DbError*>(&e) ? "kesalahan database" : e.what()));
  }
  return {recorded};
}

}  // namespace rovalt::rbb
