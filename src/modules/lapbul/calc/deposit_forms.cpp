/*
 * Registers four form calculators with the engine and gives the forms their shared readers, date
 * arithmetic and code mappings. ReadRows takes a connection from the job for each call, and
 * ReadRowsIn cuts a long id list into several such calls. Dates travel as YYYYMMDD texts:
 * IsoPrefixDate checks and produces them, and the month shifts split them, count in months and
 * join them again. The one object kept between calls here is the Form 11 cache, which the run
 * hooks reset around each run.
 */
#include "modules/lapbul/calc/deposit_forms.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "modules/lapbul/calc/form05.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/form11.h"
#include "modules/lapbul/calc/form12.h"
#include "modules/lapbul/calc/form13.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// REQUIRES: m in 1..12. The table is indexed unchecked, which is why IsoPrefixDate tests the month
// before it asks for the days.
int DaysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};
// Checks no ranges: "20241399" splits into month 13 and day 99, and a part without a leading
// number makes stoi throw.
Ymd Split(std::string_view ymd) {
  return {std::stoi(std::string(ymd.substr(0, 4))), std::stoi(std::string(ymd.substr(4, 2))),
          std::stoi(std::string(ymd.substr(6, 2)))};
}
std::string Join(int y, int m, int d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

}  // namespace

void InstallDepositForms(WorkerService& w) {
  w.SetCalculator("05", HitungForm05Task);
  w.SetCalculator("13", HitungForm13Task);
  w.SetCalculator("12", HitungForm12Task);
  // The calculator and both hooks hold this one cache, so the calls of a run share what it gathers
  // and nothing is carried into the next run.
  auto cache = std::make_shared<Form11Cache>();
  w.SetPairCalculator("11", [cache](const Job& job, const std::string& office,
                                    const std::string& product) {
    HitungForm11PerKantorProduk(job, *cache, office, product);
  });
  WorkerService::RunHooks hooks;
  hooks.before = [cache](const Job&) { cache->Reset(); };
  hooks.after = [cache](const Job&) { cache->Reset(); };
  w.SetRunHooks("11", hooks);
}

std::string Cell(const db::Row& r, size_t i) { return i < r.size() && r[i] ? *r[i] : std::string(); }

void ReadRows(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
              const std::function<void(const db::Row&)>& f, bool missing_ok,
              const std::string& context) {
  try {
    BoundConn c = job.Acquire();
    c->Stream(sql, args, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                f(r);
                return true;
              });
  } catch (const std::exception& e) {
    // Asked before the missing-source test, so that a stopped job does not pass for a core without
    // the table.
    job.ctx.Check();
    if (missing_ok && IsMissingSource(e)) return;
    throw Error(context + e.what());
  }
}

void ReadRowsIn(const Job& job, const std::string& head, const std::vector<std::string>& ids,
                const std::string& tail, const std::vector<db::Value>& tail_args,
                const std::function<void(const db::Row&)>& f, bool missing_ok,
                const std::string& context, size_t chunk) {
  // REQUIRES: chunk > 0, the loop's step. 2500 ids at 1000 make reads of 1000, 1000 and 500. Each
  // piece is a query of its own with `tail_args` bound again, so an ORDER BY or GROUP BY in `tail`
  // holds within a piece, not across the list.
  for (size_t at = 0; at < ids.size(); at += chunk) {
    const size_t n = std::min(chunk, ids.size() - at);
    std::vector<db::Value> args(ids.begin() + at, ids.begin() + at + n);
    args.insert(args.end(), tail_args.begin(), tail_args.end());
    ReadRows(job, head + "(" + db::Placeholders(n) + ")" + tail, args, f, missing_ok, context);
  }
}

std::optional<std::string> IsoPrefixDate(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  const std::string_view s = text.substr(0, 10);
  for (size_t i = 0; i < 10; ++i) {
    // Positions 4 and 7 must be dashes, the other eight digits, so Split cannot throw below. Text
    // after the tenth character is ignored: "2024-02-29 10:00" gives "20240229", while
    // "2023-02-29" fails the day test.
    const bool dash = i == 4 || i == 7;
    if (dash ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return std::nullopt;
  }
  const std::string ymd = std::string(s.substr(0, 4)) + std::string(s.substr(5, 2)) +
                          std::string(s.substr(8, 2));
  const Ymd v = Split(ymd);
  if (v.m < 1 || v.m > 12 || v.d < 1 || v.d > DaysIn(v.y, v.m)) return std::nullopt;
  return ymd;
}

std::string ShiftMonthsBack(std::string_view ymd, int months) {
  const Ymd v = Split(ymd);
  // Months are counted from year 0 with January as 0, so the year borrow needs no case of its own.
  // 20240131 back 2 is 24288 + 0 - 2 = 24286, which is year 2023, remainder 10, hence November,
  // and the day is cut to 30.
  int total = v.y * 12 + (v.m - 1) - months;
  const int y = total / 12;
  const int m = total % 12 + 1;
  return Join(y, m, std::min(v.d, DaysIn(y, m)));
}

void ShiftRenewedTerm(std::string& start, std::string& due, std::string_view eom) {
  // Text order is date order for YYYYMMDD.
  if (start <= eom) return;
  const Ymd s = Split(start), d = Split(due);
  // The term counts calendar months and ignores the days. With eom 20240131, a term 20240215 to
  // 20250215 has t = 12 and becomes 20230215 to 20240215. A due date in the start's month or
  // earlier leaves both dates alone.
  const int t = 12 * (d.y - s.y) + (d.m - s.m);
  if (t <= 0) return;
  start = ShiftMonthsBack(start, t);
  due = ShiftMonthsBack(due, t);
}

std::string RelationCode(std::string_view k, bool three_is_own) {
  if (k == "1" || k == "12") return "12";
  if (three_is_own && k == "3") return "11";
  return "20";
}

std::string CustomerGroup(std::string_view bank_group, std::string_view master_group,
                          bool from_master) {
  std::string g(bank_group);
  if (from_master && !master_group.empty()) g = master_group;
  // Mapped after the choice, so "871" from the customer master becomes "870" just as the bank's
  // own does.
  if (g.empty()) return "875";
  if (g == "871") return "870";
  return g;
}

std::string IdentityNumber(std::string_view no_id, std::string_view npwp, std::string_view type,
                           const std::optional<std::string>& business, size_t zeros) {
  std::string id = CleanTextNum(no_id);
  // The later line wins: a customer of type "1" with both a tax number and a business holder's
  // number gets the latter.
  if (type == "1" && !npwp.empty()) id = CleanTextNum(npwp);
  if (type != "0" && business && !business->empty()) id = CleanTextNum(*business);
  return id.empty() ? std::string(zeros, '0') : id;
}

std::string RiskLevel(std::string_view level) {
  if (level.empty() || EqualFold(level, "RENDAH")) return "1";
  if (EqualFold(level, "SEDANG")) return "2";
  if (EqualFold(level, "TINGGI")) return "3";
  return std::string(level);
}

std::optional<std::string> FirstColumn(const Job& job, const std::string& schema,
                                       const std::string& table, std::string_view qual,
                                       const std::vector<std::string>& columns) {
  for (const std::string& c : columns)
    if (CheckColumnExists(job.ctx, *job.target->pool, schema, table, c))
      return std::string(qual) + "." + db::QuoteIdent(c);
  return std::nullopt;
}

std::string PickColumn(const Job& job, const std::vector<ColumnChoice>& choices,
                       const std::string& otherwise) {
  // The choices may lie in different tables, so the caller's query must join the alias of
  // whichever one is picked.
  for (const ColumnChoice& c : choices)
    if (auto col = FirstColumn(job, job.target->main_name, c.table, c.alias, {c.column})) return *col;
  return otherwise;
}

std::vector<std::string> NumberedColumns(const Job& job, const std::string& suffix,
                                         const std::vector<std::string>& columns) {
  const Target& t = *job.target;
  if (!CheckColumnExists(job.ctx, *t.pool, t.reporting_name, job.prefix + "_lbi_2018_" + suffix, "id"))
    return columns;
  // "id" comes first here, so each row the caller writes must begin with its number.
  std::vector<std::string> out = {"id"};
  out.insert(out.end(), columns.begin(), columns.end());
  return out;
}

void ReplaceAuditEntries(const Job& job, db::Conn& conn, const std::string& form_code,
                         const std::vector<service::AuditAdjustmentEntry>& entries) {
  if (!job.audit_service) return;
  try {
    // Goes over the caller's connection ahead of the insert, so a rerun replaces its entries
    // instead of doubling them. An empty `entries` still removes the earlier ones.
    conn.Exec("DELETE FROM " + db::QuoteIdent(job.target->reporting_name, "sys_audit_adjustment") +
                  " WHERE modul = 'LAPBUL' AND periode = ? AND prefix_table = ? AND form_code = ?",
              {job.periode, job.prefix, form_code});
  } catch (const db::DbError& e) {
    if (e.code() != 1146) throw;  // no audit table yet: nothing earlier to replace
  }
  job.audit_service->LogBatch(job.ctx, conn, entries);
}

}  // namespace rovalt::lapbul::calc
