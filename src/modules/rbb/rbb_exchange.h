#pragma once
// The plan's exchange with people outside the page: the workbook a report is written to and read
// back from, and the ready-made narrative texts of the narrative forms. Free functions over the
// service; each runs on its request and shares nothing between requests.
//
// The import is one transaction over every form of the workbook: a sheet that cannot be written
// leaves every table as it was, so staff never see half a plan.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb {

// ---- Workbook export ----

struct ExportRequest {
  std::string prefix, kode_laporan, periode, sandi_bank, nomor_surat;
  int64_t modal_inti = 0;  // 0: unknown
};
// The resolved identity the workbook was written with.
struct ExportResult {
  std::string kode_laporan, periode;
};
// Writes the whole workbook to `path`. Throws rovalt::Error (the cause) when it cannot be built;
// nothing is sent before it is complete.
ExportResult ExportExcelWithMeta(RbbService& svc, const Context& ctx, ExportRequest req,
                                 const std::string& path);

// A coded cell as the page shows it: "code - label", the bare code when the list lacks it, the
// trimmed value for a column without a list.
std::string formatRefForForm(std::string_view form_code, std::string_view column,
                             std::string_view value);
// The label of the narrative item `sandi` of the form's list; "" when none.
std::string lookupNarrativeLabel(std::string_view kode_laporan, std::string_view form_code,
                                 std::string_view sandi);

// ---- Workbook import ----

// An uploaded workbook is at most this large.
inline constexpr uint64_t kMaxWorkbookBytes = uint64_t{100} << 20;
inline constexpr const char* kWorkbookTooLarge = "Ukuran file Excel maksimal 100 MB";

std::string detectImportKodeLaporan(RbbService* svc, const Context& ctx, std::string_view prefix,
                                    std::string_view kode, const std::vector<std::string>& sheets);
// The form's sheet (its own name), "" when none.
std::string findMatchingExcelSheet(const std::vector<std::string>& sheets,
                                   std::string_view form_code, bool realisasi);

// One cell value of an imported record: text, whole number, amount or NULL.
struct ImportCell {
  enum class Kind { kText, kInt, kFloat, kNull } kind = Kind::kNull;
  std::string text;
  int64_t i = 0;
  double f = 0;
};
struct ImportRecord {
  uint32_t sheet_row = 0;
  std::map<std::string, ImportCell> cells;  // by column; always flag_detail "D01"
};
struct SheetImportData {
  std::vector<std::string> mapped;  // the columns the sheet's header maps, besides the flag
  std::vector<ImportRecord> records;
  bool has_f01 = false, has_f02 = false;
  std::string f01, f02;
};
// The rows of one sheet, in order, to one form's records and footers.
class SheetExtractor {
 public:
  explicit SheetExtractor(const FormMeta& form) : form_(form) {}
  // The header search (first: the "Kolom N" markers; `labels`: the labels of the form).
  bool FindHeader(const std::vector<std::string>& cells, bool labels);
  void Row(uint32_t number, const std::vector<std::string>& cells);
  SheetImportData Take() { return std::move(data_); }
  bool has_header() const { return !map_.empty(); }

 private:
  const FormMeta& form_;
  std::map<size_t, std::string> map_;  // sheet column → database column
  int flag_col_ = -1;
  int isian_col_ = -1;
  SheetImportData data_;
};

struct ImportResult {
  std::string kode_laporan;
  std::map<std::string, int64_t> counts;  // by form code, forms with a sheet
};
// Reads the workbook and writes every form it holds in one transaction; the first failure rolls
// it all back and throws rovalt::Error "gagal mengimpor Form <code> baris <n>: <cause>". A plan
// is recalculated afterwards.
ImportResult ImportExcelWithMeta(RbbService& svc, const Context& ctx, std::string_view prefix,
                                 std::string_view kode, std::string_view bytes);

// ---- Narratives ----

struct NarrativeSuggestion {
  std::string sandi, label;
  std::vector<std::string> uraian;
};
struct NarrativeResponse {
  std::string form_code, gaya;
  std::vector<NarrativeSuggestion> suggestions;
  RbbProjectionSummary summary;
};
nlohmann::ordered_json ToJson(const NarrativeResponse& r);

// Percentage growth with two decimals; 100 from nothing to something, 0 from nothing to nothing.
double calcGrowth(double previous, double current);

NarrativeResponse GenerateSmartNarratives(RbbService& svc, const Context& ctx,
                                          std::string_view prefix, std::string_view form_code,
                                          std::string_view gaya);
// Stores the suggestions in one transaction: the rows of the suggested items are replaced, the
// rows of other items kept. Returns the rows written.
int64_t ApplySmartNarratives(RbbService& svc, const Context& ctx, std::string_view prefix,
                             std::string_view form_code, std::string_view gaya);

}  // namespace rovalt::rbb
