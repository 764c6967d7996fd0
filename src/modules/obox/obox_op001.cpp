// OP001, the daily cash of each office over the report's fourteen days: the opening balance,
// debits, credits and closing balance of the cash account(s) named by the mapping, read from the
// daily ledger balances (acc_history in the second generation, one acc_<yymmdd> a day in the
// first), optionally merged into the head office.
//
// The rows (fourteen per office) are computed in memory from one read of the window's balances
// and the form is replaced in one transaction, so a stop or a failure before the commit leaves
// the form as the previous run left it. The head-office merge sums those rows per day.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_publish.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

constexpr int kDays = 14;
constexpr std::string_view kHeadOffice = "001";

struct Office {
  std::string kode;   // as read
  std::string sandi;  // trimmed branch code, or the office code when that is blank
  std::string own_sandi;  // the branch code alone, trimmed ("" when blank)
};

// Amounts in millionths, exact: sums of decimals held as doubles can land just below a half
// (1000.15 + 0.35 gives 1000.4999…) and round the wrong way; the server's own sums do not.
using Micros = __int128;
constexpr int64_t kMicro = 1000000;

Micros Amount(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  std::string_view s = utils::TrimSpace(*cell);
  const bool neg = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  Micros whole = 0, frac = 0;
  int frac_digits = 0;
  bool dot = false, plain = !s.empty(), round_up = false;
  for (char ch : s) {
    if (ch == '.' && !dot) {
      dot = true;
    } else if (ch >= '0' && ch <= '9') {
      if (!dot) whole = whole * 10 + (ch - '0');
      else if (frac_digits < 6) frac = frac * 10 + (ch - '0'), ++frac_digits;
      else if (frac_digits++ == 6) round_up = ch >= '5';
    } else {
      plain = false;
      break;
    }
    if (whole > Micros(1) << 90) plain = false;
  }
  if (!plain) {  // a float column's exponent form: as near as a double gets
    const double v = utils::ToFloat64(utils::DbValue::Bytes(*cell));
    return std::isfinite(v) ? static_cast<Micros>(std::llround(v * kMicro)) : 0;
  }
  for (int i = std::min(frac_digits, 6); i < 6; ++i) frac *= 10;
  const Micros v = whole * kMicro + frac + (round_up ? 1 : 0);
  return neg ? -v : v;
}

// Halves away from zero.
int64_t Whole(Micros v) {
  Micros q = v / kMicro;
  const Micros r = v % kMicro;
  if (r >= kMicro / 2) ++q;
  if (r <= -kMicro / 2) --q;
  return static_cast<int64_t>(q);
}

struct Balance {
  Micros awal = 0, debet = 0, kredit = 0;
};

// The first row read of each office, day and account wins, as a lookup of one row would.
using Balances = std::map<std::tuple<std::string, int, std::string>, Balance>;

void Keep(Balances& b, const std::string& office, int day, const std::string& code,
          const db::Row& r, size_t first_amount) {
  b.try_emplace({CompareKey(office), day, CompareKey(code)},
                Balance{Amount(r[first_amount]), Amount(r[first_amount + 1]),
                        Amount(r[first_amount + 2])});
}

}  // namespace

void RunOp001(const ObxJob& job) {
  const ObxForm& form = *FindByCode("op001");
  if (!job.target || !job.target->pool) throw Error("database utama belum terhubung");
  const service::ReportTarget& t = *job.target;
  const std::string work_name = WorkTable(job.prefix, form);
  const std::string work = db::QuoteIdent(t.reporting_name, work_name);
  job.CheckStop();
  const std::unique_ptr<db::CancellableConn> conn = job.Connect();
  db::Conn& c = **conn;

  job.Report(10, "🔄 Menyiapkan tabel...");
  try {
    EnsureObxTargetTable(c, t.pool, t.main_name, t.reporting_name, work_name, form.tmpl);
  } catch (const std::exception& e) {
    throw job.Failure("gagal menyiapkan tabel " + work_name, e);
  }

  const std::vector<std::string> st = ReadSettings(
      job.sysparam, job.ctx,
      {"OBX_KODE_PERK_KAS", "LBI_VARIAN_QXB", "SYS_KODE_VARIAN_QXB", "OBX_VARIAN_QXB",
       "LBI_METODE_PERHITUNGAN", "OBX_OP001_KANTOR_KAS_GABUNG_KE_KANTOR_UTAMA"});

  // The cash account list: several accounts (the mapping screen appends with ";") are summed,
  // each with its sign.
  job.CheckStop();
  job.Report(15, "🔄 Membaca kode perkiraan kas...");
  std::vector<MappingRow> mapping;
  try {
    mapping = ReadMappingGroup(c, t, "OP001");
  } catch (const Error&) {
    job.CheckStop();
    throw;
  }
  std::string list;
  for (const MappingRow& m : mapping)
    if (utils::TrimSpace(m.kode_sandi) == kHeadOffice) {
      list = std::string(utils::TrimSpace(m.kode_perk));
      break;
    }
  if (list.empty()) list = std::string(utils::TrimSpace(st[0]));
  std::vector<SignedCode> codes = ParseKodePerkList(list);
  if (codes.empty()) codes = {{"101", 1}};
  std::vector<std::string> distinct;
  for (const SignedCode& sc : codes)
    if (std::find(distinct.begin(), distinct.end(), sc.code) == distinct.end())
      distinct.push_back(sc.code);

  job.CheckStop();
  job.Report(20, "🔄 Membaca data kantor...");
  std::vector<Office> offices;
  try {
    for (const db::Row& r :
         c.Query("SELECT kode_kantor, sandi_cabang FROM " +
                 db::QuoteIdent(t.main_name, "app_kode_kantor"))
             .rows) {
      Office o;
      o.kode = r[0].value_or("");
      o.own_sandi = std::string(utils::TrimSpace(r[1].value_or("")));
      o.sandi = o.own_sandi.empty() ? o.kode : o.own_sandi;
      offices.push_back(std::move(o));
    }
  } catch (const std::exception& e) {
    throw job.Failure("gagal membaca data kantor", e);
  }

  const bool gen2 = utils::IsQXBGen2(t.pool, t.main_name, {st[1], st[2], st[3]}) ||
                    utils::EqualFold(st[1], "QXB Gen 2");
  const std::chrono::sys_days d = ParsePeriodeDate(job.periode).day;
  std::array<std::chrono::sys_days, kDays> days;
  for (int i = 0; i < kDays; ++i) days[i] = d - std::chrono::days(kDays - 1 - i);

  // Every balance of the window in one read.
  job.CheckStop();
  Balances balances;
  std::vector<db::Value> code_args(distinct.begin(), distinct.end());
  const std::string in_codes = "kode_perk IN (" + db::Placeholders(distinct.size()) + ")";
  if (gen2) {
    std::vector<db::Value> args{IsoDate(days.front()), IsoDate(days.back())};
    args.insert(args.end(), code_args.begin(), code_args.end());
    std::map<std::string, int> day_of;
    for (int i = 0; i < kDays; ++i) day_of[IsoDate(days[i])] = i;
    try {
      c.Stream("SELECT kode_kantor, tanggal, kode_perk, saldo_awal, debet, kredit FROM " +
                   db::QuoteIdent(t.main_name, "acc_history") +
                   " WHERE tanggal >= ? AND tanggal <= ? AND " + in_codes,
               args, [](const std::vector<db::Column>&) {},
               [&](const db::Row& r) {
                 if (job.Stopped()) return false;
                 const auto it = day_of.find(r[1].value_or("").substr(0, 10));
                 if (it != day_of.end()) Keep(balances, r[0].value_or(""), it->second,
                                              r[2].value_or(""), r, 3);
                 return true;
               });
    } catch (const std::exception& e) {
      throw job.Failure("gagal membaca acc_history", e);
    }
  } else {
    const std::string schema = utils::EqualFold(utils::TrimSpace(st[4]), "RE Gabung")
                                   ? t.main_name
                                   : t.main_name + "_re";
    std::vector<std::string> tables;
    for (const auto& day : days) tables.push_back("acc_" + YymmddDate(day));
    std::set<std::string> present;
    std::string sql;
    std::vector<db::Value> args;
    try {
      present = PresentTables(c, schema, tables);
    } catch (const std::exception& e) {
      throw job.Failure("gagal memeriksa tabel snapshot", e);
    }
    for (int i = 0; i < kDays; ++i) {
      if (!present.count(tables[i]))
        throw Error("tabel snapshot " + schema + "." + tables[i] + " tidak ditemukan");
      sql += std::string(i ? " UNION ALL " : "") + "SELECT " + std::to_string(i) +
             " AS hari, kode_kantor, kode_perk, saldo_awal, debet, kredit FROM " +
             db::QuoteIdent(schema, tables[i]) + " WHERE " + in_codes;
      args.insert(args.end(), code_args.begin(), code_args.end());
    }
    try {
      c.Stream(sql, args, [](const std::vector<db::Column>&) {},
               [&](const db::Row& r) {
                 if (job.Stopped()) return false;
                 Keep(balances, r[1].value_or(""), std::stoi(r[0].value_or("0")),
                      r[2].value_or(""), r, 3);
                 return true;
               });
    } catch (const std::exception& e) {
      throw job.Failure("gagal membaca tabel snapshot " + schema, e);
    }
  }
  job.CheckStop();

  struct DayRow {
    std::string sandi;
    int day;
    int64_t awal, debet, kredit, akhir;
  };
  std::vector<DayRow> rows;
  rows.reserve(offices.size() * kDays);
  const size_t n = offices.size();
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const std::string office = CompareKey(offices[j].kode);
    for (int i = 0; i < kDays; ++i) {
      Balance sum;
      for (const SignedCode& sc : codes) {
        const auto it = balances.find({office, i, CompareKey(sc.code)});
        if (it == balances.end()) continue;
        sum.awal += sc.sign * it->second.awal;
        sum.debet += sc.sign * it->second.debet;
        sum.kredit += sc.sign * it->second.kredit;
      }
      // The closing balance from the amounts as read; each figure is rounded on its own.
      rows.push_back({offices[j].sandi, i, Whole(sum.awal), Whole(sum.debet), Whole(sum.kredit),
                      Whole(sum.awal + sum.debet - sum.kredit)});
    }
    job.Report(25 + static_cast<int>((j + 1) * 55 / std::max<size_t>(1, n)),
               "🔄 Memproses kantor " + std::to_string(j + 1) + "/" + std::to_string(n) + "...");
  }

  if (FlagOn(st[5])) {
    job.CheckStop();
    job.Report(85, "🔄 Menggabungkan kas ke kantor utama...");
    std::string head(kHeadOffice);
    for (const Office& o : offices)
      if (CompareKey(o.kode) == kHeadOffice) {
        if (!o.own_sandi.empty()) head = o.own_sandi;
        break;
      }
    // No office, no day: a merge of nothing stays nothing.
    std::vector<DayRow> merged;
    if (!rows.empty())
      for (int i = 0; i < kDays; ++i) merged.push_back({head, i, 0, 0, 0, 0});
    for (const DayRow& r : rows) {
      DayRow& m = merged[r.day];
      m.awal += r.awal;
      m.debet += r.debet;
      m.kredit += r.kredit;
      m.akhir += r.akhir;
    }
    rows = std::move(merged);
  }

  try {
    PublishRows pub;
    pub.work = work;
    pub.columns = {"flag_detail", "sandi_kantor",     "tanggal", "saldo_awal_hari",
                   "debit",       "kredit",           "saldo_akhir_hari"};
    pub.rows.reserve(rows.size());
    for (const DayRow& r : rows)
      pub.rows.push_back({std::string("D"), r.sandi, IsoDate(days[r.day]), r.awal, r.debet,
                          r.kredit, r.akhir});
    Publish(c, job, pub);
  } catch (const std::exception& e) {
    throw job.Failure("gagal menyimpan Form OP001", e);
  }
  job.Report(100, "✅ Form OP001 selesai.");
}

}  // namespace rovalt::obox
