// The single customer view for the deposit insurer (SCV): one table per form.
// A column's place in its table is its place in the text file: never reorder these rows.

#include "pkg/tablemap/registry_data.h"

namespace rovalt::tablemap::detail {
namespace {

// Pairs each form code with its table. Build looks the code up by table name for every row, so a
// table used in kRows but absent here makes the first use of the registry throw std::out_of_range;
// a pair without rows would simply give no entry. The lookup ignores letter case and accepts
// either side of a pair, so "dsn" and "scv_simpanan" reach the same definition.
constexpr TableKey kKeys[] = {
    {"DN",  "scv_nasabah"},
    {"DK",  "scv_kewajiban"},
    {"DSN", "scv_simpanan"},
    {"DSJ", "scv_simpanan_joint"},
};

// Build appends each row to the column list of the table it names, so position counts within one
// table. In scv_kewajiban "plafon" is the sixth column; a row added above it would push it and the
// columns after it one place along. Names such as "cif" and "no_rekening" recur because each table
// carries its own copy, with its own type. Account and identity numbers are declared as strings,
// so they are text as stored, leading zeros included, while amounts such as "saldo" are whole
// numbers.
constexpr ColumnRow kRows[] = {
    {"scv_nasabah",        "detail",                  kTypeString},
    {"scv_nasabah",        "cif",                     kTypeString},
    {"scv_nasabah",        "nama",                    kTypeString},
    {"scv_nasabah",        "jenis_id",                kTypeString},
    {"scv_nasabah",        "no_identitas",            kTypeString},
    {"scv_nasabah",        "nama_ibu_kandung",        kTypeString},
    {"scv_nasabah",        "tgl_lahir",               kTypeDate},
    {"scv_nasabah",        "no_id_usaha",             kTypeString},
    {"scv_nasabah",        "nama_pemegang_kuasa",     kTypeString},
    {"scv_nasabah",        "jenis_id_pemegang_kuasa", kTypeString},
    {"scv_nasabah",        "no_id_pemegang_kuasa",    kTypeString},
    {"scv_nasabah",        "alamat",                  kTypeString},
    {"scv_nasabah",        "kota_kab",                kTypeString},
    {"scv_nasabah",        "kewarganegaraan",         kTypeString},
    {"scv_nasabah",        "no_telp",                 kTypeString},
    {"scv_nasabah",        "flag_fraud",              kTypeString},
    {"scv_nasabah",        "hub_dgn_bank",            kTypeString},
    {"scv_nasabah",        "hub_pihak_terkait",       kTypeString},
    {"scv_nasabah",        "gol_nasabah",             kTypeString},
    {"scv_kewajiban",      "detail",                  kTypeString},
    {"scv_kewajiban",      "cif",                     kTypeString},
    {"scv_kewajiban",      "no_rekening",             kTypeString},
    {"scv_kewajiban",      "jenis_kewajiban",         kTypeString},
    {"scv_kewajiban",      "kolek",                   kTypeString},
    {"scv_kewajiban",      "plafon",                  kTypeNumber},
    {"scv_kewajiban",      "baki_debet",              kTypeNumber},
    {"scv_kewajiban",      "tunggakan_pokok",         kTypeNumber},
    {"scv_kewajiban",      "tunggakan_bunga",         kTypeNumber},
    {"scv_kewajiban",      "jenis_agunan",            kTypeString},
    {"scv_kewajiban",      "tgl_mulai",               kTypeDate},
    {"scv_kewajiban",      "tgl_jt",                  kTypeDate},
    {"scv_kewajiban",      "kategori_usaha",          kTypeString},
    {"scv_simpanan",       "detail",                  kTypeString},
    {"scv_simpanan",       "klasifikasi_rekening",    kTypeString},
    {"scv_simpanan",       "jml_pemilik",             kTypeNumber},
    {"scv_simpanan",       "cif",                     kTypeString},
    {"scv_simpanan",       "jenis_simpanan",          kTypeString},
    {"scv_simpanan",       "no_rekening",             kTypeString},
    {"scv_simpanan",       "status_dana",             kTypeString},
    {"scv_simpanan",       "tgl_mulai",               kTypeDate},
    {"scv_simpanan",       "jenis_tingkat_bunga",     kTypeString},
    {"scv_simpanan",       "tingkat_bunga",           kTypeDecimal},
    {"scv_simpanan",       "cashback",                kTypeNumber},
    {"scv_simpanan",       "tingkat_bunga_lps",       kTypeDecimal},
    {"scv_simpanan",       "kategori_bunga_simpanan", kTypeString},
    {"scv_simpanan",       "saldo",                   kTypeNumber},
    {"scv_simpanan",       "nominal_blokir",          kTypeNumber},
    {"scv_simpanan",       "alasan_blokir",           kTypeString},
    {"scv_simpanan",       "bunga_accrual",           kTypeNumber},
    {"scv_simpanan",       "tgl_accrual_terakhir",    kTypeDate},
    {"scv_simpanan",       "tgl_jt",                  kTypeDate},
    {"scv_simpanan_joint", "detail",                  kTypeString},
    {"scv_simpanan_joint", "cif",                     kTypeString},
    {"scv_simpanan_joint", "no_rekening",             kTypeString},
    {"scv_simpanan_joint", "persen_kepemilikan",      kTypeNumber},
};

}  // namespace

// The returned spans point into the two constexpr arrays, which last as long as the process, so
// nothing is copied here. The braces fill RegistrySource in its declared order, keys before rows.
// Because the keys are not empty, Build files the tables under their form codes and not under
// their own names.
RegistrySource ScvSource() { return {kKeys, kRows}; }

}  // namespace rovalt::tablemap::detail
