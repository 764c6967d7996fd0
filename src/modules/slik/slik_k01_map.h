#pragma once
// The one translation of the financial-statement (K01) names that the calculation, the demo
// bank's SLIK fill and the segment screens use into the export registry's columns of the same
// meaning (pkg/tablemap: the working tables' contract, read by the upload files). A name whose
// column is empty has no registry column of that meaning: its value is not written.
//
// Pure data, usable from any thread.

#include <string_view>

namespace rovalt::slik {

struct K01NameMap {
  std::string_view segment;  // the segment whose table the column is in
  std::string_view name;     // as the builders and screens call the value
  std::string_view column;   // the registry column, "" for none
};

// clang-format off
inline constexpr K01NameMap kK01NameMap[] = {
    // The calculation's K01 values, in the builder's order.
    {"K01", "cif",                        "cif"},
    {"K01", "aset",                       "aset"},
    {"K01", "aset_lancar",                "aset_lancar"},
    {"K01", "kas",                        "kas_dan_setara_kas"},
    {"K01", "piutang_lancar",             "piutang_usaha"},
    {"K01", "investasi_lancar",           "investasi_keuangan_lancar"},
    {"K01", "aset_tidak_lancar",          "aset_tidak_lancar"},
    {"K01", "piutang_tidak_lancar",       "piutang_bukan_usaha"},
    {"K01", "liabilitas",                 "liabilitas"},
    {"K01", "liabilitas_jnk_pendek",      "liabilitas_jangka_pendek"},
    {"K01", "pinjaman_jnk_pendek",        "pinjaman_jangka_pendek"},
    {"K01", "utang_jnk_pendek",           "utang_usaha"},
    {"K01", "liabilitas_jnk_panjang",     "liabilitas_jangka_panjang"},
    {"K01", "pinjaman_jnk_panjang",       "pinjaman_jangka_panjang"},
    {"K01", "ekuitas",                    "ekuitas"},
    {"K01", "pendapatan_operasional",     "pendapatan_usaha"},
    {"K01", "beban_operasional",          "beban_pokok_pendapatan"},
    {"K01", "laba_rugi_sebelum_pajak",    "laba_rugi_sebelum_pajak"},
    {"K01", "laba_rugi_tahun_berjalan",   "laba_rugi_tahun_berjalan"},
    {"K01", "posisi_laporan",             "posisi_laporan_keuangan"},
    {"K01", "kode_kantor_cabang",         "kode_kantor_cabang"},
    // Names only the screens and the core's statement table use.
    {"K01", "investasi_tidak_lancar",     "investasi_keuangan_tidak_lancar"},
    {"K01", "laba_rugi_bruto",            "laba_rugi_bruto"},
    {"K01", "pendapatan_non_operasional", "pendapatan_lainnya"},
    {"K01", "beban_lain_lain",            "beban_lainnya"},
    {"K01", "tgl_laporan",                "posisi_laporan_keuangan"},
    {"K01", "aset_lancar_lain",           ""},
    {"K01", "aset_tidak_lancar_lain",     ""},
    {"K01", "liabilitas_jnk_pendek_lain", ""},
    {"K01", "utang_jnk_panjang",          ""},
    {"K01", "liablitas_jnk_panjang_lain", ""},
    // The other-facility screen's names.
    {"F06", "nominal_kewajiban",          "baki_debet"},
    {"F06", "sumber_dana",                ""},
};
// clang-format on

// The registry column of `name` in `segment`; `name` itself when the table does not list it
// (a name that already is a registry column), "" when it lists it without a column.
constexpr std::string_view K01RegistryColumn(std::string_view name,
                                             std::string_view segment = "K01") {
  for (const K01NameMap& m : kK01NameMap)
    if (m.segment == segment && m.name == name) return m.column;
  return name;
}

}  // namespace rovalt::slik
