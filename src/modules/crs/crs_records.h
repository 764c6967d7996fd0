#pragma once
// The CRS records exchanged with the page and used inside the service, with their JSON keys in
// the order the page and the exports expect. Each record has one field list (Visit) that both
// the JSON writer and the JSON reader walk, so keys and order cannot drift apart.
//
// Reading is strict: a member of the wrong JSON type (a text where a number belongs, a number
// where a text belongs) makes the whole record unreadable; absent and null members keep the
// field's empty value. Stateless and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::crs {

// The five tables, in the order they are created.
inline constexpr const char* kTableLaporan = "rovalt_crs_laporan";
inline constexpr const char* kTableNasabahExt = "rovalt_crs_nasabah_ext";
inline constexpr const char* kTableDomestik = "rovalt_crs_domestik";
inline constexpr const char* kTableControllingPerson = "rovalt_crs_controlling_person";
inline constexpr const char* kTableInternasional = "rovalt_crs_internasional";

struct CrsLaporan {
  std::string id, tahun_data, urutan, jenis_laporan, status;
  bool is_nihil = false;
  std::string keterangan, created_at;
  template <class S, class F> static void Visit(S& r, F&& f) {
    f("id", r.id); f("tahun_data", r.tahun_data); f("urutan", r.urutan);
    f("jenis_laporan", r.jenis_laporan); f("status", r.status); f("is_nihil", r.is_nihil);
    f("keterangan", r.keterangan); f("created_at", r.created_at);
  }
};

struct CrsConfig {
  std::string npwp_lk_pelapor, nama_lk_pelapor, alamat_lk, kota_lk, kode_pos_lk, jenis_lk;
  double threshold_op = 0;
  template <class S, class F> static void Visit(S& r, F&& f) {
    f("npwp_lk_pelapor", r.npwp_lk_pelapor); f("nama_lk_pelapor", r.nama_lk_pelapor);
    f("alamat_lk", r.alamat_lk); f("kota_lk", r.kota_lk); f("kode_pos_lk", r.kode_pos_lk);
    f("jenis_lk", r.jenis_lk); f("threshold_op", r.threshold_op);
  }
};

struct CrsSummaryResponse {
  std::string tahun_data;
  int64_t total_rek_domestik = 0, included_rek_domestik = 0;
  double total_saldo_domestik = 0, total_bunga_domestik = 0;
  int64_t total_cp_domestik = 0, total_rek_internasional = 0;
  double total_saldo_intl = 0, total_bunga_intl = 0;
  template <class S, class F> static void Visit(S& r, F&& f) {
    f("tahun_data", r.tahun_data); f("total_rek_domestik", r.total_rek_domestik);
    f("included_rek_domestik", r.included_rek_domestik);
    f("total_saldo_domestik", r.total_saldo_domestik);
    f("total_bunga_domestik", r.total_bunga_domestik); f("total_cp_domestik", r.total_cp_domestik);
    f("total_rek_internasional", r.total_rek_internasional);
    f("total_saldo_intl", r.total_saldo_intl); f("total_bunga_intl", r.total_bunga_intl);
  }
};

struct CrsControllingPerson {
  int64_t id = 0;
  std::string tahun_data, identitas_unik, cif, no_rekening, nama_cp, kode_negara_cp,
      tempat_lahir_cp, tgl_lahir_cp, npwp_tin_cp, nik_cp, pasport_cp, alamat_domisili_cp,
      alamat_korespondensi_cp, self_cert_cp, role_cp;
  template <class S, class F> static void Visit(S& r, F&& f) {
    f("id", r.id); f("tahun_data", r.tahun_data); f("identitas_unik", r.identitas_unik);
    f("cif", r.cif); f("no_rekening", r.no_rekening); f("nama_cp", r.nama_cp);
    f("kode_negara_cp", r.kode_negara_cp); f("tempat_lahir_cp", r.tempat_lahir_cp);
    f("tgl_lahir_cp", r.tgl_lahir_cp); f("npwp_tin_cp", r.npwp_tin_cp); f("nik_cp", r.nik_cp);
    f("pasport_cp", r.pasport_cp); f("alamat_domisili_cp", r.alamat_domisili_cp);
    f("alamat_korespondensi_cp", r.alamat_korespondensi_cp); f("self_cert_cp", r.self_cert_cp);
    f("role_cp", r.role_cp);
  }
};

// The columns of a row of `rovalt_crs_domestik` but the two times, in table order, then the
// customer's total and the controlling persons (the latter left out of JSON when empty).
struct CrsDomestikItem {
  int64_t id = 0;
  std::string tahun_data, identitas_unik, jenis_data, identitas_unik_koreksi,
      jenis_lembaga_keuangan, nomor_cif, nomor_rekening, jenis_simpanan, sts_rekening,
      jenis_pemegang_rekening, mata_uang;
  double saldo_atau_nilai = 0, akumulasi_debit = 0, akumulasi_kredit = 0, deviden = 0, bunga = 0,
         ph_bruto = 0, ph_lainnya = 0;
  std::string nama_pemegang_rek, nama_lain_pemegang_rek, id_pemegang_rek, tin_pemegang_rek,
      paspor_pemegang_rek, nib, akta_pemegang_rek, kewarganegaraan_pemegang_rek,
      tempat_lahir_pemegang_rek, tgl_lahir_pemegang_rek, alamat_dom_pemegang_rek,
      alamat_usaha_pemegang_rek, alamat_korespondensi;
  bool is_included = false;
  double total_saldo_cif = 0;
  std::vector<CrsControllingPerson> pengendali_entitas;
  // The table's columns (no `total_saldo_cif`, no persons).
  template <class S, class F> static void VisitColumns(S& r, F&& f) {
    f("id", r.id); f("tahun_data", r.tahun_data); f("identitas_unik", r.identitas_unik);
    f("jenis_data", r.jenis_data); f("identitas_unik_koreksi", r.identitas_unik_koreksi);
    f("jenis_lembaga_keuangan", r.jenis_lembaga_keuangan); f("nomor_cif", r.nomor_cif);
    f("nomor_rekening", r.nomor_rekening); f("jenis_simpanan", r.jenis_simpanan);
    f("sts_rekening", r.sts_rekening); f("jenis_pemegang_rekening", r.jenis_pemegang_rekening);
    f("mata_uang", r.mata_uang); f("saldo_atau_nilai", r.saldo_atau_nilai);
    f("akumulasi_debit", r.akumulasi_debit); f("akumulasi_kredit", r.akumulasi_kredit);
    f("deviden", r.deviden); f("bunga", r.bunga); f("ph_bruto", r.ph_bruto);
    f("ph_lainnya", r.ph_lainnya); f("nama_pemegang_rek", r.nama_pemegang_rek);
    f("nama_lain_pemegang_rek", r.nama_lain_pemegang_rek); f("id_pemegang_rek", r.id_pemegang_rek);
    f("tin_pemegang_rek", r.tin_pemegang_rek); f("paspor_pemegang_rek", r.paspor_pemegang_rek);
    f("nib", r.nib); f("akta_pemegang_rek", r.akta_pemegang_rek);
    f("kewarganegaraan_pemegang_rek", r.kewarganegaraan_pemegang_rek);
    f("tempat_lahir_pemegang_rek", r.tempat_lahir_pemegang_rek);
    f("tgl_lahir_pemegang_rek", r.tgl_lahir_pemegang_rek);
    f("alamat_dom_pemegang_rek", r.alamat_dom_pemegang_rek);
    f("alamat_usaha_pemegang_rek", r.alamat_usaha_pemegang_rek);
    f("alamat_korespondensi_pemegang_rek", r.alamat_korespondensi);
    f("is_included", r.is_included);
  }
  template <class S, class F> static void Visit(S& r, F&& f) {
    VisitColumns(r, f);
    f("total_saldo_cif", r.total_saldo_cif);
    f("pengendali_entitas", r.pengendali_entitas);
  }
};

struct CrsInternasionalItem {
  int64_t id = 0;
  std::string tahun_data, doc_ref_id, nomor_cif, nomor_rekening, jenis_simpanan, account_type;
  bool closed_account = false, dormant_account = false;
  std::string jenis_pemegang_rekening, res_country_code, tin, tin_issued_by, nama_pemegang_rek,
      nama_depan, nama_belakang, tempat_lahir, tgl_lahir, alamat, kota, country_code,
      self_cert_holder, dd_procedure;
  bool is_joint_account = false;
  int64_t joint_account_count = 0;
  std::string mata_uang;
  double saldo_atau_nilai = 0, bunga = 0;
  std::string acct_holder_type;
  bool is_included = false;
  std::vector<CrsControllingPerson> pengendali_entitas;
  template <class S, class F> static void VisitColumns(S& r, F&& f) {
    f("id", r.id); f("tahun_data", r.tahun_data); f("doc_ref_id", r.doc_ref_id);
    f("nomor_cif", r.nomor_cif); f("nomor_rekening", r.nomor_rekening);
    f("jenis_simpanan", r.jenis_simpanan); f("account_type", r.account_type);
    f("closed_account", r.closed_account); f("dormant_account", r.dormant_account);
    f("jenis_pemegang_rekening", r.jenis_pemegang_rekening);
    f("res_country_code", r.res_country_code); f("tin", r.tin); f("tin_issued_by", r.tin_issued_by);
    f("nama_pemegang_rek", r.nama_pemegang_rek); f("nama_depan", r.nama_depan);
    f("nama_belakang", r.nama_belakang); f("tempat_lahir", r.tempat_lahir);
    f("tgl_lahir", r.tgl_lahir); f("alamat", r.alamat); f("kota", r.kota);
    f("country_code", r.country_code); f("self_cert_holder", r.self_cert_holder);
    f("dd_procedure", r.dd_procedure); f("is_joint_account", r.is_joint_account);
    f("joint_account_count", r.joint_account_count); f("mata_uang", r.mata_uang);
    f("saldo_atau_nilai", r.saldo_atau_nilai); f("bunga", r.bunga);
    f("acct_holder_type", r.acct_holder_type); f("is_included", r.is_included);
  }
  template <class S, class F> static void Visit(S& r, F&& f) {
    VisitColumns(r, f);
    f("pengendali_entitas", r.pengendali_entitas);
  }
};

struct CrsNasabahExt {
  std::string cif, nama_nasabah, valid_self_cert, dd_procedure;
  bool is_foreign_tax_resident = false;
  std::string negara_domisili_pajak, tin_asing, nib, no_akta;
  bool is_pasif_nfe = false;
  std::string keterangan;
  template <class S, class F> static void Visit(S& r, F&& f) {
    f("cif", r.cif); f("nama_nasabah", r.nama_nasabah); f("valid_self_cert", r.valid_self_cert);
    f("dd_procedure", r.dd_procedure); f("is_foreign_tax_resident", r.is_foreign_tax_resident);
    f("negara_domisili_pajak", r.negara_domisili_pajak); f("tin_asing", r.tin_asing);
    f("nib", r.nib); f("no_akta", r.no_akta); f("is_pasif_nfe", r.is_pasif_nfe);
    f("keterangan", r.keterangan);
  }
};

// One deposit account of the year with its holder, as the core gives it. `saldo_sen` is the
// year-end balance in whole cents (always a multiple of 100: balances load rounded to rupiah);
// `SaldoAkhir` is its rupiah value for callers that report it.
struct RawSimpananRow {
  std::string cif, no_rekening, jenis_simpanan, status_rekening;
  int64_t saldo_sen = 0;
  std::string joint_account, nama_nasabah, jenis_debitur, gol_debitur, no_id, npwp,
      no_id_badan_usaha, tempat_lahir, tgl_lahir, alamat, kewarganegaraan;
  double SaldoAkhir() const { return static_cast<double>(saldo_sen) / 100.0; }
};

// The movements of one account over the year, in whole cents (rounded to rupiah as loaded).
struct MutasiAgg {
  int64_t debit_sen = 0, kredit_sen = 0, bunga_sen = 0;
};

// A customer found by the lookup of the review screen.
struct NasabahLookup {
  std::string cif, nama, no_id, alamat;
};

// --- JSON -------------------------------------------------------------------------------------

json::OrderedJson ToJson(const CrsLaporan& r);
json::OrderedJson ToJson(const CrsConfig& r);
json::OrderedJson ToJson(const CrsSummaryResponse& r);
json::OrderedJson ToJson(const CrsControllingPerson& r);
json::OrderedJson ToJson(const CrsDomestikItem& r);
json::OrderedJson ToJson(const CrsInternasionalItem& r);
json::OrderedJson ToJson(const CrsNasabahExt& r);
json::OrderedJson ToJson(const NasabahLookup& r);

// False when `j` is not an object or a member has the wrong JSON type; `out` then holds what
// was read so far and must not be used.
bool FromJson(const json::Json& j, CrsLaporan& out);
bool FromJson(const json::Json& j, CrsConfig& out);
bool FromJson(const json::Json& j, CrsControllingPerson& out);
bool FromJson(const json::Json& j, CrsDomestikItem& out);
bool FromJson(const json::Json& j, CrsInternasionalItem& out);
bool FromJson(const json::Json& j, CrsNasabahExt& out);

// A list as `responseData`: null when empty.
template <class T>
json::OrderedJson ListJson(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  json::OrderedJson a = json::OrderedJson::array();
  for (const T& it : items) a.push_back(ToJson(it));
  return a;
}

// --- Small rules every CRS part uses ----------------------------------------------------------

// The ASCII digits of `s` (trimmed first), nothing else; "" when there are none.
std::string cleanDigits(std::string_view s);

// The present wall-clock time in Asia/Jakarta as "YYYY-MM-DDTHH:MM:SS" (no zone).
std::string formatTimestampNow();

// The last completed year in Asia/Jakarta ("2025" during 2026): what a missing year means.
std::string defaultTahun();

// Cents of a DECIMAL as the server sends it ("-12.345" → -1235: halves away from zero); 0 for
// NULL, empty or unreadable text. Never goes through a binary float.
int64_t parseSen(std::string_view decimal);
// Cents rounded to whole rupiah, halves away from zero.
int64_t roundSenToRupiah(int64_t sen);
// "-12.30" of -1230: the text bound for a DECIMAL(22,2) column.
std::string formatSen(int64_t sen);

}  // namespace rovalt::crs
