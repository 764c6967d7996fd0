/*
 * Sorts a table column into a category such as code, date, currency or text. ClassifyColumn first
 * looks for the column's declared type in the table definition, and ByDeclaredType combines that
 * type with hints from the name. When the table, the column or a known type is lacking, ByName
 * decides from the name alone. Both lean on the same word lists and tests, so a change to a list
 * can move columns on either path.
 */
#include <algorithm>
#include <iterator>

#include "pkg/tablemap/registry_data.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/strings.h"

namespace rovalt::tablemap {
namespace {

// Amount columns whose names would otherwise pass for identifiers.
constexpr std::string_view kNeverCodeNames[] = {"nominal", "nominal_agunan", "nominal_dijaminkan",
                                                "nominal_diblokir"};
// Matched as whole names, since short entries such as "id" would otherwise hit inside names like
// "bidang".
constexpr std::string_view kCodeNames[] = {
    "cif", "no_cif", "nomor_cif", "no_rekening", "rekening", "no_rek", "no_rekening_lama",
    "nik", "nik_pasangan", "no_identitas", "no_id", "no_identitas_badan_usaha", "npwp",
    "npwp_badan_usaha", "ti_npwp", "sandi_kantor", "kode_kantor_cabang", "kode_kantor_temp",
    "sandi_bank", "kode_bank", "kode_sektor_ekonomi", "sektor_ekonomi", "kode_bidang_usaha",
    "kode_kab", "kode_pos", "no_telepon", "no_telepon_genggam", "no_hp", "telepon", "telpon",
    "no_akad_awal", "no_akad_akhir", "no_surat", "no_sk", "rups_no_akta", "sp_no",
    "surat_pengangkatan_no", "no_surat_berharga", "bukti_kepemilikan", "flag_detail",
    "operasi_data", "status_kirim", "kode_register_agunan", "sandi_pos", "kode_kelompok_kredit",
    "sandi_fintech_p2pl", "kode_kolektibilitas", "kualitas", "kode_kondisi", "kode_sebab_macet",
    "kode_golongan_debitur", "gol_debitur", "gol_kreditur", "gol_penjamin", "id",
    "id_pihak_lawan", "kode_jenis_agunan", "kode_jenis_fasilitas", "kode_status_agunan",
    "kode_jenis_pengikatan", "kode_status_gelar", "jenis_kelamin", "kode_pekerjaan",
    "kode_sumber_penghasilan", "kode_hubungan_ljk", "status_perkawinan_debitur",
    "status_paripasu", "status_kredit_join", "diasuransikan", "jenis_agunan", "status_bmpk",
    "sifat_kredit", "klasifikasi_aset_keuangan", "jenis_ckpn", "jenis_identitas",
    "jenis_debitur", "kode_kategori_debitur", "kode_jenis_penggunaan",
    "kode_orientasi_penggunaan", "kode_valuta", "jenis_suku_bunga", "suku_bunga_cara"};
// The asserted sizes stop the build when a list gains or loses an entry, so the number has to be
// changed along with the list.
static_assert(std::size(kCodeNames) == 82);
// Matched anywhere in the name, as are the currency and count words below, so a short new word can
// catch many columns.
constexpr std::string_view kRateWords[] = {
    "suku_bunga", "persen", "persentase", "prosentase", "rasio", "rate", "bagian_dijamin"};
static_assert(std::size(kRateWords) == 7);
constexpr std::string_view kCurrencyWords[] = {
    "saldo", "nominal", "pokok", "bunga", "denda", "plafon", "plafond", "baki_debet",
    "realisasi", "longgar_tarik", "tunggakan", "tgk_", "ckpn", "cad_kerugian", "provisi",
    "biaya_trans", "pend_bunga", "nilai_agun", "nilai_proyek", "nilai_pasar", "nilai_taksasi",
    "nilai_njop", "nilai_apht", "nilai_fidusia", "deviden_nominal", "bonus_tahunan",
    "nilai_saham", "pbyad", "jumlah", "kewajiban_lain", "mutasi_kas", "kas", "giro", "tabungan",
    "deposito", "dana_masuk", "dana_keluar", "penghasilan_kotor", "biaya_perolehan", "diskonto",
    "nilai_rupiah", "kurs_tengah"};
static_assert(std::size(kCurrencyWords) == 42);
constexpr std::string_view kCountWords[] = {
    "hari_tunggakan", "frekuensi", "audit_ke", "tahun", "jml_kary", "jumlah_kantor",
    "jumlah_kas", "jumlah_edc", "jumlah_atm", "jumlah_tanggungan", "pva_jumlah",
    "lakupandai_jml_agen"};
static_assert(std::size(kCountWords) == 12);

// The comparison is byte for byte: the lists are lower case, so the name has to be lower-cased
// before any of these tests.
template <size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

template <size_t N>
bool ContainsAny(std::string_view name, const std::string_view (&words)[N]) {
  return std::any_of(std::begin(words), std::end(words),
                     [name](std::string_view w) { return name.find(w) != std::string_view::npos; });
}

bool isCodeOrIdentifier(std::string_view name) {
  // This list goes first and overrules everything after it.
  if (IsOneOf(name, kNeverCodeNames)) return false;
  if (IsOneOf(name, kCodeNames)) return true;
  constexpr std::string_view kCodePrefixes[] = {"kode_", "sandi_", "no_", "nomor_"};
  constexpr std::string_view kAmountWords[] = {"nominal", "nilai", "jumlah"};
  const bool prefixed = std::any_of(std::begin(kCodePrefixes), std::end(kCodePrefixes),
                                    [name](std::string_view p) { return name.starts_with(p); });
  // A prefix alone is not enough: "kode_nilai_pasar" starts with "kode_" but holds "nilai", so it
  // is no code, and ByName makes it a currency amount.
  return prefixed && !ContainsAny(name, kAmountWords);
}

bool isDateKeyword(std::string_view name) {
  constexpr std::string_view kDateNames[] = {"angsuran_pokok_pertama", "tgl", "tanggal", "date"};
  constexpr std::string_view kDateInfixes[] = {"_tgl", "_tanggal"};
  // "tgl", "tanggal" and "date" alone count only as whole names; inside a longer name the
  // underscore is needed, so "surat_tgl" is a date and "update" is not.
  return name.starts_with("tgl_") || name.starts_with("tanggal_") ||
         ContainsAny(name, kDateInfixes) || IsOneOf(name, kDateNames);
}

bool isRateOrPercentage(std::string_view name) { return ContainsAny(name, kRateWords); }

bool isCurrencyKeyword(std::string_view name) {
  // Rates are ruled out first because "suku_bunga" contains the currency word "bunga".
  return !isRateOrPercentage(name) && ContainsAny(name, kCurrencyWords);
}

bool isIntegerCount(std::string_view name) { return ContainsAny(name, kCountWords); }

// The class a declared type gives, or empty when the type is none of the six.
ColumnCategory ByDeclaredType(std::string_view type, std::string_view name) {
  const std::string t = utils::Lower(type);
  if (t == kTypeDate) return kCategoryDate;
  // A number is currency, then rate, then plain integer: "saldo_awal" gives currency,
  // "rasio_kredit" decimal and "umur" integer.
  if (t == kTypeNumber) {
    if (isCurrencyKeyword(name)) return kCategoryCurrency;
    return isRateOrPercentage(name) ? kCategoryDecimal : kCategoryInteger;
  }
  // A string column never becomes an amount, whatever its name: "saldo" declared as a string is
  // text.
  if (t == kTypeString) {
    if (isCodeOrIdentifier(name)) return kCategoryCode;
    return isDateKeyword(name) ? kCategoryDate : kCategoryText;
  }
  // Here currency is the default, and only a rate word in the name makes the column a plain
  // decimal.
  if (t == kTypeDecimal) return isRateOrPercentage(name) ? kCategoryDecimal : kCategoryCurrency;
  if (t == kTypeDecimal2 || t == kTypeDecimalKoma) return kCategoryDecimal;
  return {};
}

// The order of the tests settles names that fit several classes. "jenis_suku_bunga" holds a rate
// word but is a listed code, and "tgl_realisasi" holds a currency word but is a date. The count
// test comes last, so it sees only names that no earlier class took, such as "tahun_buku".
ColumnCategory ByName(std::string_view name) {
  if (isCodeOrIdentifier(name)) return kCategoryCode;
  if (isDateKeyword(name)) return kCategoryDate;
  if (isRateOrPercentage(name)) return kCategoryDecimal;
  if (isCurrencyKeyword(name)) return kCategoryCurrency;
  if (isIntegerCount(name)) return kCategoryInteger;
  return kCategoryText;
}

}  // namespace

ColumnCategory ClassifyColumn(std::string_view table, std::string_view column) {
  const std::string name = utils::Lower(utils::TrimSpace(column));
  if (const TableDef* def = ResolveTableDef(table)) {
    for (const ColumnDef& col : def->Columns) {
      if (!detail::EqualFold(col.Name, column)) continue;
      // An empty category means the declared type is not one of the known ones; the loop then
      // stops at this column and the name decides.
      if (const ColumnCategory category = ByDeclaredType(col.Type, name); !category.empty()) {
        return category;
      }
      break;
    }
  }
  // Also reached when ResolveTableDef gives null or no column matches, so the caller gets a
  // category in those cases too, with text as the last resort.
  return ByName(name);
}

}  // namespace rovalt::tablemap
