// Form 01_1's administrative totals, the field clean-ups and the manual adjustments.
#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/lapbul/update_data/ud_steps.h"
#include "modules/lapbul/worker_helper.h"

namespace rovalt::lapbul::update_data {

namespace {

// The five Form 01_1 positions in the order of a record's fields.
constexpr std::array<const char*, 5> kAdminPos = {"6102010000", "6201010100", "6201010200",
                                                  "6201020100", "6201020300"};
using AdminSums = std::array<int64_t, 5>;

// One grouped read of a detail form: the office, then the sums that feed fields `first`….
struct AdminSource {
  const char* form;
  const char* sums;
  size_t first;
};
constexpr AdminSource kAdminSources[] = {
    {"06", "SUM(longgar_tarik), SUM(pend_bunga_dlm_p)",                                  0},
    {"05", "SUM(pend_bunga_dlm_penyelesaian)",                                           2},
    {"15", "SUM(saldo_pokok), SUM(CASE WHEN jenis='10' THEN tgk_bunga ELSE 0 END)",      3},
};

// The field clean-ups, in the order they run; "" as condition changes every row. Rule 13 comes
// before rule 17 so that a restructured loan's net amount leaves out its dropped allowance.
struct CleanupRule {
  const char* form;
  const char* set;
  const char* where;
};
constexpr const char* kNettoBorrowings =
    "baki_debet_netto = COALESCE(baki_debet,0)-COALESCE(diskonto_belum_diamortisasi,0)"
    "-COALESCE(biaya_trans_belum_diamort,0)";
constexpr CleanupRule kCleanups[] = {
    {"00",   "audit_nama_kantor=NULL, audit_nama_ap=NULL, audit_ke=NULL, audit_no_sttd_kap=NULL, audit_no_sttd_ap=NULL", "audit_kap='2'"},
    {"00",   "pva_tanggal_izin=NULL, pva_jumlah=NULL",                               "pva_memiliki_izin='2'"},
    {"00",   "lakupandai_jml_agen=NULL",                                             "lakupandai='2'"},
    {"00_4", "jumlah_atm_kerjasama=NULL, atm_nama_pihak_bekerja_sama=NULL",          "sandi_kantor<>'001'"},
    {"05",   "alasan_diblokir=NULL",                                                 "nominal_diblokir=0"},
    {"05",   "pbyad=0",                                                              "kualitas>1"},
    {"05",   "status_bmpk=NULL",                                                     "LENGTH(sandi_bank)=3"},
    {"05",   "ckpn_aset_baik=NULL, ckpn_aset_kurang_baik=NULL, ckpn_aset_tidak_baik=NULL, klasifikasi_aset_keuangan=NULL", ""},
    {"05",   "pend_bunga_dlm_penyelesaian=NULL",                                     "kualitas>1"},
    {"06",   "pbyad=NULL",                                                           "kualitas>2"},
    {"06",   "pend_bunga_dlm_p=tgk_bunga",                                           "kualitas>2"},
    {"06",   "angsuran_pokok_pertama=NULL",                                          "periode_pemb_pokok>=7"},
    {"06",   "ckpn_dalam_rangka_restruk=NULL, cad_kerugian_restruk=NULL",            "status_restrukturisasi=10"},
    {"06",   "bagian_dijamin=NULL",                                                  "gol_penjamin='000'"},
    {"06",   "bagian_dijamin=100",                                                   "gol_penjamin<>'000' AND bagian_dijamin=0"},
    {"06",   "ckpn_aset_baik=NULL, ckpn_aset_kurang_baik=NULL, ckpn_aset_tidak_baik=NULL, klasifikasi_aset_keuangan=NULL", ""},
    {"06",   kNettoLoans,                                                            ""},
    {"00_7", kNettoBorrowings,                                                       ""},
    {"00_7", "plafond=COALESCE(baki_debet,0)",                                       "baki_debet>plafond"},
    {"06_1", "nilai_yg_dperhtngkan_non_liq=NULL",                                    "jenis_agunan IN ('101','102','103')"},
    {"06_1", "nilai_yg_diperhtngkan_liq=NULL",                                       "jenis_agunan NOT IN ('101','102','103')"},
    {"11",   "alasan_diblokir=NULL",                                                 "nominal_yg_diblokir=0"},
    {"12",   "alasan_diblokir=NULL",                                                 "nominal_yg_diblokir=0"},
    {"13",   "alasan_diblokir=NULL",                                                 "nominal_yg_diblokir=0"},
    {"13",   "nominal_yg_diblokir=nominal",                                          "nominal_yg_diblokir>nominal"},
    {"11",   "nominal_yg_diblokir=nominal",                                          "nominal_yg_diblokir>nominal"},
    {"12",   "nominal_yg_diblokir=nominal",                                          "nominal_yg_diblokir>nominal"},
};

// The form whose clean-up runs on connections of its own (ApplyPenyesuaian), in this many key
// ranges at once: its rows change size, so the server rewrites and compacts its pages over and
// over, and it does that for several ranges of pages at a time.
constexpr std::string_view kBesideForm = "11";
constexpr int kBesideRanges = 2;

// The position forms whose manual adjustments are applied: suffix, the entries' form code and
// table name, and whether saldo_real follows jumlah.
struct AdjustedTable {
  const char* suffix;
  const char* form_code;
  const char* table_name;
  bool real;
};
constexpr AdjustedTable kAdjusted[] = {
    {"01",   "0100", "lbi_2018_01",   true},
    {"01_1", "0110", "lbi_2018_01_1", false},
    {"02",   "0200", "lbi_2018_02",   true},
    {"09",   "0900", "lbi_2018_09",   false},
    {"10",   "1000", "lbi_2018_10",   false},
    {"14",   "1400", "lbi_2018_14",   false},
};

// The rules compare text codes as numbers ("kualitas>2"). A blank code must read as 0 there,
// as in a query; a strict session would refuse the whole update for it. The mode also keeps the
// assignments of a statement in order, each reading the values the ones before it left.
constexpr const char* kLenientUpdate =
    "SET STATEMENT sql_mode = 'NO_ENGINE_SUBSTITUTION' FOR UPDATE ";

bool NameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

bool Reads(std::string_view expr, const std::vector<std::string>& columns) {
  for (size_t i = 0; i < expr.size();) {
    if (expr[i] == '\'') {
      const size_t end = expr.find('\'', i + 1);
      i = end == std::string_view::npos ? expr.size() : end + 1;
    } else if (NameChar(expr[i])) {
      size_t j = i;
      while (j < expr.size() && NameChar(expr[j])) ++j;
      if (NameStart(expr[i]) &&
          std::find(columns.begin(), columns.end(), expr.substr(i, j - i)) != columns.end())
        return true;
      i = j;
    } else {
      ++i;
    }
  }
  return false;
}

namespace {

// The clean-ups of one form as one statement: each assignment guarded by its rule's condition,
// in rule order, so that each rule reads what the ones before it left; and a WHERE admitting
// the rows some rule changes, judged on the stored row. That is enough: the first rule that
// changes a row sees it as stored, so the row is admitted, and an admitted row goes through
// every rule as the statements in turn would take it. Empty when the rules cannot share a
// statement: a rule whose condition reads a column one of its own assignments changes, as the
// condition is evaluated again at each of its assignments.
struct CleanupStatement {
  std::string set, where;
};
std::optional<CleanupStatement> MergeCleanups(const std::vector<const CleanupRule*>& rules) {
  CleanupStatement out;
  for (const CleanupRule* r : rules) {
    std::vector<std::string> own;
    for (const Assignment& a : SplitSet(r->set)) {
      if (!own.empty() && Reads(r->where, own)) return std::nullopt;
      out.set += (out.set.empty() ? "" : ", ") + a.column + " = " +
                 (*r->where ? "IF(" + std::string(r->where) + ", " + a.expr + ", " + a.column + ")"
                            : a.expr);
      own.push_back(a.column);
    }
    out.where += (out.where.empty() ? "(" : " OR (") +
                 (*r->where ? "(" + std::string(r->where) + ") AND (" + ChangesAny(r->set) + ")"
                            : ChangesAny(r->set)) +
                 ")";
  }
  if (out.where.empty()) out.where = "1 = 0";
  return out;
}

// One rule alone, its SET as written: only the rows it changes. False when passed over.
bool RunCleanup(UdStep& s, const CleanupRule& r) {
  std::string sql = kLenientUpdate + s.Table(r.form) + " SET " + r.set + " WHERE ";
  if (*r.where) sql += "(" + std::string(r.where) + ") AND ";
  sql += "(" + ChangesAny(r.set) + ")";
  return Exec(s, std::string("lbi_2018_") + r.form, sql).has_value();
}

// Past this many changed rows, Form 06's net amounts are recomputed by a pass over the form.
constexpr size_t kMaxLoansById = 5000;

bool IsNetLoans(const CleanupRule& r) {
  return std::string_view(r.form) == "06" && std::string_view(r.set) == kNettoLoans;
}

// The rules in order, those of one form in one pass over its table (the forms do not read each
// other). When the shared statement meets a column this template lacks, the form's rules run
// one by one so that each missing column is passed over alone, as its rule's own "⚠️" line.
// `given_up`, when it holds between two forms, ends the work there. With `range` the rules are of
// one form whose shared statement is known to run (SplitCleanup): only the rows of those ids.
void RunCleanups(UdStep& s, std::span<const CleanupRule> rules,
                 const std::function<bool()>& given_up = {}, const KeyRange* range = nullptr) {
  std::vector<std::pair<std::string, std::vector<const CleanupRule*>>> forms;
  for (const CleanupRule& r : rules) {
    auto it = std::find_if(forms.begin(), forms.end(),
                           [&](const auto& f) { return f.first == r.form; });
    if (it == forms.end()) it = forms.insert(forms.end(), {r.form, {}});
    it->second.push_back(&r);
  }
  // Once every Form 06 row has its net amount, the run notes which rows change after it.
  const auto netted = [&](const std::vector<const CleanupRule*>& list) {
    if (s.notes &&
        std::any_of(list.begin(), list.end(), [](const CleanupRule* r) { return IsNetLoans(*r); }))
      s.notes->loans_changed.emplace();
  };
  for (const auto& [form, list] : forms) {
    if (given_up && given_up()) return;
    const auto merged = list.size() > 1 ? MergeCleanups(list) : std::nullopt;
    if (merged) {
      s.Check();
      try {
        if (range)
          s.conn.Exec(kLenientUpdate + s.Table(form) + " SET " + merged->set + " WHERE (" +
                          merged->where + ") AND id BETWEEN ? AND ?",
                      {range->from, range->to});
        else
          s.conn.Exec(kLenientUpdate + s.Table(form) + " SET " + merged->set + " WHERE " +
                      merged->where);
        netted(list);
        continue;
      } catch (const std::exception& e) {
        s.Check();
        // A part of the form cannot pass a column over for the whole of it.
        if (range || !IsMissingObject(e)) throw;
      }
    }
    if (range) throw Error("pembersihan Form " + form + " per rentang id tidak dapat digabung");
    for (const CleanupRule* r : list)
      if (RunCleanup(s, *r) && IsNetLoans(*r)) netted({r});
  }
}

// One table's adjustments and their entries, committed together. The rows are read under lock
// so that the update changes exactly the rows the entries name.
void ApplyTable(UdStep& s, const AdjustedTable& a) {
  const std::string t = s.Table(a.suffix);
  InTransaction(s, [&](AuditEntries& out) {
    AuditEntries entries;
    if (s.audit()) {
      auto rs = Query(s, a.table_name,
                      "SELECT id, IFNULL(sandi_pos,''), IFNULL(sandi_kantor,''), "
                      "IFNULL(deskripsi,''), jumlah, penyesuaian FROM " + t +
                          " WHERE penyesuaian <> 0 FOR UPDATE");
      // Without their entries the adjustments wait for a run that can write them.
      if (!rs) return;
      {
        for (const auto& row : rs->rows) {
          // No amount yet is an amount of 0, as everywhere else in the run.
          if (!row[0] || !row[5]) continue;
          const int64_t old_c = Cents(row[4]);
          const int64_t adj_c = Cents(row[5]);
          if (adj_c == 0) continue;  // below a cent: the amount does not change
          service::AuditAdjustmentEntry e;
          e.modul = "LAPBUL";
          e.periode = s.periode();
          e.prefix_table = s.prefix();
          e.form_code = a.form_code;
          e.table_name = a.table_name;
          e.record_id = "id:" + *row[0] + ", pos:" + *row[1] + ", ktr:" + *row[2];
          e.field_name = "jumlah";
          e.tipe_penyesuaian = "APPLY_PENYESUAIAN";
          e.nilai_awal = Amount(old_c);
          e.nilai_baru = Amount(old_c + adj_c);
          e.keterangan = "Penerapan nilai penyesuaian " + SignedAmount(adj_c) + " pada pos " +
                         *row[1] + " " + *row[3];
          entries.push_back(std::move(e));
        }
      }
    }
    // Every right-hand side reads the row as it was: a single-table SET runs left to right, and
    // jumlah and penyesuaian are assigned after everything that reads them.
    const char* adjusted =
        "COALESCE(CAST(jumlah AS DECIMAL(20,2)), 0) + CAST(penyesuaian AS DECIMAL(20,2))";
    // A template without the working copies still gets its adjustments applied.
    std::string sql = "UPDATE " + t + " SET ";
    std::string missing;
    for (const auto& [col, from] : {std::pair{"saldo_temp", "jumlah"},
                                    std::pair{"penyesuaian_temp", "penyesuaian"}}) {
      if (s.HasColumn(a.suffix, col))
        sql += std::string(col) + " = " + from + ", ";
      else
        missing += std::string(missing.empty() ? "" : ", ") + col;
    }
    if (a.real) sql += std::string("saldo_real = ") + adjusted + ", ";
    sql += std::string("jumlah = ") + adjusted + ", penyesuaian = 0 WHERE penyesuaian <> 0";
    const auto done = Exec(s, a.table_name, sql);
    if (!done) return;
    if (done->affected_rows > 0 && !missing.empty())
      s.Warn(a.table_name, "kolom " + missing + " tidak ada, nilai sebelum penyesuaian tidak disimpan");
    // Entries only go with an update that happened.
    for (auto& e : entries) out.push_back(std::move(e));
  });
}

}  // namespace

void UpdateSaldoNominLbi201801_1(UdStep& s) {
  std::map<std::string, AdminSums> offices;
  for (const AdminSource& src : kAdminSources) {
    auto rs = Query(s, std::string("lbi_2018_") + src.form,
                    std::string("SELECT sandi_kantor, ") + src.sums + " FROM " + s.Table(src.form) +
                        " WHERE sandi_kantor <> '' GROUP BY sandi_kantor");
    if (!rs) continue;
    for (const auto& row : rs->rows) {
      if (!row[0]) continue;
      AdminSums& k = offices.try_emplace(*row[0], AdminSums{}).first->second;
      for (size_t c = 1; c < row.size(); ++c) k[src.first + c - 1] += Cents(row[c]);
    }
  }
  AdminSums total{};
  for (const auto& [k, v] : offices)
    if (k != "000")
      for (size_t f = 0; f < total.size(); ++f) total[f] += v[f];
  offices["000"] = total;

  std::string cases = "CASE sandi_pos";
  std::string list;
  for (const char* p : kAdminPos) {
    cases += std::string(" WHEN '") + p + "' THEN ?";
    list += std::string(list.empty() ? "" : ",") + "'" + p + "'";
  }
  const std::string t = s.Table("01_1");
  const std::string sql = "UPDATE " + t + " SET saldo_nomin = " + cases +
                          " ELSE saldo_nomin END, jumlah = " + cases +
                          " ELSE jumlah END WHERE sandi_kantor = ? AND sandi_pos IN (" + list + ")";
  for (const auto& [k, v] : offices) {
    std::vector<db::Value> args;
    for (int twice = 0; twice < 2; ++twice)
      for (int64_t c : v) args.push_back(CentsValue(c));
    args.emplace_back(k);
    Exec(s, "lbi_2018_01_1", sql, args);
  }
}

// The id ranges the clean-up of `rules`, all of `form`, runs in; none when it runs whole: the
// form's primary key is not a whole-number `id` alone (a NULL or text id would fall outside
// every range), too few rows, rules that cannot share one statement, or a
// shared statement naming a column the template lacks (the rules then run one by one, each
// missing column passed over alone, as RunCleanups does).
std::vector<KeyRange> SplitCleanup(UdStep& s, std::string_view form,
                                   std::span<const CleanupRule> rules) {
  std::vector<const CleanupRule*> list;
  for (const CleanupRule& r : rules) list.push_back(&r);
  const auto merged = list.size() > 1 ? MergeCleanups(list) : std::nullopt;
  if (!merged || !s.job.target) return {};
  const std::string t = s.Table(form);
  try {
    // Resolves every name of the statement without running it.
    s.conn.Query("EXPLAIN UPDATE " + t + " SET " + merged->set + " WHERE " + merged->where);
    const std::optional<KeySplit> split =
        SplitByIntegerKey(s.conn, s.job.target->reporting_name,
                          s.prefix() + "_lbi_2018_" + std::string(form), kBesideRanges, 1000);
    if (!split || split->column != "id") return {};
    return split->ranges;
  } catch (const std::exception& e) {
    s.Check();
    if (!IsMissingObject(e)) throw;
    return {};
  }
}

// Runs `own` on the step's connection while every work of `sides` runs beside it.
void AllBeside(std::span<const std::unique_ptr<SideWork>> sides, const std::function<void()>& own) {
  if (sides.empty()) return own();
  sides.front()->Beside([&] { AllBeside(sides.subspan(1), own); });
}

void ApplyPenyesuaian(UdStep& s) {
  // Form 11, one row per savings account, is by far the largest form the clean-ups change, and
  // its clean-up alone took most of the step: it runs beside the other forms' clean-ups and the
  // adjustments of the position forms, none of which reads or writes it. A failure on one side
  // ends the other at its next form or table.
  std::vector<CleanupRule> own, beside;
  for (const CleanupRule& r : kCleanups)
    (std::string_view(r.form) == kBesideForm ? beside : own).push_back(r);
  const std::vector<KeyRange> ranges = SplitCleanup(s, kBesideForm, beside);
  std::vector<std::unique_ptr<SideWork>> sides;
  if (ranges.empty())
    sides.push_back(std::make_unique<SideWork>(s, [&](UdStep& b) { RunCleanups(b, beside); }));
  for (const KeyRange& r : ranges)
    sides.push_back(std::make_unique<SideWork>(
        s, [&beside, r](UdStep& b) { RunCleanups(b, beside, {}, &r); }));
  AllBeside(sides, [&] {
    const auto given_up = [&] {
      return std::any_of(sides.begin(), sides.end(), [](const auto& w) { return w->Failed(); });
    };
    RunCleanups(s, own, given_up);
    for (const AdjustedTable& a : kAdjusted) {
      if (given_up()) return;
      ApplyTable(s, a);
    }
  });
}

// Used again by the Form 01 roll-up, with the same formulas as the clean-ups.
void RecomputeNetLoans(UdStep& s) {
  const CleanupRule loans{"06", kNettoLoans, ""};
  if (s.notes && s.notes->loans_changed && s.notes->loans_changed->size() <= kMaxLoansById) {
    // The other rows still hold what the formula gives them: only the changed ones can differ.
    std::vector<std::string>& changed = *s.notes->loans_changed;
    if (!changed.empty())
      Exec(s, "lbi_2018_06",
           kLenientUpdate + s.Table("06") + " SET " + kNettoLoans + " WHERE id IN (" +
               Placeholders(changed.size()) + ") AND (" + ChangesAny(kNettoLoans) + ")",
           std::vector<db::Value>(changed.begin(), changed.end()));
    changed.clear();
  } else if (RunCleanup(s, loans) && s.notes) {
    s.notes->loans_changed.emplace();
  }
  RunCleanup(s, {"00_7", kNettoBorrowings, ""});
}

size_t CleanupRuleCount() { return std::size(kCleanups); }

}  // namespace rovalt::lapbul::update_data
