/*
 * Generates a whole synthetic bank from a size and a seed, and derives its general-ledger journals
 * from it. GenerateBank draws customers, loans, collateral, savings and deposits, each from its
 * own random stream; loans get a complete plan of dues and dated events up front. LoanWalker
 * replays such a plan day by day to give balance, arrears and collectibility. BuildJournals reads
 * the finished bank, with LoanWalker and the same events, so the ledger follows from the accounts.
 * Lists of dues, events and moves must be in day order, because the readers go through them once.
 */
#include "model.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core_tks.h"
#include "dates.h"
#include "prng.h"

namespace rovalt::demobank {
namespace {

// The three numbers are passed whatever the format uses; printf ignores surplus arguments, so
// callers with one number pad with zeros. Code("%03d", 1, 0, 0) gives "001". Text beyond 39
// characters would be cut.
std::string Code(const char* fmt, int a, int b, int c) {
  char buf[40];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// Account numbers as the core writes them: mostly plain digits, some with dashes, spaces or an
// extra leading zero. Each stays unique once cleaned and stripped of leading zeros, because the
// office and product prefix has a fixed width.
std::string MessyAccount(Rng& r, const std::string& office, int product, int seq) {
  const std::string p = Code("%02d", product, 0, 0), n = Code("%06d", seq, 0, 0);
  const int form = static_cast<int>(r.Below(100));
  if (form < 5) return office + "-" + p + "-" + n;
  if (form < 7) return office + " " + p + " " + n;
  if (form < 9) return "0" + office + p + n;
  return office + p + n;
}

// Rounds half up for amounts of zero or more: with unit 100, 1250 becomes 1300 and 1249 becomes
// 1200.
int64_t RoundTo(int64_t v, int64_t unit) { return (v + unit / 2) / unit * unit; }

// One month's interest, rounded to 100. The rate is yearly in basis points, so the divisor is
// 10000 times 12 months: 60,000,000 at 1800 gives 900,000.
int64_t Interest(int64_t balance, int rate_bp) { return RoundTo(balance * rate_bp / 120000, 100); }

// Writes the loan's whole life into dues (what is owed when) and events (what happened when).
// Expects customer, plafond, rate and start to be set. The order of the random draws is part of
// the result: an added or removed draw changes the rest of this loan and the loans after it in the
// stream.
void PlanLoan(Rng& r, Loan& l, int start_day, int end_day) {
  static const int kTenors[] = {12, 18, 24, 36, 48, 60};
  l.tenor = r.Pick(kTenors);
  std::vector<int> due_days;
  for (int k = 1; k <= l.tenor; ++k) due_days.push_back(AddMonths(l.start, k));
  l.maturity = due_days.back();
  // Instalments are rounded up to a full 1000 and the last one takes the remainder, so the dues
  // add up to the plafond. 5,000,000 over 12 months gives eleven of 417,000 and a last one of
  // 413,000.
  const int64_t inst = (l.plafond / l.tenor + 999) / 1000 * 1000;
  for (int k = 0; k < l.tenor; ++k) {
    const int64_t amount = k + 1 < l.tenor ? inst : l.plafond - inst * (l.tenor - 1);
    l.dues.push_back({due_days[k], amount});
  }
  l.events.push_back({l.start, EventKind::kDisburse, l.plafond, 0});

  // Behaviour: most pay on time; some fall behind for a while, some go bad and are written off,
  // some pay off early, some are restructured or relaxed.
  const int behaviour = static_cast<int>(r.Below(1000));
  // The first instalment that goes unpaid, somewhere around the history.
  int k0 = -1;
  for (int k = 0; k < l.tenor; ++k) {
    if (due_days[k] >= start_day - 240 && k0 < 0 && r.Chance(300)) k0 = k;
  }
  // Without a hit the last instalment is the one that goes unpaid, so k0 is a valid index from
  // here on.
  if (k0 < 0) k0 = l.tenor - 1;
  const bool late = behaviour >= 780 && behaviour < 880;
  const bool bad = behaviour >= 880 && behaviour < 930;
  const bool payoff = behaviour >= 930 && behaviour < 970;
  // A restructuring needs room to play out before the end. A loan in this band whose first missed
  // due comes too late gets no flag at all and simply pays on time.
  const bool restructured = behaviour >= 970 && behaviour < 990 && due_days[k0] < end_day - 40;
  const bool relaxed = behaviour >= 990;
  const int missed = (late || restructured) ? static_cast<int>(r.Range(1, 5)) : 0;
  int payoff_day = -1;
  const int earliest_payoff = std::max(start_day, l.start + 20);
  // The day may fall after the last instalment; the loan then ends by its normal schedule and the
  // early payoff below is skipped.
  if (payoff && earliest_payoff <= end_day) payoff_day = static_cast<int>(r.Range(earliest_payoff, end_day));
  // 210 days after the first unpaid due the walker counts 211 days past due, so the loan is
  // already in class 5 when it is written off.
  const int writeoff_day = bad ? due_days[k0] + 210 : -1;

  int64_t paid = 0, owed = 0;
  for (int k = 0; k < l.tenor; ++k) {
    const int day = l.dues[k].day;
    if (day > end_day) break;
    if (payoff_day >= 0 && day >= payoff_day) break;
    if (bad && k >= k0) break;
    // Missed instalments pile up in owed, and the first instalment after the gap pays them along
    // with its own. If the gap reaches the end of the schedule or of the history, the arrears stay
    // open.
    if ((late || restructured) && k >= k0 && k < k0 + missed) {
      owed += l.dues[k].amount;
      continue;
    }
    if (restructured && owed > 0) {
      // Arrears are folded into the last instalment instead of being paid.
      const int r_day = day - 3;
      l.events.push_back({r_day, EventKind::kRestructure, 0, 0});
      if (r.Chance(150)) l.events.push_back({r_day + 10, EventKind::kCancelRestructure, 0, 0});
      // The negative due takes the arrears out of what has fallen due, so they drop to zero on
      // this day while the total stays the plafond. Two missed instalments of 417,000 give a due
      // of -834,000 here and 834,000 more on the last instalment.
      l.dues.push_back({r_day, -owed});
      // Index tenor - 1 is still the last instalment because the extra dues are appended behind it
      // and sorting waits until the loop is over. If this very instalment is the last, the payment
      // below picks up the raised amount.
      l.dues[l.tenor - 1].amount += owed;
      owed = 0;
    }
    const int64_t pay = l.dues[k].amount + owed;
    owed = 0;
    // Interest is taken on the principal before this payment, so paid must be raised only
    // afterwards.
    const int64_t bunga = Interest(l.plafond - paid, l.rate_bp);
    paid += pay;
    const bool last = paid >= l.plafond;
    l.events.push_back({day, last ? EventKind::kPayoff : EventKind::kPay, pay, bunga});
    if (last) l.closed_day = day;
  }
  if (payoff_day >= 0 && paid < l.plafond && l.closed_day < 0) {
    l.events.push_back({payoff_day, EventKind::kPayoff, l.plafond - paid,
                        Interest(l.plafond - paid, l.rate_bp)});
    l.closed_day = payoff_day;
  }
  if (bad && writeoff_day <= end_day) {
    const int64_t amount = l.plafond - paid;
    l.events.push_back({writeoff_day, EventKind::kWriteOff, amount, 0});
    int after = writeoff_day;
    // The check on the remaining days keeps the lower bound of the range from passing the upper
    // one. The same holds for the next step, which counts from the recovery day if there was one
    // and so comes after it.
    if (r.Chance(400) && after + 20 <= end_day) {
      after += static_cast<int>(r.Range(20, std::min<int64_t>(100, end_day - after)));
      l.events.push_back({after, EventKind::kRecovery, RoundTo(amount * r.Range(5, 20) / 100, 1000), 0});
    }
    if (r.Chance(300) && after + 30 <= end_day) {
      after += static_cast<int>(r.Range(30, std::min<int64_t>(200, end_day - after)));
      l.events.push_back({after, EventKind::kHapusTagih, 0, 0});
    }
  }
  if (relaxed && l.closed_day < 0) {
    l.events.push_back({static_cast<int>(r.Range(start_day, end_day)), EventKind::kRelax, 0, 0});
  }
  // Stable, so events of one day keep the order in which they were planned. LoanWalker moves a
  // single cursor through each list and matches on the exact day, so an entry out of order would
  // stop it.
  std::stable_sort(l.events.begin(), l.events.end(),
                   [](const LoanEvent& a, const LoanEvent& b) { return a.day < b.day; });
  std::stable_sort(l.dues.begin(), l.dues.end(),
                   [](const Due& a, const Due& b) { return a.day < b.day; });
}

// Upper bounds are inclusive: 90 days past due is still class 2, 91 is class 3, 121 is class 4 and
// 181 is class 5.
int KolFromDpd(int dpd) {
  if (dpd == 0) return 1;
  if (dpd <= 90) return 2;
  if (dpd <= 120) return 3;
  if (dpd <= 180) return 4;
  return 5;
}

}  // namespace

ScaleSize SizeFor(Scale scale, int months) {
  ScaleSize s{};
  switch (scale) {
    case Scale::kSmall: s = {2, 200, 100, 300, 40, 3}; break;
    case Scale::kMedium: s = {5, 20000, 8000, 30000, 2000, 6}; break;
    case Scale::kLarge: s = {10, 150000, 40000, 200000, 8000, 12}; break;
  }
  // A positive month count replaces the scale's own history length; zero or less keeps it.
  if (months > 0) s.months = months;
  return s;
}

// Fixed rather than taken from the clock, so one seed and size give the same bank whenever it is
// built. As a 31 December it also makes the year-end closing part of the history.
int EndDay() { return DaysFromCivil(2025, 12, 31); }

// Starts one day before the loan so that the first step handles the start day with its
// disbursement.
LoanWalker::LoanWalker(const Loan& loan) : loan_(loan), day_(loan.start - 1) {}

// Applies one day's dues and events, then recomputes the end-of-day state. Days must come one by
// one without gaps, since both cursors wait for an exact match.
void LoanWalker::Step(int day) {
  while (due_i_ < loan_.dues.size() && loan_.dues[due_i_].day == day) due_cum_ += loan_.dues[due_i_++].amount;
  while (ev_i_ < loan_.events.size() && loan_.events[ev_i_].day == day) {
    const LoanEvent& e = loan_.events[ev_i_++];
    switch (e.kind) {
      case EventKind::kPay:
      case EventKind::kPayoff: paid_ += e.pokok; break;
      case EventKind::kWriteOff:
        state_.writeoff_amount = e.pokok;
        state_.writeoff_day = day;
        break;
      case EventKind::kRecovery: recovered_ += e.pokok; break;
      case EventKind::kHapusTagih: waived_ = true; break;
      default: break;
    }
  }
  // The closing day itself still counts as existing, with a balance of zero; the loan is gone from
  // the day after. A written-off loan has no closing day and goes on existing with balance zero.
  const bool closed = loan_.closed_day >= 0 && day > loan_.closed_day;
  state_.exists = day >= loan_.start && !closed;
  const bool written_off = state_.writeoff_day >= 0;
  state_.balance = written_off ? 0 : loan_.plafond - paid_;
  state_.arrears = written_off || loan_.closed_day == day
                       ? 0
                       : std::clamp<int64_t>(due_cum_ - paid_, 0, state_.balance);
  // The first day in arrears counts as day 1. A write-off sets the arrears to zero but keeps
  // since_, so the days past due go on counting.
  if (state_.arrears > 0 && since_ < 0) since_ = day;
  if (state_.arrears == 0 && !written_off) since_ = -1;
  state_.dpd = since_ >= 0 ? day - since_ + 1 : 0;
  state_.kol = written_off ? 5 : KolFromDpd(state_.dpd);
  // Holds the first day of the current stretch in class 5; any better class clears it.
  if (state_.kol == 5 && state_.bad_since < 0) state_.bad_since = day;
  if (state_.kol < 5) state_.bad_since = -1;
  const int64_t inst = loan_.dues.empty() ? 1 : std::max<int64_t>(1, loan_.dues.front().amount);
  // Rounded up to whole instalments, measured by the first due: arrears of 834,000 at 417,000
  // count as 2, and one rupiah more as 3. The minimum of 1 above prevents a division by zero.
  state_.instalments_due = static_cast<int>((state_.arrears + inst - 1) / inst);
  state_.saldo_debius = written_off && !waived_ ? state_.writeoff_amount - recovered_ : 0;
}

// Goes forward only: asking for an earlier day returns the latest state reached. The reference is
// to the walker's own state, which the next call changes, so copy what must last.
const LoanDay& LoanWalker::At(int day) {
  while (day_ < day) Step(++day_);
  return state_;
}

// Two loans of the last months after all the others, from a stream of their own so that every
// other value keeps its draw: one paid off early in the last fortnight (well before maturity),
// one that misses an instalment and catches up in the fortnight, its collectibility improving.
// Any scale so shows both cases in the fortnight.
void AddFortnightLoans(Bank& b, Rng r, std::vector<int>& loan_seq) {
  for (int which = 0; which < 2; ++which) {
    Loan l;
    l.customer = static_cast<int>(r.Below(b.customers.size()));
    l.office = b.customers[l.customer].office;
    l.no = MessyAccount(r, b.offices[l.office], 1, ++loan_seq[l.office]);
    l.plafond = (which == 0 ? 60 : 24) * 1000000;
    l.rate_bp = 1800;
    l.tenor = which == 0 ? 24 : 12;
    // With the end on 31 December 2025 the starts are 28 May and 28 July, so instalments fall on
    // the 28th.
    l.start = AddMonths(b.end_day, which == 0 ? -7 : -5) - 3;
    const int64_t inst = (l.plafond / l.tenor + 999) / 1000 * 1000;
    for (int k = 1; k <= l.tenor; ++k)
      l.dues.push_back({AddMonths(l.start, k), k < l.tenor ? inst : l.plafond - inst * (l.tenor - 1)});
    l.maturity = l.dues.back().day;
    l.events.push_back({l.start, EventKind::kDisburse, l.plafond, 0});
    int64_t paid = 0;
    // Interest comes from the principal still open at the call, so payments must be made in day
    // order.
    auto pay = [&](int day, int64_t amount, EventKind kind) {
      l.events.push_back({day, kind, amount, Interest(l.plafond - paid, l.rate_bp)});
      paid += amount;
    };
    // The first loan pays six instalments of 2,500,000 and then the remaining 45,000,000 on 25
    // December. The second misses 28 November, stands at 28 days past due (class 2) on 25 December
    // and is back in class 1 on the 26th.
    const int payoff = b.end_day - 6, catch_up = b.end_day - 5;
    int64_t owed = 0;
    for (const Due& d : l.dues) {
      if (d.day > b.end_day) break;
      if (which == 0) {
        if (d.day >= payoff) break;
        pay(d.day, d.amount, EventKind::kPay);
      } else if (d.day > b.end_day - 45 && d.day <= catch_up) {
        owed += d.amount;  // unpaid until the catch-up
      } else {
        // The catch-up has to be paid before the later instalment, or that one's interest would be
        // worked out on too high a principal.
        if (owed > 0 && d.day > catch_up) pay(catch_up, owed, EventKind::kPay), owed = 0;
        pay(d.day, d.amount, EventKind::kPay);
      }
    }
    if (owed > 0) pay(catch_up, owed, EventKind::kPay);
    if (which == 0) {
      pay(payoff, l.plafond - paid, EventKind::kPayoff);
      l.closed_day = payoff;
    }
    std::stable_sort(l.events.begin(), l.events.end(), [](const LoanEvent& a, const LoanEvent& e) { return a.day < e.day; });
    b.loans.push_back(std::move(l));
  }
}

namespace {

// An id an old core let tellers type: one customer's with a stray "#" (its cleaned form names no
// customer as the core keys it). It holds savings with a balance at the end, so the month's
// customer forms meet it. (Ids that clean to one key stay out: the bank keeps them unique.)
void OddCustomerIds(Bank& b) {
  std::vector<bool> saver(b.customers.size(), false);
  for (const Savings& s : b.savings)
    if (SavingsBalance(s, b.end_day) > 0) saver[s.customer] = true;
  // Changes only the first such saver from index 10 on; with no match the ids stay as they are.
  for (size_t i = 10; i < b.customers.size(); ++i)
    if (saver[i]) {
      b.customers[i].id += "#";
      return;
    }
}

}  // namespace

// Fills the bank in dependency order: offices, customers, loans, then collateral over those loans,
// savings and deposits. An account takes the office of its customer. The two special steps at the
// end need the finished lists.
Bank GenerateBank(const ScaleSize& size, uint64_t seed) {
  Bank b;
  b.size = size;
  b.seed = seed;
  b.end_day = EndDay();
  // Counting back from the day after the end gives whole calendar months: three months before 1
  // January 2026 start on 1 October 2025.
  b.start_day = AddMonths(b.end_day + 1, -size.months);
  for (int d = b.start_day; d <= b.end_day; ++d) {
    if (IsMonthEnd(d)) b.month_ends.push_back(d);
    // One pass with a joined condition keeps the list ascending and free of duplicates where a
    // month end lies in the daily stretch.
    if (IsMonthEnd(d) || d > b.end_day - kDailyDays) b.daily_days.push_back(d);
  }
  for (int i = 0; i < size.offices; ++i) b.offices.push_back(Code("%03d", i + 1, 0, 0));

  const Rng root(seed);
  static const char* const kKota[] = {"0100", "0191", "0300", "0391", "0500", "0591"};
  Rng rc = root.Fork("customers");
  std::vector<int> per_office(size.offices, 0);
  for (int i = 0; i < size.customers; ++i) {
    Customer c;
    c.office = static_cast<int>(rc.Below(size.offices));
    const int seq = ++per_office[c.office];
    c.id = b.offices[c.office] + Code("%07d", seq, 0, 0);
    // The dash goes behind the three-digit office code: "0010000007" becomes "001-0000007".
    if (rc.Chance(30)) c.id.insert(3, "-");
    c.business = rc.Chance(150);
    c.kota = rc.Pick(kKota);
    b.customers.push_back(std::move(c));
  }

  Rng rl = root.Fork("loans");
  static const int64_t kPlafonds[] = {5, 10, 15, 20, 25, 30, 50, 75, 100, 150, 200, 300};
  std::vector<int> loan_seq(size.offices, 0);
  std::vector<int> debtors;  // customers who already have a loan
  for (int i = 0; i < size.loans; ++i) {
    Loan l;
    if (!debtors.empty() && rl.Chance(150)) {
      l.customer = debtors[rl.Below(debtors.size())];
    } else {
      l.customer = static_cast<int>(rl.Below(size.customers));
      debtors.push_back(l.customer);
    }
    const Customer& c = b.customers[l.customer];
    l.office = c.office;
    l.no = MessyAccount(rl, b.offices[l.office], 1, ++loan_seq[l.office]);
    l.plafond = rl.Pick(kPlafonds) * 1000000 * (c.business ? 4 : 1);
    l.rate_bp = static_cast<int>(rl.Range(12, 30)) * 100;
    if (rl.Chance(120)) {
      l.start = static_cast<int>(rl.Range(b.start_day, b.end_day - 1));
    } else {
      // Even the oldest start with the shortest tenor of 12 months matures inside the history: for
      // a history from 1 October 2025 that is 5 October 2024, maturing on 5 October 2025.
      l.start = AddMonths(b.start_day, -static_cast<int>(rl.Range(1, 11))) - static_cast<int>(rl.Range(0, 27));
    }
    PlanLoan(rl, l, b.start_day, b.end_day);
    b.loans.push_back(std::move(l));
  }

  // Collateral: most loans have their own; a few customers pledge one object for all their loans.
  Rng ra = root.Fork("collateral");
  static const char* const kKinds[] = {"4", "4", "5", "6", "7", "7", "3", "1"};
  // An ordered map, so that collateral is drawn customer by customer in a fixed order and the same
  // seed repeats it.
  std::map<int, std::vector<int>> loans_of;
  for (int i = 0; i < size.loans; ++i) loans_of[b.loans[i].customer].push_back(i);
  std::vector<int> col_seq(size.offices, 0);
  for (const auto& [cust, idx] : loans_of) {
    const bool shared = idx.size() > 1 && ra.Chance(400);
    std::vector<std::vector<int>> groups;
    if (shared) {
      groups.push_back(idx);
    } else {
      for (int li : idx) {
        if (ra.Chance(850)) groups.push_back({li});
      }
    }
    for (auto& g : groups) {
      Collateral col;
      col.office = b.loans[g.front()].office;
      col.id = "AG" + b.offices[col.office] + Code("%06d", ++col_seq[col.office], 0, 0);
      col.kind = ra.Pick(kKinds);
      int64_t total = 0;
      for (int li : g) total += b.loans[li].plafond;
      // 120 to 200 percent of the plafonds covered, to the nearest million: 25,000,000 at 130
      // percent is 32,500,000 and becomes 33,000,000.
      col.value = RoundTo(total * ra.Range(120, 200) / 100, 1000000);
      col.loans = g;
      b.collateral.push_back(std::move(col));
    }
  }

  Rng rs = root.Fork("savings");
  std::vector<int> sav_seq(size.offices, 0);
  for (int i = 0; i < size.savings; ++i) {
    Savings s;
    s.customer = static_cast<int>(rs.Below(size.customers));
    s.office = b.customers[s.customer].office;
    s.no = MessyAccount(rs, b.offices[s.office], 2, ++sav_seq[s.office]);
    s.open_day = rs.Chance(900) ? b.start_day - static_cast<int>(rs.Range(1, 2000))
                                : static_cast<int>(rs.Range(b.start_day, b.end_day));
    s.opening = RoundTo(static_cast<int64_t>(rs.Range(50, 50000)) * 1000, 1000);
    int64_t balance = s.opening;
    if (!rs.Chance(100)) {  // dormant accounts never move
      // At most one move a month, taken in month order, so the moves end up sorted by day as
      // SavingsBalance needs.
      for (int m = 0; m < size.months; ++m) {
        if (!rs.Chance(500)) continue;
        const int month_start = AddMonths(b.start_day, m);
        const int day = month_start + static_cast<int>(rs.Below(DaysInMonth(CivilFromDays(month_start).y, CivilFromDays(month_start).m)));
        if (day <= s.open_day || day > b.end_day) continue;
        int64_t amount = RoundTo(balance * rs.Range(5, 40) / 100 + 10000, 1000);
        // A withdrawal happens only if it is smaller than the balance, so the account never
        // reaches zero or below.
        if (rs.Chance(450) && amount < balance) amount = -amount;
        balance += amount;
        s.moves.push_back({day, amount});
      }
    }
    s.joint = rs.Chance(30);
    s.blocked = rs.Chance(40) ? RoundTo(s.opening / 2, 1000) : 0;
    s.rate_bp = static_cast<int>(rs.Range(50, 300));
    b.savings.push_back(std::move(s));
  }

  Rng rd = root.Fork("deposits");
  static const int kDepTenors[] = {1, 3, 6, 12};
  std::vector<int> dep_seq(size.offices, 0);
  for (int i = 0; i < size.deposits; ++i) {
    Deposit d;
    d.customer = static_cast<int>(rd.Below(size.customers));
    d.office = b.customers[d.customer].office;
    d.no = MessyAccount(rd, b.offices[d.office], 3, ++dep_seq[d.office]);
    d.tenor = rd.Pick(kDepTenors);
    d.open_day = rd.Chance(850) ? b.start_day - static_cast<int>(rd.Range(1, 700))
                                : static_cast<int>(rd.Range(b.start_day, b.end_day));
    d.nominal = static_cast<int64_t>(rd.Range(1, 500)) * 1000000;
    d.aro = rd.Chance(850);
    if (!d.aro) {
      // Without rollover the deposit ends at its first maturity inside the history. Opened on 15
      // January 2025 for 3 months, with a history from 1 October, it closes on 15 October; a
      // maturity after the end leaves it open.
      int mature = AddMonths(d.open_day, d.tenor);
      while (mature < b.start_day) mature = AddMonths(mature, d.tenor);  // rolled before the history
      if (mature <= b.end_day) d.close_day = mature;
    }
    d.joint = rd.Chance(30);
    d.blocked = rd.Chance(100) ? d.nominal : 0;
    d.rate_bp = static_cast<int>(rd.Range(400, 675));
    b.deposits.push_back(std::move(d));
  }
  // Comes after the collateral, so these two loans have none, and appends them, so the loan
  // indexes kept in the collateral stay right.
  AddFortnightLoans(b, root.Fork("kredit-dua-minggu"), loan_seq);
  OddCustomerIds(b);
  return b;
}

// Balance at the end of the day, its own moves included. Stopping at the first later move relies
// on their day order.
int64_t SavingsBalance(const Savings& s, int day) {
  if (day < s.open_day) return 0;
  int64_t v = s.opening;
  for (const auto& [d, amount] : s.moves) {
    if (d > day) break;
    v += amount;
  }
  return v;
}

// The closing day already counts as zero, matching the journal that pays the nominal out on that
// day.
int64_t DepositBalance(const Deposit& d, int day) {
  if (day < d.open_day || (d.close_day >= 0 && day >= d.close_day)) return 0;
  return d.nominal;
}

// Collects all movements per office and day first, then writes them out as journals: the opening
// balances, followed by day after day with the year-end closing and the month-end corrections.
// Each booking adds equal debits and credits, so every journal balances.
std::vector<Journal> BuildJournals(const Bank& b, const std::vector<RegisterBalance>& registers) {
  const int n = static_cast<int>(b.offices.size());
  const int days = b.end_day - b.start_day + 1;
  // Per office and day, the movement of each account as (debet, kredit).
  struct Move {
    std::map<std::string, std::pair<int64_t, int64_t>> lines;
    void Add(const std::string& perk, int64_t debet, int64_t kredit) {
      auto& l = lines[perk];
      l.first += debet;
      l.second += kredit;
    }
  };
  std::vector<Move> moves(static_cast<size_t>(n) * days);
  auto at = [&](int office, int day) -> Move* {
    // Days outside the history give null and callers skip them; what happened earlier is already
    // in the opening balances.
    if (day < b.start_day || day > b.end_day) return nullptr;
    return &moves[static_cast<size_t>(office) * days + (day - b.start_day)];
  };
  // Opening balances of the registers and the allowance, debit positive.
  std::vector<std::map<std::string, int64_t>> opening(n);
  // A balance's change of `delta` (debit positive) on `perk` against `against`. A change before
  // the history is part of the opening balance, which cash and capital take.
  auto book = [&](int office, int day, const std::string& perk, const std::string& against, int64_t delta) {
    if (delta == 0 || day > b.end_day) return;
    // Only the perk side is kept here; the opening journal finds the counterpart through cash and
    // capital.
    if (day < b.start_day) {
      opening[office][perk] += delta;
      return;
    }
    Move* m = at(office, day);
    if (delta > 0) m->Add(perk, delta, 0), m->Add(against, 0, delta);
    if (delta < 0) m->Add(against, -delta, 0), m->Add(perk, 0, -delta);
  };

  std::vector<int64_t> open_loans(n, 0), open_sav(n, 0), open_dep(n, 0);
  const int opening_day = b.start_day - 1;
  for (const Loan& l : b.loans) {
    LoanWalker w(l);
    if (l.start <= opening_day) {
      const LoanDay& s = w.At(opening_day);
      if (s.exists) open_loans[l.office] += s.balance;
    }
    for (const LoanEvent& e : l.events) {
      Move* m = at(l.office, e.day);
      if (m == nullptr) continue;
      switch (e.kind) {
        case EventKind::kDisburse: m->Add(kPerkKredit, e.pokok, 0), m->Add(kPerkKas, 0, e.pokok); break;
        case EventKind::kPay:
        case EventKind::kPayoff:
          m->Add(kPerkKas, e.pokok + e.bunga, 0);
          m->Add(kPerkKredit, 0, e.pokok);
          m->Add(kPerkPendBunga, 0, e.bunga);
          break;
        case EventKind::kWriteOff: m->Add(kPerkBebanHapus, e.pokok, 0), m->Add(kPerkKredit, 0, e.pokok); break;
        case EventKind::kRecovery: m->Add(kPerkKas, e.pokok, 0), m->Add(kPerkPendBunga, 0, e.pokok); break;
        default: break;  // off-balance events
      }
    }
    // The allowance follows the loan's balance and collectibility day by day: an expense as it
    // grows, released as it shrinks, gone once the loan is closed.
    LoanWalker a(l);
    int64_t held = 0;
    // Days before the history run through book() too, and their changes add up to the allowance at
    // the opening. Growth from 0 to 50,000 is a delta of -50,000: expense debited, allowance
    // credited.
    for (int d = l.start; d <= b.end_day; ++d) {
      const LoanDay& s = a.At(d);
      const int64_t v = s.exists ? LoanAllowance(s) : 0;
      book(l.office, d, kPerkCkpnKredit, kPerkBebanHapus, held - v);
      held = v;
      // Leaves only after the release of the remaining allowance has been booked.
      if (!s.exists) break;
    }
  }
  for (const RegisterBalance& r : registers) {
    int64_t held = r.at(opening_day);
    book(r.office, opening_day, r.perk, r.against, held);
    for (int d = b.start_day; d <= b.end_day; ++d) {
      const int64_t v = r.at(d);
      book(r.office, d, r.perk, r.against, v - held);
      held = v;
    }
  }
  for (const Savings& s : b.savings) {
    if (s.open_day <= opening_day) {
      // The opening amount is enough, since moves are drawn only within the history.
      open_sav[s.office] += s.opening;
    } else if (Move* m = at(s.office, s.open_day)) {
      m->Add(kPerkKas, s.opening, 0), m->Add(kPerkTabungan, 0, s.opening);
    }
    for (const auto& [day, amount] : s.moves) {
      Move* m = at(s.office, day);
      if (m == nullptr) continue;
      if (amount > 0) m->Add(kPerkKas, amount, 0), m->Add(kPerkTabungan, 0, amount);
      if (amount < 0) m->Add(kPerkTabungan, -amount, 0), m->Add(kPerkKas, 0, -amount);
    }
  }
  for (const Deposit& d : b.deposits) {
    if (d.open_day <= opening_day) {
      if (DepositBalance(d, opening_day) > 0) open_dep[d.office] += d.nominal;
    } else if (Move* m = at(d.office, d.open_day)) {
      m->Add(kPerkKas, d.nominal, 0), m->Add(kPerkDeposito, 0, d.nominal);
    }
    if (d.close_day >= 0 && d.close_day > opening_day && d.close_day > d.open_day) {
      if (Move* m = at(d.office, d.close_day)) m->Add(kPerkDeposito, d.nominal, 0), m->Add(kPerkKas, 0, d.nominal);
    }
  }

  // Every office books other assets and the two other liabilities at each month end (Forms 09,
  // 10 and 14 and their details), cash taking the difference.
  for (int o = 0; o < n; ++o) {
    // Amounts grow with the office number and balance: office 2 debits 4,000,000 and 1,000,000 and
    // credits 3,000,000 and 2,000,000.
    const int64_t k = o + 1;
    for (int day : b.month_ends) {
      if (Move* m = at(o, day)) {
        m->Add(kPerkAsetLainnya, 2000000 * k, 0);
        m->Add(kPerkKewajibanSegera, 0, 1500000 * k);
        m->Add(kPerkKewajibanLainnya, 0, 1000000 * k);
        m->Add(kPerkKas, 500000 * k, 0);
      }
    }
  }

  std::vector<Journal> out;
  for (int o = 0; o < n; ++o) {
    // Opening balances against paid-in capital, leaving the office a positive cash balance: the
    // capital covers the assets beside cash that the customers' funds do not.
    int64_t net = open_loans[o] - open_sav[o] - open_dep[o], assets = net;
    for (const auto& [perk, v] : opening[o]) net += v, assets += std::max<int64_t>(0, v);
    // Net never exceeds assets, so cash, equity minus net, is at least 1,000,000,000. Loans of 500
    // million, savings of 200, deposits of 100 and an allowance of 5 give net 195, assets 200,
    // equity 1,200 and cash 1,005; both sides total 1,505.
    const int64_t equity = std::max<int64_t>(0, assets) + 1000000000;
    Journal j{opening_day, o, "SA", "SALDO AWAL", {}};
    j.lines.push_back({kPerkKas, equity - net, 0});
    j.lines.push_back({kPerkKredit, open_loans[o], 0});
    j.lines.push_back({kPerkTabungan, 0, open_sav[o]});
    j.lines.push_back({kPerkDeposito, 0, open_dep[o]});
    for (const auto& [perk, v] : opening[o])
      if (v != 0) j.lines.push_back({perk, std::max<int64_t>(0, v), std::max<int64_t>(0, -v)});
    j.lines.push_back({kPerkModal, 0, equity});
    out.push_back(std::move(j));
  }
  // Income (class 4) and expense (class 5) movement of each office since the last closing.
  std::vector<std::map<std::string, int64_t>> profit(n);
  for (int d = 0; d < days; ++d) {
    const Civil day = CivilFromDays(b.start_day + d);
    for (int o = 0; o < n; ++o) {
      const Move& m = moves[static_cast<size_t>(o) * days + d];
      if (!m.lines.empty()) {
        Journal j{b.start_day + d, o, "UMM", "REKAP TRANSAKSI HARIAN", {}};
        for (const auto& [perk, dk] : m.lines) {
          j.lines.push_back({perk, dk.first, dk.second});
          // Kept credit positive, so income adds and expense subtracts. The day's own journal is
          // counted before the closing below, which therefore includes 31 December.
          if (perk[0] == '4' || perk[0] == '5') profit[o][perk] += dk.second - dk.first;
        }
        out.push_back(std::move(j));
      }
      if (day.m != 12 || day.d != 31) continue;
      // The year-end closing empties the income and expense accounts into last year's profit.
      Journal cls{b.start_day + d, o, "CLS", "TUTUP BUKU AKHIR TAHUN", {}};
      int64_t net = 0;
      for (const auto& [perk, credit] : profit[o]) {
        if (credit == 0) continue;
        // Posts each account's balance on the opposite side. Income of 900 and expense of 600 give
        // a debit of 900, a credit of 600 and a credit of 300 to last year's profit.
        cls.lines.push_back({perk, credit > 0 ? credit : 0, credit < 0 ? -credit : 0});
        net += credit;
      }
      profit[o].clear();
      if (cls.lines.empty()) continue;
      cls.lines.push_back({kPerkLabaTahunLalu, net < 0 ? -net : 0, net > 0 ? net : 0});
      out.push_back(std::move(cls));
    }
    if (IsMonthEnd(b.start_day + d)) {
      // A central posting keyed without an office and its reversal: headers whose office is
      // NULL, which leave every balance as it was.
      const int64_t amount = 100000 * day.m;
      // These two skip the profit totals, which stay right only because the pair cancels out.
      out.push_back({b.start_day + d, -1, "KOR", "SALAH POSTING", {{kPerkKas, amount, 0}, {kPerkPendBunga, 0, amount}}});
      out.push_back({b.start_day + d, -1, "KOR", "BATAL SALAH POSTING", {{kPerkPendBunga, amount, 0}, {kPerkKas, 0, amount}}});
    }
  }
  return out;
}

}  // namespace rovalt::demobank
