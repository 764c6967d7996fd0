/*
 * Builds the chart in two passes over the schema's `perkiraan` rows. The first copies them and
 * collects their codes; the second appends details under the qualifying groups, naming them from
 * the list that the code's first digit selects. The set of codes spans both passes, so a generated
 * code cannot repeat one already in the chart.
 */
#include "chart.h"

#include <cstdio>
#include <set>
#include <string>

namespace rovalt::demobank {
namespace {

// Column order of a `perkiraan` row: kode_perk, kode_induk, nama_perk, type_perk, g_or_d, d_or_k.
constexpr size_t kCode = 0, kName = 2, kType = 3, kGroup = 4, kSide = 5;

// In this list and the three below, position fixes the suffix: the first entry goes with "01", the
// tenth with "10". Each needs ten entries, since the loop reads them through a bare pointer.
const char* const kAssetDetails[] = {"Rupiah", "Pihak terkait", "Pihak tidak terkait",
                                     "Kantor pusat", "Kantor cabang", "Jangka pendek",
                                     "Jangka panjang", "Dalam penyelesaian", "Valuta asing",
                                     "Lainnya"};
const char* const kLiabilityDetails[] = {"Pihak terkait", "Pihak tidak terkait", "Perorangan",
                                         "Badan usaha", "Pemerintah daerah", "Lembaga keuangan",
                                         "Jangka pendek", "Jangka panjang", "Kantor cabang",
                                         "Lainnya"};
const char* const kIncomeDetails[] = {"Kredit mikro", "Kredit kecil", "Kredit menengah",
                                      "Kredit konsumsi", "Pihak terkait", "Pihak tidak terkait",
                                      "Kantor pusat", "Kantor cabang", "Tahun lalu", "Lainnya"};
const char* const kExpenseDetails[] = {"Kantor pusat", "Kantor cabang", "Direksi",
                                       "Dewan komisaris", "Pegawai tetap", "Pegawai kontrak",
                                       "Pihak ketiga", "Kendaraan", "Gedung", "Lainnya"};

}  // namespace

std::vector<CodeRow> ChartOfAccounts(const Schema& schema) {
  std::vector<CodeRow> fixed;
  std::set<std::string> codes;
  for (const CodeRow& row : schema.codes) {
    if (row.table != "perkiraan") continue;
    fixed.push_back(row);
    if (row.values.size() > kCode && row.values[kCode]) codes.insert(*row.values[kCode]);
  }
  std::vector<CodeRow> out = fixed;
  // Walks `fixed` while `out` grows, so appending cannot invalidate the row being read.
  for (const CodeRow& group : fixed) {
    if (group.values.size() <= kSide || !group.values[kCode] || !group.values[kName]) continue;
    const std::string& code = *group.values[kCode];
    // A null group flag compares unequal to "G", so that row is skipped too.
    if (code.size() != 3 || group.values[kGroup] != "G") continue;
    const char* const* details = nullptr;
    switch (code[0]) {
      case '1': details = kAssetDetails; break;
      case '2': details = kLiabilityDetails; break;
      case '4': details = kIncomeDetails; break;
      case '5': details = kExpenseDetails; break;
      default: continue;  // equity accounts are few and fixed by the articles of association
    }
    for (int i = 1; i <= 10; ++i) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "%02d", i);
      const std::string detail = code + suffix;
      // A taken code uses up its name: if "11003" exists, "11004" still gets the fourth entry.
      if (!codes.insert(detail).second) continue;
      out.push_back({"perkiraan",
                     {detail, code, *group.values[kName] + " - " + details[i - 1],
                      group.values[kType], std::string("D"), group.values[kSide]}});
    }
  }
  return out;
}

}  // namespace rovalt::demobank
