// Form 14_1's "Lainnya" rows, Form 01's saldo_nomin from the detail forms and Form 08, and the
// group heads of Form 01.
#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "modules/lapbul/update_data/ud_steps.h"
#include "modules/lapbul/worker_helper.h"

namespace rovalt::lapbul::update_data {

namespace {

// Form 01 positions and the per-office sums of the detail forms that give their saldo_nomin.
struct RollUp {
  const char* pos;
  const char* form;
  const char* sum;
  const char* office_col;
};
constexpr RollUp kRollUp[] = {
    {"1103010000", "05",   "SUM(jumlah)",                      "sandi_kantor"},
    {"1103020000", "05",   "SUM(cad_kerugian_penurunan)",      "sandi_kantor"},
    {"1104010100", "06",   "SUM(baki_debet)",                  "sandi_kantor"},
    {"1104010200", "06",   "SUM(provisi_belum_diamor)",        "sandi_kantor"},
    {"1104010300", "06",   "SUM(biaya_trans_blm_diamor)",      "sandi_kantor"},
    {"1104010400", "06",   "SUM(pend_bunga_ditguhkan)",        "sandi_kantor"},
    {"1104010500", "06",   "SUM(cad_kerugian_restruk)",        "sandi_kantor"},
    {"1104020000", "06",   "SUM(cad_kerugian_penurunan)",      "sandi_kantor"},
    {"1201000000", "07",   "SUM(jumlah)",                      "sandi_kantor"},
    {"1299000000", "09",   "SUM(jumlah)",                      "sandi_kantor"},
    {"2101000000", "10",   "SUM(jumlah)",                      "sandi_kantor"},
    {"2102010100", "11",   "SUM(nominal)",                     "sandi_kantor"},
    {"2102010200", "11",   "SUM(biaya_transaksi)",             "sandi_kantor"},
    {"2102020100", "12",   "SUM(nominal)",                     "sandi_kantor"},
    {"2102020200", "12",   "SUM(biaya_transaksi)",             "sandi_kantor"},
    {"2103010000", "13",   "SUM(nominal)",                     "sandi_kantor"},
    {"2103020000", "13",   "SUM(biaya_transaksi)",             "sandi_kantor"},
    {"1205000000", "17",   "SUM(jumlah)",                      "sandi_kantor"},
    {"2201010000", "00_7", "SUM(baki_debet)",                  "kode_kantor"},
    {"2201020000", "00_7", "SUM(biaya_trans_belum_diamort)",   "kode_kantor"},
    {"2201030000", "00_7", "SUM(diskonto_belum_diamortisasi)", "kode_kantor"},
    {"2299000000", "14",   "SUM(jumlah)",                      "sandi_kantor"},
};
// Capital positions from Form 00_6, for "000" and "001" only.
struct Capital {
  const char* pos;
  const char* jenis_modal;
};
constexpr Capital kCapital[] = {
    {"3102020000", "02"},
    {"3102030000", "03"},
};
// Fixed assets (hundreds of jenis_aset 1) and inventory (2) of Form 08.
struct AssetRule {
  const char* pos;
  const char* sum;
  const char* cond;
};
constexpr AssetRule kAssets[] = {
    {"1202010000", "SUM(biaya_perolehan)",                                 "FLOOR(jenis_aset/100)=1"},
    {"1202020000", "SUM(akum_penyusutan+akum_kerugian_penurunan_nilai)", "FLOOR(jenis_aset/100)=1"},
    {"1203010000", "SUM(biaya_perolehan)",                                 "FLOOR(jenis_aset/100)=2"},
    {"1203020000", "SUM(akum_penyusutan+akum_kerugian_penurunan_nilai)", "FLOOR(jenis_aset/100)=2"},
};

using PosAmounts = std::map<std::string, int64_t>;

using OfficeAmounts = std::map<std::string, PosAmounts>;

// saldo_nomin of the given positions of every office: the rows are found by office and
// position in one read, then set by id (Form 01's ids identify its rows, as every correction
// assumes) through UpdateByKey; rows already holding their amount are left alone, missing rows
// are not created.
void WriteSaldoNomin(UdStep& s, const OfficeAmounts& offices) {
  std::string pairs;
  std::vector<db::Value> args;
  for (const auto& [office, amounts] : offices)
    for (const auto& [pos, cents] : amounts) {
      pairs += pairs.empty() ? "SELECT ? AS k, ? AS p, ? AS v" : " UNION ALL SELECT ?, ?, ?";
      args.insert(args.end(), {db::Value(office), db::Value(pos), db::Value(Amount(cents))});
    }
  if (pairs.empty()) return;
  const std::string t = s.Table("01");
  const auto rs = Query(s, "lbi_2018_01",
                        "SELECT f.id, f.saldo_nomin, n.v FROM " + t + " f JOIN (" + pairs +
                            ") n ON f.sandi_kantor = n.k AND f.sandi_pos = n.p",
                        args);
  if (!rs) return;
  std::vector<KeyedValues> entries;
  for (const db::Row& row : rs->rows)
    if (row[0] && row[2] && row[1] != row[2])
      entries.push_back({db::Value(*row[0]), {db::Value(*row[2])}});
  if (entries.empty()) return;
  Tolerate(s, "lbi_2018_01",
           [&] { UpdateByKey(s.conn, t, "id", {"saldo_nomin"}, "", entries); });
}

constexpr const char* kJumlah11 = "jumlah = nominal - biaya_transaksi";

// Past this many rows behind, Form 11 is updated by a pass over the form rather than by id.
constexpr int64_t kMaxIdsBehind = 5000;

// Form 11's roll-up sums per office, as the other forms' grouped reads give them (neither the
// template rows nor "000"), from one pass over every row that also finds the rows whose jumlah
// is behind, by id; a group's office either is one or is not, so the test per group is the test
// per row. nullopt when the read fails for a missing table or column: the caller then updates and
// reads as it would without it, with the same "⚠️" lines in the same order.
struct SavingsRead {
  db::ResultSet sums;
  int64_t behind = 0;
  // The ids of the rows behind, all of them, unless `by_id` is false (one without an id, or too
  // many to name).
  std::vector<db::Value> ids;
  bool by_id = true;
};
// The read's own limit on an office's id list, well past kMaxIdsBehind ids of any width; a list
// that reaches it may have been cut.
constexpr int64_t kIdListBytes = int64_t{1} << 22;

// A form's grouped read as the run's notes keep it from the reconciliations' pass, which is then
// spent (the roll-up is its last reader): the office, the office test, Form 11's rows behind,
// then the sums of `list`. nullopt without notes, for a form not read by sandi_kantor, or when
// the pass lacks one of the sums.
std::optional<db::ResultSet> NotedPass(UdStep& s, const std::vector<const RollUp*>& list) {
  if (!s.notes || std::string_view(list.front()->office_col) != "sandi_kantor") return std::nullopt;
  const auto it = s.notes->passes.find(list.front()->form);
  if (it == s.notes->passes.end()) return std::nullopt;
  RunNotes::Pass kept = std::move(it->second);
  s.notes->passes.erase(it);
  std::vector<size_t> at;
  for (const RollUp* r : list) {
    const auto c = std::find_if(kept.columns.begin(), kept.columns.end(),
                                [&](const auto& col) { return "SUM(" + col + ")" == r->sum; });
    if (c == kept.columns.end()) return std::nullopt;
    at.push_back(3 + static_cast<size_t>(c - kept.columns.begin()));
  }
  db::ResultSet rs;
  for (db::Row& g : kept.groups.rows) {
    db::Row row{std::move(g[0]), std::move(g[1]), std::move(g[2])};
    for (size_t i : at) row.push_back(g[i]);
    rs.rows.push_back(std::move(row));
  }
  return rs;
}

std::optional<SavingsRead> ReadSavingsAhead(UdStep& s, const std::vector<const RollUp*>& list) {
  std::string sums;
  for (const RollUp* r : list) sums += std::string(", ") + r->sum;
  db::ResultSet rs;
  if (std::optional<db::ResultSet> noted = NotedPass(s, list)) {
    rs = std::move(*noted);
  } else {
    s.Check();
    try {
      rs = s.conn.Query(RollUpReadPrefix() + "SELECT sandi_kantor, " + RollUpGroupItems("11") +
                        sums + " FROM " + s.Table("11") + " GROUP BY sandi_kantor");
    } catch (const std::exception& e) {
      s.Check();
      if (!IsMissingObject(e)) throw;
      return std::nullopt;
    }
  }
  SavingsRead out;
  for (db::Row& row : rs.rows) {
    if (row[2]) {
      const std::string& text = *row[2];
      if (static_cast<int64_t>(text.size()) >= kIdListBytes) out.by_id = false;
      for (size_t from = 0; from <= text.size();) {
        const size_t comma = std::min(text.find(',', from), text.size());
        ++out.behind;
        if (comma == from) out.by_id = false;
        if (out.behind > kMaxIdsBehind) out.by_id = false;
        if (out.by_id) out.ids.emplace_back(text.substr(from, comma - from));
        from = comma + 1;
      }
    }
    if (!row[1] || *row[1] != "1") continue;
    db::Row kept{std::move(row[0])};
    kept.insert(kept.end(), std::make_move_iterator(row.begin() + 3),
                std::make_move_iterator(row.end()));
    out.sums.rows.push_back(std::move(kept));
  }
  if (!out.by_id) out.ids.clear();
  return out;
}

}  // namespace

std::string RollUpReadPrefix() {
  return "SET STATEMENT group_concat_max_len = " + std::to_string(kIdListBytes) + " FOR ";
}

std::string RollUpGroupItems(std::string_view form) {
  // The rows behind are counted from their list, so that the comparison runs once a row; a row
  // without an id is an empty item.
  return "MAX(sandi_kantor <> '' AND sandi_kantor <> '000'), " +
         (form == "11" ? "GROUP_CONCAT(IF((" + ChangesAny(kJumlah11) + "), IFNULL(id, ''), NULL))"
                       : std::string("NULL"));
}

void EliminasiLainnya(UdStep& s) {
  s.Check();
  // A failed read, a missing Form 14 included, ends the step with its cause: no elimination is
  // made against totals that could not be read.
  const db::ResultSet rs = s.conn.Query(
      "SELECT sandi_kantor, SUM(jumlah) FROM " + s.Table("14") +
      " WHERE sandi_kantor <> '' AND sandi_pos = '2299990000' GROUP BY sandi_kantor");
  const std::string sql =
      "UPDATE " + s.Table("14_1") + " SET jumlah = ? WHERE uraian = 'Lainnya' AND sandi_kantor = ?";
  int64_t total = 0;
  for (const auto& row : rs.rows) {
    if (!row[0] || *row[0] == "000") continue;  // "000" is written last, from the others
    const int64_t c = Cents(row[1]);
    total += c;
    Exec(s, "lbi_2018_14_1", sql, {CentsValue(c), db::Value(*row[0])});
  }
  Exec(s, "lbi_2018_14_1", sql, {CentsValue(total), db::V("000")});
}

void BulkUpdateSaldoNominForm01All(UdStep& s) {
  std::vector<std::vector<const RollUp*>> forms;
  for (const RollUp& r : kRollUp) {
    auto it = std::find_if(forms.begin(), forms.end(), [&](const auto& f) {
      return std::string_view(f.front()->form) == r.form;
    });
    if (it == forms.end()) it = forms.insert(forms.end(), std::vector<const RollUp*>{});
    it->push_back(&r);
  }
  // Form 11's jumlah follows nominal less its transaction costs. The update touches neither, so
  // Form 11's sums are read before it, in the pass that also finds the rows behind: a few are
  // then updated by id and a form already in step is not updated at all, instead of another pass
  // over the form either way.
  const auto savings = std::find_if(forms.begin(), forms.end(), [](const auto& f) {
    return std::string_view(f.front()->form) == "11";
  });
  const std::optional<SavingsRead> savings_read =
      savings == forms.end() ? std::nullopt : ReadSavingsAhead(s, *savings);
  if (!savings_read || !savings_read->by_id)
    Exec(s, "lbi_2018_11",
         "UPDATE " + s.Table("11") + " SET " + kJumlah11 + " WHERE " + ChangesAny(kJumlah11));
  else if (savings_read->behind > 0)
    // Still only the rows that change: an id that repeats names its other rows too.
    Exec(s, "lbi_2018_11",
         "UPDATE " + s.Table("11") + " SET " + kJumlah11 + " WHERE id IN (" +
             Placeholders(savings_read->ids.size()) + ") AND (" + ChangesAny(kJumlah11) + ")",
         savings_read->ids);
  std::map<std::string, PosAmounts> offices;
  for (const std::string& k : s.kantor01) offices[k];
  offices["000"];
  // One grouped read per detail form for all of its positions. When the template lacks a
  // column of one of them, the form's positions are read one by one, so that only that position
  // is passed over (with its "⚠️" line) and the others are still written.
  const auto take = [&](const std::vector<const RollUp*>& list, const db::ResultSet& rs) {
    std::vector<int64_t> totals(list.size(), 0);
    for (const auto& row : rs.rows) {
      if (!row[0] || row[0]->empty()) continue;
      for (size_t i = 0; i < list.size(); ++i) {
        const int64_t c = Cents(row[1 + i]);
        offices[*row[0]][list[i]->pos] = c;
        totals[i] += c;
      }
    }
    for (size_t i = 0; i < list.size(); ++i) offices["000"][list[i]->pos] = totals[i];
  };
  const auto read = [&](const std::vector<const RollUp*>& list) {
    const std::string col = list.front()->office_col;
    std::string sums;
    for (const RollUp* r : list) sums += std::string(", ") + r->sum;
    return "SELECT " + col + " AS ktr" + sums + " FROM " + s.Table(list.front()->form) +
           " WHERE 1=1 AND " + col + " <> '' AND " + col + " <> '000' GROUP BY " + col;
  };
  for (const auto& list : forms) {
    if (savings_read && &list == &*savings) {
      take(list, savings_read->sums);
      continue;
    }
    if (std::optional<db::ResultSet> noted = NotedPass(s, list)) {
      // The groups the read's WHERE keeps: a group's office either is one or is not.
      db::ResultSet offices;
      for (db::Row& g : noted->rows) {
        if (!g[1] || *g[1] != "1") continue;
        db::Row row{std::move(g[0])};
        row.insert(row.end(), std::make_move_iterator(g.begin() + 3),
                   std::make_move_iterator(g.end()));
        offices.rows.push_back(std::move(row));
      }
      take(list, offices);
      continue;
    }
    std::optional<db::ResultSet> rs;
    s.Check();
    try {
      rs = s.conn.Query(read(list));
    } catch (const std::exception& e) {
      s.Check();
      if (!IsMissingObject(e)) throw;
    }
    if (rs) {
      take(list, *rs);
      continue;
    }
    for (const RollUp* r : list)
      // A position whose read fails gets nothing, not even for "000".
      if (auto one = Query(s, std::string("lbi_2018_") + r->form, read({r}))) take({r}, *one);
  }
  for (const Capital& c : kCapital) {
    int64_t sum = 0;
    if (auto rs = Query(s, "lbi_2018_00_6",
                        "SELECT SUM(jumlah) AS jml FROM " + s.Table("00_6") + " WHERE jenis_modal = ?",
                        {db::V(c.jenis_modal)});
        rs && !rs->rows.empty())
      sum = Cents(rs->rows[0][0]);
    offices["000"][c.pos] = sum;
    if (auto it = offices.find("001"); it != offices.end()) it->second[c.pos] = sum;
  }
  WriteSaldoNomin(s, offices);
  RecomputeNetLoans(s);
}

void UpdateAsetTetap(UdStep& s) {
  // One grouped read per rule covers every office; "000" is the other offices' total.
  std::vector<std::map<std::string, int64_t>> per_rule;
  std::vector<int64_t> totals;
  for (const AssetRule& r : kAssets) {
    std::map<std::string, int64_t> by_office;
    int64_t total = 0;
    if (auto rs = Query(s, "lbi_2018_08",
                        std::string("SELECT sandi_kantor, ") + r.sum + " FROM " + s.Table("08") +
                            " WHERE sandi_kantor <> '000' AND sandi_kantor <> '' AND " + r.cond +
                            " GROUP BY sandi_kantor"))
      for (const auto& row : rs->rows) {
        if (!row[0]) continue;
        const int64_t c = Cents(row[1]);
        by_office[*row[0]] = c;
        total += c;
      }
    per_rule.push_back(std::move(by_office));
    totals.push_back(total);
  }
  OfficeAmounts offices;
  for (const std::string& k : s.kantor01) {
    PosAmounts& amounts = offices[k];
    for (size_t i = 0; i < std::size(kAssets); ++i) {
      int64_t v = 0;
      if (k == "000") {
        v = totals[i];
      } else if (auto it = per_rule[i].find(k); it != per_rule[i].end()) {
        v = it->second;
      }
      amounts[kAssets[i].pos] = v;  // an office without Form 08 rows gets 0
    }
  }
  WriteSaldoNomin(s, offices);
}

void RekapHeadGroup123(UdStep& s) {
  s.Check();
  std::string sql =
      "SELECT sandi_kantor, LEFT(sandi_pos, 1), "
      "SUM(CASE WHEN COALESCE(deskripsi, '') NOT LIKE '%-/-%' THEN jumlah ELSE 0 END), "
      "SUM(CASE WHEN COALESCE(deskripsi, '') LIKE '%-/-%' THEN jumlah ELSE 0 END) FROM " +
      s.Table("01") +
      " WHERE LEFT(sandi_pos, 1) IN ('1','2','3')"
      " AND sandi_pos NOT IN ('1000000000','2000000000','3000000000')";
  std::vector<db::Value> args;
  if (!s.office.empty()) {
    sql += " AND sandi_kantor = ?";
    args.emplace_back(s.office);
  }
  sql += " GROUP BY sandi_kantor, LEFT(sandi_pos, 1)";
  // A failed read ends the step with its cause rather than filling the heads from nothing.
  const db::ResultSet rs = s.conn.Query(sql, args);
  std::map<std::string, std::map<std::string, int64_t>> heads;  // office → group → total
  for (const auto& row : rs.rows) {
    if (!row[0] || !row[1]) continue;
    auto& g = heads[*row[0]];
    for (const GroupHead& h : kGroupHeads) g.try_emplace(h.digit, 0);
    g[*row[1]] += Cents(row[2]) - Cents(row[3]);
  }
  if (heads.empty()) return;
  const std::string t = s.Table("01");
  // Two statements whatever the number of offices: the missing heads added in office order,
  // then every head set through one CASE.
  std::string missing, cases, offices;
  std::vector<db::Value> missing_args, update_args, office_args;
  int64_t order = 0;
  for (const auto& [k, g] : heads) {
    offices += std::string(offices.empty() ? "" : ", ") + "?";
    office_args.emplace_back(k);
    for (const GroupHead& h : kGroupHeads) {
      missing += std::string(missing.empty() ? "SELECT ? AS k, ? AS p, ? AS d, ? AS n"
                                             : " UNION ALL SELECT ?, ?, ?, ?");
      missing_args.insert(missing_args.end(),
                          {db::Value(k), db::V(h.position), db::V(h.label), db::Value(++order)});
      cases += " WHEN sandi_kantor = ? AND sandi_pos = ? THEN ?";
      update_args.insert(update_args.end(),
                         {db::Value(k), db::V(h.position), CentsValue(g.at(h.digit))});
    }
  }
  update_args.insert(update_args.end(), office_args.begin(), office_args.end());
  InTransaction(s, [&](AuditEntries&) {
    Exec(s, "lbi_2018_01",
         "INSERT INTO " + t +
             " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_nomin, saldo_real) "
             "SELECT 'D01', v.k, v.p, v.d, 0, 0, 0 FROM (" + missing + ") v WHERE NOT EXISTS "
             "(SELECT 1 FROM " + t + " x WHERE x.sandi_kantor = v.k AND x.sandi_pos = v.p) "
             "ORDER BY v.n",
         missing_args);
    s.conn.Exec("UPDATE " + t + " SET jumlah = CASE" + cases +
                    " ELSE jumlah END WHERE sandi_pos IN ('1000000000','2000000000','3000000000') "
                    "AND sandi_kantor IN (" + offices + ")",
                update_args);
  });
}

}  // namespace rovalt::lapbul::update_data
