#pragma once
// The customer form's row rules: one core customer row and the run's five code maps in, the 19
// values of its `<prefix>_scv_nasabah` row out. Pure; no database, no shared state.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/utils/ref_mapping_manager.h"

namespace rovalt::scv {

// The customer query's columns the rules read, trimmed, NULL as "".
struct DnSource {
  std::string nasabah_id{};
  std::string nama_nasabah{};
  std::string jenis_debitur{};
  std::string no_id{};
  std::string gol_debitur{};
  std::string no_id_badan_hukum_usaha{};
  std::string nama_lengkap_pemegang_kuasa{};
  std::string jenis_id_pemegang_kuasa{};
  std::string no_id_pemegang_kuasa{};
  std::string nama_ibu_kandung{};
  std::string tgllahir{};
  std::string alamat{};
  std::string kota_kab{};
  std::string telepon{};
};

// The five code maps a run reads. With `loaded` set, the rules look codes up in the maps the
// process already holds (under its lock): the customer-keyed maps are as large as the customer
// list, and a copy per run would double them for the run's length. Without it (a run whose
// reload failed, the rule tests) the own maps below answer.
struct DnMappings {
  const utils::RefMappingManager* loaded = nullptr;
  utils::RefMappingManager::CodeMap kotakab;            // value list: kota_kab → code
  utils::RefMappingManager::CodeMap hub_dgn_bank;       // customer key → code
  utils::RefMappingManager::CodeMap hub_pihak_terkait;  // customer key → code
  utils::RefMappingManager::CodeMap gol_nasabah;        // customer key → code
  utils::RefMappingManager::CodeMap jenis_identitas;    // customer key → code
  bool Empty() const {
    return kotakab.empty() && hub_dgn_bank.empty() && hub_pihak_terkait.empty() &&
           gol_nasabah.empty() && jenis_identitas.empty();
  }
};

// In the table's column order (detail … gol_nasabah); nullopt is NULL.
inline constexpr const char* kDnColumns[] = {
    "detail",           "cif",          "nama",                    "jenis_id",
    "no_identitas",     "nama_ibu_kandung", "tgl_lahir",           "no_id_usaha",
    "nama_pemegang_kuasa", "jenis_id_pemegang_kuasa", "no_id_pemegang_kuasa", "alamat",
    "kota_kab",         "kewarganegaraan", "no_telp",              "flag_fraud",
    "hub_dgn_bank",     "hub_pihak_terkait", "gol_nasabah"};
inline constexpr size_t kDnWidth = std::size(kDnColumns);
using DnRow = std::array<std::optional<std::string>, kDnWidth>;

// The customer key: the id made name-safe, then trimmed ("" skips the row).
std::string DnKey(std::string_view nasabah_id);

// The row of customer `key` (DnKey of src.nasabah_id).
DnRow DnRowOf(const DnSource& src, const std::string& key, const DnMappings& maps);

// The row of a joint holder the update step adds for lack of a customer row: the same columns,
// its own rules (the person test on the debtor kind alone, identity number and telephone as
// read, 19000101 for no birth date, the representative's identity code from the value list
// `jenis_identitas_values`, a person's business fields NULL). `src.gol_debitur` is not read.
DnRow JointHolderRowOf(const DnSource& src, const std::string& key, const DnMappings& maps,
                       const utils::RefMappingManager::CodeMap& jenis_identitas_values);

// A birth date as YYYYMMDD: YYYY-MM-DD or YYYYMMDD that name a real day, else "19700101";
// the query's stand-in for a missing date, 19000101, also becomes 19700101.
std::string FormatBirthDate(std::string_view text);

}  // namespace rovalt::scv
