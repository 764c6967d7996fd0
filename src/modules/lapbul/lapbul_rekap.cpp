#include "modules/lapbul/lapbul_rekap.h"

#include <algorithm>
#include <exception>
#include <map>
#include <span>
#include <utility>

#include "modules/common/saldo_amount.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul {
namespace {

using service::Amount;

bool IdentChar(char c, bool database) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (database && (c == '$' || c == '-'));
}

// "`db`.`prefix" or "db.`prefix", nothing else: the stem goes into statement text.
bool ValidStem(std::string_view s) {
  const size_t dot = s.find(".`");
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view db = s.substr(0, dot), prefix = s.substr(dot + 2);
  if (db.size() >= 2 && db.front() == '`' && db.back() == '`') db = db.substr(1, db.size() - 2);
  if (db.empty() || prefix.empty()) return false;
  for (char c : db)
    if (!IdentChar(c, true)) return false;
  for (char c : prefix)
    if (!IdentChar(c, false)) return false;
  return true;
}

// The 24 operating-income positions; the last three of kDeductions are among them and enter
// with a minus sign.
constexpr std::string_view kOperatingIncome[] = {
    "4101010100", "4101010201", "4101010202", "4101010203", "4101010204", "4101010301",
    "4101010302", "4101020100", "4101020200", "4101030100", "4101030201", "4101030202",
    "4101040000", "4102010000", "4102020000", "4102030000", "4102040000", "4102050000",
    "4102060000", "4102070000", "4201020000", "4203000000", "4202020000", "4102990000"};
constexpr std::string_view kIncomeDeductions[] = {"4101030201", "4101030202", "4101040000"};
constexpr std::string_view kNonOperatingIncome[] = {"4201010000", "4202010000", "4204000000",
                                                    "4205000000", "4299000000"};
constexpr std::string_view kHead4200[] = {"4200000000"};
constexpr std::string_view kHead5100[] = {"5100000000"};
constexpr std::string_view kOperating52[] = {"5201020000", "5202020000"};
constexpr std::string_view kNonOperating52Out[] = {"5200000000", "5201020000", "5202020000"};
// Summed over the individual offices into "000" by the one-office recap.
constexpr const char* kCombinedSums[] = {"4101020200", "4299000000", "5100000000",
                                         "5106019900", "5106039900", "5106060000"};
constexpr const char* kProfit01 = "3105020000";

// The positions a head sums: those beginning with `prefix` (any when empty), of `in` (any when
// empty) and not of `out`. The same test reads rows in memory and goes into statement text
// (constants only).
struct PosFilter {
  std::string_view prefix;
  std::span<const std::string_view> in;
  std::span<const std::string_view> out;

  bool Matches(std::string_view pos) const {
    if (!pos.starts_with(prefix)) return false;
    if (!in.empty() && std::find(in.begin(), in.end(), pos) == in.end()) return false;
    return std::find(out.begin(), out.end(), pos) == out.end();
  }
  std::string Sql() const {
    std::string sql = "1 = 1";
    if (!prefix.empty()) sql += " AND sandi_pos LIKE '" + std::string(prefix) + "%'";
    auto list = [&](const char* op, std::span<const std::string_view> codes) {
      if (codes.empty()) return;
      sql += std::string(" AND sandi_pos ") + op + " (";
      for (size_t i = 0; i < codes.size(); ++i)
        sql += (i ? ", '" : "'") + std::string(codes[i]) + "'";
      sql += ")";
    };
    list("IN", in);
    list("NOT IN", out);
    return sql;
  }
};

// The recap's statements on the report's tables.
class Recap {
 public:
  Recap(db::Conn& conn, const Context& ctx, const std::string& stem) : conn_(conn), ctx_(ctx) {
    if (!ValidStem(stem)) throw Error("stem tabel form tidak valid: " + stem);
    t02_ = stem + "_lbi_2018_02`";
    t01_ = stem + "_lbi_2018_01`";
  }

  // SUM(jumlah) of Form 02 rows of the office whose position passes `f`.
  Amount Sum(const std::string& office, const PosFilter& f) {
    return Scalar("SELECT SUM(jumlah) FROM " + t02_ + " WHERE sandi_kantor = ? AND " + f.Sql(),
                  {office});
  }
  // SUM(jumlah) of a position over the individual offices (neither "000" nor empty).
  Amount SumOthers(const std::string& table, const std::string& pos) {
    return Scalar("SELECT SUM(jumlah) FROM " + table +
                      " WHERE sandi_pos = ? AND sandi_kantor NOT IN ('000', '')",
                  {pos});
  }
  Amount SumOthers(const std::string& pos) { return SumOthers(t02_, pos); }
  Amount Read(const std::string& office, const std::string& pos) {
    return Scalar(
        "SELECT jumlah FROM " + t02_ + " WHERE sandi_kantor = ? AND sandi_pos = ? LIMIT 1",
        {office, pos});
  }
  void Write(const std::string& office, const std::string& pos, Amount v) {
    Exec("UPDATE " + t02_ + " SET jumlah = ? WHERE sandi_kantor = ? AND sandi_pos = ?",
         {service::AmountText(v), office, pos});
  }
  // 3104040400 and 3104040600 with one statement.
  void WriteProfitLines(const std::string& office, Amount v) {
    Exec("UPDATE " + t02_ +
             " SET jumlah = ? WHERE sandi_kantor = ? AND sandi_pos IN ('3104040400', '3104040600')",
         {service::AmountText(v), office});
  }
  void Write01Profit(const std::string& office, Amount v) {
    const std::string text = service::AmountText(v);
    Exec("UPDATE " + t01_ +
             " SET saldo_nomin = ?, jumlah = ? WHERE sandi_kantor = ? AND sandi_pos = '" +
             kProfit01 + "'",
         {text, text, office});
  }
  // The offices' profits into Form 01 with one statement per 500 offices.
  void Write01Profits(const std::vector<std::pair<std::string, Amount>>& profits) {
    std::vector<KeyedValues> entries;
    for (const auto& [office, v] : profits) {
      const std::string text = service::AmountText(v);
      entries.push_back({office, {text, text}});
    }
    Guarded([&] {
      UpdateByKey(conn_, t01_, "sandi_kantor", {"saldo_nomin", "jumlah"},
                  std::string("sandi_pos = '") + kProfit01 + "'", entries);
    });
  }
  // Form 01's current-year profit of an office: its own, for "000" the other offices' sum.
  void CarryProfit(const std::string& office, Amount own) {
    Write01Profit(office, office == "000" ? SumOthers(t01_, kProfit01) : own);
  }

 private:
  Amount Scalar(const std::string& sql, const std::vector<db::Value>& args) {
    try {
      db::ResultSet rs = conn_.Query(sql, args);
      if (rs.rows.empty() || !rs.rows[0][0]) return 0;
      Amount v = 0;
      if (service::ParseAmount(*rs.rows[0][0], v) != service::AmountParse::kOk) return 0;
      return v;
    } catch (const std::exception& e) {
      ctx_.Check();
      ROVALT_LOG("⚠️ [LAPBUL Rekap 02] Baca gagal, dianggap 0: {}", e.what());
      return 0;
    }
  }
  void Exec(const std::string& sql, const std::vector<db::Value>& args) {
    Guarded([&] { conn_.Exec(sql, args); });
  }
  template <class F>
  void Guarded(F&& write) {
    try {
      write();
    } catch (const std::exception& e) {
      ctx_.Check();
      ROVALT_LOG("⚠️ [LAPBUL Rekap 02] Tulis gagal, dilewati: {}", e.what());
    }
  }

  db::Conn& conn_;
  const Context& ctx_;
  std::string t02_, t01_;
};

// The same operations on Form 02 rows held in memory, as the statements would find and leave
// them; Form 01's profits are kept, in order, for the statements that carry them over.
class RowRecap {
 public:
  explicit RowRecap(std::vector<RecapRow>& rows) : rows_(rows) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      of_office_[rows_[i].kantor].push_back(i);
      at_[{rows_[i].kantor, rows_[i].sandi_pos}].push_back(i);
    }
  }

  Amount Sum(const std::string& office, const PosFilter& f) const {
    Amount sum = 0;
    if (auto it = of_office_.find(office); it != of_office_.end())
      for (size_t i : it->second)
        if (f.Matches(rows_[i].sandi_pos)) sum += rows_[i].jumlah;
    return sum;
  }
  Amount SumOthers(const std::string& pos) const {
    Amount sum = 0;
    for (const RecapRow& r : rows_)
      if (r.sandi_pos == pos && r.kantor != "000" && !r.kantor.empty()) sum += r.jumlah;
    return sum;
  }
  Amount Read(const std::string& office, const std::string& pos) const {
    auto it = at_.find({office, pos});
    return it == at_.end() ? 0 : rows_[it->second.front()].jumlah;
  }
  void Write(const std::string& office, const std::string& pos, Amount v) {
    if (auto it = at_.find({office, pos}); it != at_.end())
      for (size_t i : it->second) rows_[i].jumlah = v;
  }
  void WriteProfitLines(const std::string& office, Amount v) {
    Write(office, "3104040400", v);
    Write(office, "3104040600", v);
  }
  void CarryProfit(const std::string& office, Amount own) { profits_.emplace_back(office, own); }
  std::vector<std::pair<std::string, Amount>> TakeProfits() { return std::move(profits_); }

 private:
  std::vector<RecapRow>& rows_;
  std::map<std::string, std::vector<size_t>, std::less<>> of_office_;
  std::map<std::pair<std::string, std::string>, std::vector<size_t>> at_;
  std::vector<std::pair<std::string, Amount>> profits_;
};

// Steps shared by both operations: the four heads of one office.
template <class Store>
void Heads(Store& r, const std::string& k, bool exclude_own_4200) {
  const Amount a = r.Sum(k, {"", kOperatingIncome, {}});
  const Amount b = r.Sum(k, {"", kIncomeDeductions, {}});
  r.Write(k, "4100000000", a - 2 * b);
  r.Write(k, "4200000000",
          r.Sum(k, {"42", kNonOperatingIncome,
                    exclude_own_4200 ? std::span<const std::string_view>(kHead4200)
                                     : std::span<const std::string_view>()}));
  const Amount c = r.Sum(k, {"51", {}, kHead5100});
  const Amount d = r.Sum(k, {"52", kOperating52, {}});
  r.Write(k, "5100000000", c + d);
  r.Write(k, "5200000000", r.Sum(k, {"52", {}, kNonOperating52Out}));
}

// The one-office recap.
template <class Store>
void ComplexRekap(Store& r, const std::string& k) {
  Heads(r, k, false);
  const Amount p1 = r.Read(k, "4100000000") - r.Read(k, "5100000000");
  r.Write(k, "3104040100", p1);
  const Amount p2 = r.Read(k, "4200000000") - r.Read(k, "5200000000");
  r.Write(k, "3104040200", p2);
  const Amount p = r.Read(k, "3104040100") + r.Read(k, "3104040200");
  r.Write(k, "3104040300", p);
  const Amount e =
      p - r.Read(k, "5300000000") + r.Read(k, "4400000000") - r.Read(k, "5400000000");
  r.WriteProfitLines(k, e);
  r.CarryProfit(k, k == "000" ? 0 : r.Read(k, "3104040400"));
  if (k == "000")
    for (const char* pos : kCombinedSums) r.Write("000", pos, r.SumOthers(pos));
}

// Whole rupiah, halves away from zero.
Amount RoundWhole(Amount v) {
  const Amount unit = service::kAmountPerRupiah;
  const Amount half = unit / 2;
  const Amount whole = v >= 0 ? (v + half) / unit : -((-v + half) / unit);
  return whole * unit;
}

}  // namespace

std::string FormTableStem(std::string_view reporting_db, std::string_view prefix) {
  if (prefix.empty()) throw Error("prefix tabel tidak valid: " + std::string(prefix));
  for (char c : prefix)
    if (!IdentChar(c, false)) throw Error("prefix tabel tidak valid: " + std::string(prefix));
  return db::QuoteDatabase(reporting_db) + ".`" + std::string(prefix);
}

void Lbi201802ComplexRekap(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::string& k) {
  Recap r(conn, ctx, stem);
  ComplexRekap(r, k);
}

std::vector<std::pair<std::string, service::Amount>> Lbi201802ComplexRekapRows(
    const Context& ctx, std::vector<RecapRow>& rows, const std::vector<std::string>& offices) {
  RowRecap r(rows);
  for (const std::string& k : offices) {
    ctx.Check();
    ComplexRekap(r, k);
  }
  return r.TakeProfits();
}

void CarryProfitsIntoForm01(db::Conn& conn, const Context& ctx, const std::string& stem,
                            const std::vector<std::pair<std::string, service::Amount>>& profits) {
  Recap r(conn, ctx, stem);
  std::vector<std::pair<std::string, Amount>> pending;
  for (const auto& [office, v] : profits) {
    if (office != "000") {
      pending.emplace_back(office, v);
      continue;
    }
    // "000" sums the offices written before it.
    r.Write01Profits(pending);
    pending.clear();
    r.CarryProfit(office, v);
  }
  r.Write01Profits(pending);
}

void RekapKonsolidasiLbi02(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::vector<std::string>& offices) {
  Recap r(conn, ctx, stem);
  for (const std::string& k : offices) {
    ctx.Check();
    const bool combined = k == "000";
    Heads(r, k, true);
    const Amount p1 = combined ? r.SumOthers("3104040100")
                               : r.Read(k, "4100000000") - r.Read(k, "5100000000");
    r.Write(k, "3104040100", p1);
    const Amount p2 = combined ? r.SumOthers("3104040200")
                               : r.Read(k, "4200000000") - r.Read(k, "5200000000");
    r.Write(k, "3104040200", p2);
    const Amount p3 = combined ? r.SumOthers("3104040300")
                               : r.Read(k, "3104040100") + r.Read(k, "3104040200");
    r.Write(k, "3104040300", p3);
    const Amount e = combined ? r.SumOthers("3104040400")
                              : r.Read(k, "3104040300") - r.Read(k, "5300000000") +
                                    r.Read(k, "4400000000") - r.Read(k, "5400000000");
    const Amount rounded = RoundWhole(e);
    r.Write(k, "3104040400", rounded);
    r.Write(k, "3104040600", rounded);
    r.CarryProfit(k, combined ? 0 : r.Read(k, "3104040400"));
  }
}

}  // namespace rovalt::lapbul
