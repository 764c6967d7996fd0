#pragma once
// The read-only checks of a LAPBUL report: the twelve cross-form rules (validasi silang) and the
// month-over-month comparison (komparasi) of two reports, both over the report's form tables in
// the reporting database.
//
// Safety: a report prefix must be empty or `YYYYMM_k` (else rovalt::Error
// "prefix tabel tidak valid: <prefix>" before any SQL); table names are back-quoted, the office
// code and positions travel as bound values.
//
// A check never fails for want of data. In the comparison a missing table or a failing query
// counts 0 (or an empty list); in the cross-validation the item that needs it fails instead
// ("Tabel <t> tidak ditemukan", "Gagal membaca <t>: <cause>"), so that an empty report can never
// read as consistent.
//
// Thread-safe: requests share only the target record.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/lapbul/lapbul_target.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

struct ValidasiItem {
  std::string id, kategori, form_induk, form_rincian;
  double nilai_induk = 0, nilai_rincian = 0, selisih = 0;
  bool is_match = false;
  std::string keterangan, saran;
};

struct ValidasiResult {
  std::string periode, prefix_table, sandi_kantor;
  int total_aturan = 12, total_lolos = 0, total_selisih = 0;
  std::string status_keseluruhan;
  std::vector<ValidasiItem> items;
};

struct MetricKomparasi {
  std::string label;
  double nilai_lalu = 0, nilai_ini = 0, delta = 0, pct_change = 0;
  bool is_percentage = false;
  std::string status;
  bool warning = false;
};

struct MatriksKreditItem {
  std::string kolektibilitas, nama_kol;
  double saldo_lalu = 0, saldo_ini = 0, delta = 0, pct_change = 0;
};

struct DebiturDowngrade {
  std::string no_rekening, nomor_cif, nama_debitur, kol_lalu, kol_ini;
  double baki_debet_lalu = 0, baki_debet_ini = 0;
};

struct PosFluktuatif {
  std::string sandi_pos, deskripsi, form;
  double saldo_lalu = 0, saldo_ini = 0, delta = 0, pct_change = 0;
};

struct KomparasiResult {
  std::string periode_ini, periode_lalu, sandi_kantor;
  std::vector<MetricKomparasi> ringkasan;
  std::vector<MatriksKreditItem> matriks_kredit;
  std::vector<DebiturDowngrade> downgrade_alert;  // empty: JSON null
  std::vector<PosFluktuatif> pos_fluktuatif;      // empty: JSON null
};

// The records in their reply's key order.
json::OrderedJson ToJson(const ValidasiResult& r);
json::OrderedJson ToJson(const KomparasiResult& r);

// The metric rule: delta, the change in percent (0 when |previous| ≤ 0.0001) rounded to two
// decimals halves away from zero, the status ("up"/"down"/"flat" beyond ±0.0001) and the warning
// (|change| > 20 before rounding).
MetricKomparasi BuildMetric(const std::string& label, bool is_percentage, double lalu, double ini);

// x rounded to two decimals, halves away from zero.
double Round2(double x);

// One sum over a form table: the value (0 when none) or why it could not be read.
struct FormSum {
  double value = 0;
  std::optional<std::string> fault;  // "Tabel <t> tidak ditemukan" / "Gagal membaca <t>: <cause>"
};

class ValidasiKomparasiService {
 public:
  explicit ValidasiKomparasiService(std::shared_ptr<TargetHolder> target)
      : target_(std::move(target)) {}

  // The twelve rules VAL-01…VAL-12 for the office ("" and "all" in any case: the whole bank,
  // queried as "000"). Throws only the prefix refusal and "database utama belum terhubung".
  ValidasiResult GetValidasiSilang(const Context& ctx, const std::string& prefix,
                                   const std::string& office);

  // The two reports side by side for the office ("" → "000"; only "000" is the whole bank).
  // Throws only the prefix refusals and "database utama belum terhubung".
  KomparasiResult GetKomparasi(const Context& ctx, const std::string& prefix_ini,
                               const std::string& prefix_lalu, const std::string& periode_ini,
                               const std::string& periode_lalu, const std::string& office);

  // `<reporting db>`.`[prefix_]table`, quoted.
  static std::string getTableName(const Target& t, const std::string& table,
                                  const std::string& prefix);
  // Whether the reporting database lists `[prefix_]table`; a failed lookup counts as missing.
  static bool tableExists(db::Pool& pool, const Target& t, const std::string& table,
                          const std::string& prefix);
  // SUM(expr) over the rows meeting `where` ("" for all).
  static FormSum querySum(db::Pool& pool, const Target& t, const std::string& table,
                          const std::string& prefix, const std::string& expr,
                          const std::string& where, const std::vector<db::Value>& args);

 private:
  std::shared_ptr<TargetHolder> target_;
};

// Throws rovalt::InvalidInput "prefix tabel tidak valid: <prefix>" unless empty or `YYYYMM_k`.
void CheckReportPrefix(const std::string& prefix);

}  // namespace rovalt::lapbul
