/*
 * Turns one savings or deposit row of the source query into an account row and, for joint
 * accounts, one share row per owner. SimpananRowBuilder is set up once per run with the report
 * date and its guarantee rate, and Build is then called for each streamed row. Rates, accruals and
 * rollovers come through the DepositLookups interface, which DepositoHelperLookups answers from
 * the helper that RunDs preloads first. Within Build the order matters: dates settle the rate to
 * compare with, a rollover may then replace dates and rates, and the accrual date depends on the
 * final maturity.
 */
#include "modules/scv/scv_ds_rows.h"

#include <algorithm>
#include <utility>

#include "pkg/utils/strings.h"

namespace rovalt::scv {

namespace {

constexpr std::string_view kNoDay = "19700101";
// The core's "no maturity" of a term fund.
constexpr std::string_view kOpenMaturity = "18991231";

// A source date as YYYYMMDD; a date-time text gives its day. Empty, zero-dated or unreadable
// texts give kNoDay.
std::string EightDigitDate(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  if (t.empty() || t.find("0000") != std::string_view::npos) return std::string(kNoDay);
  if (t.find('-') != std::string_view::npos) {
    // "2024-03-15 10:20:00" gives 20240315; a longer text without a space after the day gives
    // kNoDay.
    const bool day_only = t.size() == 10 || (t.size() > 10 && t[10] == ' ');
    const auto ymd = day_only ? ReadTanggal(t.substr(0, 10)) : std::nullopt;
    return ymd ? TanggalCompact(*ymd) : std::string(kNoDay);
  }
  if (t.size() == 8 && ReadTanggal(t)) return std::string(t);
  return std::string(kNoDay);
}

// A rollover's date as YYYY-MM-DD, or `fallback` when it names no day.
std::string IsoOr(std::string_view text, std::string_view fallback) {
  const auto ymd = ReadTanggal(text);
  return ymd ? TanggalIso(*ymd) : std::string(fallback);
}

// The earlier of two date texts compared as digits; `x` when they are the same day.
std::string Earlier(const std::string& x, const std::string& d) {
  // Dropping the dashes lets "20240315" be compared with "2024-03-20", since fixed-width year,
  // month and day sort as text in date order. The chosen text is returned in its own format,
  // dashes included or not.
  auto digits = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
  };
  return digits(x) <= digits(d) ? x : d;
}

// The comparison is strict: a rate equal to the limit stays in "1".
const char* Category(double rate, double lps) { return rate > lps ? "2.B" : "1"; }

}  // namespace

double DepositoHelperLookups::RateAt(const std::string& date) {
  return helper_.GetSukuBungaLPS(date);
}
int64_t DepositoHelperLookups::Accrual(const std::string& account, const std::string& date) {
  return helper_.HitungSaldoBungaAccrual(account, date);
}
Rollover DepositoHelperLookups::LastRollover(const std::string& account, const std::string& date) {
  return helper_.AmbilPerpanjanganTerakhir(account, date);
}
Rollover DepositoHelperLookups::NextRollover(const std::string& account, const std::string& date) {
  return helper_.AmbilPerpanjanganTerakhirBerikut(account, date);
}

// Members are initialised in the order the class declares them, so lookups_ and date_ must be
// declared before base_rate_. RateAt already runs here, so the lookups must be loaded by then, and
// a failure in it leaves no builder.
SimpananRowBuilder::SimpananRowBuilder(DepositLookups& lookups, TextCleaner name_safe,
                                       SimpananPrefixes prefixes, std::string report_date)
    : lookups_(lookups),
      name_safe_(std::move(name_safe)),
      prefixes_(std::move(prefixes)),
      date_(std::move(report_date)),
      base_rate_(lookups_.RateAt(date_)) {}

// Errors from the lookups or the readers pass to the caller; RunDs then ends the stream and fails
// the step without committing.
SimpananRow SimpananRowBuilder::Build(const utils::RowMap& row) const {
  const std::string account = name_safe_(ReadText(row, "no_rekening"));
  const std::string status = name_safe_(ReadText(row, "status_dana"));
  const std::string kind = ReadText(row, "jenis_simpanan");
  const std::string registered = EightDigitDate(ReadText(row, "tgl_register"));
  double rate = ReadNumber(row, "suku_bunga");

  // Only the reported number carries the prefix. The lookups below keep using the plain account,
  // so "01" before "123" reports "01123" but searches for "123".
  std::string reported = account;
  if (kind == "TAB" && !prefixes_.tab.empty()) reported = prefixes_.tab + account;
  if (kind == "DEP" && !prefixes_.dep.empty()) reported = prefixes_.dep + account;

  // Term funds are measured at their placement, the others at the report date.
  const bool term = status == "B";
  double lps = term ? lookups_.RateAt(registered) : base_rate_;
  std::string maturity = date_;
  if (term) {
    std::string m0 = EightDigitDate(ReadText(row, "tgl_jt"));
    // An open-ended term fund keeps the report date as its maturity.
    if (m0 != kOpenMaturity) maturity = std::move(m0);
  }
  // A placement after the report date is capped to that date.
  std::string start = Earlier(registered, date_);
  if (lps <= 0) lps = lookups_.RateAt(start);
  // After the fallback, so the category always agrees with the rate reported beside it.
  std::string category = Category(rate, lps);

  int64_t accrual = 0;
  db::Value accrual_date = db::Null{};
  if (kind == "DEP") {
    // The rollover in force: the last one up to the date, else the first after it; either way
    // its rate is the one the funds were rolled over at.
    Rollover roll = lookups_.LastRollover(account, date_);
    const bool last = roll != nullptr;
    if (!last) roll = lookups_.NextRollover(account, date_);
    if (roll) {
      rate = ReadNumber(*roll, "suku_bunga_lama");
      // A rollover already made by the report date supplies its new dates. If only a later one
      // exists, the funds were still in the earlier term, so its old dates apply.
      maturity = IsoOr(ReadText(*roll, last ? "tgl_jt_baru" : "tgl_jt_lama"), date_);
      start = Earlier(
          IsoOr(ReadText(*roll, last ? "tgl_registrasi_baru" : "tgl_registrasi_lama"), "1900-01-01"),
          date_);
      lps = lookups_.RateAt(start);
      if (rate > lps) category = "2.B";
    }
    // Runs for deposits without a rollover as well; other kinds keep accrual 0 and a NULL date.
    accrual = lookups_.Accrual(account, date_);
    const auto d = ReadTanggal(date_);
    const auto m = ReadTanggal(maturity);
    // Interest is dated no later than maturity: a report date of 2024-04-30 and a maturity of
    // 2024-04-12 give 2024-04-12. If either date cannot be read, the report date stands.
    accrual_date = d && m && *d > *m ? TanggalIso(*m) : date_;
  }

  std::string holder = name_safe_(ReadText(row, "nasabah_id"));
  if (holder.empty()) holder.push_back('1');  // the customer view's "no key"
  std::vector<std::string> co_holders;
  if (const std::string joint = ReadText(row, "joint_account"); !joint.empty()) {
    std::string_view rest = joint;
    bool first = true;
    while (true) {
      const size_t cut = rest.find(';');
      const std::string_view piece = rest.substr(0, cut);
      // The first piece is skipped because the main holder comes from nasabah_id. With holder
      // "A1", the list "A1;B2;;B2;A1" leaves only "B2".
      if (!first) {
        std::string co = name_safe_(piece);
        if (!co.empty() && co != holder &&
            std::find(co_holders.begin(), co_holders.end(), co) == co_holders.end()) {
          co_holders.push_back(std::move(co));
        }
      }
      first = false;
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  }
  const int64_t owners = 1 + static_cast<int64_t>(co_holders.size());

  SimpananRow out;
  if (owners > 1) {
    // Integer division leaves a remainder that goes to the main holder, so the shares add up to
    // 100: three owners get 34, 33 and 33.
    const int64_t each = 100 / owners;
    out.shares.reserve(co_holders.size() + 1);
    out.shares.push_back({std::string("D"), holder, reported, 100 - (owners - 1) * each});
    for (std::string& co : co_holders) {
      out.shares.push_back({std::string("D"), std::move(co), reported, each});
    }
  }

  // Both amounts are rounded before the smaller is taken, so the blocked amount never exceeds the
  // reported balance: 500 blocked on a balance of 300 is reported as 300.
  const int64_t balance = RoundWhole(ReadNumber(row, "saldo_akhir"));
  const int64_t blocked = RoundWhole(ReadNumber(row, "saldo_blokir"));
  // The values are bound by position, so their order must match kSimpananColumns.
  out.account = {std::string("D"),
                 std::string(owners > 1 ? "J" : "R"),
                 owners,
                 holder,
                 kind,
                 reported,
                 status,
                 start,
                 ReadText(row, "jenis_tingkat_bunga"),
                 rate,
                 RoundWhole(ReadNumber(row, "cashback")),
                 lps,
                 category,
                 balance,
                 std::min(balance, blocked),
                 ReadText(row, "alasan_blokir"),
                 accrual,
                 std::move(accrual_date),
                 maturity};
  return out;
}

}  // namespace rovalt::scv
