#pragma once
// The rows of one form of a report and its footer texts: read, save one row (each cell converted
// to its column's type), delete one row, read and save the footers. Free functions over the
// service; the cell rules are shared with the batch save.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "modules/rbb/rbb_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb {

// Runs after a save or delete of a form that feeds calculated forms (prefix, trimmed form code).
// Its outcome never changes the save's answer; an empty function does nothing.
using CascadeFn =
    std::function<void(const Context&, const std::string& prefix, const std::string& form_code)>;

// "rbb_<form>" or "reb_<form>": by the code when it names one of the two, else by this module's
// register row of the prefix (FindReport), else by which table exists. The prefix must be checked.
std::string resolveTableName(RbbService& svc, const Context& ctx, std::string_view prefix,
                             std::string_view form_code, std::string_view kode_laporan);

// The rows, ordered by id, keys lower-cased; an empty list when the table does not exist.
// Throws InvalidInput for a bad prefix or a form not in the catalogue.
nlohmann::ordered_json GetFormData(RbbService& svc, const Context& ctx, std::string_view prefix,
                                   std::string_view form_code, std::string_view kode_laporan);

// Inserts (no positive lower-case `id`) or updates one row; returns its id. The row stands when
// the recalculation after it fails; its cause goes to `*warning` (when given) for the reply.
int64_t SaveFormData(RbbService& svc, const Context& ctx, std::string_view prefix,
                     std::string_view form_code, const nlohmann::json& row,
                     std::string_view kode_laporan, const CascadeFn& cascade = {},
                     std::string* warning = nullptr);

void DeleteFormData(RbbService& svc, const Context& ctx, std::string_view prefix,
                    std::string_view form_code, int64_t id, std::string_view kode_laporan,
                    const CascadeFn& cascade = {});

struct FooterTexts {
  std::string alasan;
  std::string strategi;
};
FooterTexts GetFooter(RbbService& svc, const Context& ctx, std::string_view prefix,
                      std::string_view form_code);
void SaveFooter(RbbService& svc, const Context& ctx, std::string_view prefix,
                std::string_view form_code, const std::string& alasan, const std::string& strategi);

// The value bound for one cell: `data_type` lower-case as the catalogue names it.
db::Value normalizeCellForDB(std::string_view column, const nlohmann::json& value,
                             std::string_view data_type, bool nullable);
// "Rp 1.500.000" → "1500000", "1.234,56" → "1234.56", "15%" → "15".
std::string cleanNumericString(std::string_view text);
// (value, value > 0): a number truncated, a text read as a whole decimal ("12.0" → 0).
std::pair<int64_t, bool> parseIDValue(const nlohmann::json& value);
// A JSON number as its shortest text, with an exponent below 1e-4 and from 1e6 ("1e+06").
std::string ShortestNumberText(double v);

}  // namespace rovalt::rbb
