#pragma once
// The bytes of the plan's and the realisation's upload text files for the regulator's portal,
// and the checks run over a report's data when they are generated. Pure functions of their
// inputs: the generation run reads the tables into these plain structs and writes what comes
// back, so any number of runs may use them at once.
//
// A file is UTF-8 as stored, no byte-order mark, one header record, one detail record per row
// (ascending id), the footer records; every record, the last too, ends CR LF. Fields are "|"-
// separated without quoting; cleaning removes "|" and line breaks from free text.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "modules/rbb/rbb_catalog.h"
#include "pkg/response/json.h"

namespace rovalt::rbb {

// Core capital at or above which the X+1/X+2 projections are required and written.
inline constexpr int64_t kModalIntiThreshold = 50'000'000'000;
// Largest PDF attachment the portal takes.
inline constexpr int64_t kMaxPdfBytes = 20 * 1024 * 1024;
// Longest narrative or footer text the portal takes, in code points.
inline constexpr size_t kMaxNarrativeChars = 2000;

// One row: lower-case column name to cell text as the database prints it (NULL is "").
using VozavRow = std::map<std::string, std::string>;
using VozavRows = std::vector<VozavRow>;

struct VozavFooter {
  std::string f01;  // alasan
  std::string f02;  // strategi
};

struct ValidationItem {
  std::string level;      // "error", "warning" or "info"
  std::string form_code;  // the form, or "HEADER"
  std::string rule;
  std::string message;
};
// The list as the reply carries it: null when empty.
json::OrderedJson ToJson(const std::vector<ValidationItem>& items);

// Trimmed; "<nil>" gives ""; "|", CR LF (as one), CR and LF each become one space; trimmed again.
std::string sanitizeVozavText(std::string_view text);

// At most the first `max_chars` code points of `text`.
std::string CutCodePoints(std::string_view text, size_t max_chars = kMaxNarrativeChars);
// Code points in `text` (a stray byte counts as one).
size_t CountCodePoints(std::string_view text);

// "<code>-<form>-<R|K>-<S|A>-<YYYYMMDD>-<bank>-01.<txt|pdf>": code trimmed and upper-cased ("" is
// RBBPRK27), kind "" or "0" is R, S for REBPRK27.
std::string BuildVozavFilename(std::string_view kode_laporan, std::string_view form_code,
                               std::string_view jenis_laporan, std::string_view compact_date, bool is_pdf,
                               std::string_view sandi_bank);

// "H01|010201|<bank>|<YYYY-MM-DD>|<code>|<form>|<modalInti>|<kind>|<letter>"; the letter only
// when the kind is not "0", so a routine header ends "|". No line end.
std::string BuildVozavHeaderLine(std::string_view sandi_bank, std::string_view dashed_date,
                                 std::string_view kode_laporan, std::string_view form_code, int64_t modal_inti,
                                 std::string_view jenis_laporan, std::string_view kode_surat);

// One detail record over the form's text columns. No line end.
std::string BuildVozavDetailLine(const VozavRow& row, int64_t modal_inti, const FormMeta& form);

// "F01|…" and, for a form with F02, "F02|…"; none for a form without footer. No line ends.
std::vector<std::string> BuildVozavFooterLines(std::string_view f01, std::string_view f02, const FormMeta& form);

// Whether the narrative item `sandi` (trimmed) of the report's form is optional.
bool isOptionalNarrativeSandi(std::string_view kode_laporan, std::string_view form_code, std::string_view sandi);

// The run folders of the package runs (`<temp>/rbb_gen_<digits>`).
inline constexpr std::string_view kRbbRunPrefix = "rbb_gen_";

// The values every name of a package is made of, checked before anything touches the disk.
struct VozavNameValues {
  std::string kode_laporan;   // RBBPRK27 or REBPRK27
  std::string sandi_bank;     // trimmed, 1 to 10 digits
  std::string periode;        // digits and "-"
  std::string jenis_laporan;  // one digit ("" reads "0")
};
// Throws rovalt::InvalidInput "kodeLaporan tidak valid: <x>", "sandi bank tidak valid: <x>",
// "periode tidak valid: <x>" or "jenisLaporan tidak valid: <x>".
VozavNameValues CheckVozavNameValues(std::string_view kode_laporan, std::string_view sandi_bank,
                                     std::string_view periode, std::string_view jenis_laporan);

// "<code>_<YYYYMMDD>_<package folder>.zip", the package folder being YYYYMMDD_HHMMSS.
std::string BuildVozavZipName(std::string_view kode_laporan, std::string_view compact_date,
                              std::string_view package_folder);
// The download-name rule: (RBBPRK27|REBPRK27)_<8 digits>_<8 digits>_<6 digits>.zip.
bool IsVozavZipName(std::string_view name);

// The header values every file of a report carries.
struct VozavHeaderValues {
  std::string sandi_bank;
  std::string dashed_date;  // YYYY-MM-DD
  std::string kode_laporan;
  std::string jenis_laporan;
  std::string kode_surat;
  int64_t modal_inti = 0;
};

// The whole text file of one form: header, the rows in the given order (an optional narrative
// item with an empty cleaned `uraian` left out), the footers; every record ends CR LF.
std::string BuildVozavFile(const VozavHeaderValues& header, const FormMeta& form, const VozavRows& rows,
                           const VozavFooter& footer);

// What the checks read of a report.
struct VozavReportData {
  std::string kode_laporan;  // as received
  std::string sandi_bank;    // the one the file names use
  std::string jenis_laporan;
  std::string kode_surat;
  int64_t modal_inti = 0;
  std::map<std::string, VozavRows> rows;        // by form code; a form not read has none
  std::map<std::string, VozavFooter> footers;   // by form code
  std::map<std::string, int64_t> pdf_sizes;     // by form code; missing or negative: not found
};

// The findings in the rules' order (empty when none). Never throws on odd data: a missing row,
// form, cell or attachment counts empty or 0.
std::vector<ValidationItem> ValidateReportData(const VozavReportData& data);

// The narrative findings of one form appended to `out`.
void validateNarrativeForm(std::string_view kode_laporan, std::string_view form_code, const VozavRows& rows,
                           std::vector<ValidationItem>& out);

}  // namespace rovalt::rbb
