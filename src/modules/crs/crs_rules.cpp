// The pure rules of the CRS calculations: who is an entity, which number identifies a holder,
// the nationality written, the reporting identities, and the review order.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "modules/crs/crs_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {

bool isEntitasNasabah(const RawSimpananRow& row) {
  if (row.jenis_debitur == "1" || row.jenis_debitur == "2") return true;
  if (!row.no_id_badan_usaha.empty() && row.no_id_badan_usaha != "0" &&
      row.no_id_badan_usaha != "-") {
    return true;
  }
  // The nine-digit cap keeps the value within a 32-bit long. 9100 and 9699 both count as entities,
  // 9700 does not, and a longer digit string falls through to the name test.
  const std::string group = cleanDigits(row.gol_debitur);
  if (!group.empty() && group.size() <= 9) {
    const long g = std::strtol(group.c_str(), nullptr, 10);
    if (g >= 9100 && g <= 9699) return true;
  }
  // Each prefix ends in a space or a dot, so PT MAJU matches but a name such as PTOLEMY does not.
  static const char* const kPrefixes[] = {"PT ",  "PT.",  "CV ",       "CV.",      "UD ",   "UD.",
                                          "KOPERASI ", "YAYASAN ", "BPR ", "BANK ", "FIRMA "};
  const std::string name = utils::Upper(utils::TrimSpace(row.nama_nasabah));
  for (const char* p : kPrefixes) {
    if (name.rfind(p, 0) == 0) return true;
  }
  return false;
}

// A 15-digit tax number gives way to card digits and is used only when there are none, so the
// result is not always sixteen digits long.
std::string resolveIDPemegangRek(const std::string& npwp, const std::string& no_id) {
  const std::string tax = cleanDigits(npwp);
  if (tax.size() == 16) return tax;
  const std::string card = cleanDigits(no_id);
  if (!card.empty()) return card;
  return tax.empty() ? "0000000000000000" : tax;
}

std::string resolveKewarganegaraan(const std::string& loaded, const CrsNasabahExt& ext) {
  const std::string n = utils::Upper(utils::TrimSpace(loaded));
  // For WNA the compliance record decides: a tax country of SG gives SG, a blank one gives ID. The
  // country is trimmed but keeps its stored case.
  if (n == "WNA") {
    const std::string c(utils::TrimSpace(ext.negara_domisili_pajak));
    return c.empty() ? "ID" : c;
  }
  if (n.size() == 2) return n;
  return "ID";
}

// Year 2024 and n 42 give 2024, the tax number, then 0000042, the tail that maxIdentitasNumber
// reads back.
std::string formatIdentitas(const std::string& tahun, const std::string& npwp, int64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%07lld", static_cast<long long>(n));
  return tahun + npwp + buf;
}

int64_t maxIdentitasNumber(const std::vector<std::string>& identities) {
  int64_t max = 0;
  for (const std::string& id : identities) {
    if (id.size() < 7) continue;
    const std::string_view tail = std::string_view(id).substr(id.size() - 7);
    if (!std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    max = std::max<int64_t>(max, std::strtoll(std::string(tail).c_str(), nullptr, 10));
  }
  return max;
}

bool npwpUsable(const std::string& digits) {
  return digits.size() == 16 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         digits != "0000000000000000";
}

void sortDomestik(std::vector<CrsDomestikItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const CrsDomestikItem& a, const CrsDomestikItem& b) {
                     if (a.is_included != b.is_included) return a.is_included;
                     // Rows of one customer are ordered by balance before totals are compared,
                     // which needs all of them to carry the same total_saldo_cif. With A at 300
                     // and 200 (total 500) and B at 400, the order is A 300, A 200, B 400.
                     if (a.nomor_cif == b.nomor_cif) return a.saldo_atau_nilai > b.saldo_atau_nilai;
                     if (a.total_saldo_cif != b.total_saldo_cif) {
                       return a.total_saldo_cif > b.total_saldo_cif;
                     }
                     return a.nomor_cif < b.nomor_cif;
                   });
}

}  // namespace rovalt::crs
