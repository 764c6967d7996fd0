// The segment rules, row map in, segment values out.

#include "modules/slik/pipeline/slik_builders.h"

#include <cmath>
#include <cstdio>

#include "modules/slik/slik_sanitize.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {

namespace {

using utils::DbValue;

std::string S(const SlikRow& row, std::string_view key) { return utils::GetString(row, key); }
double F(const SlikRow& row, std::string_view key) { return utils::GetFloat64(row, key); }

using utils::Upper;

// substr clamps at the end of the text, so a text shorter than the prefix compares unequal instead
// of throwing.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// NULL leaves the value as constructed, the same result the row overload gives for an absent
// column, so the rules built on it cannot tell the two apart. Only date-times set a kind; every
// other type passes as plain text.
ColumnValue CV(const DbValue& v) {
  ColumnValue cv;
  switch (v.kind) {
    case DbValue::Kind::kNull:
      break;
    case DbValue::Kind::kDateTime:
      cv.text = utils::ToString(v);
      cv.kind = db::ColumnKind::kDateTime;
      break;
    default:
      cv.text = utils::ToString(v);
  }
  return cv;
}

ColumnValue CV(const SlikRow& row, std::string_view key) {
  auto it = row.find(key);
  return it == row.end() ? ColumnValue{} : CV(it->second);
}

std::string NormVal(const SlikRow& row, std::string_view key) { return normVal(CV(row, key)); }
std::string NormDate(const SlikRow& row, std::string_view key) {
  return normDateVal(CV(row, key));
}

// Turns the parser's exception into nullopt, so a bad date in one row becomes a case for the rule
// to decide and does not stop the build.
std::optional<utils::DateTime> ParseDate(std::string_view s) {
  try {
    return utils::ParseFlexibleDate(s);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string PeriodText(const utils::DateTime& d) { return utils::YYYYMMDDStrip(d); }

// Tests for the empty string only: "0" or "-" counts as given and keeps the fallback from being
// used. Both arguments are evaluated before the call.
std::string Or(std::string a, std::string_view b) { return a.empty() ? std::string(b) : a; }

db::Value Str(std::string s) { return db::Value(std::move(s)); }

}  // namespace

// s[end] is the first byte dropped. If it is a continuation byte, the cut lies inside a character,
// so the end moves back to that character's lead byte, which is dropped too. "aé" is three bytes;
// cut to 2, s[2] is a continuation byte and s[1] a lead byte, leaving "a". The result can
// therefore be shorter than n, even empty.
std::string CutBytes(std::string_view s, std::size_t n) {
  if (s.size() <= n) return std::string(s);
  std::size_t end = n;
  // Back off continuation bytes so no character is split.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end));
}

// An empty text also finds no character other than '0', so it needs no test of its own. "000"
// gives true, "0010" false.
bool NoDebtorNumber(std::string_view cleaned) {
  return cleaned.find_first_not_of('0') == std::string_view::npos;
}

// The zeros test applies to the first number only. A nasabah_id of zeros is returned as it is, and
// callers that test for an empty key will accept it.
std::string CifOf(const utils::DbValue* no_cif_slik, const utils::DbValue* nasabah_id) {
  const auto text = [](const utils::DbValue* v) { return v ? utils::GetString(*v) : std::string(); };
  std::string cif = cleanCode(text(no_cif_slik));
  return NoDebtorNumber(cif) ? cleanCode(text(nasabah_id)) : cif;
}

// COALESCE turns NULL into '', which '^0*$' matches just as it matches "000", so both cases move
// on to the second column. This must stay in step with CifOf: if one rule changes alone, SQL and
// C++ key the same debtor differently. The column names go into the text unescaped.
std::string CifSql(const std::string& no_cif_slik, const std::string& nasabah_id) {
  const auto clean = [](const std::string& col) {
    return "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(" + col + "), '.', ''), '-', ''), '/', ''), ' ', '')";
  };
  return "IF(COALESCE(" + clean(no_cif_slik) + ", '') REGEXP '^0*$', " + clean(nasabah_id) + ", " +
         clean(no_cif_slik) + ")";
}

std::string CifOf(const SlikRow& row) {
  const auto cell = [&](std::string_view key) -> const utils::DbValue* {
    const auto it = row.find(key);
    return it == row.end() ? nullptr : &it->second;
  };
  return CifOf(cell("no_cif_slik"), cell("nasabah_id"));
}

// Unlike CifOf, zeros count as a number here; only a no_rekening_slik that cleans to empty gives
// way to no_rekening.
std::string AccountOf(const SlikRow& row) {
  return Or(cleanCode(S(row, "no_rekening_slik")), cleanCode(S(row, "no_rekening")));
}

// Year and month must both match. For a June 2024 period, 2024-06-15 gives "C", while 2024-05-31,
// 2023-06-15 and a later 2024-07-01 all give "U".
std::string BaseOperasi(const SlikRow& row, const utils::DateTime& period) {
  const auto d = ParseDate(S(row, "tgl_realisasi"));
  if (!d || (d->year == period.year && d->month == period.month)) return "C";
  return "U";
}

// The length test comes last and also catches an empty code. Both replacements have six
// characters, so they pass it; longer codes are left unchanged.
std::string KodeBidangUsaha(std::string_view code) {
  std::string c(code);
  if (c == "452114") c = "410114";
  else if (c == "521100") c = "471100";
  if (c.size() < 6) c = "009000";
  return c;
}

// The first rule that matches wins. The table outranks the name, so "14" with "CV MAJU" gives
// "02", while "00" with the same name misses the table and gives "03" by its prefix. Only when the
// name does not help either does a missing code become "99"; any other unknown code is passed
// through. The prefixes are upper case, so the caller must pass an upper-cased name.
std::string KodeJenisBadanUsaha(std::string_view core, std::string_view name) {
  static const std::pair<const char*, const char*> kMap[] = {
      {"01", "01"}, {"18", "01"}, {"14", "02"}, {"16", "02"}, {"02", "03"}, {"05", "03"},
      {"13", "03"}, {"06", "04"}, {"07", "04"}, {"08", "04"}, {"09", "04"}, {"17", "04"},
      {"19", "04"}, {"20", "04"}, {"23", "05"}};
  for (const auto& [from, to] : kMap)
    if (core == from) return to;
  if (StartsWith(name, "PT")) return "01";
  if (StartsWith(name, "CV")) return "03";
  if (StartsWith(name, "KOP")) return "04";
  if (StartsWith(name, "YAYASAN")) return "05";
  if (core.empty() || core == "00" || core == "0") return "99";
  return std::string(core);
}

// The placeholder prefixes are tested before parsing, because text that does not parse is returned
// unchanged and a zero date could otherwise reach the output. A date that does parse still needs a
// year of 1900 or later.
std::string DeedDate(const DbValue& v) {
  const std::string s = normVal(CV(v));
  if (s.empty() || StartsWith(s, "0000") || StartsWith(s, "1899") || StartsWith(s, "30/12/1899"))
    return "";
  const auto d = ParseDate(s);
  if (!d) return s;
  return d->year >= 1900 ? utils::YYYYMMDDStrip(*d) : "";
}

// Anything unrecognised, the empty text included, falls to "1". Trimming and upper-casing come
// first, so " kl " gives "3". "DP" gives "2" for BuildF01, which passes true, and "1" for
// BuildF06, which passes false.
std::string Kolektibilitas(std::string_view value, bool dp_is_2) {
  const std::string v = Upper(TrimUnicode(value));
  if (v == "1") return "1";
  if (v == "2" || v == "DPK" || (dp_is_2 && v == "DP")) return "2";
  if (v == "3" || v == "KL") return "3";
  if (v == "4" || v == "D") return "4";
  if (v == "5" || v == "M") return "5";
  return "1";
}

namespace {

// A zero balance or the paid-off flag makes "U" final and sets fingerprinted to false; otherwise
// the date decides and the flag is set to true. The flag is written on both paths, so its earlier
// value does not matter.
std::string DebtorOperasi(const SlikRow& row, const utils::DateTime& period, double balance,
                          bool lunas, bool& fingerprinted) {
  fingerprinted = !(balance == 0 || lunas);
  return fingerprinted ? BaseOperasi(row, period) : "U";
}

std::string Telepon(const SlikRow& row) {
  return Or(cleanCode(S(row, "telpon")), cleanCode(S(row, "hp")));
}

// Hands over the whole cell, not its text, so that DeedDate still sees whether it is a date-time.
// An absent column gives a default value.
DbValue Raw(const SlikRow& row, std::string_view key) {
  auto it = row.find(key);
  return it == row.end() ? DbValue{} : it->second;
}

}  // namespace

// Without a debtor key there is no row at all. The other gaps are filled in place: an empty
// nama_nasabah_sid repeats the name, and an empty pisah_harta becomes "T".
std::optional<DebtorRow> BuildD01(const SlikRow& row, const utils::DateTime& period,
                                  double balance, bool lunas) {
  const std::string cif = CifOf(row);
  if (cif.empty()) return std::nullopt;
  DebtorRow out;
  const std::string nama = sanitize(S(row, "nama_nasabah"));
  const std::string jenis_id = S(row, "jenis_id");
  // Position is the only link between a value and its column, so adding, dropping or moving an
  // entry shifts everything after it. The last entry also sets out.fingerprinted through a
  // reference.
  out.values = {
      Str(cif),
      Str(CutBytes(jenis_id, jenis_id.empty() ? 0 : 1)),
      Str(CutBytes(cleanCode(S(row, "no_id")), 25)),
      Str(nama),
      Str(Or(sanitize(S(row, "nama_nasabah_sid")), nama)),
      Str(S(row, "slik_kode_status_gelar")),
      Str(S(row, "jenis_kelamin")),
      Str(sanitize(S(row, "tempatlahir"))),
      Str(NormVal(row, "tgllahir")),
      Str(cleanCode(S(row, "slik_npwp"))),
      Str(sanitizeSlikField(S(row, "alamat"), slikAddressPattern(), "")),
      Str(sanitize(S(row, "desa"))),
      Str(sanitize(S(row, "kecamatan"))),
      Str(S(row, "slik_kode_kota_kab")),
      Str(S(row, "kodepos")),
      Str(Telepon(row)),
      Str(cleanCode(S(row, "hp"))),
      Str(sanitize(S(row, "email"))),
      Str(S(row, "slik_kode_negara")),
      Str(S(row, "slik_kode_pekerjaan")),
      Str(sanitizeSlikField(S(row, "tempat_bekerja"), slikNamePattern(), "NA")),
      Str(KodeBidangUsaha(S(row, "slik_kode_bidang_usaha"))),
      Str(sanitizeSlikField(S(row, "alamat_kantor"), slikAddressPattern(), "")),
      db::Value(F(row, "penghasilan_utama")),
      Str(S(row, "slik_kode_sumber_penghasilan")),
      db::Value(static_cast<int64_t>(std::trunc(F(row, "jumlah_tanggungan")))),
      Str(S(row, "slik_kode_hubungan_ljk")),
      Str(S(row, "slik_kode_gol_debitur")),
      Str(S(row, "slik_kode_status_perkawinan")),
      Str(cleanCode(S(row, "no_id_pasangan"))),
      Str(sanitize(S(row, "nama_suami_atau_istri"))),
      Str(NormVal(row, "tgl_lahir_suami_atau_istri")),
      Str(Or(S(row, "pisah_harta"), "T")),
      Str(sanitize(S(row, "nama_ibu_kandung"))),
      Str(S(row, "kode_kantor_kredit")),
      Str(DebtorOperasi(row, period, balance, lunas, out.fingerprinted)),
  };
  return out;
}

std::optional<DebtorRow> BuildD02(const SlikRow& row, const utils::DateTime& period,
                                  double balance, bool lunas) {
  const std::string cif = CifOf(row);
  if (cif.empty()) return std::nullopt;
  DebtorRow out;
  const std::string nama = sanitize(S(row, "nama_nasabah"));
  // Each date goes through DeedDate before the choice, so a zero or pre-1900 date in the first
  // column counts as empty and the second column is used.
  auto deed = [&](const char* a, const char* b) {
    return Or(DeedDate(Raw(row, a)), DeedDate(Raw(row, b)));
  };
  out.values = {
      Str(cif),
      Str(cleanCode(S(row, "slik_npwp"))),
      Str(nama),
      Str(KodeJenisBadanUsaha(S(row, "slik_kode_badan_usaha"), Upper(nama))),
      Str(sanitize(S(row, "tempat_badan_usaha"))),
      Str(Or(S(row, "no_akta_pendirian_awal"), S(row, "no_akte_awal"))),
      Str(deed("tgl_akta_pendirian_awal", "tgl_akte_awal")),
      Str(Or(S(row, "no_akta_pendirian_akhir"), S(row, "no_akte_akhir"))),
      Str(deed("tgl_akta_pendirian_akhir", "tgl_akte_akhir")),
      Str(Telepon(row)),
      Str(cleanCode(S(row, "hp"))),
      Str(S(row, "email")),
      Str(sanitizeSlikField(S(row, "alamat"), slikAddressPattern(), "")),
      Str(sanitize(S(row, "desa"))),
      Str(sanitize(S(row, "kecamatan"))),
      Str(S(row, "slik_kode_kota_kab")),
      Str(S(row, "kodepos")),
      Str(S(row, "slik_kode_negara")),
      Str(KodeBidangUsaha(S(row, "slik_kode_bidang_usaha"))),
      Str(S(row, "slik_kode_hubungan_ljk")),
      Str(Or(S(row, "go_public"), "T")),
      Str(S(row, "slik_kode_gol_debitur")),
      Str(S(row, "rating_debitur")),
      Str(S(row, "slik_kode_lembaga_pemeringkat")),
      Str(DeedDate(Raw(row, "tanggal_pemeringkat"))),
      Str(S(row, "nama_group_debitur")),
      Str(S(row, "kode_kantor_kredit")),
      Str(DebtorOperasi(row, period, balance, lunas, out.fingerprinted)),
  };
  return out;
}

std::string M01Operasi(const SlikRow& row, const utils::DateTime& period, double balance) {
  return balance == 0 ? "U" : BaseOperasi(row, period);
}

// Rounding comes before the limit: 33.5 gives 34, and 100.6 rounds to 101 and is then held at 100.
// Negative shares stay negative.
int64_t PangsaKepemilikan(double share) {
  const double r = std::round(share);  // halves away from zero
  return static_cast<int64_t>(r > 100 ? 100 : r);
}

RowValues BuildM01(const std::string& cif, const OwnerItem& o, const std::string& operasi) {
  // Codes are only trimmed, while names and address parts go through sanitize.
  auto t = [](const std::string& s) { return Str(TrimUnicode(s)); };
  return {Str("D"),         Str(cif),          Str(cleanCode(o.no_id)), t(o.jns_id),
          Str(sanitize(o.nama)), t(o.jk),      Str(sanitize(o.alamat)), Str(sanitize(o.kel)),
          Str(sanitize(o.kec)),  t(o.kab),     t(o.jab),
          db::Value(PangsaKepemilikan(o.pangsa)), t(o.status), t(o.kantor), Str(operasi)};
}

RowValues BuildK01(const std::string& cif, const FinancialItem& f) {
  RowValues out;
  // One key, 18 amounts, the position date and the office make 21 values.
  out.reserve(21);
  out.emplace_back(cif);
  for (std::size_t i = 0; i < f.amounts.size(); ++i) {
    // Index 6 is written as zero whatever the statement holds, but it keeps its slot so that the
    // later amounts stay under their own columns. An absent amount also becomes zero.
    const double v = i == 6 ? 0.0 : f.amounts[i].value_or(0.0);  // piutang_tidak_lancar
    out.emplace_back(v);
  }
  out.emplace_back(f.posisi);
  out.emplace_back(f.kantor);
  return out;
}

// Limiting first keeps the text to three digits at most, well within the buffer. Under the default
// rounding mode 62.5 gives "62" and 63.5 gives "64", whereas PangsaKepemilikan turns 62.5 into 63.
std::string ProsentaseDijamin(double share) {
  if (share < 0) share = 0;
  if (share > 100) share = 100;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(share));  // ties to even
  return buf;
}

// The raw penjamin text decides whether a row exists. A zero balance gives "D" here, where
// M01Operasi and FacilityOperasi give "U".
std::optional<RowValues> BuildP01(const SlikRow& row, const utils::DateTime& period,
                                  double balance) {
  if (S(row, "penjamin").empty()) return std::nullopt;
  return RowValues{
      Str("D"),
      Str(CifOf(row)),
      Str(AccountOf(row)),
      Str(CutBytes(S(row, "identitas_penjamin"), 25)),
      Str(S(row, "slik_kode_identitas_penjamin")),
      Str(sanitize(S(row, "penjamin"))),
      Str(S(row, "nama_lengkap_penjamin")),
      Str(S(row, "slik_kode_gol_penjamin")),
      Str(S(row, "alamat_penjamin")),
      Str(ProsentaseDijamin(F(row, "slik_persentasi_penjamin"))),
      Str(S(row, "slik_keterangan_penjamin")),
      Str(S(row, "kode_kantor_kredit")),
      Str(balance == 0 ? "D" : BaseOperasi(row, period)),
  };
}

namespace {

// Reads the balance from the row itself, so a condition or arrears changed by BuildF01 or BuildF06
// has no effect on the code.
std::string FacilityOperasi(const SlikRow& row, const utils::DateTime& period) {
  return F(row, "baki_debet") == 0 ? "U" : BaseOperasi(row, period);
}

// Only collectibility "5" carries a cause, and there a missing one becomes "99". Call it once
// kolek is final: both facility builders may still force it to "5".
std::string SebabMacet(const SlikRow& row, const std::string& kolek) {
  const std::string cause = Or(S(row, "slik_kode_sebab_macet"), S(row, "sebab_macet"));
  if (kolek != "5") return "";
  return cause.empty() ? "99" : cause;
}

bool Is1970Or1900(std::string_view d) { return StartsWith(d, "1970") || StartsWith(d, "1900"); }

}  // namespace

RowValues BuildF01(const SlikRow& row, const F01Inputs& in, const utils::DateTime& period) {
  const std::string status = Upper(in.status);
  const double baki = F(row, "baki_debet");
  const double plafond = F(row, "plafond"), jml = F(row, "jml_pinjaman");
  // The limit used by the later steps: plafond, or the loan amount when plafond is zero.
  const double P = plafond != 0 ? plafond : jml;
  const std::string valuta = normalizeKodeValuta(S(row, "slik_kode_valuta"));
  std::string kolek = Kolektibilitas(S(row, "kolektibilitas"), true);

  double tgk_pokok = F(row, "tunggakan_pokok");
  // From the due date on, the whole balance counts as principal in arrears, replacing the row's
  // figure. Both dates are year-first text of equal width, so comparing strings orders them by
  // time. With a period date and a due date of 2024-06-30 the test already holds. An unreadable
  // due date leaves the row's figure.
  if (const auto jt = ParseDate(S(row, "tgl_jatuh_tempo"));
      jt && PeriodText(period) >= utils::YYYYMMDDStrip(*jt))
    tgk_pokok = baki;
  double tgk_bunga = F(row, "tunggakan_bunga");
  int64_t hari = static_cast<int64_t>(std::trunc(F(row, "lama_tunggakan")));
  // Runs after the due-date step, so a matured loan with a balance keeps its days even if the row
  // showed no arrears.
  if (tgk_pokok == 0 && tgk_bunga == 0) hari = 0;

  int64_t frek = static_cast<int64_t>(std::trunc(F(row, "frekuensi_restrukturisasi")));
  // The flag is consulted only when there is no count: a count of 3 stays 3 whatever the flag
  // says, and a count of 0 with "Y" becomes 1.
  if (frek == 0) {
    const std::string r = Upper(S(row, "reschedulling"));
    frek = (r == "1" || r == "Y" || r == "TRUE") ? 1 : 0;
  }

  std::string kondisi;
  // The paid-off flag outranks the status, so a HAPUSTAGIH account with in.lunas set still gets
  // "02". The row's own condition code is used only when neither settles it.
  if (status == "LUNAS" || in.lunas) kondisi = "02";
  else if (status == "HAPUSTAGIH") kondisi = "04";
  else if (status == "DEBIUS") kondisi = "03";
  else kondisi = Or(S(row, "slik_kode_kondisi"), "00");
  // A loan with a balance left cannot be reported as paid off. This also applies when "02" came
  // from the row, and it must run before the date is chosen.
  if (kondisi == "02" && baki > 0) kondisi = "00";

  std::string tgl_kondisi = NormDate(row, "tanggal_kondisi");
  if (kondisi == "00") {
    tgl_kondisi.clear();
  } else if (kondisi == "02" || kondisi == "03" || kondisi == "04") {
    // The date falls back in steps. For "02" with an empty tanggal_kondisi, tgl_trans_lunas is
    // tried; if that is empty or starts with 1970, the period's date is used. Conditions "03" and
    // "04" try tgl_trans instead. Codes outside this branch keep the row's date, except "00",
    // which has none.
    if (tgl_kondisi.empty() || Is1970Or1900(tgl_kondisi)) {
      tgl_kondisi = NormDate(row, kondisi == "02" ? "tgl_trans_lunas" : "tgl_trans");
      if (tgl_kondisi.empty() || StartsWith(tgl_kondisi, "1970")) tgl_kondisi = PeriodText(period);
    }
  }
  // These conditions override what was worked out above: collectibility "5", with no arrears, days
  // or restructurings. The balance itself is kept. SebabMacet must follow, so that an account that
  // was "2" with no cause now gets "99".
  if (kondisi == "03" || kondisi == "04") {
    kolek = "5";
    tgk_pokok = tgk_bunga = 0;
    hari = 0;
    frek = 0;
  }
  const std::string sebab = SebabMacet(row, kolek);

  const std::string penggunaan = S(row, "slik_kode_jenis_penggunaan");
  double proyek = F(row, "nilai_proyek");
  // For uses "1" and "2" a missing or negative project value is replaced by the limit. Use "3"
  // drops any value, and other uses keep the row's.
  if ((penggunaan == "1" || penggunaan == "2") && proyek <= 0) proyek = P;
  if (penggunaan == "3") proyek = 0;

  std::string sumber = S(row, "sumber_dana");
  // "01" and "0" are treated like an empty source and replaced by the bank's code, or by "000000"
  // when that is empty too.
  if (sumber.empty() || sumber == "01" || sumber == "0") sumber = Or(in.sandi_bank, "000000");

  // The initial limit prefers the loan amount, the reverse of P. With plafond 80, loan amount 100
  // and balance 90, P is 80, the initial limit is 100, and the current limit is raised from 80 to
  // 90 so that it is not below the balance.
  const double plafon_awal = jml != 0 ? jml : P;
  double plafon = P;
  if (plafon == 0 && baki > 0) plafon = baki;
  if (plafon == 0) plafon = plafon_awal;
  plafon = std::max(plafon, baki);
  double realisasi = in.realisasi > 0 ? in.realisasi : 0;
  // The limit stands in for a missing amount only if the loan was disbursed in the period's month.
  // An unreadable date gives zero here, although BaseOperasi answers "C" for it.
  if (realisasi <= 0) {
    if (const auto d = ParseDate(S(row, "tgl_realisasi"));
        d && d->year == period.year && d->month == period.month)
      realisasi = P;
  }

  // Also stands in for the final contract number when no_spk_akhir cleans to empty.
  const std::string akad_awal = sanitizeNoAkad(S(row, "no_spk"));
  const std::string tgl_real = NormDate(row, "tgl_realisasi");
  // The disbursement date fills four date columns. The balance appears a second time only when the
  // normalised currency is not IDR; for IDR that column is zero.
  return RowValues{
      Str(AccountOf(row)),
      Str(CifOf(row)),
      Str(Or(S(row, "slik_kode_sifat_kredit"), "9")),
      Str(Or(S(row, "slik_kode_jenis_kredit"), "01")),
      Str(Or(S(row, "slik_kode_akad_pembiayaan"), "01")),
      Str(akad_awal),
      Str(tgl_real),
      Str(Or(sanitizeNoAkad(S(row, "no_spk_akhir")), akad_awal)),
      Str(tgl_real),
      Str(tgl_real),
      Str(tgl_real),
      Str(NormDate(row, "tgl_jatuh_tempo")),
      Str(normalizeKategoriDebitur(S(row, "slik_kode_kategori_debitur"), penggunaan)),
      Str(penggunaan),
      Str(S(row, "slik_kode_orientasi_penggunaan")),
      Str(S(row, "slik_kode_sektor_ekonomi")),
      Str(S(row, "slik_kode_kab_penggunaan")),
      db::Value(proyek),
      Str(valuta),
      db::Value(F(row, "suku_bunga_per_tahun")),
      Str(Or(S(row, "slik_kode_jenis_suku_bunga"), "1")),
      Str(normalizeProgramPemerintah(S(row, "slik_kode_program_pemerintah"), penggunaan)),
      Str(S(row, "take_over_dari")),
      Str(sumber),
      db::Value(plafon_awal),
      db::Value(plafon),
      db::Value(realisasi),
      db::Value(baki),
      db::Value(valuta == "IDR" ? 0.0 : baki),
      Str(kolek),
      Str(NormDate(row, "tgl_mulai_macet")),
      Str(sebab),
      db::Value(tgk_pokok),
      db::Value(tgk_bunga),
      db::Value(hari),
      db::Value(frek),
      Str(S(row, "slik_kode_cara_restrukturisasi")),
      Str(kondisi),
      Str(tgl_kondisi),
      Str(sanitize(S(row, "slik_keterangan"))),
      Str(S(row, "kode_kantor_kredit")),
      Str(FacilityOperasi(row, period)),
      Str(S(row, "no_rekening")),
      Str(S(row, "slik_kode_gabung")),
  };
}

RowValues BuildF06(const SlikRow& row, std::string_view status_in, bool lunas,
                   const utils::DateTime& period) {
  const std::string status = Upper(std::string(status_in));
  const double baki = F(row, "baki_debet");
  const double plafond = F(row, "plafond");
  const double P = plafond != 0 ? plafond : F(row, "jml_pinjaman");
  const std::string valuta = normalizeKodeValuta(S(row, "slik_kode_valuta"));
  std::string kolek = Kolektibilitas(S(row, "kolektibilitas"), false);
  const double pokok = F(row, "tunggakan_pokok"), bunga = F(row, "tunggakan_bunga");
  // The larger of the two arrears is reported, not their sum: 300 and 450 give 450. Unlike
  // BuildF01, a passed due date does not change the figure.
  double tunggakan = std::max(pokok, bunga);
  int64_t hari = (pokok > 0 || bunga > 0)
                     ? static_cast<int64_t>(std::trunc(F(row, "lama_tunggakan")))
                     : 0;
  // Stays "00" with no date unless the loan is paid off or DEBIUS; the row's slik_kode_kondisi is
  // not read here.
  std::string kondisi = "00", tgl;
  if (status == "LUNAS" || lunas) {
    kondisi = "02";
    const std::string t = S(row, "tgl_trans_lunas");
    tgl = (!t.empty() && !StartsWith(t, "1970")) ? t : PeriodText(period);
  } else if (status == "DEBIUS") {
    kondisi = "03";
    tgl = PeriodText(period);
  }
  // The date is cleared together with the code, so that an active loan does not carry a settlement
  // date.
  if (kondisi == "02" && baki > 0) {
    kondisi = "00";
    tgl.clear();
  }
  // Must come before the values are built, because SebabMacet there depends on the forced "5".
  if (kondisi == "03") {
    kolek = "5";
    tunggakan = 0;
    hari = 0;
  }
  return RowValues{
      Str(AccountOf(row)),
      Str(CifOf(row)),
      Str("900"),
      Str(NormDate(row, "tgl_realisasi")),
      Str(NormDate(row, "tgl_jatuh_tempo")),
      db::Value(F(row, "suku_bunga_per_tahun")),
      Str(valuta),
      db::Value(P),
      db::Value(baki),
      db::Value(valuta == "IDR" ? 0.0 : baki),
      Str(kolek),
      Str(NormVal(row, "tgl_mulai_macet")),
      Str(SebabMacet(row, kolek)),
      db::Value(tunggakan),
      db::Value(hari),
      Str(kondisi),
      Str(tgl),
      Str(sanitize(S(row, "slik_keterangan"))),
      Str(S(row, "kode_kantor_kredit")),
      Str(FacilityOperasi(row, period)),
  };
}

// A01Col values index CollateralItem, so this list must keep the enum's order: swapping two names
// puts a column's text under another rule. The array size follows kA01ColCount, but a forgotten
// name would still compile and leave an empty entry at the end. The list is built once, and the
// reference stays valid for the whole run.
const std::array<std::string_view, kA01ColCount>& A01Columns() {
  static const std::array<std::string_view, kA01ColCount> cols = {
      "tgl_register", "slik_agunan_id", "slik_status_agunan", "slik_kode_jenis_agunan",
      "slik_peringkat", "slik_kode_lembaga_pemeringkat", "slik_kode_jenis_pengikatan",
      "slik_tgl_pengikatan", "pemilik_agunan", "bukti_milik", "alamat_agunan",
      "slik_kode_kab_lokasi", "nilai_njop_detail", "nilai_taksasi_detail", "nilai_agunan_bank",
      "nilai_agunan", "slik_tgl_penilian_ljk", "tgl_penilaian", "slik_status_paripasu",
      "asuransi", "slik_keterangan", "slik_nama_pemilik", "slik_alamat_agunan",
      "slik_bukti_kepemilikan", "slik_nilai_agunan_pelapor", "slik_nilai_agunan_independen",
      "slik_tgl_penilaian_independen", "slik_persentase_paripasu", "slik_diasuransikan",
      "slik_nama_penilai_independen", "kode_kantor", "agunan_id", "kode_jenis_agunan",
      "ikatan_agunan_detail"};
  return cols;
}

namespace {

// NULL and blank text both become "", so the fallback chains in BuildA01 treat them alike.
std::string T(const CollateralItem& c, A01Col i) { return TrimUnicode(c[i].value_or("")); }
double N(const CollateralItem& c, A01Col i) {
  return c[i] ? utils::ToFloat64(DbValue::Text(*c[i])) : 0.0;
}

// Cuts the text without parsing it: "2024-06-15 00:00:00" gives "2024-06-15", and a shorter text
// passes whole. A zero date counts as empty, which lets the caller's next source apply.
std::string DateRule(std::string_view raw) {
  const std::string s = TrimUnicode(raw);
  if (s.empty() || StartsWith(s, "0000")) return "";
  return s.size() >= 10 ? s.substr(0, 10) : s;
}

bool HasAlnum(std::string_view s) {
  // The unsigned char matters: std::isalnum is undefined for negative values, which bytes of
  // non-ASCII text can have where char is signed.
  for (unsigned char ch : s)
    if (std::isalnum(ch)) return true;
  return false;
}

// Rejects filler such as "N/A", which is too short, and "----", which has no letter or digit. The
// length is counted in bytes.
bool Usable(std::string_view s) { return !s.empty() && s != "-" && s.size() >= 4 && HasAlnum(s); }

}  // namespace

std::optional<A01Row> BuildA01(const SlikRow& row, const CollateralItem& c, const A01Inputs& in,
                               const utils::DateTime& period) {
  const bool lunas = Upper(in.status) == "LUNAS";
  const std::string account = AccountOf(row);
  const std::string debtor = CifOf(row);

  std::string reg = Or(cleanCode(c[kSlikAgunanId].value_or("")), cleanCode(c[kAgunanId].value_or("")));
  // With neither id given, the code is made from the account and the item's position, so account
  // 123 at position 2 gives "AG1232". The position tells several items of one account apart.
  if (reg.empty()) reg = "AG" + account + std::to_string(in.position);
  reg = CutBytes(reg, 30);

  // The default is set before the exclusion test, so an item without a status is kept. The
  // upper-cased copy serves only the comparison; the row carries the text as given.
  const std::string st = Or(T(c, kSlikStatusAgunan), "1");
  const std::string stu = Upper(st);
  if ((stu == "02" || stu == "2" || stu == "L") && !lunas) return std::nullopt;

  std::string jenis = T(c, kSlikKodeJenisAgunan);
  if (jenis.empty()) jenis = T(c, kKodeJenisAgunan);
  if (jenis.empty()) jenis = T(c, kIkatanAgunanDetail);

  // Disbursement date, then register date, stand in for a missing binding date. The result is also
  // the last resort for the valuation date below, so it has to be settled first.
  std::string tgl_ikat = DateRule(c[kSlikTglPengikatan].value_or(""));
  if (tgl_ikat.empty()) tgl_ikat = DateRule(S(row, "tgl_realisasi"));
  if (tgl_ikat.empty()) tgl_ikat = DateRule(c[kTglRegister].value_or(""));

  // Only emptiness moves this on to the next source, so a "-" is kept as the owner, while proof
  // and address below must pass Usable.
  std::string pemilik = T(c, kSlikNamaPemilik);
  if (pemilik.empty()) pemilik = T(c, kPemilikAgunan);
  if (pemilik.empty()) pemilik = S(row, "nama_nasabah");

  std::string bukti;
  if (Usable(T(c, kSlikBuktiKepemilikan))) bukti = T(c, kSlikBuktiKepemilikan);
  else if (Usable(T(c, kBuktiMilik))) bukti = T(c, kBuktiMilik);
  else if (const std::string d = S(row, "deskripsi_ringkas");
           in.from_query && d.size() >= 4 && HasAlnum(d))
    bukti = d;
  else bukti = "SURAT PERNYATAAN";

  std::string alamat;
  if (Usable(T(c, kSlikAlamatAgunan))) alamat = T(c, kSlikAlamatAgunan);
  else if (Usable(T(c, kAlamatAgunan))) alamat = T(c, kAlamatAgunan);
  else if (Usable(S(row, "alamat"))) alamat = S(row, "alamat");
  else alamat = "KANTOR CABANG";

  std::string kab = Or(Or(T(c, kSlikKodeKabLokasi), S(row, "kode_kab")), "0100");

  double ljk = 0;
  // The list order is the priority, and the first non-zero value wins: reported value NULL, bank
  // value 0 and nilai_agunan 500 give 500. If all are zero, the balance is used.
  for (A01Col i : {kSlikNilaiAgunanPelapor, kNilaiAgunanBank, kNilaiAgunan, kNilaiTaksasiDetail,
                   kNilaiNjopDetail})
    if (const double v = N(c, i); v != 0) {
      ljk = v;
      break;
    }
  if (ljk == 0) ljk = in.balance;

  std::string tgl_ljk = DateRule(c[kSlikTglPenilianLjk].value_or(""));
  if (tgl_ljk.empty()) tgl_ljk = DateRule(c[kTglPenilaian].value_or(""));
  if (tgl_ljk.empty()) tgl_ljk = tgl_ikat;

  const std::string penilai = T(c, kSlikNamaPenilaiIndependen);
  // One test governs the independent value, its appraiser and its date, so all three are filled
  // from the item or left at zero and empty together.
  const bool independen = N(c, kSlikNilaiAgunanIndependen) > 0 && isValidPenilaiIndependen(penilai);

  std::string dia = Or(Or(T(c, kSlikDiasuransikan), T(c, kAsuransi)), "T");

  std::string operasi;
  // Uses the balance passed in, not the row's baki_debet. A paid-off loan gives "D" even with a
  // balance, so an item with status "2" that passed the exclusion above because the loan is
  // "Lunas" always ends as "D".
  if (in.balance <= 0 || lunas) operasi = "D";
  else operasi = BaseOperasi(row, period);

  A01Row out;
  out.register_code = reg;
  // An empty debtor key does not drop the row, as it does in BuildD01; the account number takes
  // its place. Codes with a fixed width are cut only here, after their fallbacks, so an insurance
  // answer of "Ya" becomes "Y".
  out.values = RowValues{
      Str(reg),
      Str(account),
      Str(Or(debtor, account)),
      Str(in.fasilitas),
      Str(st),
      Str(normalizeKodeJenisAgunan(jenis)),
      Str(c[kSlikPeringkat].value_or("")),
      Str(normalizeLembagaPemeringkat(c[kSlikPeringkat].value_or(""),
                                      c[kSlikKodeLembagaPemeringkat].value_or(""))),
      Str(CutBytes(Or(T(c, kSlikKodeJenisPengikatan), "06"), 2)),
      Str(tgl_ikat),
      Str(sanitize(pemilik)),
      Str(sanitize(bukti)),
      Str(sanitize(alamat)),
      Str(CutBytes(kab, 4)),
      db::Value(N(c, kNilaiNjopDetail)),
      db::Value(ljk),
      Str(tgl_ljk),
      db::Value(independen ? N(c, kSlikNilaiAgunanIndependen) : 0.0),
      Str(independen ? penilai : ""),
      Str(independen ? DateRule(c[kSlikTglPenilaianIndependen].value_or("")) : ""),
      Str(Or(T(c, kSlikStatusParipasu), "T")),
      db::Value(N(c, kSlikPersentaseParipasu)),
      Str("T"),
      Str(CutBytes(dia, 1)),
      Str(sanitize(c[kSlikKeterangan].value_or(""))),
      Str(CutBytes(Or(Or(T(c, kKodeKantor), S(row, "kode_kantor")), "001"), 3)),
      Str(operasi),
  };
  return out;
}

}  // namespace rovalt::slik::pipeline
