/*
 * Compares a report's balance sheet form with its detail forms under twelve rules and turns the
 * result into JSON. Texts and queries sit in two parallel tables: kRules[0] is the check of assets
 * against liabilities plus equity, and kRules[i + 1] belongs to kDetail[i]. Sums go through
 * querySum, which returns a missing table or failed query as a fault text instead of throwing, so
 * an unreadable form fails its own rules and the others are still evaluated. The prefix becomes
 * part of table names and is therefore checked before the first query.
 */
#include "modules/lapbul/lapbul_checks.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "modules/lapbul/lapbul_catalogue.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

using utils::Lower;

// Values arrive as optional text: NULL and empty count as 0, and strtod also gives 0 for text that
// does not begin with a number.
double ToNumber(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  return std::strtod(v->c_str(), nullptr);
}

// "lbi_2018_06" with prefix "202403_1" becomes "202403_1_lbi_2018_06"; an empty prefix leaves the
// master table's name.
std::string Named(const std::string& table, const std::string& prefix) {
  return prefix.empty() ? table : prefix + "_" + table;
}

// The texts of one rule: category, the two sides, explanation and advice.
struct RuleText {
  const char* id;
  const char* kategori;
  const char* form_induk;
  const char* form_rincian;
  const char* keterangan;
  const char* saran;
};

// VAL-02's advice and VAL-11's explanation depend on the figures; the table holds the usual ones.
constexpr RuleText kRules[] = {
    {"VAL-01", "Keseimbangan Neraca (Form 0100)", "Form 0100: Total Aset",
     "Form 0100: Total Liabilitas + Ekuitas",
     "Total Aset harus sama persis dengan penjumlahan Total Liabilitas dan Ekuitas.",
     "Periksa mapping akun GL di Form 0100 atau pastikan seluruh transaksi jurnal sudah balance."},
    {"VAL-02", "Laba Tahun Berjalan (0100 vs 0200)", "Form 0100: Pos Laba Tahun Berjalan (3105020000)",
     "Form 0200: Laba Bersih Setelah Pajak (3104040400)",
     "Laba Tahun Berjalan di pos ekuitas neraca wajib sama dengan laba bersih Form 0200.",
     "Jalankan ulang 'Hitung Form 0100 & 0200' untuk menyelaraskan akumulasi pendapatan dan beban."},
    {"VAL-03", "Baki Debet Kredit (0100 vs 0600)", "Form 0100: Pos Kredit Diberikan (1104010100)",
     "Form 0600: Total Baki Debet",
     "Total Baki Debet di Form 0600 harus klop dengan pos kredit (1104010100) di Neraca.",
     "Periksa apakah ada rekening kredit baru yang belum masuk perhitungan Form 0600."},
    {"VAL-04", "CKPN Kredit (0100 vs 0600)", "Form 0100: Pos CKPN Kredit (1104020000)",
     "Form 0600: Total Cadangan Penurunan",
     "Cadangan Kerugian Penurunan Nilai kredit di Form 0100 harus cocok dengan Form 0600.",
     "Pastikan persentase penyisihan CKPN sesuai ketentuan kolektibilitas OJK."},
    {"VAL-05", "Simpanan Tabungan (0100 vs 1100)", "Form 0100: Pos Tabungan (2102010100)",
     "Form 1100: Total Simpanan Tabungan",
     "Total saldo seluruh rekening tabungan di Form 1100 harus sama dengan neraca pos 2102010100.",
     "Cek apakah ada produk tabungan baru yang kode perkiraannya belum di-mapping."},
    {"VAL-06", "Simpanan Deposito (0100 vs 1200)", "Form 0100: Pos Deposito (2102020100)",
     "Form 1200: Total Saldo Deposito",
     "Total bilyet deposito berjangka di Form 1200 harus sama dengan neraca pos 2102020100.",
     "Pastikan tidak ada bilyet jatuh tempo yang terselip atau belum terakru."},
    {"VAL-07", "Penempatan Bank Lain (0100 vs 0500)", "Form 0100: Pos Penempatan Bank Lain (1103010000)",
     "Form 0500: Total Saldo Penempatan",
     "Total rekening giro, tabungan, dan deposito antar-bank di Form 0500 harus klop.",
     "Cocokkan buku tabungan/rekening koran penempatan pada bank mitra."},
    {"VAL-08", "Agunan Diambil Alih / AYDA (0100 vs 0700)", "Form 0100: Pos AYDA (1201000000)",
     "Form 0700: Total Nilai AYDA", "Nilai AYDA di Form 0700 harus cocok dengan pos aset AYDA di Neraca.",
     "Periksa apakah ada AYDA yang sudah laku terjual namun belum diupdate di rincian."},
    {"VAL-09", "Aset Tetap & Inventaris (0100 vs 0800)", "Form 0100: Pos Aset Tetap (1202010000)",
     "Form 0800: Total Biaya Perolehan",
     "Biaya perolehan aset tetap di Form 0800 harus cocok dengan neraca pos 1202010000.",
     "Jalankan 'Update Data' Lapbul untuk sinkronisasi otomatis Aset Tetap dari Form 0800 ke Form 0100."},
    {"VAL-10", "Liabilitas Segera (0100 vs 1000)", "Form 0100: Pos Liabilitas Segera (2101000000)",
     "Form 1000: Total Rincian Liabilitas Segera",
     "Kewajiban segera di Form 1000 harus klop dengan pos 2101000000 pada Neraca.",
     "Jalankan Update Data untuk sinkronisasi otomatis pos 2101000000."},
    {"VAL-11", "Liabilitas Lainnya (0100 vs 1400)", "Form 0100: Pos Liabilitas Lain (2299000000)",
     "Form 1400: Total Rincian Liabilitas Lain",
     "Kewajiban lain-lain di Form 1400 harus sama dengan pos neraca 2299000000.",
     "Periksa apakah ada pos rincian kewajiban lain yang belum diinput atau jalankan Update Data."},
    {"VAL-12", "Aset Lain-Lain (0100 vs 0900)", "Form 0100: Pos Aset Lain-Lain (1299000000)",
     "Form 0900: Total Rincian Aset Lain",
     "Rincian aset lain-lain di Form 0900 harus sama dengan pos neraca 1299000000.",
     "Jalankan Update Data untuk sinkronisasi otomatis pos 1299000000."},
};

// The Form 0100 position and the detail side of VAL-02…VAL-12: the detail table, the summed
// expression and the extra condition.
struct DetailRule {
  const char* position;
  const char* table;
  // This expression and the condition below are joined into the SQL as they stand, so they must
  // remain constants of this table and never carry request data.
  const char* expr;
  const char* where;  // "" or a condition ANDed with the office's
};
// The order is tied to kRules: the "2299000000" row at index 9 takes its texts from kRules[10],
// VAL-11. A row added to one table needs its partner at the matching place in the other, and index
// 0 must stay the profit rule. The condition on jenis_aset admits the values 100 to 199.
constexpr DetailRule kDetail[] = {
    {"3105020000", "lbi_2018_02", "jumlah", ""},  // VAL-02: its own office rule, below
    {"1104010100", "lbi_2018_06", "baki_debet", ""},
    {"1104020000", "lbi_2018_06", "cad_kerugian_penurunan", ""},
    {"2102010100", "lbi_2018_11", "nominal", ""},
    {"2102020100", "lbi_2018_12", "nominal", ""},
    {"1103010000", "lbi_2018_05", "jumlah", ""},
    {"1201000000", "lbi_2018_07", "jumlah", ""},
    {"1202010000", "lbi_2018_08", "biaya_perolehan", "FLOOR(jenis_aset / 100) = 1"},
    {"2101000000", "lbi_2018_10", "jumlah", ""},
    {"2299000000", "lbi_2018_14", "jumlah", "IFNULL(sandi_pos, '') <> ''"},
    {"1299000000", "lbi_2018_09", "jumlah", ""},
};

// Leaves out the whole bank's "000" rows, which would otherwise be added on top of the offices'
// own. IFNULL is needed because NOT IN on a NULL office gives NULL; here such rows count as empty
// and are excluded.
constexpr const char* kBranches = "IFNULL(sandi_kantor, '') NOT IN ('000', '')";

}  // namespace

// Halves go away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
double Round2(double x) { return std::round(x * 100.0) / 100.0; }

// An empty prefix is accepted and selects the master tables; anything else must have the shape of
// "202403_1".
void CheckReportPrefix(const std::string& prefix) {
  if (!prefix.empty() && !IsReportPrefix(prefix)) throw InvalidInput("prefix tabel tidak valid: " + prefix);
}

std::string ValidasiKomparasiService::getTableName(const Target& t, const std::string& table,
                                                   const std::string& prefix) {
  // Schema and table are quoted as identifiers because names cannot be bound as parameters.
  return db::QuoteIdent(t.reporting_name, Named(table, prefix));
}

bool ValidasiKomparasiService::tableExists(db::Pool& pool, const Target& t,
                                           const std::string& table, const std::string& prefix) {
  try {
    auto rs = pool.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
                         "AND table_name = ?",
                         {t.reporting_name, Named(table, prefix)});
    return !rs.rows.empty() && ToNumber(rs.rows[0][0]) > 0;
  } catch (const std::exception&) {
    // A lookup that fails counts as an absent table, so querySum then reports the table as not
    // found.
    return false;
  }
}

FormSum ValidasiKomparasiService::querySum(db::Pool& pool, const Target& t,
                                           const std::string& table, const std::string& prefix,
                                           const std::string& expr, const std::string& where,
                                           const std::vector<db::Value>& args) {
  // Callers must look at fault before they use value, because a side that could not be read is not
  // a real zero.
  FormSum out;
  const std::string name = Named(table, prefix);
  if (!tableExists(pool, t, table, prefix)) {
    out.fault = "Tabel " + name + " tidak ditemukan";
    return out;
  }
  try {
    // SUM over no rows is NULL and IFNULL makes it 0, so a position without rows reads the same as
    // one whose amount is zero.
    auto rs = pool.Query("SELECT IFNULL(SUM(" + expr + "), 0) FROM " + getTableName(t, table, prefix) +
                             (where.empty() ? "" : " WHERE " + where),
                         args);
    if (!rs.rows.empty()) out.value = ToNumber(rs.rows[0][0]);
  } catch (const std::exception& e) {
    out.fault = "Gagal membaca " + name + ": " + e.what();
  }
  return out;
}

ValidasiResult ValidasiKomparasiService::GetValidasiSilang(const Context& ctx,
                                                           const std::string& prefix,
                                                           const std::string& office_in) {
  CheckReportPrefix(prefix);
  // Taken once for the whole call, so every rule reads through the same pool and schema names.
  const auto t = target_->Get();
  if (!t->pool) throw Error("database utama belum terhubung");
  db::Pool& pool = *t->pool;
  ValidasiResult res;
  // Both fields carry the prefix; no separate period is passed to this check.
  res.periode = prefix;
  res.prefix_table = prefix;
  // The result echoes the office as requested, while the queries use the normalised one below:
  // "ALL" is echoed as "ALL" but queried as "000".
  res.sandi_kantor = office_in.empty() ? "000" : office_in;
  const std::string office = (office_in.empty() || Lower(office_in) == "all") ? "000" : office_in;
  const bool whole = office == "000";

  auto sum = [&](const std::string& table, const std::string& expr, const std::string& where,
                 const std::vector<db::Value>& args) {
    return querySum(pool, *t, table, prefix, expr, where, args);
  };
  // Reads the row stored for the office itself. For the whole bank that is the "000" row, not a
  // sum over the offices.
  auto position = [&](const std::string& pos) {
    return sum("lbi_2018_01", "jumlah", "sandi_pos = ? AND sandi_kantor = ?", {pos, office});
  };
  // A detail form's side: all rows for the whole bank, the office's otherwise.
  auto detail = [&](const std::string& table, const std::string& expr, const std::string& extra) {
    // For office "002" the rule on Form 1400 becomes "IFNULL(sandi_pos, '') <> '' AND sandi_kantor
    // = ?" with "002" as its one argument; for the whole bank the extra condition stands alone, or
    // there is no WHERE at all.
    std::string where = extra;
    std::vector<db::Value> args;
    if (!whole) {
      where = where.empty() ? "sandi_kantor = ?" : where + " AND sandi_kantor = ?";
      args.push_back(office);
    }
    return sum(table, expr, where, args);
  };
  // A balance-sheet head of VAL-01 with its fallbacks: the branches' rows (whole bank), then the
  // class's detail positions with the "-/-" rows subtracted.
  auto head = [&](char digit) {
    // The digit followed by nine zeros: '1' gives "1000000000".
    const std::string pos = std::string(1, digit) + "000000000";
    FormSum s = position(pos);
    if (s.fault) return s;
    if (whole && s.value == 0) s = sum("lbi_2018_01", "jumlah", std::string("sandi_pos = ? AND ") + kBranches, {pos});
    // Zero is taken as not filled in, so a head that really is 0 also runs through the fallbacks
    // and ends with their sum. A fault ends the search at once.
    if (s.fault || s.value != 0) return s;
    const std::string rows = whole ? kBranches : "sandi_kantor = ?";
    // The arguments follow the placeholders: class digit, the head position to leave out, then the
    // office if there is one. With detail rows of 500 and a "-/-" row of 40 the sum is 460.
    std::vector<db::Value> args = {std::string(1, digit), pos};
    if (!whole) args.push_back(office);
    return sum("lbi_2018_01", "IF(IFNULL(deskripsi, '') LIKE '%-/-%', -jumlah, jumlah)",
               "LEFT(sandi_pos, 1) = ? AND sandi_pos <> ? AND " + rows, args);
  };

  auto make = [&](size_t i, const FormSum& induk, const FormSum& rincian) {
    const RuleText& rt = kRules[i];
    ValidasiItem it;
    it.id = rt.id;
    it.kategori = rt.kategori;
    it.form_induk = rt.form_induk;
    it.form_rincian = rt.form_rincian;
    it.keterangan = rt.keterangan;
    it.saran = rt.saran;
    it.nilai_induk = induk.value;
    it.nilai_rincian = rincian.value;
    it.selisih = std::fabs(induk.value - rincian.value);
    // Differences up to and including 10 pass in either direction: 1000 against 1010 matches, 1000
    // against 1010.5 does not.
    it.is_match = it.selisih <= 10;
    // Must come after the comparison: two unreadable sides could both stand at 0 and would
    // otherwise match. The fault replaces the explanation, the balance sheet's before the
    // detail's.
    if (induk.fault || rincian.fault) {
      it.is_match = false;
      it.keterangan = induk.fault ? *induk.fault : *rincian.fault;
    }
    return it;
  };

  {
    const FormSum a = head('1'), l = head('2'), e = head('3');
    FormSum le;
    le.value = l.value + e.value;
    // One unreadable head is enough to fail the rule; the fault of the liabilities is shown before
    // that of the equity.
    le.fault = l.fault ? l.fault : e.fault;
    res.items.push_back(make(0, a, le));
  }
  for (size_t i = 0; i < std::size(kDetail); ++i) {
    // Tested once per rule, so an expired or cancelled request does not have to wait for all the
    // remaining queries.
    ctx.Check();
    const DetailRule& d = kDetail[i];
    const FormSum induk = position(d.position);
    FormSum rincian;
    if (i == 0) {
      // Form 0200 carries the whole bank's figures under office "000", like Form 0100.
      rincian = sum(d.table, d.expr, "sandi_pos = '3104040400' AND sandi_kantor = ?", {office});
    } else {
      rincian = detail(d.table, d.expr, d.where);
    }
    ValidasiItem it = make(i + 1, induk, rincian);
    // Only the advice changes; the item still counts as a difference. A fault is excluded because
    // its sum says nothing about whether the form was calculated.
    if (i == 0 && !induk.fault && !rincian.fault && rincian.value == 0 &&
        induk.value != 0)
      it.saran = "Form 0200 belum dihitung untuk periode ini. Silakan jalankan 'Hitung Form 0200' di "
                 "menu Hitung Lapbul.";
    // Asked only for the whole bank, since for a single office both sides are already limited to
    // that office.
    if (std::string(d.table) == "lbi_2018_14" && !induk.fault && !rincian.fault && whole &&
        it.selisih > 10) {
      // Form 1400 may be kept at the head office only.
      const FormSum pusat =
          sum("lbi_2018_01", "jumlah", "sandi_pos = ? AND sandi_kantor = '001'", {std::string(d.position)});
      if (!pusat.fault && std::fabs(pusat.value - rincian.value) <= 10) {
        // With 1500 under "000", 900 under "001" and 900 in the detail form the rule passes with a
        // difference of 0, although nilai_induk still shows 1500.
        it.is_match = true;
        it.selisih = 0;
        it.keterangan = "Form 1400 diadministrasikan di Kantor Pusat (001) dan klop sempurna dengan "
                        "neraca kantor pusat.";
      }
    }
    res.items.push_back(std::move(it));
  }
  // The conditional picks the counter to raise, so each item is counted exactly once. This has to
  // follow the loop, as the head office exception may still turn an item into a match.
  for (const auto& it : res.items) (it.is_match ? res.total_lolos : res.total_selisih)++;
  // A single failed rule is enough for "WARNING", including one that failed only because a table
  // could not be read.
  res.status_keseluruhan = res.total_selisih == 0 ? "PASS" : "WARNING";
  return res;
}

// OrderedJson keeps the keys in the order they are set here, and the items stay in rule order,
// VAL-01 first.
json::OrderedJson ToJson(const ValidasiResult& r) {
  json::OrderedJson o;
  o["periode"] = r.periode;
  o["prefix_table"] = r.prefix_table;
  o["sandi_kantor"] = r.sandi_kantor;
  o["total_aturan"] = r.total_aturan;
  o["total_lolos"] = r.total_lolos;
  o["total_selisih"] = r.total_selisih;
  o["status_keseluruhan"] = r.status_keseluruhan;
  json::OrderedJson items = json::OrderedJson::array();
  for (const auto& it : r.items) {
    json::OrderedJson i;
    i["id"] = it.id;
    i["kategori"] = it.kategori;
    i["form_induk"] = it.form_induk;
    i["form_rincian"] = it.form_rincian;
    i["nilai_induk"] = it.nilai_induk;
    i["nilai_rincian"] = it.nilai_rincian;
    i["selisih"] = it.selisih;
    i["is_match"] = it.is_match;
    i["keterangan"] = it.keterangan;
    i["saran"] = it.saran;
    items.push_back(std::move(i));
  }
  o["items"] = std::move(items);
  return o;
}

}  // namespace rovalt::lapbul
