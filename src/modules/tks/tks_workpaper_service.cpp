/*
 * Loads, fills, saves and pushes the ratio work paper, which lives as JSON text in the
 * rasio_workpaper column of tks_laporan under the period without dashes. A load returns the stored
 * paper or, when there is none with a positive ATMR total, fills one from the LAPBUL forms without
 * storing it. The fill sums form rows into plain totals, sets the paper's inputs from them and
 * then has CalculateRasioWorkpaper derive the ratios. That call has to follow any change of an
 * input, so loading, filling, saving and pushing all make it. The push writes the ratios to the
 * report first, then to the history table, and saves the paper last.
 */
#include "modules/tks/tks_workpaper_service.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <future>
#include <unordered_map>
#include <vector>

#include "modules/lapbul/lapbul_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

using json::OrderedJson;
using Scope = lapbulsync::Service::ReportScope;

// Gives the stored form of a period: "2024-06" becomes "202406", and a period without dashes stays
// as it is.
std::string StripDashes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '-') out += c;
  return out;
}

// Text that is empty or holds anything but digits gives 0 instead of an exception. The callers
// pass at most four characters; a digit string too large for int would make stoi throw.
int NumberPart(const std::string& s) {
  if (s.empty()) return 0;
  for (char c : s)
    if (c < '0' || c > '9') return 0;
  return std::stoi(s);
}

bool OneOf(const std::string& code, std::initializer_list<const char*> list) {
  for (const char* c : list)
    if (code == c) return true;
  return false;
}

// Searching backwards from position 0 can match only at the start, so "110301" matches
// "1103010000" but not "2110301000".
bool StartsAny(const std::string& code, std::initializer_list<const char*> list) {
  for (const char* c : list)
    if (code.rfind(c, 0) == 0) return true;
  return false;
}

// Figures of one LAPBUL fill run.
struct LapbulTotals {
  // Zero stands for "not found" throughout the fill: later steps test for a positive figure before
  // they set anything, so a position reported as zero is treated like a missing one.
  double cash = 0, placements = 0, placement_ckpn = 0, loans01 = 0, fixed = 0, foreclosed = 0, abandoned = 0,
         other_assets = 0, equity = 0, authorised = 0, unpaid = 0, savings = 0, deposits = 0, other_liab = 0,
         total_assets = 0;
};

// Keeps one figure where a total and its detail rows may both be reported. With 500 under
// "1104000000" followed by 480 under "1104010100", the result stays 500, not 980.
void FirstOnly(double& target, double v) {
  if (target == 0) target = v;
}

// Form 01: the first rule that matches the position code wins.
void ApplyForm01(const std::string& code, double v, LapbulTotals& t, WorkpaperTab& k) {
  if (code == "1000000000") t.total_assets = v;  // read beside the rules, for the average assets
  if (code == "1101000000" || code.rfind("1101", 0) == 0 || code == "1001") {
    t.cash += v;
  } else if (OneOf(code, {"1103010000", "1102000000", "1103000000"}) || StartsAny(code, {"110301"})) {
    t.placements += v;
  } else if (code == "1103020000") {
    t.placement_ckpn += v;
  } else if (OneOf(code, {"1104010100", "1105000000", "1104000000"}) || StartsAny(code, {"110401"})) {
    FirstOnly(t.loans01, v);
  } else if (OneOf(code, {"1200000000", "1201000000", "1202000000", "1201", "1202"})) {
    FirstOnly(t.fixed, v);
  } else if (StartsAny(code, {"120101", "120103", "120105"})) {
    t.fixed += v;
  } else if (StartsAny(code, {"120102", "120104", "120106"})) {
    // These codes reduce the rows added above. Taking the absolute value makes the sign in the
    // report irrelevant: 800 under "120101" with either 300 or -300 under "120102" leaves 500.
    t.fixed -= std::fabs(v);
  } else if (StartsAny(code, {"1205"})) {
    t.foreclosed += v;
  } else if (StartsAny(code, {"1206"})) {
    t.abandoned += v;
  } else if (code == "1208000000" || StartsAny(code, {"1207"})) {
    t.other_assets += v;
  } else if (OneOf(code, {"3000000000", "3100000000"})) {
    FirstOnly(t.equity, v);
  } else if (code == "3101010000") {
    t.authorised = v;
  } else if (code == "3101020000") {
    t.unpaid = v;
  } else if (OneOf(code, {"3101000000", "3101"})) {
    // Does not replace a figure already set. After all rows are read, the fill overrides it with
    // authorised less unpaid capital when the authorised figure is there.
    if (k.N("modalDisetor") == 0) k.Set("modalDisetor", v);
  } else if (OneOf(code, {"3102010000", "3102000000", "3102"})) {
    k.Set("tambahanModalDisetor", v);
  } else if (code.size() != 10) {
    // The rules above also accept short codes such as "3102"; those below compare with
    // ten-character codes, so a code of another length can match none of them.
    return;
  } else if (OneOf(code, {"3102020000", "3103000000"})) {
    k.Set("modalSumbangan", v);
  } else if (OneOf(code, {"3104010000", "3104000000"})) {
    k.Set("cadanganUmum", v);
  } else if (OneOf(code, {"3104020000", "3105000000"})) {
    k.Set("cadanganTujuan", v);
  } else if (OneOf(code, {"3105010000", "3106000000"})) {
    // The sign picks the field and the amount is stored without it: -250 becomes 250 under
    // rugiTahunLalu, while 250 goes to labaTahunLalu.
    k.Set(v >= 0 ? "labaTahunLalu" : "rugiTahunLalu", std::fabs(v));
  } else if (OneOf(code, {"3105020000", "3107000000"})) {
    k.Set(v >= 0 ? "labaTahunBerjalan" : "rugiTahunBerjalan", std::fabs(v));
  } else if (code == "3108000000") {
    k.Set("rugiTahunLalu", v);
  } else if (code == "3109000000") {
    k.Set("rugiTahunBerjalan", v);
  } else if (code == "3110000000") {
    k.Set("biayaPraOperasi", v);
  } else if (code == "3111000000") {
    k.Set("asetTakBerwujud", v);
  } else if (OneOf(code, {"3201000000", "3103020000"})) {
    k.Set("cadanganRevaluasi", v);
  } else if (code == "3202000000") {
    k.Set("modalPinjaman", v);
  } else if (code == "3203000000") {
    k.Set("pinjamanSubordinasi", v);
  } else if (code == "3301000000") {
    k.Set("penyertaanModal", v);
  } else if (code == "3302000000") {
    k.Set("kekuranganPpap", v);
  } else if (code == "2102010100") {
    t.savings = v;
  } else if (OneOf(code, {"2102020100", "2102000000"})) {
    t.deposits = v;
  } else if (OneOf(code, {"2101000000", "2100000000"})) {
    t.other_liab = v;
  }
}

// The ATMR rows a loan of Form 06 can fall in, in the order the fill sets them.
constexpr const char* kLoanRows[] = {"005", "008", "011", "012", "015", "017", "018", "019", "021", "022"};
constexpr size_t kLoanRowCount = std::size(kLoanRows);
// Relies on "022" being the last entry of kLoanRows. AtmrRowOfLoan returns fixed positions in the
// same list, so inserting or moving an entry means changing its numbers too.
constexpr size_t kRow022 = kLoanRowCount - 1;

// kol is indexed by collectibility 1 to 5 and its element 0 stays unused. amount and allowance run
// parallel to kLoanRows, so element 0 of both belongs to "005".
struct LoanTotals {
  double loans = 0, kol[6] = {0, 0, 0, 0, 0, 0}, wajib = 0, dibentuk = 0, ckpn_total = 0, ckpn_npl = 0;
  double amount[kLoanRowCount] = {}, allowance[kLoanRowCount] = {};
};

// What the ATMR rules ask of an account's collateral list (Form 06_1), one bit each: the fill
// keeps these few bits per account instead of the list itself.
enum CollateralBit : uint8_t {
  kCashLike = 1,        // type 101–104
  kGold = 2,            // type 105
  kHomeBound = 4,       // type 201/202 bound by "c" or "d"
  kHomeOrOther = 8,     // type 201/202 otherwise bound, or type 203
  kVehicleOrLand = 16,  // type 212, or 211 bound by "h"
};
using Collaterals = std::unordered_map<std::string, uint8_t>;

// One item sets at most one bit, and an item that no rule asks about, such as type 211 without
// binding "h", sets none. The caller ORs the items of an account together, so their order and any
// duplicates do not matter.
uint8_t CollateralBits(const lapbulsync::Service::Collateral061& c) {
  const std::string& t = c.jenis_agunan;
  const bool home = t == "201" || t == "202", bound = c.ikatan == "c" || c.ikatan == "d";
  uint8_t bits = 0;
  if (OneOf(t, {"101", "102", "103", "104"})) bits |= kCashLike;
  if (t == "105") bits |= kGold;
  if (home && bound) bits |= kHomeBound;
  if ((home && !bound) || t == "203") bits |= kHomeOrOther;
  if (t == "212" || (t == "211" && c.ikatan == "h")) bits |= kVehicleOrLand;
  return bits;
}

// A loan of Form 06 whose ATMR row waits for the collateral lists: what the rules read of it,
// the amounts the row adds up, and its account for the look-up.
struct PendingLoan {
  std::string no_rekening;
  double baki_debet = 0, ckpn = 0;
  bool liquid_covered = false, non_liquid_covered = false, small_business = false;
  uint8_t guarantor = 0;  // 1: "875"/"876", 2: "880"–"882"
};

// The row of a loan that is not of collectibility 5 (those are "022" without a look-up).
size_t AtmrRowOfLoan(const PendingLoan& l, const Collaterals& coll) {
  // An account without collateral rows is normal and gets no bits; the loan's own fields then
  // decide.
  const auto it = coll.find(l.no_rekening);
  const uint8_t bits = it == coll.end() ? 0 : it->second;
  // The first test that holds decides, so the order is the rule. A loan with gold and guarantor
  // "875" goes to "008" and not to "011". The returned numbers are positions in kLoanRows.
  if (l.liquid_covered || (bits & kCashLike)) return 0;  // "005"
  if (bits & kGold) return 1;                            // "008"
  if (l.guarantor == 1) return 2;                        // "011"
  if ((bits & kHomeBound) || l.non_liquid_covered) return 3;  // "012"
  if (l.guarantor == 2) return 4;                        // "015"
  if (bits & kHomeOrOther) return 5;                     // "017"
  // Stands before the small-business test on purpose of the order: a small-business loan secured
  // by type 212 goes to "019", which is why 7 is returned ahead of 6.
  if (bits & kVehicleOrLand) return 7;                   // "019"
  if (l.small_business) return 6;                        // "018"
  return 8;                                              // "021"
}

// The totals of one loan, which need no collateral list; its ATMR row at once when it is of
// collectibility 5, else later from `pending`.
void AddLoan(const lapbulsync::Service::LoanRow06& r, LoanTotals& t, std::vector<PendingLoan>& pending) {
  t.loans += r.baki_debet;
  t.dibentuk += r.ppap_dibentuk;
  t.ckpn_total += r.cad_kerugian_penurunan;
  // Collateral counts up to the balance and no further, so the uncovered part cannot fall below
  // zero. A balance of 100 with 30 liquid and 20 non-liquid collateral leaves 50 uncovered.
  const double agunan = std::min(r.nilai_agun_liquid + r.nilai_agun_non_liquid, r.baki_debet);
  const double uncovered = std::max(0.0, r.baki_debet - agunan);
  static constexpr double kRate[] = {0, 0.005, 0.10, 0.50, 0.75, 1.0};
  // The range test also guards the array index. A loan with another quality still counts in the
  // loan total and still gets an ATMR row, but belongs to no collectibility class.
  if (r.kualitas >= 1 && r.kualitas <= 5) {
    t.kol[r.kualitas] += r.baki_debet;
    // Class 1 is charged on the full balance, the others on the uncovered part. A class 1 loan of
    // 1000 adds 5; a class 3 loan with 50 uncovered adds 0.50 × 50 = 25.
    t.wajib += r.kualitas == 1 ? kRate[1] * r.baki_debet : kRate[r.kualitas] * uncovered;
    if (r.kualitas >= 3) t.ckpn_npl += r.cad_kerugian_penurunan;
  }
  if (r.kualitas == 5) {
    t.amount[kRow022] += r.baki_debet;
    t.allowance[kRow022] += r.cad_kerugian_penurunan;
    return;
  }
  // The reference is good until the vector grows again, so it must not be kept beyond this call.
  PendingLoan& l = pending.emplace_back();
  l.no_rekening = r.no_rekening;
  l.baki_debet = r.baki_debet;
  l.ckpn = r.cad_kerugian_penurunan;
  l.liquid_covered = r.baki_debet <= r.nilai_agun_liquid;
  l.non_liquid_covered = r.baki_debet <= r.nilai_agun_non_liquid;
  l.small_business = OneOf(r.kategori_usaha, {"1", "2"});
  l.guarantor = OneOf(r.gol_penjamin, {"875", "876"}) ? 1 : OneOf(r.gol_penjamin, {"880", "881", "882"}) ? 2 : 0;
}

// Answers null for an unknown code. The pointer leads into the paper's own row list and is lost
// when that list is resized or the paper is moved.
AtmrRow* RowOf(TksRasioWorkpaper& w, std::string_view kode) {
  for (AtmrRow& r : w.atmr_rows)
    if (r.kode == kode) return &r;
  return nullptr;
}

// Overwrites both figures, so a zero allowance clears an earlier one. A code the paper has no row
// for is passed over silently.
void SetRow(TksRasioWorkpaper& w, std::string_view kode, double nominal, double ckpn) {
  if (AtmrRow* r = RowOf(w, kode)) {
    r->nominal = nominal;
    r->ckpn = ckpn;
  }
}

void AppendNote(TksRasioWorkpaper& w, const std::string& note) {
  if (!w.catatan.empty()) w.catatan += "; ";
  w.catatan += note;
}

// Rounds to two decimals with halves away from zero: 12.3456 becomes 12.35.
double Rounded2(double v) { return std::round(v * 100) / 100; }

}  // namespace

// The details come from a map, so they appear in the order of their codes whatever the order in
// which they were added.
json::OrderedJson ToJson(const SyncToLapbulResult& r) {
  OrderedJson d = OrderedJson::object();
  for (const auto& [k, v] : r.rasio_details) d[k] = v;
  return OrderedJson{{"periode", r.periode},
                     {"tableName", r.table_name},
                     {"totalUpdated", r.total_updated},
                     {"rasioDetails", std::move(d)},
                     {"message", r.message}};
}

// Makes sure the paper's column exists, once per main database name; when the connection points to
// another database the check runs again. The lock is held through the queries, so simultaneous
// first callers wait for the check instead of altering the table together. Errors stay in here,
// and a statement that needs the column then reports its own failure.
void TksWorkpaperService::ensureRasioWorkpaperColumn(const Context& ctx) {
  std::lock_guard<std::mutex> g(col_mu_);
  const TksService::Target t = svc_.getDB();
  if (!t.pool || col_checked_for_ == t.main) return;
  try {
    svc_.EnsureTables(ctx);
  } catch (const std::exception&) {
  }
  try {
    auto rs = t.pool->Query(
        "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? AND table_name = 'tks_laporan' "
        "AND column_name = 'rasio_workpaper'",
        {t.main});
    // Only a plain count of zero leads to the ALTER. Another process may add the column between
    // the two statements; the ALTER then fails and the error is dropped, since the column is
    // there.
    if (!rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] == "0") {
      try {
        t.pool->Exec("ALTER TABLE " + db::QuoteIdent(t.main, "tks_laporan") +
                     " ADD COLUMN `rasio_workpaper` LONGTEXT NULL");
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  col_checked_for_ = t.main;
}

// Recalculates the paper, refuses a bank code or name that does not fit, compares with the stored
// text and writes if anything differs. Answers false when nothing was written. The paper is an
// in-out argument: the caller gets the recalculated figures back.
bool TksWorkpaperService::SaveRasioWorkpaper(const Context& ctx, TksRasioWorkpaper& w) {
  CalculateRasioWorkpaper(w);
  const std::string text = json::Encode(ToJson(w));
  ensureRasioWorkpaperColumn(ctx);
  const TksService::Target t = svc_.getDB();
  if (!t.pool) throw Error("database belum terkoneksi");
  const std::string key = StripDashes(w.periode);
  const std::string table = db::QuoteIdent(t.main, "tks_laporan");
  {
    // The code and name a user types on the paper: one that does not fit its column is refused
    // with its field (an empty one keeps the stored value and is not written).
    std::vector<std::string> columns;
    std::vector<db::Value> values;
    for (const auto& [column, value] : {std::pair<const char*, const std::string*>{"sandi_bank", &w.sandi_bpr},
                                        {"nama_bank", &w.nama_bpr}})
      if (!utils::TrimSpace(*value).empty()) {
        columns.emplace_back(column);
        values.emplace_back(*value);
      }
    if (!columns.empty()) {
      utils::FitOptions fit;
      fit.label = [](const std::string& column) -> std::string {
        return column == "sandi_bank" ? "Sandi BPR" : column == "nama_bank" ? "Nama BPR" : "";
      };
      // The connection is needed for the fit check alone and ends with this block, before the pool
      // is asked for the queries below.
      db::Conn conn = t.pool->Acquire();
      utils::FitRow(conn, table, columns, values, fit);
    }
  }
  // A paper saved again as it is stored changes nothing: only its time of calculation differs.
  {
    auto rs = t.pool->Query("SELECT sandi_bank, nama_bank, rasio_workpaper FROM " + table + " WHERE periode = ?",
                            {key});
    if (!rs.rows.empty() && rs.rows[0][2]) {
      const auto& r = rs.rows[0];
      const json::Json old = json::Json::parse(*r[2], nullptr, false);
      const json::Json* at = old.is_object() ? Member(old, "updatedAt") : nullptr;
      // An empty code or name counts as equal because the write below would keep the stored one
      // anyway.
      const bool same_bank =
          (utils::TrimSpace(w.sandi_bpr).empty() || w.sandi_bpr == r[0].value_or("")) &&
          (utils::TrimSpace(w.nama_bpr).empty() || w.nama_bpr == r[1].value_or(""));
      if (same_bank && at && at->is_string()) {
        // The copy borrows the stored time so that this one field cannot make the texts differ.
        // The comparison is on the encoded text, so a change in key order or number format also
        // counts as a change.
        TksRasioWorkpaper as_stored = w;
        as_stored.updated_at = at->get<std::string>();
        if (json::Encode(ToJson(as_stored)) == *r[2]) {
          w.updated_at = as_stored.updated_at;
          return false;
        }
      }
    }
  }
  int tahun = 0, semester = 1;
  // A key too short to hold year and month falls back to the current year and semester 1.
  if (key.size() < 6) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tahun = tm.tm_year + 1900;
  } else {
    tahun = NumberPart(key.substr(0, 4));
    // Months 1 to 6 are the first semester: "202406" gives 1 and "202407" gives 2.
    semester = NumberPart(key.substr(4, 2)) < 7 ? 1 : 2;
  }
  // The last look at the deadline before the write, so an expired request leaves the row as it
  // was.
  ctx.Check();
  // An empty bank code or name keeps the stored one: a paper posted without them must not
  // wipe the report's identity.
  t.pool->Exec("INSERT INTO " + table +
                   " (`periode`, `tahun`, `semester`, `sandi_bank`, `nama_bank`, `rasio_workpaper`, `updated_at`) "
                   "VALUES (?, ?, ?, ?, ?, ?, NOW()) ON DUPLICATE KEY UPDATE "
                   "`sandi_bank` = IF(VALUES(`sandi_bank`) = '', `sandi_bank`, VALUES(`sandi_bank`)), "
                   "`nama_bank` = IF(VALUES(`nama_bank`) = '', `nama_bank`, VALUES(`nama_bank`)), "
                   "`rasio_workpaper` = VALUES(`rasio_workpaper`), `updated_at` = NOW()",
               {key, int64_t{tahun}, int64_t{semester}, w.sandi_bpr, w.nama_bpr, text});
  return true;
}

// Returns the stored paper after completing some figures it may lack, or a fresh fill from LAPBUL.
// The completed figures go back to the caller and are not saved here.
TksRasioWorkpaper TksWorkpaperService::GetRasioWorkpaper(const Context& ctx, const std::string& periode) {
  ensureRasioWorkpaperColumn(ctx);
  std::optional<TksRasioWorkpaper> stored;
  if (auto row = svc_.ReadStored(ctx, periode); row && !row->rasio_workpaper.empty())
    stored = ParseStoredWorkpaper(row->rasio_workpaper);
  // A paper that cannot be read, or whose ATMR total is not above zero, counts as absent. Writing
  // the test as a negated comparison also catches NaN.
  if (!stored || !(stored->atmr.N("totalNominal") > 0)) return SyncRasioWorkpaperFromLapbul(ctx, periode, false);
  TksRasioWorkpaper& w = *stored;
  WorkpaperTab& n = w.npl;
  // A net ratio of zero beside a positive gross NPL is taken as missing inputs. Collateral that
  // covers the whole NPL is set to zero, and a missing allowance is estimated: 100, 200 and 300 in
  // the three classes give 10 + 30 + 60 = 100.
  if (n.N("rasioNplNet") == 0 && n.N("nplGross") > 0) {
    if (n.N("agunanDiperhitungkan") >= n.N("nplGross")) n.Set("agunanDiperhitungkan", 0);
    if (n.N("ckpnNpl") == 0)
      n.Set("ckpnNpl", 0.10 * n.N("kreditKurangLancar") + 0.15 * n.N("kreditDiragukan") + 0.20 * n.N("kreditMacet"));
  }
  WorkpaperTab& r = w.rentabilitas;
  // Estimates net interest income when the margin is missing. Operating income of 1000 and costs
  // of 600 give 850 - 210 = 640, and the floor at zero keeps high costs from making it negative.
  if (r.N("nim") == 0 && r.N("pendapatanOperasional") > 0) {
    if (r.N("pendapatanBungaBersih") == 0)
      r.Set("pendapatanBungaBersih",
            std::max(0.0, 0.85 * r.N("pendapatanOperasional") - 0.35 * r.N("biayaOperasional")));
    if (r.N("rataRataAsetProduktif") == 0 && w.kap.N("totalAsetProduktif") > 0)
      r.Set("rataRataAsetProduktif", w.kap.N("totalAsetProduktif"));
  }
  CalculateRasioWorkpaper(w);
  return w;
}

// Starts from the default paper and replaces what the report supplies, so a missing form leaves
// defaults or estimates in place. Errors are logged instead of thrown, and the caller then gets
// the paper as far as it was filled. With store set, the result is also saved, and a failed save
// does not spoil the answer.
TksRasioWorkpaper TksWorkpaperService::SyncRasioWorkpaperFromLapbul(const Context& ctx, const std::string& periode,
                                                                   bool store) {
  TksRasioWorkpaper w = InitDefaultRasioWorkpaper(periode);
  // The report's Form 00 names the bank; the profile (which reads LAPBUL tables of its own) only
  // fills what the form leaves empty, so a report that names the bank costs no second read.
  bool identified = false;
  const auto identify = [&](const std::string& nama, const std::string& sandi) {
    // The first call decides and later ones do nothing, so the closing call at the end of the fill
    // can stand there unconditionally.
    if (identified) return;
    identified = true;
    w.nama_bpr = nama;
    w.sandi_bpr = sandi;
    if (!nama.empty() && !sandi.empty()) return;
    const BankProfile profile = svc_.FetchRealBankProfile(ctx, periode);
    if (nama.empty()) w.nama_bpr = profile.nama_bank;
    if (sandi.empty()) w.sandi_bpr = profile.sandi_bank;
  };
  if (data_ == nullptr) {
    identify("", "");
    return w;
  }
  try {
    // Filling accepts a report found with the wider AnyPeriod scope, whereas the push insists on
    // SameMonth because it writes.
    const auto ref = data_->FindReportForPeriod(ctx, periode, Scope::AnyPeriod);
    if (ref.prefix.empty()) {
      identify("", "");
      return w;
    }
    const std::string& prefix = ref.prefix;
    // The collateral lists load on a connection of their own while Forms 00, 01 and 06 are read
    // here: the fill waits for the longer of the two passes, not for both. Each account keeps
    // only the bits its rules ask; a read that fails midway counts no collateral at all.
    auto collateral_read = std::async(std::launch::async, [&] {
      Collaterals coll;
      const bool read = data_->StreamCollateral061(
          ctx, prefix, [&](const lapbulsync::Service::Collateral061& c) { coll[c.no_rekening] |= CollateralBits(c); });
      if (!read) coll.clear();
      return coll;
    });
    // Loans: one pass over Form 06, on a third connection, that sums what needs no collateral
    // list and keeps of the others only what their ATMR rules read, classified once the lists
    // are in. It is the longest read of the fill, so it starts before Forms 00, 01 and 02 are
    // read here. A read that fails midway takes no loan at all, as if the form were missing.
    struct LoansRead {
      bool read = false;
      LoanTotals totals;
      std::vector<PendingLoan> pending;
    };
    // Both tasks use ctx and prefix by reference. The destructor of a future from std::async waits
    // for its task, so even when an exception leaves this block the tasks end before those objects
    // do. The futures must therefore stay declared after prefix.
    auto loans_read = std::async(std::launch::async, [&] {
      LoansRead out;
      out.read = data_->StreamLoans06(ctx, prefix, [&](const auto& r) { AddLoan(r, out.totals, out.pending); });
      return out;
    });

    if (auto f00 = data_->ReadForm00(ctx, prefix))
      identify(std::string(utils::TrimSpace(f00->nama_bpr)), std::string(utils::TrimSpace(f00->sandi_bpr)));
    else
      identify("", "");

    WorkpaperTab& k = w.kpmm;
    LapbulTotals t;
    if (auto rows = data_->ReadPositions(ctx, prefix, "01"))
      for (const auto& row : *rows) ApplyForm01(row.sandi_pos, row.jumlah, t, k);
    // Paid-up capital is what is authorised less what is unpaid: 1000 and 400 give 600. This runs
    // after the loop because the two rows may come in any order.
    if (t.authorised > 0) k.Set("modalDisetor", std::max(0.0, t.authorised - t.unpaid));

    const auto rows02 = data_->ReadPositions(ctx, prefix, "02");

    LoanTotals loans;
    bool form06_read = false;
    {
      // Waiting here joins the two reads; get also rethrows an exception from a task, which the
      // outer handler logs. Loans can be classified only now that both results are in.
      LoansRead got = loans_read.get();
      LoanTotals& read_totals = got.totals;
      const Collaterals coll = collateral_read.get();
      if (got.read) {
        for (const PendingLoan& l : got.pending) {
          const size_t row = AtmrRowOfLoan(l, coll);
          read_totals.amount[row] += l.baki_debet;
          read_totals.allowance[row] += l.ckpn;
        }
        loans = read_totals;
        form06_read = true;
      }
    }
    if (!(loans.loans > 0)) loans.loans = t.loans01;
    double* kol = loans.kol;
    // Without any classes the loan total is spread by fixed shares that add up to 1. A total of
    // 1,000,000 gives 940,000, 30,000, 15,000, 10,000 and 5,000, and the NPL allowance becomes 20%
    // of the last three, 6,000. kol points into loans, so these writes are seen by the later
    // steps.
    if (kol[1] == 0 && kol[2] == 0 && kol[3] == 0 && kol[4] == 0 && kol[5] == 0 && loans.loans > 0) {
      kol[1] = 0.94 * loans.loans;
      kol[2] = 0.03 * loans.loans;
      kol[3] = 0.015 * loans.loans;
      kol[4] = 0.01 * loans.loans;
      kol[5] = 0.005 * loans.loans;
      loans.ckpn_npl = 0.20 * (kol[3] + kol[4] + kol[5]);
    }

    static const char* kKap[] = {"", "lancar", "dpk", "kurangLancar", "diragukan", "macet"};
    static const char* kNpl[] = {"", "kreditLancar", "kreditDpk", "kreditKurangLancar", "kreditDiragukan",
                                 "kreditMacet"};
    for (int i = 1; i <= 5; ++i) {
      w.kap.Set(kKap[i], kol[i]);
      w.npl.Set(kNpl[i], kol[i]);
    }
    const double umum_wajib = 0.005 * kol[1];
    WorkpaperTab& p = w.ppka;
    p.Set("ppapUmumWajib", umum_wajib);
    // Takes the best source at hand: the allowance booked on classes 3 to 5, else what was formed
    // beyond the general part, else fixed rates on the three classes. With 40 formed and a general
    // part of 5, the second source gives 35.
    double ckpn_npl = 0;
    if (loans.ckpn_npl > 0)
      ckpn_npl = loans.ckpn_npl;
    else if (loans.dibentuk > umum_wajib)
      ckpn_npl = loans.dibentuk - umum_wajib;
    else
      ckpn_npl = 0.10 * kol[3] + 0.15 * kol[4] + 0.20 * kol[5];
    w.npl.Set("ckpnNpl", ckpn_npl);
    w.npl.Set("agunanDiperhitungkan", 0);
    // The loan total of required provision includes the class 1 part, which is taken out here. A
    // required 30 with a general 5 leaves 25. Without Form 06 the required total is zero, and the
    // floor keeps this from going negative.
    const double khusus = std::max(0.0, loans.wajib - umum_wajib);
    p.Set("ppapKhususWajib", khusus);
    // When no formed provision is reported, it is assumed to equal the required one.
    p.Set("ppapTelahDibentuk", loans.dibentuk > 0 ? loans.dibentuk : khusus + umum_wajib);
    w.ckpn.Set("ckpnKreditTotal", loans.ckpn_total);
    // The 80/20 split is an assumed share; Form 06 is summed here into a single allowance.
    w.ckpn.Set("ckpnKreditKolektif", 0.80 * loans.ckpn_total);
    w.ckpn.Set("ckpnKreditIndividual", 0.20 * loans.ckpn_total);

    // Total equity stands in for paid-up capital only when no position supplied one, so a reported
    // figure is not overwritten.
    if (k.N("modalDisetor") == 0 && t.equity > 0) k.Set("modalDisetor", t.equity);
    k.Set("ppapUmum", umum_wajib);

    WorkpaperTab& c = w.cash_ratio;
    WorkpaperTab& l = w.ldr;
    // The tests for a positive figure in this part leave the default paper's value alone when the
    // report has none.
    if (t.cash > 0) c.Set("kas", t.cash);
    if (t.placements > 0) c.Set("giroBankLain", t.placements);
    if (t.savings > 0) {
      c.Set("tabunganDpk", t.savings);
      l.Set("tabungan", t.savings);
    }
    if (t.deposits > 0) {
      // A quarter of the deposits is assumed to fall due within the month: 400 puts 100 in the
      // cash ratio, while the LDR below uses the full 400.
      c.Set("depositoJatuhTempo1Bln", 0.25 * t.deposits);
      l.Set("deposito", t.deposits);
    }
    if (t.other_liab > 0) c.Set("kewajibanSegeraLain", t.other_liab);
    if (loans.loans > 0) l.Set("totalKreditYangDiberikan", loans.loans);

    // Profit and loss.
    double op_in = 0, op_ex = 0, profit = 0, int_in = 0, int_ex = 0;
    if (rows02) {
      for (const auto& row : *rows02) {
        const std::string& code = row.sandi_pos;
        // Totals are assigned, so the last matching row wins, while the interest rows under "4101"
        // and "5101" are added up. The exact codes are tested first and cannot also land in those
        // sums.
        if (OneOf(code, {"4100000000", "4000000000"}))
          op_in = row.jumlah;
        else if (OneOf(code, {"5100000000", "5000000000"}))
          op_ex = row.jumlah;
        else if (OneOf(code, {"6000000000", "6100000000", "3105020000"}))
          profit = row.jumlah;
        else if (code.rfind("4101", 0) == 0)
          int_in += row.jumlah;
        else if (code.rfind("5101", 0) == 0)
          int_ex += row.jumlah;
      }
    }
    WorkpaperTab& r = w.rentabilitas;
    if (op_in > 0) r.Set("pendapatanOperasional", op_in);
    if (op_ex > 0) r.Set("biayaOperasional", op_ex);
    if (int_in > 0 || int_ex > 0) {
      r.Set("pendapatanBunga", int_in);
      r.Set("bebanBunga", int_ex);
      r.Set("pendapatanBungaBersih", int_in - int_ex);
    } else if (op_in > 0) {
      // No interest rows were found, so interest is estimated from the operating totals. Income of
      // 1000 and costs of 800 give 850, 280 and a net 570.
      r.Set("pendapatanBunga", 0.85 * op_in);
      r.Set("bebanBunga", 0.35 * op_ex);
      r.Set("pendapatanBungaBersih", std::max(0.0, 0.85 * op_in - 0.35 * op_ex));
    }
    // Loans, placements and cash together serve as the earning assets, and the same sum is used
    // below to estimate fixed assets.
    const double liquid_base = loans.loans + t.placements + t.cash;
    if (loans.loans > 0) r.Set("rataRataAsetProduktif", liquid_base);
    // Tests for non-zero instead of positive so that a loss is carried over too. The same figure
    // goes in before and after tax because one amount is read.
    if (profit != 0) {
      r.Set("labaSebelumPajak", profit);
      r.Set("labaSetelahPajak", profit);
    } else if (k.N("labaTahunBerjalan") > 0) {
      r.Set("labaSebelumPajak", k.N("labaTahunBerjalan"));
      r.Set("labaSetelahPajak", k.N("labaTahunBerjalan"));
    }
    // The bank's own figures only: the profile's placeholders would rate a bank on numbers
    // that are not its own, so a missing figure leaves its ratio empty and says so.
    if (t.total_assets > 0)
      r.Set("rataRataTotalAset", t.total_assets);
    else
      AppendNote(w, "Total aset (sandi 1000000000) tidak ditemukan di Lapbul: ROA tidak dihitung");
    if (t.equity > 0)
      r.Set("rataRataModalSendiri", t.equity);
    else
      AppendNote(w, "Total ekuitas (sandi 3000000000/3100000000) tidak ditemukan di Lapbul: ROE tidak dihitung");
    // Fixed assets that were not reported are taken as the rest of the total assets: 1000 in total
    // with 700 in loans, placements and cash leaves 300.
    if (t.fixed == 0 && t.total_assets > std::trunc(liquid_base)) t.fixed = t.total_assets - liquid_base;

    if (t.cash > 0) SetRow(w, "001", t.cash, 0);
    if (t.placements > 0) SetRow(w, "009", t.placements, t.placement_ckpn);
    if (t.fixed > 0) SetRow(w, "023", t.fixed, 0);
    if (t.foreclosed > 0) SetRow(w, "024", t.foreclosed, 0);
    if (t.abandoned > 0) SetRow(w, "025", t.abandoned, 0);
    if (t.other_assets > 0) SetRow(w, "026", t.other_assets, 0);
    if (form06_read) {
      // Writes all loan rows, zeros included, so no default amount remains beside the real ones.
      for (size_t i = 0; i < kLoanRowCount; ++i) SetRow(w, kLoanRows[i], loans.amount[i], loans.allowance[i]);
    } else {
      // Without Form 06 the loans outside class 5 are spread over five rows by shares that add up
      // to 1: a base of 1000 gives 400, 200, 200, 100 and 100. Class 5 is taken out first because
      // it has its own row, "022", set below.
      const double base = std::max(0.0, loans.loans - kol[5]);
      const double abase = std::max(0.0, loans.ckpn_total - loans.ckpn_npl);
      if (base > 0) {
        const std::pair<const char*, double> shares[] = {
            {"012", 0.40}, {"017", 0.20}, {"018", 0.20}, {"019", 0.10}, {"021", 0.10}};
        for (const auto& [code, share] : shares) SetRow(w, code, share * base, share * abase);
      }
      if (AtmrRow* row = RowOf(w, "022")) {
        if (kol[5] > 0) row->nominal = kol[5];
        if (loans.ckpn_npl > 0) row->ckpn = loans.ckpn_npl;
      }
    }

    // Needed even though saving calculates again, because a fill that is not stored also has to
    // return finished ratios.
    CalculateRasioWorkpaper(w);
    if (store) {
      try {
        SaveRasioWorkpaper(ctx, w);
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [TKS] Kertas kerja rasio {} tidak tersimpan: {}", periode, e.what());
      }
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [TKS] Isi kertas kerja rasio dari Lapbul {} gagal: {}", periode, e.what());
  }
  // Has an effect only when an error struck before the bank was identified above.
  identify("", "");
  return w;
}

// Pushes the posted paper, or the period's own paper when none was posted. A missing report or
// target table throws before anything is written to the report; once the report is written,
// failures on single history rows and on the final save are logged and the push still succeeds.
SyncToLapbulResult TksWorkpaperService::SyncRasioWorkpaperToLapbul(const Context& ctx, const std::string& periode,
                                                                  std::optional<TksRasioWorkpaper> posted) {
  const std::string key = StripDashes(utils::TrimSpace(periode));
  TksRasioWorkpaper w;
  if (posted) {
    w = std::move(*posted);
  } else {
    try {
      w = GetRasioWorkpaper(ctx, periode);
    } catch (const std::exception& e) {
      throw Wrap("gagal memuat kertas kerja rasio", e);
    }
  }
  // The ratios are derived afresh from the posted inputs before they go into the report.
  CalculateRasioWorkpaper(w);

  const TksService::Target t = svc_.getDB();
  // Only the month's own report: ratios written into another period's report would be read
  // as that period's.
  std::string prefix;
  if (data_ != nullptr) prefix = data_->FindReportForPeriod(ctx, key, Scope::SameMonth).prefix;
  if (prefix.empty())
    throw Error("tabel Lapbul Form 0008 (_lbi_2018_00_8) belum ditemukan di database " + t.pelaporan);
  const std::string table = prefix + "_lbi_2018_00_8";
  if (!data_->TableExists(ctx, t.pelaporan, table))
    throw Error("tabel " + table + " belum ada di database " + t.pelaporan);
  if (lapbul_ == nullptr) throw Error("koneksi database belum diinisialisasi");

  // Nine codes are sent even when their ratio is zero. The three added below go out only when
  // positive, so an uncalculated one leaves the report's own value untouched by this call.
  std::map<std::string, double> ratios = {
      {"0101", w.kpmm.N("rasioKpmm")},       {"0202", w.ppka.N("rasioPpka")},
      {"0203", w.npl.N("rasioNplNet")},      {"0204", w.npl.N("rasioNplGross")},
      {"0401", w.rentabilitas.N("roa")},     {"0402", w.rentabilitas.N("bopo")},
      {"0403", w.rentabilitas.N("nim")},     {"0501", w.ldr.N("ldr")},
      {"0502", w.cash_ratio.N("cashRatio")},
  };
  if (w.kpmm.N("rasioModalInti") > 0) ratios["0102"] = w.kpmm.N("rasioModalInti");
  if (w.kap.N("rasioKap") > 0) ratios["0201"] = w.kap.N("rasioKap");
  if (w.rentabilitas.N("roe") > 0) ratios["0404"] = w.rentabilitas.N("roe");
  // The report gets two decimals, while the history table and the answer keep the unrounded
  // values.
  std::map<std::string, double> rounded;
  for (const auto& [code, v] : ratios) rounded[code] = Rounded2(v);
  const int count = lapbul_->WriteRatios0008(ctx, prefix, rounded);

  // The history date: the paper's calculation date, else the period's own day or month end.
  std::string tanggal;
  std::vector<std::string> parts(1);
  for (char ch : w.tanggal_perhitungan) {
    if (ch == '/')
      parts.emplace_back();
    else
      parts.back() += ch;
  }
  // "30/06/2024" splits into three parts and becomes "2024-06-30". Any other number of parts falls
  // through to the period.
  if (parts.size() == 3) {
    tanggal = parts[2] + "-" + parts[1] + "-" + parts[0];
  } else if (key.size() > 7) {
    // A period with a day supplies the date itself: "20240630" becomes "2024-06-30".
    tanggal = key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + key.substr(6, 2);
  } else if (key.size() == 6) {
    const int last = LastDayOfMonth(NumberPart(key.substr(0, 4)), NumberPart(key.substr(4, 2)));
    char buf[16];
    // The fallback of 30 covers a month for which no last day is given; the two-digit format keeps
    // the date in its fixed width.
    std::snprintf(buf, sizeof buf, "%02d", last > 0 ? last : 30);
    tanggal = key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + buf;
  }
  // The history is optional: without a date or without the table it is skipped, and the push goes
  // on.
  if (!tanggal.empty() && t.pool && data_->TableExists(ctx, t.main, "ratio_history")) {
    for (const auto& [code, v] : ratios) {
      // The try sits inside the loop so that one refused ratio does not stop the others. The
      // upsert makes a repeated push on the same date replace the value where the table's key
      // matches.
      try {
        t.pool->Exec("INSERT INTO " + db::QuoteIdent(t.main, "ratio_history") +
                         " (`tanggal`, `kode_ratio`, `nilai_ratio`) VALUES (?, ?, ?) "
                         "ON DUPLICATE KEY UPDATE `nilai_ratio` = VALUES(`nilai_ratio`)",
                     {tanggal, code, v});
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [TKS] ratio_history {} {} tidak tersimpan: {}", tanggal, code, e.what());
      }
    }
  }
  // What was pushed is what the period's paper now says.
  try {
    SaveRasioWorkpaper(ctx, w);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [TKS] Kertas kerja rasio {} tidak tersimpan: {}", periode, e.what());
  }

  SyncToLapbulResult res;
  res.periode = key;
  res.table_name = table;
  res.total_updated = count;
  res.rasio_details = ratios;
  char msg[256];
  // snprintf cuts a message that outgrows the buffer instead of writing past it.
  std::snprintf(msg, sizeof msg, "Berhasil menyambungkan %d rasio keuangan TKS ke Pelaporan Lapbul Form 0008 (%s)",
                count, table.c_str());
  res.message = msg;
  return res;
}

}  // namespace rovalt::tks

namespace rovalt::tks {
namespace {

bool CoreTableExists(db::Pool& pool, const std::string& schema, const std::string& table) {
  auto rs = pool.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
                       {schema, table});
  return !rs.rows.empty() && rs.rows[0][0].value_or("0") != "0";
}

}  // namespace

// Looks for a stored paper of the given period, then for the most recently updated one of any
// period. The period found is returned with the paper, so a caller can tell that it got another
// one. Throws when there is no paper at all or its text does not decode.
TksWorkpaperService::StoredWorkpaper TksWorkpaperService::FindStoredWorkpaper(const Context& ctx,
                                                                             const std::string& periode) {
  const TksService::Target t = svc_.getDB();
  if (!t.pool) throw Error("database belum terkoneksi");
  bool exists = false;
  // A failed look-up counts as a missing table and leads to the same message.
  try {
    exists = CoreTableExists(*t.pool, t.main, "tks_laporan");
  } catch (const std::exception&) {
  }
  if (!exists) throw Error("tabel tks_laporan tidak ditemukan");
  const std::string table = db::QuoteIdent(t.main, "tks_laporan");
  const std::string stored = " WHERE `rasio_workpaper` IS NOT NULL AND `rasio_workpaper` <> ''";
  std::optional<db::Row> row;
  // A failed query leaves row empty, so the next one gets its turn. The deadline check stands
  // outside the try, so an expired request ends the search instead of being swallowed.
  const auto first = [&](const std::string& sql, const std::vector<db::Value>& args) {
    ctx.Check();
    try {
      auto rs = t.pool->Query(sql, args);
      if (!rs.rows.empty()) row = std::move(rs.rows[0]);
    } catch (const std::exception&) {
    }
  };
  const std::string key = StripDashes(utils::TrimSpace(periode));
  // The period is a beginning, not a pattern: its own wildcards match only themselves.
  std::string begins;
  for (char c : key) {
    if (c == '%' || c == '_' || c == '\\') begins += '\\';
    begins += c;
  }
  // An unfinished period finds the latest match: "2024" prefers "202412" to "202406". An empty one
  // goes straight to the fallback, as it would otherwise match everything.
  if (!key.empty())
    first("SELECT `periode`, `rasio_workpaper` FROM " + table + stored +
              " AND (`periode` = ? OR `periode` LIKE CONCAT(?, '%')) ORDER BY `periode` DESC LIMIT 1",
          {key, begins});
  if (!row)
    first("SELECT `periode`, `rasio_workpaper` FROM " + table + stored +
              " ORDER BY `updated_at` DESC, `periode` DESC LIMIT 1",
          {});
  if (!row) throw Error("kertas kerja TKS belum ditemukan");
  // The decoder's own message tells which byte of the stored text is wrong.
  json::Json j;
  try {
    j = json::Json::parse((*row)[1].value_or(""));
  } catch (const std::exception& e) {
    throw Error(e.what());
  }
  return StoredWorkpaper{(*row)[0].value_or(""), WorkpaperFromJson(j)};
}

// Reads the day's KPMM from ratio_history. A blank day, a missing table, no matching code and a
// failed query all give no value; a missing connection is the one case that throws here.
std::optional<double> TksWorkpaperService::HistoricalKpmm(const Context&, const std::string& month_end) {
  const TksService::Target t = svc_.getDB();
  if (!t.pool) throw Error("database belum terkoneksi");
  const std::string day(utils::TrimSpace(month_end));
  if (day.empty()) return std::nullopt;
  try {
    auto cols = t.pool->Query(
        "SELECT LOWER(column_name) FROM information_schema.columns WHERE table_schema = ? AND table_name = "
        "'ratio_history'",
        {t.main});
    if (cols.rows.empty()) return std::nullopt;
    bool has_id = false;
    // The names were lowered in the query, so a column called "ID" is recognised too.
    for (const auto& r : cols.rows) has_id = has_id || r[0].value_or("") == "id";
    // Only the rows of the day come back (a handful); the code rule is the shared one.
    auto rs = t.pool->Query("SELECT `kode_ratio`, `nilai_ratio` FROM " + db::QuoteIdent(t.main, "ratio_history") +
                                " WHERE `tanggal` = ?" + (has_id ? " ORDER BY `id`" : ""),
                            {day});
    std::optional<double> best;
    int best_rank = 0;
    for (const auto& r : rs.rows) {
      const int rank = lapbulsync::KpmmCodeRank(r[0].value_or(""));
      // A negative rank marks a code that is not KPMM. With an id column the first matching row in
      // id order stays. Without one the lowest rank wins, and of equal ranks the first row read:
      // ranks 2, 0, 0 end with the second row.
      if (rank < 0 || (best && (has_id || rank >= best_rank))) continue;
      // A NULL value is read as 0, and strtod also gives 0 for text that does not start with a
      // number, so neither throws.
      best = std::strtod(r[1].value_or("0").c_str(), nullptr);
      best_rank = rank;
    }
    return best;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace rovalt::tks
