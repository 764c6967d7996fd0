// Forms 01 and 09 reconciled with the detail forms: each reference total is compared, in exact
// cents, with its detail form's total, and the difference placed by the reconciliation's rule.
//
// Every list is read in full before it is worked through, and read once per reconciliation
// for all offices (reference totals, detail totals and the target rows each one grouped or
// windowed query), so the work grows with the rows, not with offices times rows.

#include "modules/lapbul/update_data/ud_reconcile.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/lapbul/update_data/ud_steps.h"

namespace rovalt::lapbul::update_data {
namespace {

enum class Rule {
  kPosition,    // the office's plug row of the detail form, and its "Lainnya" row
  kHeadOffice,  // two positions of one form over the offices; the counter at "001" and "000"
  kLargest,     // the row with the largest value of the column
  kGuarded,     // the largest row, only when it stays at 0 or more
  kLoan,        // an increase to the largest row, a decrease drained over the largest rows
  kSpread,      // the five largest rows of Form 00_7
  kCapital,     // authorised less unpaid capital against Form 00_6
  kUpdate,      // a statement that always runs (`text`; {t} the detail table, {u} `extra`'s)
  kUpdateRead,  // the same, only when the previous reconciliation's office list was read
};

enum class Scope { kOffice, kBank, kTogether };

// One reconciliation. `extra` depends on the rule: the "Lainnya" form of a position plug, the
// condition on the rows a loan increase may go to, the SET applied to the office's rows after a
// largest-row plug, the second table of an update. `column` of an update: the columns it writes
// ("" for all of them); `filter` of an update: its WHERE, when a pass over the form's rows can
// count the rows it meets (none met: the update is left out). `key`: the columns of the target
// shown in the record id (the first must not be empty); the record's %s take them, then the
// office.
struct Reconciliation {
  int no;
  Rule rule;
  Scope scope;
  const char* ref_form;
  const char* ref_pos;
  const char* detail;
  const char* column;
  const char* filter;
  const char* plug;
  const char* key;
  const char* extra;
  const char* form_code;
  const char* record;
  const char* text;
};

using R = Rule;
using S = Scope;
constexpr const char* kPos = "sandi_pos <> ''";
constexpr const char* kFixed = "FLOOR(jenis_aset / 100) = 1";
constexpr const char* kInventory = "FLOOR(jenis_aset / 100) = 2";
constexpr const char* kRek = "rek:%s, ktr:%s";
constexpr const char* kAset = "aset:%s, ktr:%s";

// clang-format off
constexpr Reconciliation kReconciliations[] = {
  // no  rule           scope        ref   ref_pos       detail  column                        filter        plug          key                 extra                                      form_code   record                      text
  {1,  R::kPosition,   S::kOffice,   "01", "1299000000", "09",   "jumlah",                     kPos,         "1299990000", "",                 "09_1",                                    "form0900", "pos:1299990000, ktr:%s",  "Perbaikan Aset Lain-lain (1299000000): selisih Form 01 vs Form 09"},
  {2,  R::kHeadOffice, S::kTogether, "01", "1204000000", "01",   "jumlah",                     "",           "2203000000", "",                 "",                                        "form0100", "pos:2203000000, ktr:001", "Perbaikan Neraca Antar Kantor: selisih Pos 1204000000 vs Pos 2203000000"},
  {3,  R::kHeadOffice, S::kTogether, "02", "4204000000", "02",   "jumlah",                     "",           "5203000000", "",                 "",                                        "form0200", "pos:5203000000, ktr:001", "Perbaikan Laba Rugi Antar Kantor: selisih Pos 4204000000 vs Pos 5203000000"},
  {4,  R::kPosition,   S::kOffice,   "01", "2101000000", "10",   "jumlah",                     kPos,         "2101030000", "",                 "",                                        "form1000", "pos:2101030000, ktr:%s",  "Perbaikan Liabilitas Segera (2101000000): selisih Form 01 vs Form 10"},
  {5,  R::kPosition,   S::kOffice,   "01", "2299000000", "14",   "jumlah",                     kPos,         "2299990000", "",                 "14_1",                                    "form1400", "pos:2299990000, ktr:%s",  "Perbaikan Kewajiban Lainnya (2299000000): selisih Form 01 vs Form 14"},
  {6,  R::kLargest,    S::kOffice,   "01", "2102010100", "11",   "nominal",                    "",           "",           "no_rekening",      "",                                        "form1100", kRek,                      "Perbaikan Tabungan nominal (2102010100): selisih Form 01 vs Form 11"},
  {7,  R::kLargest,    S::kOffice,   "01", "2102010200", "11",   "biaya_transaksi",            "",           "",           "no_rekening",      "",                                        "form1100", kRek,                      "Perbaikan Tabungan biaya transaksi (2102010200): selisih Form 01 vs Form 11"},
  {8,  R::kLargest,    S::kOffice,   "01", "2102020100", "12",   "nominal",                    "",           "",           "no_rekening",      "",                                        "form1200", kRek,                      "Perbaikan Deposito nominal (2102020100): selisih Form 01 vs Form 12"},
  {9,  R::kLargest,    S::kOffice,   "01", "2103010000", "13",   "nominal",                    "",           "",           "no_rekening",      "",                                        "form1300", kRek,                      "Perbaikan Simpanan dari Bank Lain nominal (2103010000): selisih Form 01 vs Form 13"},
  {10, R::kLargest,    S::kOffice,   "01", "2103020000", "13",   "biaya_transaksi",            "",           "",           "no_rekening",      "",                                        "form1300", kRek,                      "Perbaikan Simpanan dari Bank Lain biaya transaksi (2103020000): selisih Form 01 vs Form 13"},
  {0,  R::kUpdate,     S::kBank,     "",   "",           "13",   "jumlah",                     "",           "",           "",                 "",                                        "",         "",                        "UPDATE {t} SET jumlah = nominal - biaya_transaksi WHERE NOT (CAST(jumlah AS BINARY) <=> CAST(nominal - biaya_transaksi AS BINARY))"},
  {11, R::kLargest,    S::kBank,     "01", "2201010000", "00_7", "baki_debet",                 "",           "",           "nomor_cif",        "",                                        "form0007", "cif:%s",                  "Perbaikan Pinjaman yang Diterima baki debet (2201010000): selisih Form 01 vs Form 00_7"},
  {12, R::kSpread,     S::kBank,     "01", "2201020000", "00_7", "biaya_trans_belum_diamort",  "",           "",           "nomor_cif",        "",                                        "form0007", "cif:%s",                  "Perbaikan Pinjaman biaya transaksi belum diamortisasi (2201020000): selisih Form 01 vs Form 00_7"},
  {13, R::kLargest,    S::kBank,     "01", "2201030000", "00_7", "diskonto_belum_diamortisasi","",           "",           "nomor_cif",        "",                                        "form0007", "cif:%s",                  "Perbaikan Pinjaman diskonto belum diamortisasi (2201030000): selisih Form 01 vs Form 00_7"},
  {14, R::kLargest,    S::kOffice,   "01", "1103010000", "05",   "jumlah",                     "",           "",           "sandi_bank, jenis","",                                        "form0500", "bank:%s, jns:%s, ktr:%s", "Perbaikan Penempatan Bank Lain (Pos 1103010000): selisih Form 01 vs Form 05"},
  {15, R::kLargest,    S::kOffice,   "01", "1103020000", "05",   "cad_kerugian_penurunan",     "",           "",           "sandi_bank, jenis","",                                        "form0500", "bank:%s, jns:%s, ktr:%s", "Perbaikan Cadangan Kerugian Penempatan (Pos 1103020000): selisih Form 01 vs Form 05"},
  {16, R::kCapital,    S::kBank,     "01", "3101010000", "00_6", "jumlah",                     "jenis_modal = '01'", "3101020000", "",         "",                                        "form0006", "jenis_modal:01",          "Perbaikan Modal Dasar dikurangi Modal Belum Disetor (Form 01 vs Form 00_6)"},
  {17, R::kLargest,    S::kOffice,   "01", "1201000000", "07",   "jumlah",                     "",           "",           "jenis_agunan",     "nilai_bersih_yg_direalisasikan = jumlah", "form0700", "agunan:%s, ktr:%s",       "Perbaikan AYDA nilai pengakuan awal (1201000000): selisih Form 01 vs Form 07"},
  {0,  R::kUpdateRead, S::kBank,     "",   "",           "07",   "",                           "",           "",           "",                 "",                                        "",         "",                        "DELETE FROM {t} WHERE jumlah <= 0"},
  {18, R::kLoan,       S::kOffice,   "01", "1104010100", "06",   "baki_debet",                 "",           "",           "no_rekening",      "baki_debet < plafond_awal",               "form0600", kRek,                      "Perbaikan Kredit baki debet (1104010100): selisih Form 01 vs Form 06"},
  {19, R::kLoan,       S::kOffice,   "01", "1104010200", "06",   "provisi_belum_diamor",       "",           "",           "no_rekening",      "",                                        "form0600", kRek,                      "Perbaikan Kredit provisi belum diamortisasi (1104010200): selisih Form 01 vs Form 06"},
  {20, R::kLoan,       S::kOffice,   "01", "1104010300", "06",   "biaya_trans_blm_diamor",     "",           "",           "no_rekening",      "",                                        "form0600", kRek,                      "Perbaikan Kredit biaya transaksi belum diamortisasi (1104010300): selisih Form 01 vs Form 06"},
  {21, R::kGuarded,    S::kOffice,   "01", "1104010400", "06",   "pend_bunga_ditguhkan",       "",           "",           "no_rekening",      "",                                        "form0600", kRek,                      "Perbaikan Kredit pendapatan bunga ditangguhkan (1104010400): selisih Form 01 vs Form 06"},
  {22, R::kGuarded,    S::kOffice,   "01", "1104010500", "06",   "cad_kerugian_restruk",       "",           "",           "no_rekening",      "",                                        "form0600", kRek,                      "Perbaikan Kredit cadangan kerugian restrukturisasi (1104010500): selisih Form 01 vs Form 06"},
  {23, R::kGuarded,    S::kOffice,   "01", "1104020000", "06",   "cad_kerugian_penurunan",     "",           "",           "no_rekening",      "",                                        "form0600", kRek,                      "Perbaikan Kredit CKPN cadangan penurunan nilai (1104020000): selisih Form 01 vs Form 06"},
  {24, R::kLargest,    S::kOffice,   "01", "1202010000", "08",   "biaya_perolehan",            kFixed,       "",           "jenis_aset",       "",                                        "form0800", kAset,                     "Perbaikan Aset Tetap biaya perolehan (1202010000): selisih Form 01 vs Form 08"},
  {25, R::kLargest,    S::kOffice,   "01", "1202020000", "08",   "akum_penyusutan",            kFixed,       "",           "jenis_aset",       "",                                        "form0800", kAset,                     "Perbaikan Aset Tetap akumulasi penyusutan (1202020000): selisih Form 01 vs Form 08"},
  {26, R::kLargest,    S::kOffice,   "01", "1203010000", "08",   "biaya_perolehan",            kInventory,   "",           "jenis_aset",       "",                                        "form0800", kAset,                     "Perbaikan Aset Inventaris biaya perolehan (1203010000): selisih Form 01 vs Form 08"},
  {27, R::kLargest,    S::kOffice,   "01", "1203020000", "08",   "akum_penyusutan",            kInventory,   "",           "jenis_aset",       "",                                        "form0800", kAset,                     "Perbaikan Aset Inventaris akumulasi penyusutan (1203020000): selisih Form 01 vs Form 08"},
  {0,  R::kUpdate,     S::kBank,     "",   "",           "08",   "nilai_tercatat",             "",           "",           "",                 "",                                        "",         "",                        "UPDATE {t} SET nilai_tercatat = biaya_perolehan - akum_penyusutan"},
  {28, R::kLargest,    S::kOffice,   "09", "1299010100", "05",   "pbyad",                      "",           "",           "sandi_bank",       "",                                        "form0500", "bank:%s, ktr:%s",         "Perbaikan PYAD Penempatan (1299010100): selisih Form 09 vs Form 05"},
  {29, R::kLargest,    S::kOffice,   "09", "1299010200", "06",   "pbyad",                      "",           "",           "no_rekening",      "",                                        "form0600", kRek,                      "Perbaikan PYAD Kredit (1299010200): selisih Form 09 vs Form 06"},
  {0,  R::kUpdate,     S::kBank,     "",   "",           "06",   "plafond_awal",               "plafond_awal = 0", "",           "",                 "",                                        "",         "",                        "UPDATE {t} SET plafond_awal = baki_debet WHERE plafond_awal = 0"},
  // The collateral totals: one grouped pass over Form 06_1 (unsorted, as the join needs no
  // order), matched on the account alone. The updates write only the rows whose stored bytes
  // would change.
  {0,  R::kUpdate,     S::kBank,     "",   "",           "06",   "nilai_agun_liquid, nilai_agun_non_liquid", "", "",     "",                 "06_1",                                    "",         "",                        "UPDATE {t} f JOIN (SELECT no_rekening, SUM(COALESCE(nilai_yg_diperhtngkan_liq, 0)) AS liq, SUM(COALESCE(nilai_yg_dperhtngkan_non_liq, 0)) AS non_liq FROM {u} WHERE no_rekening IS NOT NULL GROUP BY no_rekening ORDER BY NULL) a ON a.no_rekening = f.no_rekening SET f.nilai_agun_liquid = a.liq, f.nilai_agun_non_liquid = a.non_liq WHERE NOT (CAST(f.nilai_agun_liquid AS BINARY) <=> CAST(a.liq AS BINARY)) OR NOT (CAST(f.nilai_agun_non_liquid AS BINARY) <=> CAST(a.non_liq AS BINARY))"},
};
// clang-format on

// A correction taken back because its update would change more rows than the one it addresses.
struct TakeBack {
  std::string cause;
};

std::string FormLabel(std::string_view suffix) { return "Form " + std::string(suffix); }

std::string Replace(std::string text, std::string_view from, const std::string& to) {
  for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
  return text;
}

// An update's statement on the step's connection, or on the one beside it.
void RunUpdate(UdStep& s, const Reconciliation& r) {
  std::string sql = Replace(r.text, "{t}", s.Table(r.detail));
  if (*r.extra) sql = Replace(sql, "{u}", s.Table(r.extra));
  Exec(s, FormLabel(r.detail), sql);
}

// Whether a reconciliation reads or writes one of the tables of the update `u`.
bool Touches(const Reconciliation& r, const Reconciliation& u) {
  std::vector<std::string_view> tables = {r.ref_form, r.detail};
  // Only these rules name a second table in `extra`; the others a condition or a SET.
  if (r.rule == Rule::kPosition || r.rule == Rule::kUpdate || r.rule == Rule::kUpdateRead)
    tables.push_back(r.extra);
  return std::any_of(tables.begin(), tables.end(), [&](std::string_view t) {
    return !t.empty() && (t == u.detail || t == u.extra);
  });
}

// The record format's %s filled with `values` in order.
std::string Record(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < values.size()) out += values[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

size_t KeyCount(const Reconciliation& r) {
  if (!*r.key) return 0;
  size_t n = 1;
  for (const char* p = r.key; *p; ++p) n += *p == ',';
  return n;
}

// A row a correction goes to.
struct Target {
  std::string id;
  std::vector<std::string> key;  // the record's key values
  std::optional<std::string> value;
  bool KeyPresent() const { return !key.empty() && !key.front().empty(); }
};

// An office and its difference.
struct Gap {
  std::string kantor;
  int64_t d = 0;
};

class Reconciler {
 public:
  explicit Reconciler(UdStep& s) : s_(s) {}

  void Run(const Reconciliation& r) {
    RunOne(r);
    Ran(r);
  }
  // What follows a reconciliation that ran, on this connection or beside it.
  void Ran(const Reconciliation& r) {
    if (r.rule == Rule::kUpdate || r.rule == Rule::kUpdateRead) Written(T(r.detail), r.column);
    // What the reconciliation may have written is read again by the next one that sums it.
    Forget(r.detail, r.column);
    if (r.rule == Rule::kUpdate || r.rule == Rule::kUpdateRead ||
        (r.rule == Rule::kLargest && *r.extra))
      Forget(r.detail, "");
    if (r.rule == Rule::kPosition && *r.extra) Forget(r.extra, "jumlah");
  }

 private:
  void RunOne(const Reconciliation& r) {
    switch (r.rule) {
      case Rule::kUpdate:
        Update(r);
        return;
      case Rule::kUpdateRead:
        if (offices_read_) Update(r);
        return;
      case Rule::kHeadOffice:
        HeadOffice(r);
        return;
      case Rule::kSpread:
        Spread(r);
        return;
      case Rule::kCapital:
        Capital(r);
        return;
      default:
        break;
    }
    if (r.scope == Scope::kBank) {
      BankLargest(r);
      return;
    }
    const std::optional<std::vector<Gap>> gaps = OfficeGaps(r);
    offices_read_ = gaps.has_value();
    if (!gaps || gaps->empty()) return;
    switch (r.rule) {
      case Rule::kPosition:
        Position(r, *gaps);
        return;
      case Rule::kLoan:
        Loan(r, *gaps);
        return;
      default:
        OfficePlugs(r, *gaps, "");
        return;
    }
  }

  std::string T(std::string_view suffix) const { return s_.Table(suffix); }

  // The run's notes (RunNotes) follow what the corrections change: each amount a correction adds
  // is kept until the correction has committed, a correction taken back changed nothing.
  struct Change {
    std::string table, column, id, kantor;
    int64_t d = 0;
  };
  bool Add(std::string_view form, const std::string& table, std::string_view column,
           const std::string& id, int64_t d, const std::string& kantor) {
    if (!AddToRow(s_, form, table, column, id, d)) return false;
    pending_.push_back({table, std::string(column), id, kantor, d});
    return true;
  }
  bool Commit(std::string_view form, const std::function<void(AuditEntries&)>& work) {
    pending_.clear();
    const bool done = Correction(s_, form, work);
    if (done)
      for (const Change& c : pending_) Noted(c);
    pending_.clear();
    return done;
  }
  void Noted(const Change& c) {
    RunNotes* notes = s_.notes;
    if (!notes) return;
    if (c.table == T("06") && notes->loans_changed) notes->loans_changed->push_back(c.id);
    const auto pass = std::find_if(notes->passes.begin(), notes->passes.end(),
                                   [&](const auto& p) { return T(p.first) == c.table; });
    if (pass == notes->passes.end()) return;
    // The office's group takes the amount into its sum of the column, and in Form 11 the row
    // into its list of rows behind (a row whose amounts changed may be behind; the update
    // checks each row).
    RunNotes::Pass& kept = pass->second;
    db::Row* group = nullptr;
    for (db::Row& g : kept.groups.rows)
      if (!c.kantor.empty() && g[0] && *g[0] == c.kantor) group = &g;
    if (!group) {
      notes->passes.erase(pass);
      return;
    }
    if (pass->first == "11") {
      std::optional<std::string>& list = (*group)[2];
      list = list ? *list + "," + c.id : c.id;
    }
    const auto col = std::find(kept.columns.begin(), kept.columns.end(), c.column);
    if (col == kept.columns.end()) return;
    std::optional<std::string>& sum = (*group)[3 + static_cast<size_t>(col - kept.columns.begin())];
    sum = Amount(Cents(sum) + c.d);
  }
  // A statement's columns of a table written other than by a correction ("" for all of them):
  // the notes that follow them are dropped. Form 11's rows behind follow every column.
  void Written(const std::string& table, std::string_view columns) {
    RunNotes* notes = s_.notes;
    if (!notes) return;
    std::vector<std::string_view> written;
    for (size_t from = 0; from < columns.size();) {
      const size_t to = std::min(columns.find(',', from), columns.size());
      std::string_view col = columns.substr(from, to - from);
      while (!col.empty() && col.front() == ' ') col.remove_prefix(1);
      written.push_back(col);
      from = to + 1;
    }
    const auto any = [&](const auto& reads) {
      return written.empty() || std::any_of(written.begin(), written.end(), reads);
    };
    for (auto it = notes->passes.begin(); it != notes->passes.end();) {
      const std::vector<std::string>& cols = it->second.columns;
      if (T(it->first) == table && (it->first == "11" || any([&](std::string_view w) {
                                      return std::find(cols.begin(), cols.end(), w) != cols.end();
                                    })))
        it = notes->passes.erase(it);
      else
        ++it;
    }
    // The net amount's own column and every column its formula reads.
    if (table == T("06") && notes->loans_changed &&
        any([](std::string_view w) { return Reads(kNettoLoans, {std::string(w)}); }))
      notes->loans_changed.reset();
  }
  std::string Filter(const Reconciliation& r) const { return *r.filter ? r.filter : "1 = 1"; }

  void Update(const Reconciliation& r) {
    if (const auto kept = probes_.find(r.detail); *r.filter && kept != probes_.end())
      if (const auto p = kept->second.find(r.filter); p != kept->second.end() && !p->second) return;
    RunUpdate(s_, r);
  }

  // The offices of the reference form (neither "000" nor the template rows) whose reference
  // total differs from their detail total; nullopt when either list cannot be read.
  std::optional<std::vector<Gap>> OfficeGaps(const Reconciliation& r) {
    const auto refs = Query(s_, FormLabel(r.ref_form),
                            "SELECT sandi_kantor, SUM(jumlah) FROM " + T(r.ref_form) +
                                " WHERE sandi_pos = ? AND sandi_kantor NOT IN ('000', '') "
                                "GROUP BY sandi_kantor",
                            {db::V(r.ref_pos)});
    if (!refs) return std::nullopt;
    const std::optional<std::map<std::string, int64_t>> sums = DetailSums(r);
    if (!sums) return std::nullopt;
    const std::map<std::string, int64_t>& detail = *sums;
    std::vector<Gap> out;
    for (const db::Row& row : refs->rows) {
      if (!row[0]) continue;
      const auto it = detail.find(*row[0]);
      const int64_t d = Cents(row[1]) - (it == detail.end() ? 0 : it->second);
      if (d != 0) out.push_back({*row[0], d});
    }
    return out;
  }

  // The per-office sums of a detail form, one grouped pass for every column that the office
  // reconciliations sum over the same rows; kept until a reconciliation may have changed the
  // column (the filters read no column a reconciliation writes). When the reconciliation that
  // reads them plugs the largest row of every office alike, the same pass keeps each office's
  // largest value of its column, so that finding the row then takes one pass, not two (only its
  // own column: a MAX costs the pass about as much as a SUM, wasted where no office differs).
  // When the template lacks one of the columns, each is read alone, so that only its own
  // reconciliation is passed over.
  using OfficeSums = std::map<std::string, int64_t>;
  using OfficeMax = std::map<std::string, std::optional<std::string>>;
  static bool PlugsLargestAlike(const Reconciliation& o) {
    return o.rule == Rule::kLargest || o.rule == Rule::kGuarded ||
           (o.rule == Rule::kLoan && !*o.extra);
  }
  std::optional<OfficeSums> DetailSums(const Reconciliation& r) {
    const std::string key = std::string(r.detail) + "|" + Filter(r);
    if (auto it = sums_.find(key); it != sums_.end())
      if (auto c = it->second.find(r.column); c != it->second.end()) return c->second;
    std::vector<std::string> columns;
    for (const Reconciliation& o : kReconciliations)
      if (o.scope == Scope::kOffice && o.rule != Rule::kHeadOffice && o.rule != Rule::kUpdate &&
          o.rule != Rule::kUpdateRead && std::string(o.detail) == r.detail &&
          Filter(o) == Filter(r) &&
          std::find(columns.begin(), columns.end(), o.column) == columns.end())
        columns.push_back(o.column);
    // The column whose largest value a read of `cols` also keeps: this reconciliation's, or none.
    const auto maxed = [&](const std::vector<std::string>& cols) {
      return PlugsLargestAlike(r) && std::find(cols.begin(), cols.end(), r.column) != cols.end()
                 ? std::vector<std::string>{r.column}
                 : std::vector<std::string>{};
    };
    const auto read = [&](const std::vector<std::string>& cols, const std::string& more) {
      std::string list;
      for (const std::string& c : cols) list += ", SUM(" + c + ")";
      for (const std::string& c : maxed(cols)) list += ", MAX(" + c + ")";
      return "SELECT sandi_kantor" + list + more + " FROM " + T(r.detail) + " WHERE " + Filter(r) +
             " GROUP BY sandi_kantor";
    };
    const auto keep = [&](const std::vector<std::string>& cols, const db::ResultSet& rs) {
      auto& by_column = sums_[key];
      auto& max_by_column = maxima_[key];
      const std::vector<std::string> with_max = maxed(cols);
      for (size_t i = 0; i < cols.size(); ++i) {
        OfficeSums& out = by_column[cols[i]];
        out.clear();
        for (const db::Row& row : rs.rows)
          if (row[0]) out[*row[0]] = Cents(row[1 + i]);
      }
      for (size_t i = 0; i < with_max.size(); ++i) {
        OfficeMax& out = max_by_column[with_max[i]];
        out.clear();
        for (const db::Row& row : rs.rows)
          if (row[0]) out[*row[0]] = row[1 + cols.size() + i];
      }
    };
    if (columns.size() > 1 && s_.notes && Filter(r) == "1 = 1") {
      // The same pass over all the rows takes what the roll-up reads of the form (RunNotes), and
      // whether any row meets the WHERE of the form's updates that give one.
      std::vector<std::string> probes;
      std::string more;
      for (const Reconciliation& o : kReconciliations)
        if (o.rule == Rule::kUpdate && std::string(o.detail) == r.detail && *o.filter &&
            std::find(probes.begin(), probes.end(), o.filter) == probes.end()) {
          probes.push_back(o.filter);
          more += ", MAX(" + std::string(o.filter) + ")";
        }
      s_.Check();
      try {
        db::ResultSet rs = s_.conn.Query(RollUpReadPrefix() +
                                         read(columns, more + ", " + RollUpGroupItems(r.detail)));
        keep(columns, rs);
        size_t items = 1 + columns.size() + maxed(columns).size();
        for (const std::string& p : probes) {
          bool met = false;
          for (const db::Row& row : rs.rows) met = met || (row[items] && *row[items] == "1");
          probes_[r.detail][p] = met;
          ++items;
        }
        RunNotes::Pass kept{columns, {}};
        for (db::Row& row : rs.rows) {
          db::Row group{std::move(row[0]), std::move(row[items]), std::move(row[items + 1])};
          for (size_t i = 0; i < columns.size(); ++i) group.push_back(std::move(row[1 + i]));
          kept.groups.rows.push_back(std::move(group));
        }
        s_.notes->passes[r.detail] = std::move(kept);
        return sums_[key][r.column];
      } catch (const std::exception& e) {
        s_.Check();
        if (!IsMissingObject(e)) throw;
      }
    }
    if (columns.size() > 1) {
      s_.Check();
      try {
        keep(columns, s_.conn.Query(read(columns, "")));
        return sums_[key][r.column];
      } catch (const std::exception& e) {
        s_.Check();
        if (!IsMissingObject(e)) throw;
      }
    }
    const auto one = Query(s_, FormLabel(r.detail), read({r.column}, ""));
    if (!one) return std::nullopt;
    keep({r.column}, *one);
    return sums_[key][r.column];
  }

  // Drops the kept sums and maxima of a form's column, or of all its columns for "".
  void Forget(std::string_view detail, std::string_view column) {
    const auto drop = [&](auto& kept) {
      for (auto it = kept.begin(); it != kept.end();) {
        if (it->first.compare(0, it->first.find('|'), detail) != 0) {
          ++it;
        } else if (column.empty()) {
          it = kept.erase(it);
        } else {
          it->second.erase(std::string(column));
          ++it;
        }
      }
    };
    drop(sums_);
    drop(maxima_);
    if (const auto kept = probes_.find(std::string(detail)); kept != probes_.end())
      for (auto it = kept->second.begin(); it != kept->second.end();)
        it = column.empty() || Reads(it->first, {std::string(column)}) ? kept->second.erase(it) : std::next(it);
  }

  std::vector<std::string> Kantor(const std::vector<Gap>& gaps) const {
    std::vector<std::string> out;
    for (const Gap& g : gaps) out.push_back(g.kantor);
    return out;
  }

  std::vector<db::Value> Args(const std::vector<std::string>& texts) const {
    return std::vector<db::Value>(texts.begin(), texts.end());
  }

  // The row with the largest value of the column per office (NULL values last, the oldest id
  // first among equals), over the scope's rows that also meet `condition`.
  std::map<std::string, Target> LargestPerOffice(const Reconciliation& r,
                                                 const std::vector<std::string>& kantor,
                                                 std::string_view condition) {
    std::map<std::string, Target> out;
    std::vector<std::string> rest = kantor;
    if (condition.empty() && !AtKnownMax(r, rest, out)) return out;
    if (!rest.empty()) LargestByScan(r, rest, condition, out);
    return out;
  }

  // The values a row query gives: the office, the id, the key columns, the column.
  void TakeTargets(const Reconciliation& r, const db::ResultSet& rs,
                   std::map<std::string, Target>& out) const {
    const size_t nkey = KeyCount(r);
    for (const db::Row& row : rs.rows) {
      if (!row[0] || !row[1]) continue;
      Target t{*row[1], {}, row[2 + nkey]};
      for (size_t i = 0; i < nkey; ++i) t.key.push_back(row[2 + i].value_or(""));
      out.emplace(*row[0], std::move(t));
    }
  }

  // The offices' oldest rows at the largest value the sums' pass kept, in one pass. `kantor`
  // keeps the offices this cannot settle: no kept value, one that is no plain decimal, or one
  // held only by rows without an id. An office the pass saw no row of has none. False when the
  // read was passed over.
  bool AtKnownMax(const Reconciliation& r, std::vector<std::string>& kantor,
                  std::map<std::string, Target>& out) {
    const auto kept = maxima_.find(std::string(r.detail) + "|" + Filter(r));
    if (kept == maxima_.end()) return true;
    const auto by_office = kept->second.find(r.column);
    if (by_office == kept->second.end()) return true;
    const std::string col = r.column;
    std::vector<std::string> asked, rest;
    std::string pairs;
    std::vector<db::Value> pair_args;
    for (const std::string& k : kantor) {
      const auto m = by_office->second.find(k);
      if (m == by_office->second.end()) continue;  // no row of the office
      if (!m->second) {
        pairs += std::string(pairs.empty() ? "" : " OR ") + "(sandi_kantor = ? AND " + col +
                 " IS NULL)";
        pair_args.emplace_back(k);
      } else if (const std::optional<int> scale = DecimalScale(*m->second)) {
        pairs += std::string(pairs.empty() ? "" : " OR ") + "(sandi_kantor = ? AND " + col +
                 " = CAST(? AS DECIMAL(65," + std::to_string(*scale) + ")))";
        pair_args.insert(pair_args.end(), {db::Value(k), db::Value(*m->second)});
      } else {
        rest.push_back(k);
        continue;
      }
      asked.push_back(k);
    }
    kantor = std::move(rest);
    if (asked.empty()) return true;
    const std::string keys = *r.key ? std::string(r.key) + ", " : "";
    const std::string where = " FROM " + T(r.detail) + " WHERE " + Filter(r) +
                              " AND id IS NOT NULL AND sandi_kantor IN (" +
                              Placeholders(asked.size()) + ")";
    std::vector<db::Value> args = Args(asked);
    args.insert(args.end(), pair_args.begin(), pair_args.end());
    args.insert(args.end(), asked.begin(), asked.end());
    const auto rs = Query(s_, FormLabel(r.detail),
                          "SELECT STRAIGHT_JOIN t.* FROM (SELECT sandi_kantor AS k, MIN(id) AS id" +
                              where + " AND (" + pairs +
                              ") GROUP BY sandi_kantor) w JOIN (SELECT sandi_kantor, id, " + keys +
                              col + where + ") t ON t.id = w.id AND t.sandi_kantor = w.k",
                          args);
    if (!rs) return false;
    TakeTargets(r, *rs, out);
    for (const std::string& k : asked)
      if (!out.count(k) && by_office->second.at(k)) kantor.push_back(k);
    return true;
  }

  // The digits after the point of a plain decimal text ("-12.50" → 2), nullopt for any other.
  static std::optional<int> DecimalScale(std::string_view text) {
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits_from) return std::nullopt;
    if (i == text.size()) return 0;
    if (text[i] != '.') return std::nullopt;
    const size_t point = i++;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const size_t scale = i - point - 1;
    if (i != text.size() || scale == 0 || scale > 30) return std::nullopt;
    return static_cast<int>(scale);
  }

  void LargestByScan(const Reconciliation& r, const std::vector<std::string>& kantor,
                     std::string_view condition, std::map<std::string, Target>& out) {
    const std::string col = r.column;
    const std::string keys = *r.key ? std::string(r.key) + ", " : "";
    std::string where =
        Filter(r) + " AND id IS NOT NULL AND sandi_kantor IN (" + Placeholders(kantor.size()) + ")";
    if (!condition.empty()) where += " AND " + std::string(condition);
    // Each office's largest value, then its oldest row holding it (all of an office NULL: its
    // oldest row), then that row: grouped passes in place of sorting every row of the form.
    const std::string from = " FROM " + T(r.detail) + " WHERE " + where;
    const std::vector<db::Value> once = Args(kantor);
    std::vector<db::Value> args;
    for (int i = 0; i < 3; ++i) args.insert(args.end(), once.begin(), once.end());
    // The chosen ids come first, so that their rows are then found by id, not by another pass.
    const auto rs = Query(
        s_, FormLabel(r.detail),
        "SELECT STRAIGHT_JOIN t.* FROM (SELECT b.sandi_kantor AS k, MIN(b.id) AS id FROM (SELECT "
        "sandi_kantor, id, " +
            col + " AS v" + from + ") b JOIN (SELECT sandi_kantor AS k, MAX(" + col + ") AS m" +
            from +
            " GROUP BY sandi_kantor) x ON b.sandi_kantor = x.k AND (b.v = x.m OR (x.m IS NULL AND "
            "b.v IS NULL)) GROUP BY b.sandi_kantor) w JOIN (SELECT sandi_kantor, id, " + keys +
            col + from + ") t ON t.id = w.id AND t.sandi_kantor = w.k",
        args);
    if (rs) TakeTargets(r, *rs, out);
  }

  // Adds d to the target and writes its entry, with the rule's follow-up on the office's rows.
  // A decrease that would take the row's amount below zero is left out with a warning naming
  // the form, the row and the difference: the upload file takes no negative balance, and a gap
  // larger than the row it lands on says the source months disagree.
  bool BelowZero(std::string_view form, const std::string& row, std::string_view column,
                 int64_t old, int64_t d) {
    if (d >= 0 || old + d >= 0) return false;
    s_.Finding(std::string(form) + ": koreksi " + std::string(column) + " baris " + row +
               " tidak diterapkan: selisih " + SignedAmount(d) + " atas " + Amount(old) +
               " menjadi negatif (" + SignedAmount(old + d) + ")");
    return true;
  }

  void Plug(const Reconciliation& r, const Target& t, const std::string& kantor, int64_t d) {
    const std::string form = FormLabel(r.detail);
    const int64_t old = Cents(t.value);
    std::vector<std::string> values = t.key;
    if (!kantor.empty()) values.push_back(kantor);
    const std::string record = Record(r.record, values);
    if (BelowZero(form, "id " + t.id + " (" + record + ")", r.column, old, d)) return;
    Commit(form, [&](AuditEntries& entries) {
      if (!Add(form, T(r.detail), r.column, t.id, d, kantor)) return;
      if (r.rule == Rule::kLargest && *r.extra && !kantor.empty()) {
        Exec(s_, form, "UPDATE " + T(r.detail) + " SET " + r.extra + " WHERE sandi_kantor = ?",
             {kantor});
        Written(T(r.detail), "");
      }
      LogAuditSelisih(s_, entries, r.form_code, old, old + d, d,
                      "lbi_2018_" + std::string(r.detail), record, r.column, r.text);
    });
  }

  // Largest-row and guarded plugs of the offices, and the increases of the loan plug.
  void OfficePlugs(const Reconciliation& r, const std::vector<Gap>& gaps,
                   std::string_view condition) {
    const std::map<std::string, Target> targets = LargestPerOffice(r, Kantor(gaps), condition);
    for (const Gap& g : gaps) {
      const auto it = targets.find(g.kantor);
      if (it == targets.end() || !it->second.KeyPresent()) continue;
      const Target& t = it->second;
      if (r.rule == Rule::kGuarded) {
        if (!t.value) continue;
        const int64_t v = Cents(t.value);
        const int64_t threshold = g.d < 0 ? -g.d : 0;
        if (v < threshold || v + g.d < 0) continue;
      }
      Plug(r, t, g.kantor, g.d);
    }
  }

  void BankLargest(const Reconciliation& r) {
    const std::optional<int64_t> d = BankGap(r);
    if (!d || *d == 0) return;
    const std::string keys = *r.key ? std::string(r.key) + ", " : "";
    const auto rs =
        Query(s_, FormLabel(r.detail),
              "SELECT id, " + keys + r.column + " FROM " + T(r.detail) + " WHERE " + Filter(r) +
                  " AND id IS NOT NULL ORDER BY " + r.column + " DESC, id LIMIT 1");
    if (!rs || rs->rows.empty()) return;
    const db::Row& row = rs->rows[0];
    const size_t nkey = KeyCount(r);
    Target t{row[0].value_or(""), {}, row[1 + nkey]};
    for (size_t i = 0; i < nkey; ++i) t.key.push_back(row[1 + i].value_or(""));
    if (t.KeyPresent()) Plug(r, t, "", *d);
  }

  std::optional<int64_t> CombinedRef(const Reconciliation& r, const char* pos) {
    const auto rs = Query(s_, FormLabel(r.ref_form),
                          "SELECT SUM(jumlah) FROM " + T(r.ref_form) +
                              " WHERE sandi_pos = ? AND sandi_kantor = '000'",
                          {db::V(pos)});
    if (!rs) return std::nullopt;
    return rs->rows.empty() ? 0 : Cents(rs->rows[0][0]);
  }

  std::optional<int64_t> DetailTotal(const Reconciliation& r) {
    const auto rs = Query(
        s_, FormLabel(r.detail),
        "SELECT SUM(" + std::string(r.column) + ") FROM " + T(r.detail) + " WHERE " + Filter(r));
    if (!rs) return std::nullopt;
    return rs->rows.empty() ? 0 : Cents(rs->rows[0][0]);
  }

  std::optional<int64_t> BankGap(const Reconciliation& r) {
    const std::optional<int64_t> ref = CombinedRef(r, r.ref_pos);
    if (!ref) return std::nullopt;
    const std::optional<int64_t> detail = DetailTotal(r);
    if (!detail) return std::nullopt;
    return *ref - *detail;
  }

  // The first row by id of `pos` (or of `uraian` 'Lainnya') per office of a form.
  std::map<std::string, Target> FirstRows(std::string_view suffix, std::string_view where,
                                          const std::vector<db::Value>& args) {
    std::map<std::string, Target> out;
    const auto rs = Query(s_, FormLabel(suffix),
                          "SELECT sandi_kantor, id, jumlah FROM " + T(suffix) + " WHERE " +
                              std::string(where) + " AND id IS NOT NULL ORDER BY id",
                          args);
    if (!rs) return out;
    for (const db::Row& row : rs->rows)
      if (row[0] && row[1]) out.emplace(*row[0], Target{*row[1], {}, row[2]});
    return out;
  }

  void Position(const Reconciliation& r, const std::vector<Gap>& gaps) {
    const std::string form = FormLabel(r.detail);
    const std::map<std::string, Target> plugs =
        FirstRows(r.detail, "sandi_pos = ?", {db::V(r.plug)});
    std::map<std::string, Target> lainnya;
    if (*r.extra) lainnya = FirstRows(r.extra, "uraian = 'Lainnya'", {});
    for (const Gap& g : gaps) {
      const auto plug = plugs.find(g.kantor);
      if (plug == plugs.end()) {
        s_.Warn(form, "kantor " + g.kantor + " tidak punya pos " + r.plug + ", selisih " +
                          SignedAmount(g.d) + " tidak ditempatkan");
        continue;
      }
      const int64_t old = Cents(plug->second.value);
      Commit(form, [&](AuditEntries& entries) {
        if (!Add(form, T(r.detail), "jumlah", plug->second.id, g.d, g.kantor)) return;
        if (const auto l = lainnya.find(g.kantor); l != lainnya.end())
          Add(FormLabel(r.extra), T(r.extra), "jumlah", l->second.id, g.d, g.kantor);
        LogAuditSelisih(s_, entries, r.form_code, old, old + g.d, g.d,
                        "lbi_2018_" + std::string(r.detail), Record(r.record, {g.kantor}), "jumlah",
                        r.text);
      });
    }
  }

  void HeadOffice(const Reconciliation& r) {
    const std::string form = FormLabel(r.detail);
    const std::string t = T(r.detail);
    const auto rs = Query(s_, form,
                          "SELECT SUM(CASE WHEN sandi_pos = ? THEN jumlah END), SUM(CASE WHEN "
                          "sandi_pos = ? THEN jumlah END) FROM " +
                              t + " WHERE sandi_pos IN (?, ?) AND sandi_kantor NOT IN ('000', '')",
                          {db::V(r.ref_pos), db::V(r.plug), db::V(r.ref_pos), db::V(r.plug)});
    if (!rs || rs->rows.empty()) return;
    const int64_t d = Cents(rs->rows[0][0]) - Cents(rs->rows[0][1]);
    if (d == 0) return;
    const std::map<std::string, Target> rows =
        FirstRows(r.detail, "sandi_pos = ? AND sandi_kantor IN ('001', '000')", {db::V(r.plug)});
    const auto head = rows.find("001");
    if (head == rows.end()) {
      s_.Warn(form, std::string("kantor 001 tidak punya pos ") + r.plug + ", selisih " +
                        SignedAmount(d) + " tidak ditempatkan");
      return;
    }
    const int64_t old = Cents(head->second.value);
    Commit(form, [&](AuditEntries& entries) {
      if (!Add(form, t, "jumlah", head->second.id, d, "001")) return;
      if (const auto combined = rows.find("000"); combined != rows.end())
        Add(form, t, "jumlah", combined->second.id, d, "000");
      LogAuditSelisih(s_, entries, r.form_code, old, old + d, d,
                      "lbi_2018_" + std::string(r.detail), r.record, "jumlah", r.text);
    });
  }

  // A decrease is drained over the office's rows, largest first, each with its entry; an
  // increase goes to the largest row that may take it.
  void Loan(const Reconciliation& r, const std::vector<Gap>& gaps) {
    std::vector<Gap> up, down;
    for (const Gap& g : gaps) (g.d > 0 ? up : down).push_back(g);
    if (!up.empty()) OfficePlugs(r, up, r.extra);
    if (down.empty()) return;
    const std::string form = FormLabel(r.detail);
    const std::string col = r.column;
    const std::vector<std::string> kantor = Kantor(down);
    const auto rs =
        Query(s_, form,
              "SELECT sandi_kantor, id, no_rekening, " + col + " FROM " + T(r.detail) + " WHERE " +
                  col + " > 0 AND id IS NOT NULL AND sandi_kantor IN (" +
                  Placeholders(kantor.size()) + ") ORDER BY sandi_kantor, " + col + " DESC, id",
              Args(kantor));
    if (!rs) return;
    std::map<std::string, std::vector<const db::Row*>> rows;
    for (const db::Row& row : rs->rows)
      if (row[0] && row[1]) rows[*row[0]].push_back(&row);
    for (const Gap& g : down) {
      int64_t rest = -g.d;
      const bool committed = Commit(form, [&](AuditEntries& entries) {
        rest = -g.d;
        for (const db::Row* row : rows[g.kantor]) {
          if (rest <= 0) break;
          const int64_t v = Cents((*row)[3]);
          const int64_t take = v < rest ? v : rest;
          if (take <= 0 || !Add(form, T(r.detail), col, *(*row)[1], -take, g.kantor)) continue;
          rest -= take;
          LogAuditSelisih(s_, entries, r.form_code, v, v - take, -take,
                          "lbi_2018_" + std::string(r.detail),
                          Record(r.record, {(*row)[2].value_or(""), g.kantor}), col, r.text);
        }
      });
      if (!committed) rest = -g.d;
      if (rest > 0)
        s_.Warn(form, "kantor " + g.kantor + ": sisa " + SignedAmount(-rest) + " pada " + col +
                          " tidak tertempatkan");
    }
  }

  // Form 00_7: a reset when Form 01 holds nothing, else the difference over the five largest
  // rows in whole rupiah, the first also taking the rest. With fewer rows all of it is placed
  // over the rows there are.
  void Spread(const Reconciliation& r) {
    const std::string form = FormLabel(r.detail);
    const std::string t = T(r.detail);
    const std::string col = r.column;
    const std::optional<int64_t> f = CombinedRef(r, r.ref_pos);
    if (!f) return;
    const std::optional<int64_t> total = DetailTotal(r);
    if (!total) return;
    if (*f == 0) {
      if (*total == 0) return;
      Commit(form, [&](AuditEntries& entries) {
        const auto done = Exec(
            s_, form,
            "UPDATE " + t + " SET " + col + " = 0 WHERE " + col + " IS NULL OR " + col + " <> 0");
        Written(t, col);
        if (!done || done->affected_rows == 0) return;
        LogAuditSelisih(s_, entries, r.form_code, *total, 0, -*total,
                        "lbi_2018_" + std::string(r.detail), "all", col,
                        "Reset biaya transaksi belum diamortisasi Form 00_7 karena Form 01 "
                        "bernilai 0");
      });
      return;
    }
    const int64_t d = *f - *total;
    if (d == 0) return;
    const auto rs =
        Query(s_, form,
              "SELECT id, nomor_cif, " + col + " FROM " + t + " WHERE id IS NOT NULL AND " + col +
                  " IS NOT NULL ORDER BY " + col + " DESC, id LIMIT 5");
    if (!rs || rs->rows.empty()) return;
    const int64_t n = static_cast<int64_t>(rs->rows.size());
    // Whole rupiah per row, rounded towards minus infinity.
    const int64_t unit = 100 * n;
    int64_t q = d / unit;
    if (d % unit != 0 && d < 0) --q;
    q *= 100;
    const int64_t first = d - (n - 1) * q;
    for (size_t i = 0; i < rs->rows.size(); ++i) {
      const db::Row& row = rs->rows[i];
      if (BelowZero(form, "id " + row[0].value_or("") + " (" + Record(r.record, {row[1].value_or("")}) + ")",
                    col, Cents(row[2]), i == 0 ? first : q))
        return;
    }
    Commit(form, [&](AuditEntries& entries) {
      for (size_t i = 0; i < rs->rows.size(); ++i) {
        const db::Row& row = rs->rows[i];
        const int64_t amount = i == 0 ? first : q;
        if (amount == 0 || !Add(form, t, col, *row[0], amount, "")) continue;
        const int64_t old = Cents(row[2]);
        LogAuditSelisih(s_, entries, r.form_code, old, old + amount, amount,
                        "lbi_2018_" + std::string(r.detail),
                        Record(r.record, {row[1].value_or("")}), col, r.text);
      }
    });
  }

  void Capital(const Reconciliation& r) {
    const std::string form = FormLabel(r.detail);
    const auto refs =
        Query(s_, FormLabel(r.ref_form),
              "SELECT SUM(CASE WHEN sandi_pos = ? THEN jumlah END), SUM(CASE WHEN "
              "sandi_pos = ? THEN jumlah END) FROM " +
                  T(r.ref_form) + " WHERE sandi_kantor = '000' AND sandi_pos IN (?, ?)",
              {db::V(r.ref_pos), db::V(r.plug), db::V(r.ref_pos), db::V(r.plug)});
    if (!refs || refs->rows.empty()) return;
    const std::optional<int64_t> total = DetailTotal(r);
    if (!total) return;
    const int64_t d = (Cents(refs->rows[0][0]) - Cents(refs->rows[0][1])) - *total;
    if (d == 0) return;
    const auto rs = Query(s_, form,
                          "SELECT id, jumlah FROM " + T(r.detail) + " WHERE " + Filter(r) +
                              " AND id IS NOT NULL AND jumlah IS NOT NULL ORDER BY jumlah DESC, id "
                              "LIMIT 1");
    if (!rs || rs->rows.empty()) return;
    const int64_t largest = Cents(rs->rows[0][1]);
    if (largest <= -(d < 0 ? -d : d)) return;
    Commit(form, [&](AuditEntries& entries) {
      if (!Add(form, T(r.detail), "jumlah", *rs->rows[0][0], d, "")) return;
      LogAuditSelisih(s_, entries, r.form_code, *total, *total + d, d,
                      "lbi_2018_" + std::string(r.detail), r.record, "jumlah", r.text);
    });
  }

  UdStep& s_;
  std::vector<Change> pending_;  // the amounts of the correction under way
  bool offices_read_ = false;
  std::map<std::string, std::map<std::string, OfficeSums>> sums_;  // "detail|filter" → column
  std::map<std::string, std::map<std::string, OfficeMax>> maxima_;  // the same, largest values
  std::map<std::string, std::map<std::string, bool>> probes_;  // detail → update's WHERE → met
};

}  // namespace

bool Correction(UdStep& s, std::string_view form, const std::function<void(AuditEntries&)>& work) {
  try {
    InTransaction(s, work);
    return true;
  } catch (const TakeBack& t) {
    s.Warn(form, t.cause);
    return false;
  }
}

bool AddToRow(UdStep& s, std::string_view form, const std::string& table, std::string_view column,
              const std::string& id, int64_t diff_cents) {
  const std::string col = db::QuoteIdent(column);
  const auto done = Exec(s, form,
                         "UPDATE " + table + " SET " + col + " = COALESCE(" + col +
                             ", 0) + CAST(? AS DECIMAL(20,2)) WHERE id = ?",
                         {CentsValue(diff_cents), id});
  if (!done) return false;
  if (done->affected_rows > 1)
    throw TakeBack{"id " + id + " tidak unik, koreksi " + SignedAmount(diff_cents) + " pada " +
                   std::string(column) + " dibatalkan"};
  return done->affected_rows == 1;
}

std::map<std::string, int> ReconciliationCensus() {
  static constexpr const char* kNames[] = {"position", "head-office", "largest", "guarded", "loan",
                                           "spread",   "capital",     "update",  "update"};
  std::map<std::string, int> out;
  for (const Reconciliation& r : kReconciliations) ++out[kNames[static_cast<int>(r.rule)]];
  return out;
}

std::vector<int> ReconciliationOrder() {
  std::vector<int> out;
  for (const Reconciliation& r : kReconciliations)
    if (r.no) out.push_back(r.no);
  return out;
}

void PerbaikanDataSelisih(UdStep& s) {
  // The collateral totals, the last update and at the largest bank about half the step, read
  // Form 06_1 and write only Form 06's collateral columns, which no reconciliation reads: they
  // run beside the reconciliations before the first one that reads or writes either form (the
  // others take no table of theirs), on a connection of their own. What they change is followed
  // in the run's notes where they stand in the table.
  const std::span<const Reconciliation> all(kReconciliations);
  const Reconciliation& collateral = all.back();
  // An update that always runs: none of the notes' probes can leave it out.
  static_assert(std::size(kReconciliations) > 1 &&
                kReconciliations[std::size(kReconciliations) - 1].rule == Rule::kUpdate &&
                !*kReconciliations[std::size(kReconciliations) - 1].filter);
  size_t until = 0;
  while (until + 1 < all.size() && !Touches(all[until], collateral)) ++until;
  Reconciler reconciler(s);
  SideWork side(s, [&](UdStep& b) { RunUpdate(b, collateral); });
  side.Beside([&] {
    for (size_t i = 0; i < until && !side.Failed(); ++i) reconciler.Run(all[i]);
  });
  for (size_t i = until; i + 1 < all.size(); ++i) reconciler.Run(all[i]);
  reconciler.Ran(collateral);
}

}  // namespace rovalt::lapbul::update_data
