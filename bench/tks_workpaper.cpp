// Ratio work-paper fills benchmark (driven by tks_workpaper.sh) on report 202512_0 of the bench
// bank, each mode in a process of its own (cold caches, its own peak memory). Modes:
//   setup      register + report 202512_0 of the bench bank (made anew)
//   lapbul     SyncRasioWorkpaperFromLapbul of 20251231, beside the bare reference: SELECT
//              kualitas, SUM(baki_debet) ... GROUP BY kualitas over Form 06 plus a full streamed
//              read of Form 06_1; memory growth beside the size of the 06_1 collateral map
//   core       SyncRasioWorkpaperFromCore of 20251231, beside a bare GROUP BY over the loan
//              table the fill reads (snapshot or history of the date) plus GetSaldoMap alone
//   parts, core-parts  where each fill spends its time: its reads alone, once each
// After one untimed run of the reference that warms the server's pages for both, fill and
// reference run alternately three times and the shared verdict is printed; the ledger cache of
// the program is never shared between timed calls.
// Lines "key=value" carry the figures for the script; the others are for the reader.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>
#include <string>

#include "bench_env.h"
#include "lapbul_bench.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/lapbul_data_service.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/tks/tks_service.h"
#include "modules/tks/tks_workpaper_service.h"
#include "pkg/database/database.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

const std::string kMain = Env("ROVALT_BENCH_DB", "rovalt_bench_tks_workpaper");
const std::string kSys = kMain + "_sys";
const std::string kRep = kMain + "_pelaporan";
const std::string kPeriode = "20251231";
// Rounds of fill and reference, alternating: the median of each stands against the other, so a
// burst of other work on a shared server moves both alike.
constexpr int kRounds = 3;

// The services of the composition root that the fills reach, over the bench bank.
struct Services {
  BankConfig bank{kMain, kSys, "tks-workpaper", 44596};
  service::SysParamService sysparam{*bank.cfg, bank.pools};
  service::AccService acc{*bank.cfg, bank.pools, sysparam};
  db::PoolPtr pool = db::Pool::Create(Account(kMain));
  std::shared_ptr<lapbul::TargetHolder> target = std::make_shared<lapbul::TargetHolder>(pool, kMain);
  lapbul::LapbulService lapbul{target};
  lapbulsync::Service data{&bank.pools, bank.cfg.get(), [this](const std::string& k) { return sysparam.Get(k); }, kMain};
  tks::TksService tks{pool, kMain, [this](const std::string& k) { return sysparam.Get(k); }};
  tks::TksWorkpaperService wp{tks};
  Services() { wp.SetSources(&data, &lapbul, &acc); }
};

long CountRows(db::Pool& pool, const std::string& table) {
  const db::ResultSet r = pool.Query("SELECT COUNT(*) FROM " + table);
  return r.rows.empty() ? 0 : std::stol(r.rows[0][0].value_or("0"));
}

// The memory a map of the 06_1 collateral lists would take (the allowance the target is
// measured against): per row its texts and about 96 bytes of list and map overhead. The fill
// itself keeps less, one key and a byte of rule bits per account.
double MapMiB(db::Pool& pool, const std::string& table) {
  const db::ResultSet r = pool.Query(
      "SELECT IFNULL(SUM(LENGTH(TRIM(no_rekening)) + LENGTH(IFNULL(jenis_agunan, '')) + "
      "LENGTH(IFNULL(ikatan_agunan_detail, '')) + 96), 0) FROM " + table);
  return std::stod(r.rows[0][0].value_or("0")) / (1024.0 * 1024.0);
}

int Lapbul() {
  Services s;
  const std::string f06 = db::QuoteIdent(kRep, "202512_0_lbi_2018_06");
  const std::string f061 = db::QuoteIdent(kRep, "202512_0_lbi_2018_06_1");
  auto ref = [&] {
    s.pool->Query("SELECT kualitas, SUM(baki_debet) FROM " + f06 + " GROUP BY kualitas");
    long rows = 0;
    db::Conn c = s.pool->Acquire();
    c.Stream("SELECT no_rekening, jenis_agunan, ikatan_agunan_detail FROM " + f061, {}, [](const auto&) {},
             [&](const db::Row&) {
               ++rows;
               return true;
             });
    return rows;
  };
  ref();  // warms the server's pages for both
  const long rss0 = RssKiB();
  std::vector<double> fills, refs;
  long rows061 = 0;
  tks::TksRasioWorkpaper w;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    w = s.wp.SyncRasioWorkpaperFromLapbul(Context(), kPeriode, true);
    fills.push_back(Seconds(t0));
    t0 = Clock::now();
    rows061 = ref();
    refs.push_back(Seconds(t0));
  }
  const long growth = PeakRssKiB() - rss0;
  const double fill = Median(fills), reference = Median(refs);
  const long rows06 = CountRows(*s.pool, f06);
  const double map = MapMiB(*s.pool, f061);
  std::printf("Form 06 %ld baris, Form 06_1 %ld baris; NPL gross %.2f%%, KPMM %.2f%%\n", rows06, rows061,
              w.npl.N("rasioNplGross"), w.kpmm.N("rasioKpmm"));
  std::printf("isi dari Lapbul %.3f s, acuan GROUP BY kualitas + baca 06_1 %.3f s\n", fill, reference);
  PrintVerdict("isi dari Lapbul / GROUP BY kualitas + baca 06_1", Rounds{fills, refs}, 2.0);
  std::printf("fill_s=%.4f\nreference_s=%.4f\ngrowth_kib=%ld\nmap_mib=%.2f\n", fill, reference, growth, map);
  return 0;
}

// Where the LAPBUL fill spends its time: each of its reads alone, once.
int Parts() {
  Services s;
  const Context ctx;
  auto t0 = Clock::now();
  s.tks.FetchRealBankProfile(ctx, kPeriode);
  std::printf("profil bank %.3f s\n", Seconds(t0));
  t0 = Clock::now();
  const auto ref = s.data.FindReportForPeriod(ctx, kPeriode, lapbulsync::Service::ReportScope::AnyPeriod);
  std::printf("laporan %s %.3f s\n", ref.prefix.c_str(), Seconds(t0));
  t0 = Clock::now();
  s.data.ReadPositions(ctx, ref.prefix, "01");
  std::printf("Form 01 %.3f s\n", Seconds(t0));
  t0 = Clock::now();
  long collaterals = 0;
  s.data.StreamCollateral061(ctx, ref.prefix, [&](const auto&) { ++collaterals; });
  std::printf("Form 06_1 (%ld agunan) %.3f s\n", collaterals, Seconds(t0));
  t0 = Clock::now();
  long n = 0;
  s.data.StreamLoans06(ctx, ref.prefix, [&](const auto&) { ++n; });
  std::printf("Form 06 (%ld baris) %.3f s\n", n, Seconds(t0));
  tks::TksRasioWorkpaper w = s.wp.SyncRasioWorkpaperFromLapbul(ctx, kPeriode, false);
  t0 = Clock::now();
  s.wp.SaveRasioWorkpaper(ctx, w);
  std::printf("simpan %.3f s\n", Seconds(t0));
  return 0;
}

// The seconds one run of `f` takes.
template <class F>
double Took(F&& f) {
  const auto t0 = Clock::now();
  f();
  return Seconds(t0);
}

// Where the core fill spends its time: its reads before the loan pass alone, once each, then the
// whole fill (the rest is the loan, savings, deposit and placement passes and the save).
int CoreParts() {
  Services s, fresh;
  const Context ctx;
  std::printf("profil bank %.3f s\n", Took([&] { s.tks.FetchRealBankProfile(ctx, kPeriode); }));
  tks::TksWorkpaperService::CoreTables ct;
  const double tables = Took([&] { ct = s.wp.findCoreSnapshotTables(ctx, kPeriode); });
  std::printf("tabel %s.%s %.3f s\n", ct.schema.c_str(), ct.kredit.c_str(), tables);
  std::printf("mapping %.3f s\n", Took([&] { s.wp.GetTksMappingPos(ctx); }));
  size_t n = 0;
  const double saldo = Took([&] { n = s.acc.GetSaldoMap(ctx, ct.tanggal).saldo.size(); });
  std::printf("GetSaldoMap (%zu saldo) %.3f s\n", n, saldo);
  std::printf("isi dari Core seluruhnya %.3f s\n", Took([&] { fresh.wp.SyncRasioWorkpaperFromCore(ctx, kPeriode); }));
  return 0;
}

int Core() {
  Services s, warm;
  const tks::TksWorkpaperService::CoreTables ct = s.wp.findCoreSnapshotTables(Context(), kPeriode);
  const std::string loans = db::QuoteIdent(ct.schema, ct.kredit);
  const std::string date = ct.tanggal.substr(0, 4) + "-" + ct.tanggal.substr(4, 2) + "-" + ct.tanggal.substr(6, 2);
  const bool dated = !ct.snapshot;
  auto ref = [&](Services& on) {
    const db::ResultSet rs =
        on.pool->Query("SELECT kolektibilitas, SUM(baki_debet) FROM " + loans + " WHERE baki_debet > 0" +
                           (dated ? " AND tanggal = ?" : "") + " GROUP BY kolektibilitas",
                       dated ? std::vector<db::Value>{date} : std::vector<db::Value>{});
    return on.acc.GetSaldoMap(Context(), ct.tanggal).saldo.size() + rs.rows.size();
  };
  ref(warm);  // warms the server's pages for both
  const long rss0 = RssKiB();
  std::vector<double> fills, refs;
  tks::TksRasioWorkpaper w;
  for (int round = 0; round < kRounds; ++round) {
    // Fresh services each round: the ledger cache of one call must not serve the next.
    Services fs, rs;
    auto t0 = Clock::now();
    w = fs.wp.SyncRasioWorkpaperFromCore(Context(), kPeriode);
    fills.push_back(Seconds(t0));
    t0 = Clock::now();
    ref(rs);
    refs.push_back(Seconds(t0));
  }
  const long growth = PeakRssKiB() - rss0;
  const double fill = Median(fills), reference = Median(refs);
  std::printf("tabel kredit %s (%s), tanggal %s; kas %.0f, kredit lancar %.0f\n", loans.c_str(),
              ct.snapshot ? "snapshot" : "history", ct.tanggal.c_str(), w.cash_ratio.N("kas"), w.kap.N("lancar"));
  std::printf("isi dari Core %.3f s, acuan GROUP BY kredit + GetSaldoMap %.3f s\n", fill, reference);
  PrintVerdict("isi dari Core / GROUP BY kredit + GetSaldoMap", Rounds{fills, refs}, 2.0);
  std::printf("fill_s=%.4f\nreference_s=%.4f\ngrowth_kib=%ld\n", fill, reference, growth);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "setup") return SetupReport202512(kMain);
    if (mode == "lapbul") return Lapbul();
    if (mode == "core") return Core();
    if (mode == "parts") return Parts();
    if (mode == "core-parts") return CoreParts();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", mode.c_str(), e.what());
    return 1;
  }
  std::fprintf(stderr, "pakai: bench_tks_workpaper setup|lapbul|core|parts|core-parts\n");
  return 2;
}
