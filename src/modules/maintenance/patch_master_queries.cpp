/*
 * Turns embedded SQL text into the ordered statement lists of the patcher. CoreQueries and
 * BuildMasterQueries cut the data into single statements and put the database name in;
 * PrepareMasterQuery then decides for one master statement whether it is skipped or rewritten,
 * matching on the form NormalizeQuery gives.
 */
#include "modules/maintenance/patch_master_queries.h"

#include <cctype>
#include <regex>

#include "pkg/utils/strings.h"

namespace rovalt::service::patch {
namespace {

constexpr std::string_view kCore =
#include "modules/maintenance/patch_data/core.inc"
    ;
constexpr std::string_view kList1Head =
#include "modules/maintenance/patch_data/list1_head.inc"
    ;
constexpr std::string_view kOboxCredit =
#include "modules/maintenance/patch_data/obox_credit.inc"
    ;
constexpr std::string_view kOboxEntryBuku =
#include "modules/maintenance/patch_data/obox_entry_buku.inc"
    ;
constexpr std::string_view kOboxLiquidity =
#include "modules/maintenance/patch_data/obox_liquidity.inc"
    ;
constexpr std::string_view kOboxMapping =
#include "modules/maintenance/patch_data/obox_mapping.inc"
    ;
constexpr std::string_view kLtbpr =
#include "modules/maintenance/patch_data/ltbpr.inc"
    ;
constexpr std::string_view kScv =
#include "modules/maintenance/patch_data/scv.inc"
    ;

// The search resumes after the inserted text, so a replacement that contains the searched text
// cannot loop. `from` must not be empty.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

// The data files end every statement with ";" at a line end; no statement holds one inside.
void AppendStatements(std::vector<std::string>& out, std::string_view data,
                      std::string_view placeholder, const std::string& value) {
  // For "a;\nb;\n" the cuts fall at 1 and 4 and give "a" and "b"; start then reaches 6, the size,
  // and the loop ends. Text after the last separator counts as a statement of its own.
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find(";\n", start);
    if (end == std::string_view::npos) end = data.size();
    std::string stmt(utils::TrimSpace(
        ReplaceAll(std::string(data.substr(start, end - start)), placeholder, value)));
    if (!stmt.empty()) out.push_back(std::move(stmt));
    start = end + 2;
  }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<std::string> CoreQueries(const std::string& reporting_db) {
  std::vector<std::string> out;
  AppendStatements(out, kCore, "__REPORT_DB__", reporting_db);
  return out;
}

std::vector<std::string> BuildMasterQueries(const std::string& main_db, bool has_entry_buku,
                                            bool has_mapping) {
  std::vector<std::string> out;
  const auto add = [&](std::string_view data) {
    AppendStatements(out, data, "__TARGET_DB__", main_db);
  };
  add(kList1Head);
  add(kOboxCredit);
  // With the table present its list is left out here but still comes once further down.
  if (!has_entry_buku) add(kOboxEntryBuku);
  add(kOboxLiquidity);
  if (!has_mapping) add(kOboxMapping);
  // List 5 repeats every OBOX statement so that the existence checks above only shorten a run.
  add(kLtbpr);
  add(kOboxCredit);
  add(kOboxEntryBuku);
  add(kOboxLiquidity);
  add(kOboxMapping);
  add(kScv);
  return out;
}

// "create  table\n obx_a" becomes "CREATE TABLE OBX_A". Leading space shrinks to one blank and is
// not removed, so the prefix tests below need trimmed input, which AppendStatements delivers.
std::string NormalizeQuery(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  bool in_space = false;
  for (char c : sql) {
    // The cast matters: isspace and toupper are undefined for negative char values, which bytes
    // above 127 can be.
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!in_space) out.push_back(' ');
      in_space = true;
      continue;
    }
    in_space = false;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::optional<std::string> PrepareMasterQuery(std::string_view sql) {
  // The normalised copy serves only for matching. The edits below work on the original text, so
  // the letter case of literals and comments in it survives.
  const std::string norm = NormalizeQuery(sql);
  for (std::string_view p : {"DROP TABLE IF EXISTS OBX_", "DROP TABLE OBX_",
                             "DROP TABLE IF EXISTS SCV_REF_", "DROP TABLE SCV_REF_"}) {
    if (StartsWith(norm, p)) return std::nullopt;
  }
  std::string out(sql);
  // Since the drop before such a creation is skipped, the table may well exist, and a plain CREATE
  // would fail on it. "create table obx_a (...) engine = MyISAM" ends as "CREATE TABLE IF NOT
  // EXISTS obx_a (...) ENGINE=InnoDB".
  if ((StartsWith(norm, "CREATE TABLE OBX_") || StartsWith(norm, "CREATE TABLE SCV_REF_")) &&
      norm.find("IF NOT EXISTS") == std::string::npos) {
    static const std::regex kCreate(R"(CREATE\s+TABLE)", std::regex::icase);
    out = std::regex_replace(out, kCreate, "CREATE TABLE IF NOT EXISTS");
  }
  static const std::regex kMyisam(R"(ENGINE\s*=\s*MyISAM)", std::regex::icase);
  out = std::regex_replace(out, kMyisam, "ENGINE=InnoDB");
  out = ReplaceAll(std::move(out), "DEFAULT CHARSET=latin1", "DEFAULT CHARSET=utf8");
  out = ReplaceAll(std::move(out), "DEFAULT CHARSET=utf8mb4", "DEFAULT CHARSET=utf8");
  return out;
}

}  // namespace rovalt::service::patch
