// The month-over-month comparison of two LAPBUL reports (ValidasiKomparasiService::GetKomparasi).
#include <cmath>
#include <cstdlib>

#include "modules/lapbul/lapbul_checks.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul {
namespace {

// Two LAPBUL reports are read through the same target and set side by side, with the previous
// figure passed first and the current one second. GetKomparasi first sums seven figures per report
// and turns them into metrics through BuildMetric, then sums the loans by quality class. Two joins
// of the reports then list loans that fell into a worse class and balance positions that moved
// strongly. A join is run when both reports have the table it needs, and its failure empties just
// its own list. ToJson turns the finished result into the reply.
double ToNumber(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  return std::strtod(v->c_str(), nullptr);
}

// Indexed by quality class minus one, so class 3 is entry 2. The matrix loop runs from 1 to 5 and
// needs an entry for each of them.
constexpr const char* kNamaKol[] = {
    "Kolek 1 - Lancar", "Kolek 2 - Dalam Perhatian Khusus (DPK)", "Kolek 3 - Kurang Lancar (NPL)",
    "Kolek 4 - Diragukan (NPL)", "Kolek 5 - Macet (NPL)"};

constexpr int kMaxDowngrade = 50;
constexpr int kMaxFluktuatif = 25;
// Kept as text because it is spliced straight into the SQL. The limit is inclusive: a change of
// exactly 50000000 is listed.
constexpr const char* kMinFluktuasi = "50000000";

}  // namespace

// Dividing by the absolute previous value keeps the sign of the percentage equal to that of delta.
// From -200 to -150, delta is 50, the change is +25 percent, the status is "up" and the warning is
// set.
MetricKomparasi BuildMetric(const std::string& label, bool is_percentage, double lalu, double ini) {
  MetricKomparasi m;
  m.label = label;
  m.is_percentage = is_percentage;
  m.nilai_lalu = lalu;
  m.nilai_ini = ini;
  m.delta = ini - lalu;
  // A previous value near zero has no meaningful percentage. Going from 0 to 500 therefore gives 0
  // percent and no warning, while the status still says "up".
  const double p = std::fabs(lalu) > 0.0001 ? m.delta / std::fabs(lalu) * 100.0 : 0.0;
  m.pct_change = Round2(p);
  m.status = m.delta > 0.0001 ? "up" : m.delta < -0.0001 ? "down" : "flat";
  // Tests the unrounded p: a change of 20.004 percent is shown as 20 and still warns.
  m.warning = std::fabs(p) > 20.0;
  return m;
}

KomparasiResult ValidasiKomparasiService::GetKomparasi(const Context& ctx,
                                                       const std::string& prefix_ini,
                                                       const std::string& prefix_lalu,
                                                       const std::string& periode_ini,
                                                       const std::string& periode_lalu,
                                                       const std::string& office_in) {
  CheckReportPrefix(prefix_ini);
  CheckReportPrefix(prefix_lalu);
  // One Get() serves the whole call. The pool and the table names both come from this t, so the
  // two reports are read through the same target.
  const auto t = target_->Get();
  if (!t->pool) throw Error("database utama belum terhubung");
  db::Pool& pool = *t->pool;
  KomparasiResult res;
  res.periode_ini = periode_ini;
  res.periode_lalu = periode_lalu;
  const std::string office = office_in.empty() ? "000" : office_in;
  res.sandi_kantor = office;
  const bool whole = office == "000";

  // A missing table or a failing query counts 0 here: the comparison shows what there is.
  auto value = [&](const std::string& prefix, const std::string& table, const std::string& expr,
                   std::string where, std::vector<db::Value> args) {
    return querySum(pool, *t, table, prefix, expr, where, args).value;
  };
  // Filters by office even for the whole bank, because the position forms are read by their own
  // "000" row. The detail forms below are summed over their rows instead.
  auto position = [&](const std::string& prefix, const std::string& table, const char* pos) {
    return value(prefix, table, "jumlah", "sandi_pos = ? AND sandi_kantor = ?",
                 {std::string(pos), office});
  };
  // Sums a form of single accounts. For the whole bank the office filter is left out; otherwise it
  // is added last, and the office is bound last to match. With extra "kualitas = ?" and office
  // "001" the bound values are "3", "001" in that order. An extra holding an OR would need its own
  // parentheses.
  auto detail = [&](const std::string& prefix, const std::string& table, const std::string& expr,
                    const std::string& extra, std::vector<db::Value> args) {
    std::string where = extra;
    if (!whole) {
      where = where.empty() ? "sandi_kantor = ?" : where + " AND sandi_kantor = ?";
      args.push_back(office);
    }
    return value(prefix, table, expr, where, args);
  };

  struct Figures {
    double aset, kredit, tabungan, deposito, ekuitas, laba, npl;
  };
  // Runs the same seven sums for whichever report the prefix names, so both columns of the summary
  // rest on identical rules.
  auto figures = [&](const std::string& prefix) {
    Figures f{};
    f.aset = position(prefix, "lbi_2018_01", "1000000000");
    f.kredit = detail(prefix, "lbi_2018_06", "baki_debet", "", {});
    f.tabungan = detail(prefix, "lbi_2018_11", "nominal", "", {});
    f.deposito = detail(prefix, "lbi_2018_12", "nominal", "", {});
    f.ekuitas = position(prefix, "lbi_2018_01", "3000000000");
    f.laba = position(prefix, "lbi_2018_02", "3104040400");
    f.npl = detail(prefix, "lbi_2018_06", "baki_debet", "kualitas IN ('3', '4', '5')", {});
    return f;
  };
  const Figures ini = figures(prefix_ini);
  ctx.Check();
  const Figures lalu = figures(prefix_lalu);
  // A denominator of zero or less gives 0 instead of a division. Bad loans of 50 on 1000 give 5.
  auto ratio = [](double a, double b) { return b > 0 ? a / b * 100.0 : 0.0; };
  // The order is part of the reply, and the NPL ratio must stay at index 8, where its warning is
  // adjusted below. For the two ratio rows the percentage is relative: from 4 to 5 is a delta of 1
  // but a change of 25 percent.
  res.ringkasan = {
      BuildMetric("Total Aset", false, lalu.aset, ini.aset),
      BuildMetric("Total Baki Debet Kredit", false, lalu.kredit, ini.kredit),
      BuildMetric("Total Simpanan Tabungan", false, lalu.tabungan, ini.tabungan),
      BuildMetric("Total Simpanan Deposito", false, lalu.deposito, ini.deposito),
      BuildMetric("Total DPK (Tabungan + Deposito)", false, lalu.tabungan + lalu.deposito,
                  ini.tabungan + ini.deposito),
      BuildMetric("Total Ekuitas", false, lalu.ekuitas, ini.ekuitas),
      BuildMetric("Laba Bersih Tahun Berjalan", false, lalu.laba, ini.laba),
      BuildMetric("Nominal Kredit NPL (Kol 3,4,5)", false, lalu.npl, ini.npl),
      BuildMetric("Rasio NPL Gross (%)", true, ratio(lalu.npl, lalu.kredit), ratio(ini.npl, ini.kredit)),
      BuildMetric("Rasio LDR (%)", true, ratio(lalu.kredit, lalu.tabungan + lalu.deposito),
                  ratio(ini.kredit, ini.tabungan + ini.deposito)),
  };
  // Any rise of the NPL ratio deserves attention, however small.
  MetricKomparasi& npl = res.ringkasan[8];
  // A rise from 4.0 to 4.1 is a change of 2.5 percent, which BuildMetric alone would not flag.
  if (npl.nilai_ini > npl.nilai_lalu) npl.warning = true;

  // Each class is matched exactly, so a loan with another quality code counts in the credit total
  // but in no line of this matrix.
  for (int k = 1; k <= 5; ++k) {
    MatriksKreditItem m;
    m.kolektibilitas = std::to_string(k);
    m.nama_kol = kNamaKol[k - 1];
    m.saldo_lalu = detail(prefix_lalu, "lbi_2018_06", "baki_debet", "kualitas = ?", {m.kolektibilitas});
    m.saldo_ini = detail(prefix_ini, "lbi_2018_06", "baki_debet", "kualitas = ?", {m.kolektibilitas});
    m.delta = m.saldo_ini - m.saldo_lalu;
    // A class that was empty before shows its full delta with 0 percent.
    m.pct_change = m.saldo_lalu > 0 ? Round2(m.delta / m.saldo_lalu * 100.0) : 0.0;
    res.matriks_kredit.push_back(std::move(m));
  }

  ctx.Check();
  // Checked first, so that a missing table leaves the list empty without a failed join in the log.
  if (tableExists(pool, *t, "lbi_2018_06", prefix_ini) &&
      tableExists(pool, *t, "lbi_2018_06", prefix_lalu)) {
    try {
      std::vector<db::Value> args;
      // Here c is the current report and p the previous one. A move from 2 to 3 is listed; moves
      // from 1 to 2 or from 3 to 5 are not. The inner join also leaves out loans found in just one
      // report.
      std::string where = "p.kualitas IN ('1', '2') AND c.kualitas IN ('3', '4', '5')";
      // The office is tested on the current row alone, so a loan that changed office is listed
      // under its present one.
      if (!whole) {
        where += " AND c.sandi_kantor = ?";
        args.push_back(office);
      }
      // The loop below reads the columns by position, so their order must match it. Sorting by
      // present balance makes the limit keep the largest loans, and the account number settles
      // ties.
      auto rs = pool.Query(
          "SELECT c.no_rekening, IFNULL(c.nomor_cif, ''), p.kualitas, c.kualitas, "
          "IFNULL(p.baki_debet, 0), IFNULL(c.baki_debet, 0) FROM " +
              getTableName(*t, "lbi_2018_06", prefix_ini) + " c JOIN " +
              getTableName(*t, "lbi_2018_06", prefix_lalu) +
              " p ON p.no_rekening = c.no_rekening WHERE " + where +
              " ORDER BY c.baki_debet DESC, c.no_rekening LIMIT " + std::to_string(kMaxDowngrade),
          args);
      for (const auto& row : rs.rows) {
        if (row.size() < 6) continue;
        DebiturDowngrade d;
        d.no_rekening = row[0].value_or("");
        d.nomor_cif = row[1].value_or("");
        // The query selects no name, so a label is made from the customer number.
        d.nama_debitur = "Debitur " + d.nomor_cif;
        d.kol_lalu = row[2].value_or("");
        d.kol_ini = row[3].value_or("");
        d.baki_debet_lalu = ToNumber(row[4]);
        d.baki_debet_ini = ToNumber(row[5]);
        res.downgrade_alert.push_back(std::move(d));
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [LAPBUL Komparasi] Gagal membaca debitur turun kolektibilitas: {}", e.what());
      // Drops rows collected before the failure, so that a partial list is not taken for a
      // complete one.
      res.downgrade_alert.clear();
    }
  }

  if (tableExists(pool, *t, "lbi_2018_01", prefix_ini) &&
      tableExists(pool, *t, "lbi_2018_01", prefix_lalu)) {
    try {
      // The same expression filters and sorts, and NULL counts as 0. From 120000000 to 60000000
      // the difference is 60000000, which is listed.
      const std::string diff = "ABS(IFNULL(c.jumlah, 0) - IFNULL(p.jumlah, 0))";
      // Positions are matched within one office, and one that exists in just one report is left
      // out. The description comes from the current report, or from the previous one when that is
      // blank.
      auto rs = pool.Query(
          "SELECT c.sandi_pos, COALESCE(NULLIF(c.deskripsi, ''), NULLIF(p.deskripsi, ''), ''), "
          "IFNULL(p.jumlah, 0), IFNULL(c.jumlah, 0) FROM " +
              getTableName(*t, "lbi_2018_01", prefix_ini) + " c JOIN " +
              getTableName(*t, "lbi_2018_01", prefix_lalu) +
              " p ON p.sandi_pos = c.sandi_pos AND p.sandi_kantor = c.sandi_kantor WHERE "
              "c.sandi_kantor = ? AND " + diff + " >= " + kMinFluktuasi + " ORDER BY " + diff +
              " DESC, c.sandi_pos LIMIT " + std::to_string(kMaxFluktuatif),
          {office});
      for (const auto& row : rs.rows) {
        if (row.size() < 4) continue;
        PosFluktuatif f;
        f.sandi_pos = row[0].value_or("");
        f.deskripsi = row[1].value_or("");
        f.form = "Form 0100 (Neraca)";
        f.saldo_lalu = ToNumber(row[2]);
        f.saldo_ini = ToNumber(row[3]);
        f.delta = f.saldo_ini - f.saldo_lalu;
        // Divides by the absolute value, as BuildMetric does, because balance positions can be
        // negative: from -100 million to -160 million is -60 percent.
        f.pct_change = f.saldo_lalu != 0 ? Round2(f.delta / std::fabs(f.saldo_lalu) * 100.0) : 0.0;
        res.pos_fluktuatif.push_back(std::move(f));
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [LAPBUL Komparasi] Gagal membaca pos fluktuatif: {}", e.what());
      res.pos_fluktuatif.clear();
    }
  }
  return res;
}

// Keys appear in the order they are assigned, so moving an assignment changes the reply.
json::OrderedJson ToJson(const KomparasiResult& r) {
  json::OrderedJson o;
  o["periode_ini"] = r.periode_ini;
  o["periode_lalu"] = r.periode_lalu;
  o["sandi_kantor"] = r.sandi_kantor;
  json::OrderedJson ringkasan = json::OrderedJson::array();
  for (const auto& m : r.ringkasan) {
    json::OrderedJson j;
    j["label"] = m.label;
    j["nilai_lalu"] = m.nilai_lalu;
    j["nilai_ini"] = m.nilai_ini;
    j["delta"] = m.delta;
    j["pct_change"] = m.pct_change;
    j["is_percentage"] = m.is_percentage;
    j["status"] = m.status;
    j["warning"] = m.warning;
    ringkasan.push_back(std::move(j));
  }
  o["ringkasan"] = std::move(ringkasan);
  json::OrderedJson matriks = json::OrderedJson::array();
  for (const auto& m : r.matriks_kredit) {
    json::OrderedJson j;
    j["kolektibilitas"] = m.kolektibilitas;
    j["nama_kol"] = m.nama_kol;
    j["saldo_lalu"] = m.saldo_lalu;
    j["saldo_ini"] = m.saldo_ini;
    j["delta"] = m.delta;
    j["pct_change"] = m.pct_change;
    matriks.push_back(std::move(j));
  }
  o["matriks_kredit"] = std::move(matriks);
  // No rows, a missing table and a failed query all end as the same null here; the log tells a
  // failed query apart.
  if (r.downgrade_alert.empty()) {
    o["downgrade_alert"] = nullptr;
  } else {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& d : r.downgrade_alert) {
      json::OrderedJson j;
      j["no_rekening"] = d.no_rekening;
      j["nomor_cif"] = d.nomor_cif;
      j["nama_debitur"] = d.nama_debitur;
      j["kol_lalu"] = d.kol_lalu;
      j["kol_ini"] = d.kol_ini;
      j["baki_debet_lalu"] = d.baki_debet_lalu;
      j["baki_debet_ini"] = d.baki_debet_ini;
      list.push_back(std::move(j));
    }
    o["downgrade_alert"] = std::move(list);
  }
  if (r.pos_fluktuatif.empty()) {
    o["pos_fluktuatif"] = nullptr;
  } else {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& f : r.pos_fluktuatif) {
      json::OrderedJson j;
      j["sandi_pos"] = f.sandi_pos;
      j["deskripsi"] = f.deskripsi;
      j["form"] = f.form;
      j["saldo_lalu"] = f.saldo_lalu;
      j["saldo_ini"] = f.saldo_ini;
      j["delta"] = f.delta;
      j["pct_change"] = f.pct_change;
      list.push_back(std::move(j));
    }
    o["pos_fluktuatif"] = std::move(list);
  }
  return o;
}

}  // namespace rovalt::lapbul
