#pragma once
// The OBOX account mapping (`obx_mapping`): the one reader of its `kode_perk` lists, which every
// form that reads the mapping goes through, and the two endpoints the mapping screen calls.
//
// A `kode_perk` list holds account codes (or interbank account numbers) separated by ";" or ",":
// the installer's older seeds joined codes with ",", the mapping screen appends with ";", and
// both must read alike. Blanks around an element are ignored, empty elements skipped, and an
// element written with a leading "-" is subtracted.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/router.h"
#include "modules/common/report_target.h"
#include "pkg/database/database.h"

namespace rovalt::obox {

// One element of a list: the code without its sign, and +1 or -1.
struct SignedCode {
  std::string code;
  int sign = 1;
  bool operator==(const SignedCode&) const = default;
};

// The elements of `list` in their order. "20701; -20703" gives {20701, +1}, {20703, -1};
// ";;", "" and " - " give nothing. Pure; thread-safe.
std::vector<SignedCode> ParseKodePerkList(std::string_view list);

// Whether `code` (trimmed) is one of the list's elements, compared whole and without its sign:
// "10" is not in "101;10102". An empty code is in no list.
bool ListHasCode(std::string_view list, std::string_view code);

// The signed sum of `amount(code)` over the list's elements, each element counted once per
// occurrence.
template <class AmountFn>
double SumSigned(const std::vector<SignedCode>& codes, AmountFn&& amount) {
  double sum = 0;
  for (const auto& c : codes) sum += c.sign * amount(c.code);
  return sum;
}

// One mapping row as the calculators read it (NULL texts as "", a NULL weight as 0).
struct MappingRow {
  int64_t id = 0;
  std::string kode_sandi, deskripsi, kode_perk;
  double bobot = 0;
};

// The rows of `group` ("OP001", "LQ00602"...) in id order, read on the calculator's own
// connection from the mapping table wherever it lives. A failed read is the run's failure:
// throws rovalt::Error "gagal membaca obx_mapping: <cause>" (a group without rows is no failure).
std::vector<MappingRow> ReadMappingGroup(db::Conn& conn, const service::ReportTarget& target,
                                         std::string_view group);

// The mapping tabs of the screen and the groups each one shows and saves; null when `tab` is not
// exactly one of "op001", "op002", "lq005", "lq006" (lower case).
const std::vector<std::string>* MappingTabGroups(std::string_view tab);

// GET /mapping answers a bare object, keys lq005, lq006, op001, op002, each an array of the tab's rows
// {deskripsi, form, id, kode_perk, sandi_pos} ordered by id; rows without a position code are
// left out and a tab whose read fails is an empty array.
//
// POST /mapping {tab, rows}: in one transaction sets `kode_perk` and `deskripsi` of each sent row's id,
// only inside the tab's groups; "Berhasil update <n> baris pada <tab>." where n counts the sent
// rows whose id was found there. A body that is not a JSON object: 400 "99" "Payload JSON tidak
// valid"; an unknown tab: 400 "99" "Tab '<tab>' tidak dikenali"; a database failure: 500 "99",
// nothing written.
void HandleGetMapping(const service::ReportTargetHolder& target, http::Response& res);
void HandleUpdateMapping(const service::ReportTargetHolder& target, http::Request& req,
                         http::Response& res);

}  // namespace rovalt::obox
