// The seed statements of the master tables, built from the fixed row lists and the narrative
// items. The values are literals of those constant lists only, never of a request.
#include <string>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_seed_data.h"

namespace rovalt::rbb {
namespace {

// The lists hold no quote today; doubling keeps a later label with one a valid literal.
std::string Lit(std::string_view s) {
  // A backslash is doubled along with the quote because MySQL reads it as an escape inside a
  // literal by default: a\b'c becomes 'a\\b''c'. Left single, a trailing backslash would swallow
  // the closing quote.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out.push_back(c);
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// Gives one INSERT per item, with uraian left empty on purpose: IsPlaceholderContent does not
// count codes with empty descriptions as placeholders, so a fresh seed is not taken for content to
// replace. The table name goes in unquoted, so pass constants only.
std::vector<std::string> NarrativeSeed(const std::string& table,
                                       const std::vector<NarrativeSandiMeta>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& it : items)
    out.push_back("INSERT INTO " + table + " (flag_detail, sandi, uraian) VALUES ('D01', " +
                  Lit(it.sandi) + ", '')");
  return out;
}

// The column list and the values must stay in step. The four amounts start at 0, which
// SyncForm0400FromTks treats as unfilled in proyeksi_des_prev.
std::vector<std::string> SixSeed(const std::string& table, const std::vector<MasterRow>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& r : rows)
    out.push_back("INSERT INTO " + table +
                  " (flag_detail, pos_pos, plus_minus, sandi, saldo_nov, proyeksi_des_prev, "
                  "proyeksi_jun, proyeksi_des) VALUES ('D01', " +
                  Lit(r.label) + ", " + Lit(r.plus_minus) + ", " + Lit(r.sandi) + ", 0, 0, 0, 0)");
  return out;
}

}  // namespace

std::map<std::string, std::vector<std::string>> GetMasterSeedQueriesByTable() {
  std::map<std::string, std::vector<std::string>> out;
  out["rbb_0100"] = NarrativeSeed("rbb_0100", Narrative0100());
  out["rbb_0200"] = NarrativeSeed("rbb_0200", Narrative0200());
  out["rbb_0500"] = NarrativeSeed("rbb_0500", Narrative0500());
  out["reb_0200"] = NarrativeSeed("reb_0200", NarrativeReb0200());
  // The row lists live in another translation unit, so call this only after static initialisation,
  // or they may still be empty.
  out["rbb_0310"] = SixSeed("rbb_0310", data::kRows0310);
  out["rbb_0320"] = SixSeed("rbb_0320", data::kRows0320);
  out["rbb_0330"] = SixSeed("rbb_0330", data::kRows0330);
  out["rbb_0400"] = SixSeed("rbb_0400", data::kRows0400);
  // The reference stays good while further tables are added, since a std::map does not move its
  // elements.
  auto& q0620 = out["rbb_0620"];
  for (const auto& r : data::kRows0620)
    q0620.push_back(
        "INSERT INTO rbb_0620 (flag_detail, komponen, sandi, baki_debet_nov, baki_debet_des_prev, "
        "proyeksi_jun, proyeksi_des) VALUES ('D01', " +
        Lit(r.label) + ", " + Lit(r.sandi) + ", 0, 0, 0, 0)");
  // Two percentage columns more than 0620, hence six zeros instead of four.
  auto& q0630 = out["rbb_0630"];
  for (const auto& r : data::kRows0630)
    q0630.push_back(
        "INSERT INTO rbb_0630 (flag_detail, komponen, sandi, baki_debet_nov, "
        "baki_debet_nov_persen, baki_debet_des_prev, proyeksi_jun, proyeksi_des, "
        "proyeksi_des_persen) VALUES ('D01', " +
        Lit(r.label) + ", " + Lit(r.sandi) + ", 0, 0, 0, 0, 0, 0)");
  return out;
}

const std::vector<MasterRow>& MasterRows(std::string_view master_table) {
  // Static, so the reference returned for an unknown or narrative table outlives the call.
  static const std::vector<MasterRow> kNone;
  if (master_table == "rbb_0310") return data::kRows0310;
  if (master_table == "rbb_0320") return data::kRows0320;
  if (master_table == "rbb_0330") return data::kRows0330;
  if (master_table == "rbb_0400") return data::kRows0400;
  if (master_table == "rbb_0620") return data::kRows0620;
  if (master_table == "rbb_0630") return data::kRows0630;
  return kNone;
}

}  // namespace rovalt::rbb
