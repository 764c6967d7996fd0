#pragma once
// The LAPBUL form catalogue: the 46 forms with their master tables, text-file codes and save
// flags, the export list of the 45 tables every report holds a working copy of, and the names
// other modules (SLIK, TKS, RBB, LTBPR) use to reach a report's form tables.
//
// Everything here is fixed data built on first use (thread-safe) and read without locks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::lapbul {

struct FormMeta {
  std::string TableName;     // master table, without report prefix
  bool Single = false;       // one record: a save without id updates the rows already there
  bool DeleteFirst = false;  // a save replaces the table's whole content
};

struct CatalogueEntry {
  std::string_view form_code;  // "form0600"
  std::string_view table;      // "lbi_2018_06"
  std::string_view text_code;  // "0600"
  bool single;
  bool delete_first;
  bool exported;  // in the export list (every entry but lbi_2018_00_14)
  bool pdf;       // attachments travel as PDF files
};

// The 46 entries in export-list order.
const std::vector<CatalogueEntry>& Catalogue();

// The 45 master tables every report instance holds, in creation order.
const std::vector<std::string>& ExportList();

// Whether `table` (exactly, lower case) is one of the export list's master tables.
bool IsExportTable(std::string_view table);

// The catalogue entry of a form code compared without regard to letter case, or nullptr.
const CatalogueEntry* FindForm(std::string_view form_code);

// Lower-cases (no trimming); a catalogue code gives its form; a text of at least eight
// characters beginning with "lbi_2018" gives that lower-cased name with both flags false; found
// in both cases. Anything else gives the input unchanged, not found.
FormMeta GetFormMeta(std::string_view code, bool* found = nullptr);
// The table name GetFormMeta gives.
std::string ResolveTable(std::string_view code);

// The master table of a text-file code (four characters, or "00"–"21" for Forms 00 to 00_21),
// or nullopt.
std::optional<std::string> TableOfTextCode(std::string_view code);
// The text-file code of a master table, or nullopt.
std::optional<std::string> TextCodeOfTable(std::string_view table);

// A report prefix as requests may carry it: six digits, "_", one digit.
bool IsReportPrefix(std::string_view prefix);

// Whether a table name is one the raw endpoints may touch: a master of the export list
// (`lbi_2018_<f>`) or a report's working copy (`<YYYYMM>_<k>_lbi_2018_<f>`).
bool IsAdmittedTable(std::string_view name);

// The quoted `<reporting db>`.`<prefix>_<table>` of a report's form table, through which other
// modules name LAPBUL tables. Throws rovalt::InvalidInput "prefix tabel tidak valid: <prefix>"
// when the prefix is not a report prefix, and "tabel Lapbul tidak dikenal: <table>" when the table
// is not in the export list; the database name is checked as by db::QuoteDatabase.
std::string ReportTable(std::string_view reporting_db, std::string_view prefix,
                        std::string_view table);

// Refuses a prefix the register (`status_pelaporan` of the main database) holds no LAPBUL report
// of: rovalt::NotFound "Laporan <prefix> tidak ditemukan". A report's missing form table is no
// reason to refuse; one that was never created is.
void RequireReport(db::Pool& pool, std::string_view main_db, const std::string& prefix);

}  // namespace rovalt::lapbul
