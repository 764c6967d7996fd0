#pragma once
// The position mapping of the core fill: which ledger accounts (by number prefix) make up which
// figure of the work paper, kept in `<main>`.`tks_mapping_pos` and editable by the user.
//
// Failure texts: "koneksi database belum diinisialisasi" without a pool, "gagal membuat tabel
// tks_mapping_pos: <cause>", "gagal query tks_mapping_pos: <cause>".

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::tks {

struct TksMappingPos {
  int64_t id = 0;
  std::string pos_key, nama_pos, kategori, prefix_kode_perk, keterangan;
  std::string updated_at;  // local time, YYYY-MM-DD HH:MM:SS
};
json::OrderedJson ToJson(const TksMappingPos& m);
json::OrderedJson ToJson(const std::vector<TksMappingPos>& list);
// The `mappings` list of a posted body; throws rovalt::Error on a value of the wrong kind.
std::vector<TksMappingPos> MappingsFromJson(const json::Json& body);

// The 31 seeded rows, in their insertion order.
const std::vector<TksMappingPos>& DefaultMappingSeeds();

// Balances by trimmed account number.
using BalanceByAccount = std::map<std::string, double, std::less<>>;
// The balances of every account beginning with each prefix of the list (split at ";", "," and
// blanks; a leading "-" subtracts). Overlapping prefixes count an account once per prefix.
double sumSaldoByPrefix(std::string_view list, const BalanceByAccount& balances);

}  // namespace rovalt::tks
