/*
 * Builds the headline figures of one office or of the whole bank in two independent ways.
 * GetResume reads them from the report's form tables, while GetResumeCore derives them from ledger
 * balances and takes the loan and deposit totals from account-level tables through getSumFromRE.
 * Both first reduce the office argument to one code, with "000" standing for the whole bank, and
 * return ordered name and amount pairs that ToJson turns into an object. Most query failures count
 * as 0, so a zero figure can mean either no data or a table that could not be read.
 */
#include "modules/lapbul/lapbul_resume.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/lapbul_checks.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

using utils::Lower;

// Never throws: NULL and empty text give 0, and strtod gives 0 for text that does not start with a
// number.
double ToNumber(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  return std::strtod(v->c_str(), nullptr);
}

// "" when the office means the whole bank ("", "000", "all"), else the trimmed code.
std::string OfficeOf(const std::string& office_in) {
  const std::string office(utils::TrimSpace(office_in));
  // Callers test for the whole bank by comparing with "000" alone, so every spelling of it has to
  // end here. Lower serves only the comparison; other codes keep their case.
  if (office.empty() || office == "000" || Lower(office) == "all") return "000";
  return office;
}

bool HasTable(db::Pool& pool, const std::string& schema, const std::string& table) {
  try {
    auto rs = pool.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
                         "table_name = ?",
                         {schema, table});
    return !rs.rows.empty() && ToNumber(rs.rows[0][0]) > 0;
  } catch (const std::exception&) {
    // A failed lookup counts as an absent table, which lets getSumFromRE move on to its next
    // source.
    return false;
  }
}

// The day a period stands for, as YYYYMMDD digits; "" when it gives none.
std::string DayDigits(const std::string& periode) {
  // Separators are dropped first, so "2024-02" and "202402" both become "20240229", the month's
  // last day.
  std::string d;
  for (char c : periode)
    if (c >= '0' && c <= '9') d += c;
  if (d.size() == 6) {
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2));
    if (m < 1 || m > 12) return "";
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kDays[m - 1];
    // Gregorian leap rule: 2024 and 2000 get 29 days, 1900 keeps 28.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) last = 29;
    return d + std::to_string(last);
  }
  if (d.size() < 8) return "";
  // Digits after the eighth are cut off, so "2024-03-31 10:00" gives "20240331".
  return d.substr(0, 8);
}

}  // namespace

json::OrderedJson ToJson(const ResumeFigures& f) {
  json::OrderedJson o = json::OrderedJson::object();
  for (const auto& [k, v] : f) o[k] = v;
  return o;
}

// An unavailable parameter service and a blank setting both come back as "", so callers need only
// one test before applying a default.
std::string LapbulResumeService::Setting(const Context& ctx, const std::string& key) {
  service::SysParamService* sp = services_ ? services_().second : nullptr;
  if (!sp) return "";
  return std::string(utils::TrimSpace(sp->GetVal(ctx, key)));
}

ResumeFigures LapbulResumeService::GetResume(const Context& ctx, const std::string& prefix,
                                             const std::string& office_in) {
  // Comes before any use of the prefix, because the table names built from it are joined into
  // statement text and cannot be bound as parameters.
  CheckReportPrefix(prefix);
  const auto t = target_->Get();
  if (!t->pool) throw Error("database utama belum terhubung");
  db::Pool& pool = *t->pool;
  const std::string office = OfficeOf(office_in);
  const bool whole = office == "000";
  // MAX takes one amount per office even when a position is stored in several rows. With 100 and
  // 100 for office 001 and 50 for 002, the whole-bank fallback gives 150, not 250. The fallback
  // also runs when a combined row exists but holds 0.
  auto position = [&](const char* table, const char* pos) {
    const std::string q = ValidasiKomparasiService::getTableName(*t, table, prefix);
    double v = 0;
    try {
      auto rs = pool.Query("SELECT IFNULL(MAX(jumlah), 0) FROM " + q +
                               " WHERE sandi_pos = ? AND sandi_kantor = ?",
                           {std::string(pos), office});
      if (!rs.rows.empty()) v = ToNumber(rs.rows[0][0]);
      // Without a combined row the whole bank is the offices' figures added up.
      if (whole && v == 0) {
        rs = pool.Query("SELECT IFNULL(SUM(m), 0) FROM (SELECT MAX(jumlah) AS m FROM " + q +
                            " WHERE sandi_pos = ? AND IFNULL(sandi_kantor, '') NOT IN ('000', '') "
                            "GROUP BY sandi_kantor) x",
                        {std::string(pos)});
        if (!rs.rows.empty()) v = ToNumber(rs.rows[0][0]);
      }
    } catch (const std::exception&) {
    }
    return v;
  };
  // The column goes into the statement unquoted, so pass only fixed names, as the calls below do.
  // For the whole bank every row is summed, with no office filter.
  auto total = [&](const char* table, const char* column) {
    const std::string q = ValidasiKomparasiService::getTableName(*t, table, prefix);
    try {
      auto rs = whole ? pool.Query(std::string("SELECT IFNULL(SUM(") + column + "), 0) FROM " + q)
                      : pool.Query(std::string("SELECT IFNULL(SUM(") + column + "), 0) FROM " + q +
                                       " WHERE sandi_kantor = ?",
                                   {office});
      return rs.rows.empty() ? 0.0 : ToNumber(rs.rows[0][0]);
    } catch (const std::exception&) {
      return 0.0;
    }
  };
  ResumeFigures f;
  f.emplace_back("total_aset", position("lbi_2018_01", "1000000000"));
  f.emplace_back("total_liabilitas", position("lbi_2018_01", "2000000000"));
  f.emplace_back("total_ekuitas", position("lbi_2018_01", "3000000000"));
  f.emplace_back("laba_rugi", position("lbi_2018_01", "3105020000"));
  f.emplace_back("total_pendapatan", position("lbi_2018_02", "3104040400"));
  // Stands outside the two lambdas, whose handlers turn exceptions into 0, so that a cancellation
  // reaches the caller.
  ctx.Check();
  f.emplace_back("kredit", total("lbi_2018_06", "baki_debet"));
  f.emplace_back("ckpn", total("lbi_2018_06", "cad_kerugian_penurunan"));
  f.emplace_back("pyad", total("lbi_2018_06", "pbyad"));
  f.emplace_back("tabungan", total("lbi_2018_11", "nominal"));
  f.emplace_back("deposito", total("lbi_2018_12", "nominal"));
  return f;
}

ResumeFigures LapbulResumeService::GetResumeCore(const Context& ctx, const std::string& periode,
                                                 const std::string& office_in) {
  const auto t = target_->Get();
  if (!t->pool) throw Error("database utama belum terhubung");
  const std::string office = OfficeOf(office_in);
  const bool whole = office == "000";
  // A code shorter than three characters becomes "", for which S answers 0.
  auto first3 = [](const std::string& v) { return v.size() >= 3 ? v.substr(0, 3) : std::string(); };
  const std::string aka = first3(Setting(ctx, "ACC_KODE_PERK_AKA"));
  const std::string akp = first3(Setting(ctx, "ACC_KODE_PERK_AKP"));
  std::string biaya = Setting(ctx, "ACC_KODE_PERK_BIAYA_BUNGA_AK");
  if (biaya.empty()) biaya = "50209";
  std::string pend = Setting(ctx, "ACC_KODE_PERK_PEND_BUNGA_AK");
  if (pend.empty()) pend = "40205";
  std::string laba_rugi_perk;
  try {
    auto rs = t->pool->Query("SELECT kode_perk FROM " + db::QuoteIdent(t->main_name, "perkiraan") +
                             " WHERE type_perk = 'LABA RUGI' LIMIT 1");
    if (!rs.rows.empty() && rs.rows[0][0]) laba_rugi_perk = *rs.rows[0][0];
  } catch (const std::exception&) {
  }

  // The ledger is read for the period's day; a period that names no day reads no balance.
  const std::string day = DayDigits(periode);
  // Stays null without a usable day or service; every ledger figure is then 0, but the sums
  // further down are still attempted.
  service::AccService* acc = services_ && !day.empty() ? services_().first : nullptr;
  if (acc) {
    try {
      acc->PreloadSaldo(ctx, day);
    } catch (const std::exception&) {
      // GetSaldo answers 0 for what could not be loaded.
    }
  }
  auto S = [&](const std::string& perk) {
    if (!acc || perk.empty()) return 0.0;
    return acc->GetSaldo(ctx, perk, day, office);
  };
  const double s1 = S("1"), s2 = S("2"), s3 = S("3"), s4 = S("4"), s5 = S("5"), s6 = S("6");
  const double s_aka = S(aka), s_akp = S(akp), s_lr = S(laba_rugi_perk);
  const double s_pend = S(pend), s_biaya = S(biaya);
  const double p = s4 - s5 - s6;
  // Only the whole-bank view takes the s_aka balance out of assets and s_akp out of liabilities; a
  // single office keeps both.
  const double aset = whole ? Round2(s1 - s_aka) : Round2(s1);
  const double liab = whole ? Round2(s2 - Round2(s_akp)) : Round2(s2);
  // The profit computed from the ledger replaces the balance held on the LABA RUGI account: s3 =
  // 500, s_lr = 40 and p = 60 give 520. With assets 1000 and liabilities 400 the gap is 80, so
  // equity becomes 600; a gap of 0.40 would be left alone. The reported laba_rugi stays p either
  // way.
  double ekuitas = Round2(s3 - s_lr + p);
  // The balance sheet must close: a gap above one rupiah goes to equity.
  if (std::fabs(aset - (liab + ekuitas)) > 1) ekuitas = Round2(aset - liab);

  ResumeFigures f;
  f.emplace_back("total_aset", aset);
  f.emplace_back("total_aka", Round2(s_aka));
  f.emplace_back("total_pend_aka", Round2(s_pend));
  f.emplace_back("total_biaya_aka", Round2(s_biaya));
  f.emplace_back("total_akp", Round2(s_akp));
  f.emplace_back("total_liabilitas", liab);
  f.emplace_back("total_ekuitas", ekuitas);
  f.emplace_back("laba_rugi", Round2(p));
  ctx.Check();
  f.emplace_back("kredit", Round2(getSumFromRE(ctx, "kre", "saldo_bank", office, periode)));
  f.emplace_back("ckpn", Round2(getSumFromRE(ctx, "kre", "nilai_ckpn", office, periode)));
  f.emplace_back("pyad", Round2(getSumFromRE(ctx, "kre", "saldo_pyad", office, periode)));
  f.emplace_back("tabungan", Round2(getSumFromRE(ctx, "tab", "saldo_akhir", office, periode)));
  f.emplace_back("deposito", Round2(getSumFromRE(ctx, "dep", "saldo_akhir", office, periode)));
  return f;
}

double LapbulResumeService::getSumFromRE(const Context& ctx, const std::string& kind,
                                         const std::string& column, const std::string& office_in,
                                         const std::string& periode) {
  const std::string day = DayDigits(periode);
  if (day.empty()) return 0;
  const auto t = target_->Get();
  if (!t->pool) return 0;
  db::Pool& pool = *t->pool;
  const std::string office = OfficeOf(office_in);
  const std::string date = day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
  const std::string base = kind == "kre" ? "kredit" : kind == "tab" ? "tabung" : kind == "dep" ? "deposito" : kind;
  // Dropping the century turns day 20240331 into a name such as "kredit_240331".
  const std::string snapshot = base + "_" + day.substr(2);
  const std::string history = base + "_history";
  const std::string re_db = t->main_name + "_re";
  const std::string varian = Lower(Setting(ctx, "LBI_VARIAN_QXB"));
  const std::string metode = Lower(Setting(ctx, "LBI_METODE_PERHITUNGAN"));

  std::string source;
  bool dated = false;
  try {
    // The first match decides. The last two branches do not test that the snapshot exists; if it
    // is missing, the query fails and the sum is 0. A history table needs the tanggal filter,
    // whereas a snapshot carries its day in its name.
    if (varian == "qxb gen 2") {
      source = db::QuoteIdent(t->main_name, history);
      dated = true;
    } else if (HasTable(pool, re_db, snapshot)) {
      source = db::QuoteIdent(re_db, snapshot);
    } else if (varian.empty() && HasTable(pool, t->main_name, history)) {
      source = db::QuoteIdent(t->main_name, history);
      dated = true;
    } else if (metode == "re folder") {
      source = db::QuoteIdent(re_db, snapshot);
    } else {
      source = db::QuoteIdent(t->main_name, snapshot);
    }
  } catch (const std::exception&) {
    return 0;  // a name that cannot be quoted names no table
  }
  const bool balance = kind == "kre" && (column == "saldo_bank" || column == "baki_debet");
  std::string where;
  std::vector<db::Value> args;
  if (dated) {
    where = " WHERE a.tanggal = ?";
    args.push_back(date);
  }
  // The date is pushed before the office to match the order of the placeholders. Filtering on the
  // joined office table also drops accounts with no matching office, which the whole-bank sum
  // keeps.
  if (office != "000") {
    where += where.empty() ? " WHERE c.sandi_cabang = ?" : " AND c.sandi_cabang = ?";
    args.push_back(office);
  }
  // The totals rely on no_rekening and kode_kantor being unique in the joined tables; a second
  // match would count an amount twice.
  auto run = [&](const std::string& expr) {
    auto rs = pool.Query("SELECT IFNULL(SUM(" + expr + "), 0) FROM " + source + " a LEFT JOIN " +
                             db::QuoteIdent(t->main_name, base) +
                             " b ON b.no_rekening = a.no_rekening LEFT JOIN " +
                             db::QuoteIdent(t->main_name, "app_kode_kantor") +
                             " c ON b.kode_kantor = c.kode_kantor" + where,
                         args);
    return rs.rows.empty() ? 0.0 : ToNumber(rs.rows[0][0]);
  };
  try {
    // Chosen row by row: a saldo_bank of NULL, 0 or below falls back to that row's baki_debet.
    // Asking for either balance column gives this same sum.
    if (balance) return run("IF(IFNULL(a.saldo_bank, 0) > 0, a.saldo_bank, a.baki_debet)");
    return run("a." + db::QuoteIdent(column));
  } catch (const std::exception&) {
    if (!balance) return 0;
    // Older snapshots carry baki_debet alone.
    try {
      // The first statement fails as a whole where saldo_bank does not exist, so the retry names
      // only baki_debet, with the same filters.
      return run("a.baki_debet");
    } catch (const std::exception&) {
      return 0;
    }
  }
}

}  // namespace rovalt::lapbul
