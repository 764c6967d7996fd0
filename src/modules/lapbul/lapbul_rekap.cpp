#include "modules/lapbul/lapbul_rekap.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
// The profit lines "000" takes as the other offices' sums in the list recap.
constexpr const char* kProfitLines[] = {"3104040100", "3104040200", "3104040300", "3104040400"};
constexpr const char* kProfit01 = "3105020000";

// The positions a head sums: those beginning with `prefix` (any when empty), of `in` (any when
// empty) and not of `out`, compared as the statements would (a position without a value is
// never summed: it has no prefix here, as NULL matches no LIKE, IN or NOT IN there).
struct PosFilter {
  std::string_view prefix;
  std::span<const std::string_view> in;
  std::span<const std::string_view> out;

  bool Matches(std::string_view pos) const {
    if (!pos.starts_with(prefix)) return false;
    if (!in.empty() && std::find(in.begin(), in.end(), pos) == in.end()) return false;
    return std::find(out.begin(), out.end(), pos) == out.end();
  }
};

// The failures after which the caller's transaction cannot go on: InnoDB has rolled it back
// whole (deadlock) or the office's work would be left half done (lock wait). They go to the
// caller, which rolls the office back and reports the failure; passing them over would let the
// statements that follow commit on their own.
bool EndsTransaction(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  return d && (d->code() == db::kErrLockDeadlock || d->code() == db::kErrLockWaitTimeout);
}

// Runs one statement of the recap; false when it failed and was passed over with a "⚠️" line.
// A stop and the failures of EndsTransaction are thrown on.
template <class F>
bool PassOver(const Context& ctx, const char* what, F&& statement) {
  try {
    statement();
    return true;
  } catch (const std::exception& e) {
    ctx.Check();
    if (EndsTransaction(e)) throw;
    ROVALT_LOG("⚠️ [LAPBUL Rekap 02] {}: {}", what, e.what());
    return false;
  }
}

Amount ParsedOrZero(const std::optional<std::string>& text) {
  Amount v = 0;
  if (!text || service::ParseAmount(*text, v) != service::AmountParse::kOk) return 0;
  return v;
}

// The Form 01 side of the recap: the current-year profit rows.
class Form01Profit {
 public:
  Form01Profit(db::Conn& conn, const Context& ctx, const std::string& stem)
      : conn_(conn), ctx_(ctx) {
    if (!ValidStem(stem)) throw Error("stem tabel form tidak valid: " + stem);
    t01_ = stem + "_lbi_2018_01`";
  }

  // SUM of the profit rows of the individual offices (neither "000" nor empty).
  Amount SumOthers() {
    Amount v = 0;
    PassOver(ctx_, "Baca gagal, dianggap 0", [&] {
      db::ResultSet rs = conn_.Query("SELECT SUM(jumlah) FROM " + t01_ +
                                     " WHERE sandi_pos = ? AND sandi_kantor NOT IN ('000', '')",
                                     {kProfit01});
      if (!rs.rows.empty()) v = ParsedOrZero(rs.rows[0][0]);
    });
    return v;
  }
  void Write(const std::string& office, Amount v) {
    const std::string text = service::AmountText(v);
    PassOver(ctx_, "Tulis gagal, dilewati", [&] {
      conn_.Exec("UPDATE " + t01_ +
                     " SET saldo_nomin = ?, jumlah = ? WHERE sandi_kantor = ? AND sandi_pos = '" +
                     kProfit01 + "'",
                 {text, text, office});
    });
  }
  // The offices' profits with one statement per 500 offices.
  void WriteAll(const std::vector<std::pair<std::string, Amount>>& profits) {
    std::vector<KeyedValues> entries;
    for (const auto& [office, v] : profits) {
      const std::string text = service::AmountText(v);
      entries.push_back({office, {text, text}});
    }
    PassOver(ctx_, "Tulis gagal, dilewati", [&] {
      UpdateByKey(conn_, t01_, "sandi_kantor", {"saldo_nomin", "jumlah"},
                  std::string("sandi_pos = '") + kProfit01 + "'", entries);
    });
  }

 private:
  db::Conn& conn_;
  const Context& ctx_;
  std::string t01_;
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

// The recap of one office on the report's tables: the office's Form 02 rows read once, its
// figures worked out on them as RowRecap does, and the rows that end with another amount
// written back with one statement by id, before the profit goes into Form 01. For "000" the
// other offices' sums it takes are read first; its own writes do not change them. Each figure
// is what the statement of one figure at a time would leave, so a missing row is not written
// and reads as 0. Every office costs a handful of statements instead of one per figure.
class OfficeRecap {
 public:
  OfficeRecap(db::Conn& conn, const Context& ctx, const std::string& stem,
              const std::string& office, std::span<const char* const> others)
      : conn_(conn), ctx_(ctx), form01_(conn, ctx, stem), office_(office) {
    t02_ = stem + "_lbi_2018_02`";
    PassOver(ctx_, "Baca gagal, dianggap 0", [&] {
      const db::ResultSet rs = conn_.Query(
          "SELECT id, sandi_pos, jumlah FROM " + t02_ + " WHERE sandi_kantor = ? ORDER BY id",
          {office});
      for (const db::Row& r : rs.rows) {
        Amount v = 0;
        const bool known =
            r[2] && service::ParseAmount(*r[2], v) == service::AmountParse::kOk;
        rows_.push_back({office, Pos(r[1]), known ? v : 0});
        stored_.push_back({std::stoll(r[0].value_or("0")), known, v});
      }
    });
    if (!others.empty()) {
      std::string in;
      for (const char* pos : others) in += std::string(in.empty() ? "'" : ", '") + pos + "'";
      PassOver(ctx_, "Baca gagal, dianggap 0", [&] {
        for (const db::Row& r :
             conn_.Query("SELECT sandi_pos, SUM(jumlah) FROM " + t02_ +
                         " WHERE sandi_pos IN (" + in +
                         ") AND sandi_kantor NOT IN ('000', '') GROUP BY sandi_pos")
                 .rows)
          others_[Pos(r[0])] = ParsedOrZero(r[1]);
      });
    }
    recap_ = std::make_unique<RowRecap>(rows_);
  }

  Amount Sum(const std::string& office, const PosFilter& f) const {
    return recap_->Sum(office, f);
  }
  // The other offices' sum of a position read when the office began (0 when not read).
  Amount SumOthers(const std::string& pos) const {
    auto it = others_.find(pos);
    return it == others_.end() ? 0 : it->second;
  }
  Amount Read(const std::string& office, const std::string& pos) const {
    return recap_->Read(office, pos);
  }
  void Write(const std::string& office, const std::string& pos, Amount v) {
    written_.insert(pos);
    recap_->Write(office, pos, v);
  }
  void WriteProfitLines(const std::string& office, Amount v) {
    Write(office, "3104040400", v);
    Write(office, "3104040600", v);
  }
  void CarryProfit(const std::string& office, Amount own) {
    profit_ = office == "000" ? form01_.SumOthers() : own;
  }

  // The office's changed rows in one statement, then its Form 01 profit.
  void Commit() {
    std::vector<KeyedValues> changed;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const Stored& was = stored_[i];
      if (!written_.count(rows_[i].sandi_pos)) continue;
      if (was.known && was.jumlah == rows_[i].jumlah) continue;
      changed.push_back({was.id, {service::AmountText(rows_[i].jumlah)}});
    }
    if (!changed.empty())
      PassOver(ctx_, "Tulis gagal, dilewati",
               [&] { UpdateByKey(conn_, t02_, "id", {"jumlah"}, "", changed); });
    if (profit_) form01_.Write(office_, *profit_);
  }

 private:
  struct Stored {
    int64_t id;
    bool known;  // false for NULL (or text that is no amount): any write changes it
    Amount jumlah;
  };
  // A position as the statements compare it: trailing blanks do not count.
  static std::string Pos(const std::optional<std::string>& text) {
    std::string pos = text.value_or("");
    while (!pos.empty() && pos.back() == ' ') pos.pop_back();
    return pos;
  }

  db::Conn& conn_;
  const Context& ctx_;
  Form01Profit form01_;
  std::string office_, t02_;
  std::vector<RecapRow> rows_;
  std::vector<Stored> stored_;
  std::map<std::string, Amount, std::less<>> others_;
  std::set<std::string, std::less<>> written_;
  std::unique_ptr<RowRecap> recap_;
  std::optional<Amount> profit_;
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

// The list recap of one office: for an office its profit lines from its heads, for "000" the
// sums of the other offices' lines; the current-year profit rounded to whole rupiah.
template <class Store>
void Konsolidasi(Store& r, const std::string& k) {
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

}  // namespace

std::string FormTableStem(std::string_view reporting_db, std::string_view prefix) {
  if (prefix.empty()) throw InvalidInput("prefix tabel tidak valid: " + std::string(prefix));
  for (char c : prefix)
    if (!IdentChar(c, false)) throw InvalidInput("prefix tabel tidak valid: " + std::string(prefix));
  return db::QuoteDatabase(reporting_db) + ".`" + std::string(prefix);
}

void Lbi201802ComplexRekap(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::string& k) {
  OfficeRecap r(conn, ctx, stem, k,
                k == "000" ? std::span<const char* const>(kCombinedSums)
                           : std::span<const char* const>());
  ComplexRekap(r, k);
  r.Commit();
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
  Form01Profit form01(conn, ctx, stem);
  std::vector<std::pair<std::string, Amount>> pending;
  for (const auto& [office, v] : profits) {
    if (office != "000") {
      pending.emplace_back(office, v);
      continue;
    }
    // "000" sums the offices written before it.
    form01.WriteAll(pending);
    pending.clear();
    form01.Write(office, form01.SumOthers());
  }
  form01.WriteAll(pending);
}

void RekapKonsolidasiLbi02(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::vector<std::string>& offices) {
  for (const std::string& k : offices) {
    ctx.Check();
    OfficeRecap r(conn, ctx, stem, k,
                  k == "000" ? std::span<const char* const>(kProfitLines)
                             : std::span<const char* const>());
    Konsolidasi(r, k);
    r.Commit();
  }
}

}  // namespace rovalt::lapbul
