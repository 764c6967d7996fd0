#pragma once
// The demo bank in memory: offices, customers, loans with their schedules and transactions,
// savings, deposits and collateral, all drawn from one seed. Balances on any day are derived
// from the same events that make the loan transactions and the journals, so the ledger and the
// account totals agree by construction.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace rovalt::demobank {

struct ScaleSize {
  int offices, customers, loans, savings, deposits, months;
};

// The sizes of a scale; months > 0 replaces its history length.
ScaleSize SizeFor(Scale scale, int months);

// The last day of the history: fixed, so a seed gives the same bank on any day it is run.
int EndDay();

enum class EventKind { kDisburse, kPay, kPayoff, kWriteOff, kRecovery, kHapusTagih, kRestructure,
                       kRelax, kCancelRestructure };

struct LoanEvent {
  int day;
  EventKind kind;
  int64_t pokok = 0;
  int64_t bunga = 0;
};

// An instalment falling due (a negative amount clears arrears when a loan is restructured).
struct Due {
  int day;
  int64_t amount;
};

struct Customer {
  std::string id;
  int office;
  bool business;
  std::string kota;
};

struct Loan {
  std::string no;
  int customer;
  int office;
  int64_t plafond;
  int start;
  int maturity;
  int tenor;
  int rate_bp;  // yearly interest in hundredths of a percent
  std::vector<Due> dues;
  std::vector<LoanEvent> events;  // by day
  int closed_day = -1;  // paid off
};

// One loan on one day.
struct LoanDay {
  bool exists = false;
  int64_t balance = 0;
  int64_t arrears = 0;
  int instalments_due = 0;  // unpaid instalments
  int dpd = 0;              // days past due
  int kol = 1;              // 1..5
  int64_t writeoff_amount = 0;
  int64_t saldo_debius = 0;
  int writeoff_day = -1;
  int bad_since = -1;  // first day at collectibility 5
};

// Walks one loan forward day by day; At() must be called with non-decreasing days.
class LoanWalker {
 public:
  explicit LoanWalker(const Loan& loan);
  const LoanDay& At(int day);

 private:
  void Step(int day);
  const Loan& loan_;
  int day_;
  size_t due_i_ = 0, ev_i_ = 0;
  int64_t due_cum_ = 0, paid_ = 0, recovered_ = 0;
  bool waived_ = false;
  int since_ = -1;
  LoanDay state_;
};

struct Savings {
  std::string no;
  int customer, office, open_day;
  int64_t opening;
  std::vector<std::pair<int, int64_t>> moves;  // (day, signed amount), by day, inside the history
  bool joint;
  int64_t blocked;
  int rate_bp;
};

struct Deposit {
  std::string no;
  int customer, office, open_day, tenor;
  int64_t nominal;
  int close_day = -1;
  bool aro, joint;
  int64_t blocked;
  int rate_bp;
};

struct Collateral {
  std::string id;
  int office;
  std::vector<int> loans;  // shared collateral backs several loans of one customer
  std::string kind;        // kre_kode_jenis_agunan code
  int64_t value;
};

// The fortnightly forms look back five weeks at most.
inline constexpr int kDailyDays = 35;

struct Bank {
  ScaleSize size;
  uint64_t seed;
  int start_day, end_day;       // the history, inclusive
  std::vector<int> month_ends;  // of the history, ascending
  // The month ends and each of the last kDailyDays days, ascending: the days the balances of
  // savings and deposits are kept for every account, and generation 1 keeps a dated snapshot.
  std::vector<int> daily_days;
  std::vector<std::string> offices;
  std::vector<Customer> customers;
  std::vector<Loan> loans;
  std::vector<Savings> savings;
  std::vector<Deposit> deposits;
  std::vector<Collateral> collateral;
};

Bank GenerateBank(const ScaleSize& size, uint64_t seed);

int64_t SavingsBalance(const Savings& s, int day);
int64_t DepositBalance(const Deposit& d, int day);

// Accounts of the chart that the generated journals move.
inline constexpr const char* kPerkKas = "10101";
inline constexpr const char* kPerkKredit = "10601";
inline constexpr const char* kPerkTabungan = "20201";
inline constexpr const char* kPerkDeposito = "20301";
inline constexpr const char* kPerkModal = "301";
inline constexpr const char* kPerkPendBunga = "40201";
inline constexpr const char* kPerkBebanHapus = "505";
inline constexpr const char* kPerkLabaTahunLalu = "3040102";
inline constexpr const char* kPerkAsetLainnya = "11910";
inline constexpr const char* kPerkKewajibanSegera = "201";
inline constexpr const char* kPerkKewajibanLainnya = "210";
inline constexpr const char* kPerkCkpnKredit = "10701";
inline constexpr const char* kPerkAyda = "10801";
inline constexpr const char* kPerkGiroBankLain = "10501";
inline constexpr const char* kPerkTabunganBankLain = "10502";
inline constexpr const char* kPerkDepositoBankLain = "10503";
inline constexpr const char* kPerkPinjamanBankUmum = "20701";
inline constexpr const char* kPerkPinjamanLainnya = "20703";

struct JournalLine {
  std::string kode_perk;
  int64_t debet, kredit;
};

struct Journal {
  int day;
  int office;  // -1: a header without an office (NULL), netting to nothing
  std::string kode_jurnal, keterangan;
  std::vector<JournalLine> lines;
};

// A register kept beside the customers' accounts (placements with other banks, borrowings,
// foreclosed collateral): its balance on account `perk` of `office` on any day (debit-normal
// positive, credit-normal negative), moved against `against`.
struct RegisterBalance {
  int office;
  std::string perk, against;
  std::function<int64_t(int day)> at;
};

// The opening balances (the day before the history), one journal per office and day with
// movement ("UMM") and, on 31 December, the closing journal ("CLS") that moves the office's
// income and expense balances into kPerkLabaTahunLalu; ordered by day then office (a day's
// closing after its movement), and on every month end a posting without an office together
// with its reversal. Every journal balances. The loans' allowance (LoanAllowance) and each of
// `registers` are booked day by day, so that the ledger equals them on every day of the history.
std::vector<Journal> BuildJournals(const Bank& bank, const std::vector<RegisterBalance>& registers = {});

}  // namespace rovalt::demobank
