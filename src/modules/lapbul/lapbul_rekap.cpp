#include "modules/lapbul/lapbul_rekap.h"

#include <exception>

#include "modules/common/saldo_amount.h"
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
constexpr const char* kOperatingIncome =
    "'4101010100','4101010201','4101010202','4101010203','4101010204','4101010301','4101010302',"
    "'4101020100','4101020200','4101030100','4101030201','4101030202','4101040000','4102010000',"
    "'4102020000','4102030000','4102040000','4102050000','4102060000','4102070000','4201020000',"
    "'4203000000','4202020000','4102990000'";
constexpr const char* kIncomeDeductions = "'4101030201','4101030202','4101040000'";
constexpr const char* kNonOperatingIncome =
    "'4201010000','4202010000','4204000000','4205000000','4299000000'";
// Summed over the individual offices into "000" by the one-office recap.
constexpr const char* kCombinedSums[] = {"4101020200", "4299000000", "5100000000",
                                         "5106019900", "5106039900", "5106060000"};

class Recap {
 public:
  Recap(db::Conn& conn, const Context& ctx, const std::string& stem) : conn_(conn), ctx_(ctx) {
    if (!ValidStem(stem)) throw Error("stem tabel form tidak valid: " + stem);
    t02_ = stem + "_lbi_2018_02`";
    t01_ = stem + "_lbi_2018_01`";
  }

  // SUM(jumlah) of Form 02 rows of the office matching `where`.
  Amount Sum02(const std::string& office, const std::string& where) {
    return Scalar("SELECT SUM(jumlah) FROM " + t02_ + " WHERE sandi_kantor = ? AND " + where,
                  {office});
  }
  // SUM(jumlah) of a position over the individual offices (neither "000" nor empty).
  Amount SumOthers(const std::string& table, const std::string& pos) {
    return Scalar("SELECT SUM(jumlah) FROM " + table +
                      " WHERE sandi_pos = ? AND sandi_kantor NOT IN ('000', '')",
                  {pos});
  }
  Amount Read02(const std::string& office, const std::string& pos) {
    return Scalar(
        "SELECT jumlah FROM " + t02_ + " WHERE sandi_kantor = ? AND sandi_pos = ? LIMIT 1",
        {office, pos});
  }
  void Write02(const std::string& office, const std::string& pos, Amount v) {
    Exec("UPDATE " + t02_ + " SET jumlah = ? WHERE sandi_kantor = ? AND sandi_pos = ?",
         {service::AmountText(v), office, pos});
  }
  void Write01Profit(const std::string& office, Amount v) {
    const std::string text = service::AmountText(v);
    Exec("UPDATE " + t01_ +
             " SET saldo_nomin = ?, jumlah = ? WHERE sandi_kantor = ? AND sandi_pos = '3105020000'",
         {text, text, office});
  }
  // 3104040400 and 3104040600 with one statement.
  void WriteProfitLines(const std::string& office, Amount v) {
    Exec("UPDATE " + t02_ +
             " SET jumlah = ? WHERE sandi_kantor = ? AND sandi_pos IN ('3104040400', '3104040600')",
         {service::AmountText(v), office});
  }
  const std::string& t01() const { return t01_; }
  const std::string& t02() const { return t02_; }

  // Steps shared by both operations: the four heads of one office.
  void Heads(const std::string& k, bool exclude_own_4200) {
    const Amount a = Sum02(k, std::string("sandi_pos IN (") + kOperatingIncome + ")");
    const Amount b = Sum02(k, std::string("sandi_pos IN (") + kIncomeDeductions + ")");
    Write02(k, "4100000000", a - 2 * b);
    Write02(k, "4200000000",
            Sum02(k, std::string("sandi_pos LIKE '42%' AND sandi_pos IN (") + kNonOperatingIncome +
                         ")" + (exclude_own_4200 ? " AND sandi_pos <> '4200000000'" : "")));
    const Amount c = Sum02(k, "sandi_pos LIKE '51%' AND sandi_pos <> '5100000000'");
    const Amount d = Sum02(k, "sandi_pos LIKE '52%' AND sandi_pos IN ('5201020000', '5202020000')");
    Write02(k, "5100000000", c + d);
    Write02(k, "5200000000",
            Sum02(k,
                  "sandi_pos LIKE '52%' AND sandi_pos NOT IN ('5200000000', '5201020000', "
                  "'5202020000')"));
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
    try {
      conn_.Exec(sql, args);
    } catch (const std::exception& e) {
      ctx_.Check();
      ROVALT_LOG("⚠️ [LAPBUL Rekap 02] Tulis gagal, dilewati: {}", e.what());
    }
  }

  db::Conn& conn_;
  const Context& ctx_;
  std::string t02_, t01_;
};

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
  r.Heads(k, false);
  const Amount p1 = r.Read02(k, "4100000000") - r.Read02(k, "5100000000");
  r.Write02(k, "3104040100", p1);
  const Amount p2 = r.Read02(k, "4200000000") - r.Read02(k, "5200000000");
  r.Write02(k, "3104040200", p2);
  const Amount p = r.Read02(k, "3104040100") + r.Read02(k, "3104040200");
  r.Write02(k, "3104040300", p);
  const Amount e =
      p - r.Read02(k, "5300000000") + r.Read02(k, "4400000000") - r.Read02(k, "5400000000");
  r.WriteProfitLines(k, e);
  const Amount profit = k == "000" ? r.SumOthers(r.t01(), "3105020000") : r.Read02(k, "3104040400");
  r.Write01Profit(k, profit);
  if (k == "000")
    for (const char* pos : kCombinedSums) r.Write02("000", pos, r.SumOthers(r.t02(), pos));
}

void RekapKonsolidasiLbi02(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::vector<std::string>& offices) {
  Recap r(conn, ctx, stem);
  for (const std::string& k : offices) {
    ctx.Check();
    const bool combined = k == "000";
    r.Heads(k, true);
    const Amount p1 = combined ? r.SumOthers(r.t02(), "3104040100")
                               : r.Read02(k, "4100000000") - r.Read02(k, "5100000000");
    r.Write02(k, "3104040100", p1);
    const Amount p2 = combined ? r.SumOthers(r.t02(), "3104040200")
                               : r.Read02(k, "4200000000") - r.Read02(k, "5200000000");
    r.Write02(k, "3104040200", p2);
    const Amount p3 = combined ? r.SumOthers(r.t02(), "3104040300")
                               : r.Read02(k, "3104040100") + r.Read02(k, "3104040200");
    r.Write02(k, "3104040300", p3);
    const Amount e = combined ? r.SumOthers(r.t02(), "3104040400")
                              : r.Read02(k, "3104040300") - r.Read02(k, "5300000000") +
                                    r.Read02(k, "4400000000") - r.Read02(k, "5400000000");
    const Amount rounded = RoundWhole(e);
    r.Write02(k, "3104040400", rounded);
    r.Write02(k, "3104040600", rounded);
    r.Write01Profit(k, combined ? r.SumOthers(r.t01(), "3105020000") : r.Read02(k, "3104040400"));
  }
}

}  // namespace rovalt::lapbul
