/*
 * Turns one office's loans of one product into rows of the run's work table. The month end's
 * balances and arrears are read once and kept in a cache shared by the run's pairs; each pair
 * reads its own master data and looks its accounts up there. The merged row, the settings and the
 * office's lookups then go through a derivation that touches no table and gives 61 values per
 * loan, logging some of the codes it changes. Each pair is written in one transaction, and its log
 * entries are handed on only after that.
 */
#include "modules/lapbul/calc/form06.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>

#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

// NULL cells are stored as empty text, so a missing key, a NULL and an empty column look alike to
// the derivation, which has to test only for empty.
std::string Get(const LoanRow& r, const std::string& k) {
  auto it = r.find(k);
  return it == r.end() ? std::string() : it->second;
}
std::string Trim(const LoanRow& r, const std::string& k) {
  return std::string(utils::TrimSpace(Get(r, k)));
}
// A loan row's amount: exact when it is a DECIMAL text, whole rupiah half away from zero.
int64_t Rp(const LoanRow& r, const std::string& k) { return RupiahOf(Get(r, k)); }

// After an optional sign the whole text must be digits, or there is no value: "6A" and " 6" give
// none. The limit of 18 characters keeps the number within 64 bits, so strtoll cannot overflow.
std::optional<int64_t> AsInt(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  for (size_t j = i; j < s.size(); ++j)
    if (s[j] < '0' || s[j] > '9') return std::nullopt;
  return std::strtoll(std::string(s).c_str(), nullptr, 10);
}

// The leading decimal integer of a sector code ("000500" → 500), or none.
std::optional<int64_t> LeadingInt(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && n < 18 && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  return std::strtoll(std::string(s.substr(0, n)).c_str(), nullptr, 10);
}

// Tries the letters as written, then a number from 1 to 5, so "DPK" and "02" both give 2. Whatever
// is not recognised, the empty text included, falls into class 5 and not into a better one.
int Kualitas(const std::string& kolek) {
  static const std::map<std::string, int> kLetters = {
      {"1", 1}, {"L", 1}, {"2", 2}, {"DP", 2}, {"DPK", 2}, {"3", 3}, {"KL", 3},
      {"4", 4}, {"D", 4}, {"5", 5}, {"M", 5}};
  if (auto it = kLetters.find(kolek); it != kLetters.end()) return it->second;
  if (auto v = AsInt(kolek); v && *v >= 1 && *v <= 5) return static_cast<int>(*v);
  return 5;
}

std::string Ymd(const std::optional<std::string>& d) { return d.value_or(""); }

// A table that a column "by name" may come from, tried in order (loan, customer, sector).
struct Source {
  const char* alias;
  std::string schema, table;
};

}  // namespace

// The 61 names stand in the order in which DeriveForm06Row lists its values; the two are paired by
// position and have to change together.
const std::vector<std::string>& Form06ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "nomor_cif", "no_identitas", "kode_kelompok_kredit",
      "no_rekening", "jenis", "status_restrukturisasi", "jenis_penggunaan", "hub_dengan_bank",
      "sumber_dana_pelunasan", "periode_pemb_pokok", "periode_pemb_bunga", "tanggal_mulai",
      "tanggal_jatuh_tempo", "angsuran_pokok_pertama", "kualitas", "tanggal_mulai_macet",
      "jml_hari_tgk_pokok", "jml_hari_tgk_bunga", "tgk_pokok", "tgk_bunga", "gol_debitur",
      "sandi_bank", "sektor_ekonomi", "kategori_usaha", "lokasi_penggunaan", "suku_bunga",
      "suku_bunga_cara", "gol_penjamin", "bagian_dijamin", "nilai_agun_liquid",
      "nilai_agun_non_liquid", "longgar_tarik", "plafond_awal", "plafond_efektif", "baki_debet",
      "provisi_belum_diamor", "biaya_trans_blm_diamor", "pend_bunga_ditguhkan",
      "cad_kerugian_restruk", "baki_debet_netto", "cad_kerugian_penurunan",
      "ckpn_dalam_rangka_restruk", "ppap_dibentuk", "kelebihan_ppap", "pbyad", "pend_bunga_dlm_p",
      "status_bmpk", "sifat_kredit", "kredit_program_pemerintah", "sektor_kredit_usaha_rakyat",
      "tanggal_akad_awal", "tanggal_akad_akhir", "sandi_fintech_p2pl", "ckpn_aset_baik",
      "ckpn_aset_kurang_baik", "ckpn_aset_tidak_baik", "klasifikasi_aset_keuangan", "jenis_ckpn",
      "no_rekening_cbs"};
  return kCols;
}

// Returns the pair's loans in account order, each as the merged cells of master and snapshot keyed
// by column label. Optional columns are probed before the two SELECT lists are put together. A
// loan that is absent from the snapshot gives no row.
std::vector<LoanRow> GetKreditRows06(const Job& job, Form06Cache& cache, const std::string& variant,
                                     const std::string& snapshot_db,
                                     const std::string& snapshot_table,
                                     const std::string& flag_lunas, const std::string& office,
                                     const std::string& product, const std::string& iso,
                                     bool has_no_id_pemegang_usaha, bool has_kode_kelompok_kredit) {
  const Target& t = *job.target;
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  const bool gen2 = utils::IsQXBGen2(nullptr, "", {variant});
  const std::string a_db = gen2 ? m : snapshot_db;
  const std::string a_table = gen2 ? std::string("kredit_history") : snapshot_table;
  auto has = [&](const std::string& schema, const std::string& table, const std::string& col) {
    return CheckColumnExists(job.ctx, pool, schema, table, col);
  };
  auto a_has = [&](const std::string& col) { return has(a_db, a_table, col); };
  const std::vector<Source> by_name = {{"b", m, "kredit"}, {"c", m, "nasabah"},
                                       {"e", m, "sid_ref_sektor_ekonomi"}};
  // The pair's own columns (loan master, customer, sector, type) and the month end's snapshot
  // columns, read apart (see below).
  std::vector<std::string> items, a_items;
  auto item = [&](const std::string& expr, const std::string& label) {
    // These expressions go into the pair's query, which has no alias a; those of a_item go into
    // the snapshot query, which joins only a and b. An expression put in the wrong list may name a
    // table its query does not have.
    items.push_back(expr + " AS " + db::QuoteIdent(label));
  };
  auto a_item = [&](const std::string& expr, const std::string& label) {
    a_items.push_back(expr + " AS " + db::QuoteIdent(label));
  };
  // A column of one named table, NULL when that table lacks it: the query never depends on an
  // optional column of the core.
  auto of = [&](const char* alias, const std::string& table, const std::string& col,
                const std::string& label) {
    if (has(m, table, col)) item(std::string(alias) + "." + db::QuoteIdent(col), label);
    else item("NULL", label);
  };
  auto named = [&](const std::string& col) {
    // The first table that has the column supplies it, so a field kept on both loan and customer
    // is taken from the loan. A label is made even when none has it.
    for (const Source& s : by_name)
      if (has(s.schema, s.table, col)) {
        item(std::string(s.alias) + "." + db::QuoteIdent(col), col);
        return;
      }
    item("NULL", col);
  };
  of("c", "nasabah", "no_cif_slik", "no_cif_slik");
  item("b.nasabah_id", "nasabah_id");
  a_item("a.no_rekening", "no_rekening");
  for (const char* c : {"jml_pinjaman", "type_kredit", "tgl_realisasi", "suku_bunga_per_tahun", "eir",
                        "bi_gol_penjamin", "persen_penjamin", "bi_gol_debitur", "sandi_bank_debitur",
                        "slik_kode_sektor_ekonomi", "kode_slik", "gol_kredit", "kode_jenis_usaha",
                        "slik_kode_kab_penggunaan", "kota_kab"})
    named(c);
  for (const char* c : {"tgl_jatuh_tempo", "kode_produk", "type_kolek", "kode_group3",
                        "bi_jenis_penggunaan", "no_rekening_slik", "bi_sifat",
                        "slik_kode_jenis_penggunaan", "kode_keterkaitan", "kode_sumber_pelunasan",
                        "periode_pembayaran", "periode_bayar_bunga"})
    of("b", "kredit", c, c);
  of("f", "kre_kode_type", "sandi_ojk", "suku_bunga_cara");
  if (has_kode_kelompok_kredit) item("b.kode_kelompok_kredit", "kode_kelompok_kredit");
  // Type '1' is identified by npwp, any other type and NULL by no_id. The separators are stripped,
  // so 01.234.567-8 becomes 012345678.
  item("REPLACE(REPLACE(REPLACE(REPLACE(CASE WHEN c.jenis_debitur = '1' THEN c.npwp ELSE c.no_id "
       "END, '.', ''), ',', ''), '-', ''), '/', '')",
       "no_id");
  if (has_no_id_pemegang_usaha) item("c.no_id_pemegang_usaha", "no_id_pemegang_usaha");
  item("c.jenis_debitur", "jenis_debitur_raw");
  of("c", "nasabah", "slik_kode_bidang_usaha", "slik_kode_bidang_usaha");
  item("c.gol_debitur", "gol_debitur_nasabah");
  a_item("a.kolektibilitas", "kolek");
  const bool a_baki = a_has("baki_debet"), a_bank = a_has("saldo_bank");
  // When saldo_bank is the only balance column it fills both labels. When it is absent its label
  // holds 0, and that sends DeriveForm06Row to baki_debet.
  a_item(a_bank && !a_baki ? "a.saldo_bank" : "a.baki_debet", "baki_debet");
  a_item(a_bank ? "a.saldo_bank" : "0", "saldo_bank");
  // gen2 takes the flag as it stood at the month end; otherwise the loan master's present value is
  // used. Only one of the two lists gets this label, so the merge cannot overwrite one source with
  // the other.
  if (a_has("reschedulling") && gen2) a_item("COALESCE(a.reschedulling, 0)", "reschedulling");
  else if (has(m, "kredit", "reschedulling")) item("COALESCE(b.reschedulling, 0)", "reschedulling");
  else item("0", "reschedulling");
  auto a_or = [&](const std::vector<std::string>& cols, const char* constant,
                  const std::string& label) {
    for (const std::string& c : cols)
      if (a_has(c)) {
        a_item("a." + db::QuoteIdent(c), label);
        return;
      }
    a_item(constant, label);
  };
  if (gen2) {
    a_or({"hari_menunggak_pokok"}, "0", "hari_pokok");
    a_or({"hari_menunggak_bunga"}, "0", "hari_bunga");
  } else {
    a_or({"jml_hari_pokok", "hari_menunggak_pokok"}, "0", "hari_pokok");
    a_or({"jml_hari_bunga", "hari_menunggak_bunga"}, "0", "hari_bunga");
  }
  a_or({"nilai_ckpn"}, "0", "nilai_ckpn");
  a_or({"tunggakan_pokok"}, "0", "tunggakan_pokok");
  a_or({"tunggakan_bunga"}, "0", "tunggakan_bunga");
  a_or({"tgl_mulai_macet"}, "NULL", "tgl_mulai_macet");

  std::string active;
  // The bracket opened here is closed below. gen2 with both balances gives (a.saldo_bank > 0 OR
  // a.baki_debet > 0); otherwise OR b.status = 1 goes inside as well and keeps loans without a
  // balance. Without the bracket the OR would override the conditions joined before it by AND.
  if (a_baki && a_bank) active = "(a.saldo_bank > 0 OR a.baki_debet > 0";
  else if (a_bank) active = "(a.saldo_bank > 0";
  else if (a_baki) active = "(a.baki_debet > 0";
  if (gen2) active += active.empty() ? "" : ")";
  else active = active.empty() ? "b.status = 1" : active + " OR b.status = 1)";

  // The month end's snapshot rows of every loan, read once for the whole run in the snapshot's
  // account order, keyed by the loan they join. Joined in each pair's query instead, every loan
  // of a pair sat on a page of its own among those of the other pairs: the run read each page of
  // the month end from storage alone, where this read takes them in order, as one pass does.
  const auto snapshot = cache.Snapshot([&] {
    // Nothing in this read depends on office or product, which is what lets one result serve every
    // pair. The key is the loan master's spelling of the account, not the snapshot's: each pair
    // looks it up by that same column, so both sides hold the same text.
    SnapshotRows out;
    std::string sql = "SELECT b.no_rekening";
    for (const std::string& i : a_items) sql += ", " + i;
    sql += " FROM " + db::QuoteIdent(a_db, a_table) + " a STRAIGHT_JOIN " + db::QuoteIdent(m, "kredit") +
           " b ON a.no_rekening = b.no_rekening WHERE 1 = 1";
    std::vector<db::Value> args;
    // The history holds many days and has to be cut to the month end. A monthly table needs no
    // date; there the setting can restrict the read to loans whose master has flag_lunas = 0.
    if (gen2) {
      sql += " AND a.tanggal = ?";
      args.push_back(iso);
    } else if (IsYa(flag_lunas)) {
      sql += " AND b.flag_lunas = 0";
    }
    if (!active.empty()) sql += " AND " + active;
    sql += " ORDER BY a.no_rekening";
    BoundConn c = job.Acquire();
    c->Stream(sql, args,
              [&](const std::vector<db::Column>& cols) {
                for (size_t i = 1; i < cols.size(); ++i) out.labels.push_back(cols[i].name);
              },
              [&](const db::Row& r) {
                if (r.size() != out.labels.size() + 1 || !r[0]) return true;
                std::vector<std::string> cells;
                cells.reserve(out.labels.size());
                for (size_t i = 1; i < r.size(); ++i) cells.push_back(r[i].value_or(""));
                out.by_account[*r[0]].push_back(std::move(cells));
                return true;
              });
    return out;
  });

  // Customer and office are inner joins, so a loan lacking either gives no row; sector and type
  // are left joins and merely leave their fields empty. The result keeps the order set here,
  // because the rows are appended as they arrive.
  std::string sql = "SELECT b.no_rekening";
  for (const std::string& i : items) sql += ", " + i;
  sql += " FROM " + db::QuoteIdent(m, "kredit") + " b JOIN " + db::QuoteIdent(m, "nasabah") +
         " c ON b.nasabah_id = c.nasabah_id JOIN " + db::QuoteIdent(m, "app_kode_kantor") +
         " d ON b.kode_kantor = d.kode_kantor LEFT JOIN " +
         db::QuoteIdent(m, "sid_ref_sektor_ekonomi") + " e ON b.sektor_ekonomi = e.desc1 LEFT JOIN " +
         db::QuoteIdent(m, "kre_kode_type") + " f ON b.type_kredit = f.kode_type_kredit WHERE "
         "d.sandi_cabang = ? AND b.kode_produk = ? ORDER BY b.no_rekening";

  // The snapshot's account equals the loan's under the server's comparison, so the loans' order
  // is the snapshot accounts' order, as one joined query ordered by them gave.
  std::vector<LoanRow> out;
  // Taken only once the snapshot is in hand: its reader uses a connection of its own and gives it
  // back on return, so this method holds one at a time.
  BoundConn c = job.Acquire();
  std::vector<std::string> labels;
  c->Stream(sql, {office, product},
            [&](const std::vector<db::Column>& cols) {
              for (size_t i = 1; i < cols.size(); ++i) labels.push_back(cols[i].name);
            },
            [&](const db::Row& r) {
              if (r.size() != labels.size() + 1 || !r[0]) return true;
              const auto it = snapshot->by_account.find(*r[0]);
              if (it == snapshot->by_account.end()) return true;
              for (const std::vector<std::string>& cells : it->second) {
                LoanRow row;
                for (size_t i = 1; i < r.size(); ++i) row.emplace(labels[i - 1], r[i].value_or(""));
                for (size_t i = 0; i < cells.size(); ++i) row.insert_or_assign(snapshot->labels[i], cells[i]);
                // The history may hold a loan twice on one day: its first row stands.
                if (gen2 && !out.empty() && out.back()["no_rekening"] == row["no_rekening"]) continue;
                out.push_back(std::move(row));
              }
              return true;
            });
  return out;
}

// Works on its arguments alone. The order of the sections matters: the outstanding is found before
// the arrears it caps, the start before the dates it bounds, and the purpose before the sector
// that depends on it. A null audit drops the log entries and changes no value.
std::vector<db::Value> DeriveForm06Row(const LoanRow& r, const Form06Settings& s,
                                       const Form06Inputs& in,
                                       std::vector<service::AuditAdjustmentEntry>* audit) {
  const bool bank_variant = s.sys_kode_varian == "BPR_OKLUVENDARIMOS";
  const std::string no_rek_core = Get(r, "no_rekening");

  // A. Identity
  std::string cif = CleanTextNum(Get(r, "nasabah_id"));
  // The SLIK number is used when the setting is on and the field is filled; if cleaning leaves
  // nothing of it, the core's number comes back. The account number below follows the same
  // pattern.
  if (s.cif_slik && !Get(r, "no_cif_slik").empty()) {
    cif = CleanTextNum(Get(r, "no_cif_slik"));
    if (cif.empty()) cif = CleanTextNum(Get(r, "nasabah_id"));
  }
  std::string no_id = CleanTextNum(Get(r, "no_id"));
  if (no_id.empty()) no_id = "000000000000";
  if (Trim(r, "jenis_debitur_raw") != "0" && in.has_no_id_pemegang_usaha &&
      !Get(r, "no_id_pemegang_usaha").empty())
    no_id = CleanDigitsOnly(CleanTextNum(Get(r, "no_id_pemegang_usaha")));
  std::string no_rek = CleanTextNum(no_rek_core);
  if (s.no_rek_slik && !Get(r, "no_rekening_slik").empty()) {
    no_rek = CleanTextNum(Get(r, "no_rekening_slik"));
    if (no_rek.empty()) no_rek = CleanTextNum(no_rek_core);
  }
  std::string kelompok;
  if (in.has_kode_kelompok_kredit) {
    if (bank_variant) {
      kelompok = Trim(r, "kode_kelompok_kredit");
    } else if (s.kelompok_group3) {
      kelompok = Trim(r, "kode_group3");
    } else {
      kelompok = Trim(r, "kode_kelompok_kredit");
      // 9999 is not looked up in the map: the setting keeps or blanks it. Any other code is
      // replaced when the map has an entry and otherwise stays as it is.
      if (kelompok == "9999") {
        if (!s.kelompok_9999) kelompok.clear();
      } else if (!kelompok.empty() && in.kelompok) {
        if (auto it = in.kelompok->find(kelompok); it != in.kelompok->end()) kelompok = it->second;
      }
    }
  }

  // B. Codes
  std::string jenis = Trim(r, "bi_sifat");
  if (jenis.empty()) jenis = "03";
  // A numeric code is padded to two digits, so "6" and "06" both reach the test for 06, which
  // turns them into 03 or 99. A code that is not a number stays as written.
  if (auto v = AsInt(jenis)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(*v));
    jenis = buf;
    if (jenis == "06") jenis = s.sifat6_03 ? "03" : "99";
  }
  std::string penggunaan;
  if (s.penggunaan_pelengkap) {
    penggunaan = Trim(r, "bi_jenis_penggunaan");
  } else {
    const std::string slik = Trim(r, "slik_kode_jenis_penggunaan");
    penggunaan = slik == "1" ? "10" : slik == "2" ? "20" : "39";
  }
  // bi_jenis_penggunaan wins over the choice above when it lies from 30 to 39, whichever way the
  // setting stands: slik 1 together with 35 gives 35, not 10.
  if (const std::string bi = Trim(r, "bi_jenis_penggunaan"); bi >= "30" && bi <= "39") penggunaan = bi;
  if (penggunaan.empty()) penggunaan = "39";
  const std::string ket = Trim(r, "kode_keterkaitan");
  const std::string hub = ket == "1" ? "12" : ket == "3" ? "11" : "20";
  std::string gol = Trim(r, "bi_gol_debitur");
  if (s.gol_debitur_nasabah && !Trim(r, "gol_debitur_nasabah").empty())
    gol = Trim(r, "gol_debitur_nasabah");
  // The default and the change from 871 to 870 come last, so they hold for the customer's code as
  // well as the loan's. The test that blanks the bank code relies on this final value.
  if (gol.empty()) gol = "875";
  if (gol == "871") gol = "870";
  const std::string sandi_bank =
      gol == "875" || gol == "860" || gol == "874" ? std::string() : Trim(r, "sandi_bank_debitur");
  const std::string sektor_raw = s.sektor_slik ? Get(r, "slik_kode_sektor_ekonomi") : Get(r, "kode_slik");
  std::string sektor = sektor_raw.empty() ? "009000" : std::string(utils::TrimSpace(sektor_raw));
  if (bank_variant && !Get(r, "kode_produk").empty() &&
      s.produk_sektor_nasabah.find(Get(r, "kode_produk")) != std::string::npos &&
      !Get(r, "slik_kode_bidang_usaha").empty())
    sektor = Trim(r, "slik_kode_bidang_usaha");
  std::string kategori;
  if (s.kategori_gol_kredit) {
    const std::string g = Trim(r, "gol_kredit");
    kategori = g == "10" || g == "40" || g == "70"   ? "1"
               : g == "20" || g == "50" || g == "80" ? "2"
               : g == "30" || g == "60" || g == "90" ? "3"
                                                     : "4";
  } else {
    kategori = Trim(r, "kode_jenis_usaha");
    if (kategori.empty()) kategori = "1";
  }
  std::string lokasi = Trim(r, "kota_kab");
  if (s.lokasi_slik && !Trim(r, "slik_kode_kab_penggunaan").empty())
    lokasi = Trim(r, "slik_kode_kab_penggunaan");
  double rate = ParseFloat(Get(r, "suku_bunga_per_tahun"));
  if (s.rate_from_eir && ParseFloat(Get(r, "eir")) > 0) rate = 12 * ParseFloat(Get(r, "eir"));
  if (rate >= 100 && !EqualFold(s.suku_bunga_master, "TIDAK")) rate = 99.99;
  char rate_text[64];
  std::snprintf(rate_text, sizeof rate_text, "%.2f", rate);
  std::string cara = Trim(r, "suku_bunga_cara");
  if (cara.empty()) cara = "11";
  if (Trim(r, "type_kolek") == "004" && cara.size() == 2 && cara[1] >= '0' && cara[1] <= '9')
    cara = std::string(1, cara[0]) + std::to_string(cara[1] - '0' + 1);
  std::string penjamin = Trim(r, "bi_gol_penjamin");
  if (penjamin.empty()) penjamin = "000";
  db::Value dijamin = db::Null{};
  if (penjamin != "000") {
    const double p = ParseFloat(Get(r, "persen_penjamin"));
    // The fraction is cut off, not rounded: 75.9 gives 75. Whatever then lies outside 1 to 100
    // counts as full cover, so 0, 0.5 and 120 all give 100. With penjamin "000" the field stays
    // NULL.
    const int64_t whole = static_cast<int64_t>(p);
    dijamin = whole >= 1 && whole <= 100 ? whole : int64_t{100};
  }

  // F1 first: the arrears are capped by the outstanding.
  int64_t baki = Rp(r, "saldo_bank");
  // A positive saldo_bank is used as it is; the flat difference is added to baki_debet only. Its
  // cents are rounded on the absolute amount, half away from zero: 149 gives 1, 150 gives 2 and
  // -150 gives -2.
  if (baki <= 0) {
    const int64_t c = in.selisih_cents < 0 ? -in.selisih_cents : in.selisih_cents;
    const int64_t flat = (c / 100 + (c % 100 >= 50 ? 1 : 0)) * (in.selisih_cents < 0 ? -1 : 1);
    baki = Rp(r, "baki_debet") + flat;
  }

  // C. Restructuring and dates
  const bool restructured = Get(r, "reschedulling") == "1";
  static const KretransSummary kNone;
  const KretransSummary& ks = in.kretrans ? *in.kretrans : kNone;
  std::string status = "10";
  // One restructuring gives 20, two give 21, three or more 22. A flagged loan with none counted,
  // or whose last code is 90, stays at 10, and with 10 the restructuring amounts further down are
  // left at 0.
  if (restructured && ks.last_restruk_kode_trans != "90") {
    status = ks.restruk_count == 0 ? "10" : ks.restruk_count == 1 ? "20" : ks.restruk_count == 2 ? "21" : "22";
  }
  std::string start_text = Get(r, "tgl_realisasi");
  // The later assignment wins: the realisation date, then the last reschedule of a restructured
  // loan, then the last top-up when its setting is on.
  if (restructured && !s.restruk_tgl_realisasi && !ks.last_reschedule_date.empty())
    start_text = ks.last_reschedule_date;
  if (s.top_up_not_restruk && !ks.last_top_up_date.empty()) start_text = ks.last_top_up_date;
  const std::string mulai = NormalizeDate(start_text).value_or(in.month_end_ymd);
  const std::string jt_orig = Ymd(NormalizeDate(Get(r, "tgl_jatuh_tempo")));
  std::string jt = jt_orig;
  // A due date on or before the start becomes the start plus one year: both on 1 March 2024 give 1
  // March 2025. jt_orig keeps the date as read, for the later test against the month end.
  if (!jt.empty() && jt <= mulai)
    if (auto next = AddOneYear(mulai)) jt = *next;
  std::string angsuran = Ymd(NormalizeDate(ks.first_angsuran_date));
  if (angsuran.empty()) angsuran = jt_orig;
  // The first instalment is limited by the due date first and by the start last, so the start wins
  // should the two limits conflict. A missing date has by now been replaced by the original due
  // date.
  if (!angsuran.empty() && !jt.empty() && angsuran > jt) angsuran = jt;
  if (!angsuran.empty() && angsuran < mulai) angsuran = mulai;
  const int kualitas = Kualitas(Trim(r, "kolek"));
  std::string macet;
  if (kualitas == 5) {
    const std::string d = Ymd(NormalizeDate(Get(r, "tgl_mulai_macet")));
    macet = !d.empty() && d >= mulai ? d : mulai;
  }
  const std::string akad_awal = Ymd(NormalizeDate(Get(r, "tgl_realisasi")));
  std::string akad_akhir = mulai;
  if (in.akad_akhir)
    if (auto d = NormalizeDate(*in.akad_akhir)) akad_akhir = *d;

  // D. Arrears
  const int64_t tp_raw = std::max<int64_t>(0, Rp(r, "tunggakan_pokok"));
  // The amount is capped by the outstanding, but the days depend on the uncapped arrears: 500 in
  // arrears against 300 outstanding reports 300 and keeps its days. Without arrears the days are
  // 0, whatever the snapshot holds.
  const int64_t tgk_pokok = std::min(tp_raw, baki);
  const int64_t tgk_bunga = std::max<int64_t>(0, Rp(r, "tunggakan_bunga"));
  const int64_t hari_pokok = tp_raw > 0 ? Rp(r, "hari_pokok") : 0;
  const int64_t hari_bunga = tgk_bunga > 0 ? Rp(r, "hari_bunga") : 0;

  // E. Purpose and sector kept consistent
  auto entry = [&](const std::string& field, const std::string& before, const std::string& after,
                   const std::string& text) {
    if (!audit) return;
    service::AuditAdjustmentEntry e;
    e.modul = "LAPBUL";
    e.periode = in.periode;
    e.prefix_table = in.prefix;
    e.form_code = "0600";
    e.table_name = "lbi_2018_06";
    e.record_id = no_rek_core;
    e.field_name = field;
    e.tipe_penyesuaian = "KODE_DEFAULT";
    e.nilai_awal = before;
    e.nilai_baru = after;
    e.keterangan = text;
    audit->push_back(std::move(e));
  };
  if (s.manipulasi) {
    // This step has to come first because it can create the 39 the next one looks for. Purpose 10
    // with sector 000500 becomes 39, since 500 is below 1110, and then the sector becomes 009000,
    // since 500 is below 3100. Purpose 10 with 001500 passes both unchanged.
    if (penggunaan == "10" || penggunaan == "20") {
      const auto v = LeadingInt(sektor);
      if (!v || *v < 1110 || *v > 9000) {
        entry("jenis_penggunaan", penggunaan, "39",
              "Penyesuaian jenis penggunaan (" + penggunaan + " -> 39) karena sektor ekonomi " +
                  sektor + " diluar range (1110-9000)");
        penggunaan = "39";
      }
    }
    if (penggunaan == "39") {
      const auto v = LeadingInt(sektor);
      if (!v || *v < 3100 || *v > 9000) {
        if (sektor != "009000")
          entry("sektor_ekonomi", sektor, "009000",
                "Penyesuaian sektor ekonomi (" + sektor +
                    " -> 009000) untuk jenis penggunaan konsumsi (39)");
        sektor = "009000";
      }
    }
  }

  // F. Amounts
  int64_t plafond_awal = std::max(Rp(r, "jml_pinjaman"), baki);
  const std::string type = Trim(r, "type_kredit");
  // plafond_awal is at least the outstanding, so longgar cannot be negative. For the four types
  // listed, 100 granted with 60 outstanding gives an effective limit of 100 and 40 left to draw;
  // other types get 60 and 0.
  int64_t plafond_efektif = baki, longgar = 0;
  if (type == "500" || type == "510" || type == "520" || type == "560") {
    plafond_efektif = plafond_awal;
    longgar = plafond_awal - baki;
  }
  // Uses the due date as read: the corrected jt may lie after the month end and would hide that
  // the term has run out.
  if (!jt_orig.empty() && jt_orig <= in.month_end_ymd) plafond_efektif = 0;
  const int64_t provisi = in.accrual ? in.accrual->provisi : 0;
  const int64_t biaya = in.accrual ? in.accrual->biaya : 0;
  const bool counts = status != "10" && in.restruk;
  const int64_t ditangguhkan = counts ? in.restruk->bunga_ditangguhkan : 0;
  const int64_t cad_restruk = counts ? in.restruk->cad_restruk : 0;
  // For example, 1000 outstanding less 50 provisi plus 20 biaya, less 30 deferred interest and 40
  // restructuring loss, gives 900.
  const int64_t netto = baki - provisi + biaya - ditangguhkan - cad_restruk;
  const int64_t ckpn = std::max<int64_t>(0, Rp(r, "nilai_ckpn"));
  // Classes 1 and 2 report the accrued interest, classes 3 to 5 the interest arrears. The other
  // field is NULL and not 0, so exactly one of the two is filled.
  const db::Value pbyad =
      kualitas < 3 ? db::Value(std::max<int64_t>(0, in.pyad.value_or(0))) : db::Value(db::Null{});
  const db::Value dlm_p = kualitas >= 3 ? db::Value(tgk_bunga) : db::Value(db::Null{});

  auto one_char_or = [&](const std::string& k, const char* fallback) {
    const std::string v = Trim(r, k);
    return v.size() == 1 ? v : std::string(fallback);
  };
  std::string sumber = Trim(r, "kode_sumber_pelunasan");
  if (sumber.empty()) sumber = "10";

  // Has to match Form06ColumnNames value for value. The last value is the core's account number,
  // kept even when no_rek shows the SLIK one.
  return {std::string("D01"), in.office, cif, no_id, kelompok, no_rek, jenis, status, penggunaan, hub,
          sumber, one_char_or("periode_pembayaran", "3"), one_char_or("periode_bayar_bunga", "3"),
          DateValue(mulai), DateValue(jt), DateValue(angsuran), int64_t{kualitas}, DateValue(macet),
          hari_pokok, hari_bunga, tgk_pokok, tgk_bunga, gol, sandi_bank, sektor, kategori, lokasi,
          std::string(rate_text), cara, penjamin, dijamin, int64_t{0}, int64_t{0}, longgar,
          plafond_awal, plafond_efektif, baki, provisi, biaya, ditangguhkan, cad_restruk, netto, ckpn,
          db::Null{}, int64_t{0}, int64_t{0}, pbyad, dlm_p, std::string("00"), std::string("9"),
          std::string("10"), std::string("99"), DateValue(akad_awal), DateValue(akad_akhir),
          std::string(), db::Null{}, db::Null{}, db::Null{}, std::string(),
          std::string(in.ckpn_kind && *in.ckpn_kind == 1 ? "1" : "2"), no_rek_core};
}

// Adds one pair's rows to the prepared work table and deletes nothing there, so the table must not
// already hold that pair's rows. A pair without loans ends before a transaction is opened.
void HitungForm06PerKantorProduk(const Job& job, Form06Cache& cache, const std::string& office,
                                 const std::string& product) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  CheckPrefix(job.prefix);
  if (job.write_table.empty()) throw Error("tabel kerja Form 06 belum disiapkan");
  Form06Settings s;
  const std::string varian = Setting(job, "LBI_VARIAN_QXB");
  const std::string metode = Setting(job, "LBI_METODE_PERHITUNGAN");
  s.sys_kode_varian = Setting(job, "SYS_KODE_VARIAN_QXB");
  const std::string flag_lunas = Setting(job, "APP_MEMBACA_KOLOM_FLAG_LUNAS");
  s.no_rek_slik = IsYa(Setting(job, "APP_SETTING_NO_REKENING_MENGACU_SLIK"));
  s.cif_slik = IsYa(Setting(job, "APP_SETTING_ID_PIHAK_LAWAN_DARI_NO_CIF_SLIK"));
  s.sifat6_03 = IsYa(Setting(job, "APP_SETTING_BI_SIFAT_6_MENJADI_03"));
  s.kelompok_group3 = IsYa(Setting(job, "APP_SETTING_KODE_KELOMPOK_DARI_KODE_GROUP3"));
  s.kelompok_9999 = IsYa(Setting(job, "APP_SETTING_KODE_KELOMPOK_9999_SESUAI_DATA_MASTER"));
  s.suku_bunga_master = Setting(job, "APP_SUKU_BUNGA_KREDIT_SESUAI_DATA_MASTER");
  s.rate_from_eir = IsYa(Setting(job, "APP_FORM_06_SUKU_BUNGA_KREDIT_DARI_EIR"));
  s.sektor_slik = IsYa(Setting(job, "APP_SEKTOR_EKONOMI_DARI_FIELD_SLIK"));
  s.produk_sektor_nasabah = Setting(job, "APP_PRODUK_KRE_SEKTOR_EKONOMI_MENGACU_KE_NASABAH");
  s.restruk_tgl_realisasi = IsYa(Setting(job, "APP_SETTING_REK_RESTRUK_TGL_MULAI_TGL_REALISASI"));
  s.top_up_not_restruk = IsYa(Setting(job, "KRE_SETTING_SLIK_TOP_UP_TIDAK_MASUK_RESTRUK"));
  s.kategori_gol_kredit = IsYa(Setting(job, "APP_KATEGORI_USAHA_DARI_GOL_KREDIT"));
  s.lokasi_slik = IsYa(Setting(job, "APP_LOKASI_PENGGUNAAN_DARI_FIELD_SLIK"));
  s.penggunaan_pelengkap = IsYa(Setting(job, "LBI_SETTING_JENIS_PENGGUNAAN_DARI_DATA_PELENGKAP"));
  s.manipulasi = IsYa(Setting(job, "LBI_MANIPULASI_JENIS_PENGGUNAAN_DAN_SEKTOR_EKONOMI"));
  s.gol_debitur_nasabah = IsYa(Setting(job, "LBI_SETTING_GOL_DEBITUR_DARI_NASABAH"), true);

  const std::string variant = VariantText(t.pool, t.main_name, {varian});
  const std::string snap_db = SnapshotDb(t, metode);
  const std::string snap_table = "kredit_" + eom.yymmdd;
  db::Pool& pool = *t.pool;
  const bool has_pemegang = CheckColumnExists(job.ctx, pool, t.main_name, "nasabah", "no_id_pemegang_usaha");
  const bool has_kelompok = CheckColumnExists(job.ctx, pool, t.main_name, "kredit", "kode_kelompok_kredit");

  // The loans (the run's snapshot read by the first pair) beside the office's own lookups.
  auto loans_read = std::async(std::launch::async, [&] {
    // Runs on another thread with references to the locals above. If a lookup below throws first,
    // the future's destructor waits for this read to end, so the references stay valid; a failure
    // of the read itself surfaces at get().
    return GetKreditRows06(job, cache, variant, snap_db, snap_table, flag_lunas, office, product,
                           eom.iso, has_pemegang, has_kelompok);
  });
  const auto accrual = cache.Accrual(job, eom.iso, office);
  const auto restruk = cache.Restruk(job, variant, eom.iso, office);
  const auto pyad = cache.Pyad(job, variant, eom.iso, office);
  const auto kretrans = cache.Kretrans(job, eom.iso, office);
  const auto kelompok = cache.Kelompok(job);
  const auto ckpn = cache.CkpnDetail(job, eom.iso);
  const auto selisih = cache.SelisihFlat(job);

  const std::vector<LoanRow> loans = loans_read.get();
  if (loans.empty()) return;

  std::vector<service::AuditAdjustmentEntry> entries;
  InJobTransaction(job, [&](db::Conn& conn) {
    entries.clear();
    FormWriter w(conn, job.write_table, Form06ColumnNames(), 500, "flushBatchForm06 error: ");
    for (const LoanRow& r : loans) {
      const std::string no = Get(r, "no_rekening");
      Form06Inputs in;
      in.office = office;
      in.periode = job.periode;
      in.prefix = job.prefix;
      in.month_end_ymd = eom.ymd;
      in.has_kode_kelompok_kredit = has_kelompok;
      in.has_no_id_pemegang_usaha = has_pemegang;
      // in holds pointers into the cached maps, so the handles taken above have to live until the
      // row is derived. A loan without an entry keeps a null pointer, and its amounts count as 0.
      if (auto it = accrual->find(no); it != accrual->end()) in.accrual = &it->second;
      if (auto it = restruk->find(no); it != restruk->end()) in.restruk = &it->second;
      if (auto it = pyad->find(no); it != pyad->end()) in.pyad = it->second;
      if (auto it = kretrans->find(no); it != kretrans->end()) in.kretrans = &it->second;
      in.kelompok = kelompok.get();
      if (auto it = ckpn->find(no); it != ckpn->end()) in.ckpn_kind = it->second;
      if (auto it = selisih->find(std::string(utils::TrimSpace(no))); it != selisih->end())
        in.selisih_cents = it->second;
      in.akad_akhir = cache.Akad(no);
      w.Add(DeriveForm06Row(r, s, in, &entries));
    }
    w.Flush();
  });
  // Reached only when the transaction has come through, so a failed pair leaves no entries about
  // rows that were not written.
  if (job.audit) job.audit->Add(std::move(entries));
}

}  // namespace rovalt::lapbul::calc
