#pragma once
// Form 00_16, the counterparties: per office, one row per customer with a positive savings,
// deposit or loan position at the month end and one per other bank with a positive interbank
// balance. Each office's rows go into the run's work table under its code; after the last office the
// rows of a counterparty met by several offices are merged (the same whichever office ended
// first), then the clean-ups run once over the work table.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

const std::vector<std::string>& Form0016ColumnNames();

struct Form0016Settings {
  bool id_from_slik = false;    // APP_SETTING_ID_PIHAK_LAWAN_DARI_NO_CIF_SLIK
  bool konversi_6_4 = false;    // APP_FORM_16_JENIS_ID_KONVERSI_6_KE_4
  bool jenis_id_slik = true;    // APP_SETTING_FORM_16_JENIS_ID_DARI_SLIK, on unless "TIDAK"
  bool gol_from_nasabah = false;  // LBI_SETTING_GOL_DEBITUR_DARI_NASABAH
  bool kab_from_slik = false;   // APP_SETTING_KAB_KOTA_FORM_00_16_DARI_FIELD_SLIK
  bool fill_ins = false;        // LBI_MANIPULASI_FORM_00_16 (else …_0016)
  bool group_from_kode = false;  // APP_SETTING_NAMA_GROUP_FORM_00_16_DARI_KODE_KELOMPOK
  bool has_pemegang_usaha = false;  // nasabah has no_id_pemegang_usaha
};

// One customer account row as read (NULLs as "", the rating date absent when NULL).
struct Customer0016 {
  std::string nasabah_id, no_cif_slik, slik_jenis_id, no_id, jenis_kelamin, nama, npwp;
  std::optional<std::string> tanggal_pemeringkat;
  std::string tgllahir, slik_kota, nama_group, alamat, no_id_pemegang_usaha, gol, telpon, hp;
  std::string jenis_id = "1", kota_kab, jenis_debitur = "0", keterkaitan = "20", gol_rekening;
};

// The counterparty's identifier ("" when the row gives none).
std::string Form0016Identifier(const Form0016Settings& s, const Customer0016& c);

// The 21 values of a customer's row. `groups` maps a customer number to its loans' group code.
std::vector<db::Value> DeriveForm0016Customer(const Form0016Settings& s, const Customer0016& c,
                                              const std::string& identifier,
                                              const std::string& default_regency,
                                              const std::map<std::string, std::string>& groups);

// The work table's column naming the office that wrote a row (the form itself has none).
inline constexpr const char* kForm0016OfficeColumn = "kantor_penulis";

// Writes `rows` into `table` (quoted) in one insert that updates every column but the
// identifier and flag_detail on a duplicate key. A non-empty `office` goes with every row into
// the work table's office column (PrepareForm0016WorkTable). A deadlock or lock wait is retried
// up to three times; then, as any other failure, it throws "flushBatchForm0016 error: <cause>".
// An empty list does nothing.
void FlushBatchForm0016(const Job& job, const std::string& table,
                        const std::vector<std::vector<db::Value>>& rows,
                        const std::string& office = "");

// The run's work table `schema`.`work_name` (a copy of the form) made to hold one row per
// counterparty and office: its unique keys other than the primary one go, the office column
// and the key (id_pihak_lawan, office) come. A table without id_pihak_lawan is left as it is.
// Throws a failure.
void PrepareForm0016WorkTable(const Job& job, const std::string& schema, const std::string& work_name);

// After the last office: one row per counterparty in `schema`.`work_name`, each field the first
// value that is not empty of the offices in office-code order (then the row's id), else the
// first office's own. The offices may finish in any order; the result is the same. A work table
// that was not prepared is left as it is. Throws a failure.
void MergeForm0016Offices(const Job& job, const std::string& schema, const std::string& work_name);

// The three clean-ups over `table` (sex and birth date kept only for groups 874/875, the core's
// empty rating date dropped); throws a failure.
void CleanUpForm0016(const Job& job, const std::string& table);

// The name of last month's Form 00_16 of the same kind of report: the month before `periode`
// (January goes to December of the year before) and the kind that follows the period in
// `prefix` ("_0" when the prefix does not begin with the period). Throws a malformed period.
std::string Form0016LastMonthTable(const std::string& periode, const std::string& prefix);

// Writes every office's rows of the run (Job::run_offices) into the run's work table, each
// office's under its own code: every source is read once for all offices, the offices told
// apart by the server's comparison of their codes. Throws a failure.
void HitungForm0016SemuaKantor(const Job& job);

}  // namespace rovalt::lapbul::calc
