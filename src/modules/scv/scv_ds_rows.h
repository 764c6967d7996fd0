#pragma once
// One deposit row of the customer view: a savings account or time deposit read from the deposit
// source query, measured against the LPS guarantee rate of when its funds were placed or last
// rolled over, with its accrued interest and, for a joint account, one share row per holder.
// Database-free: the rates, accruals and rollovers come through DepositLookups.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/scv/scv_deposito_helper.h"
#include "modules/scv/scv_row_read.h"
#include "pkg/database/database.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::scv {

// What a deposit row asks of the deposit helper; dates as YYYYMMDD or YYYY-MM-DD texts.
class DepositLookups {
 public:
  virtual ~DepositLookups() = default;
  // The LPS guarantee rate on the date.
  virtual double RateAt(const std::string& date) = 0;
  // The account's accrued interest up to the date; 0 when none.
  virtual int64_t Accrual(const std::string& account, const std::string& date) = 0;
  // The account's last rollover on or before the date, and its first on or after it; nullptr
  // when none.
  virtual Rollover LastRollover(const std::string& account, const std::string& date) = 0;
  virtual Rollover NextRollover(const std::string& account, const std::string& date) = 0;
};

// The process's deposit helper seen as DepositLookups, after its Preload for the run's date (a
// lookup on a miss loads, and may throw, as the helper's do). The helper must outlive it.
class DepositoHelperLookups final : public DepositLookups {
 public:
  explicit DepositoHelperLookups(DepositoHelper& helper) : helper_(helper) {}
  double RateAt(const std::string& date) override;
  int64_t Accrual(const std::string& account, const std::string& date) override;
  Rollover LastRollover(const std::string& account, const std::string& date) override;
  Rollover NextRollover(const std::string& account, const std::string& date) override;

 private:
  DepositoHelper& helper_;
};

// The columns an account row fills, in the order of the table registry's "DSN" entry, and those
// of a share row ("DSJ"); the auto-increment ids are left to the tables.
inline constexpr std::array<std::string_view, 19> kSimpananColumns = {
    "detail",         "klasifikasi_rekening", "jml_pemilik",
    "cif",            "jenis_simpanan",       "no_rekening",
    "status_dana",    "tgl_mulai",            "jenis_tingkat_bunga",
    "tingkat_bunga",  "cashback",             "tingkat_bunga_lps",
    "kategori_bunga_simpanan", "saldo",       "nominal_blokir",
    "alasan_blokir",  "bunga_accrual",        "tgl_accrual_terakhir",
    "tgl_jt"};
inline constexpr std::array<std::string_view, 4> kSimpananJointColumns = {
    "detail", "cif", "no_rekening", "persen_kepemilikan"};

struct SimpananRow {
  std::vector<db::Value> account;              // kSimpananColumns
  std::vector<std::vector<db::Value>> shares;  // kSimpananJointColumns each; empty unless joint
};

// The run's settings: the texts put in front of the reported number of savings ("TAB") and
// time deposits ("DEP"); empty for none.
struct SimpananPrefixes {
  std::string tab;
  std::string dep;
};

// Builds the rows of one report date. Not thread-safe beyond what `lookups` is; one per run.
class SimpananRowBuilder {
 public:
  // `report_date` is the month's end as YYYY-MM-DD; its LPS rate is asked once, here (a
  // failure of the lookups is thrown as they throw it).
  SimpananRowBuilder(DepositLookups& lookups, TextCleaner name_safe, SimpananPrefixes prefixes,
                     std::string report_date);

  // The account row and its shares for one deposit source row (columns by name: joint_account,
  // nasabah_id, jenis_simpanan, no_rekening, status_dana, tgl_register, jenis_tingkat_bunga,
  // suku_bunga, cashback, saldo_akhir, saldo_blokir, alasan_blokir, tgl_jt). Accruals and
  // rollovers are asked under the account's own number; the prefix goes on the reported number
  // only. Shares: the holder first, then the co-holders in the order the joint list names them.
  SimpananRow Build(const utils::RowMap& row) const;

 private:
  DepositLookups& lookups_;
  TextCleaner name_safe_;
  SimpananPrefixes prefixes_;
  std::string date_;   // D, YYYY-MM-DD
  double base_rate_;   // the rate on D
};

}  // namespace rovalt::scv
