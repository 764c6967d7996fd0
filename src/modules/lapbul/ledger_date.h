#pragma once
// One reporting date's ledger balances as the ledger forms (01, 02, 01_1, 09, 10, 14, 00_18) read
// them, and the account-list grammar they share (00_18's cash-flow lists excepted): a
// copy of the balance cache's table for that date, in exact amounts, keyed by the report's own
// office codes whatever the source keys them by.
//
// On a date that carries the year-end closing journal ("CLS") the cache holds every income and
// expense account at 0 and the year's result moved into retained earnings; a December report
// would then show no result for the year. The copy undoes that day's closing journal, so it
// holds the balances as they stood before the closing. A date without a closing journal is
// taken as the cache holds it.
//
// A LedgerDate is immutable after Load and may be read from several tasks at once.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/acc_service.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul {

// One item of an account list: the account code to look up (trailing "*" and "%" dropped) and
// its sign.
struct AccountItem {
  std::string code;
  int sign = 1;
};

// Items split at ",", ";", CR and LF; blanks trimmed and empty items skipped. A leading "-"
// (blanks after it trimmed) subtracts; a code that still begins with "-" is negated once more, as
// the lookup does ("--102" adds 102). Items never stand for a range: "101*" is account 101.
std::vector<AccountItem> ParseAccountList(std::string_view list);

// The last day of the job's period. A bad period is reported under `key` as an error (its text
// after `lead`) before the failure is thrown on.
EndOfMonth PeriodEnd(const Job& job, const std::string& key, std::string_view lead = {});

class LedgerDate {
 public:
  // Loads `iso` (YYYY-MM-DD) through the job's balance cache. Throws rovalt::Error when the job
  // has no balance cache, when the load or a required read fails, and, when `required`, with
  // "saldo buku besar tanggal <iso> kosong" for a date without any balance.
  static LedgerDate Load(const Job& job, const std::string& iso, bool required);

  const std::string& iso() const { return iso_; }
  bool empty() const { return map_.saldo.empty(); }
  service::SaldoSource source() const { return map_.source; }

  // The exact balance of one account for a report office (`sandi_cabang`; "000" or "" the
  // whole bank). The code is trimmed; a leading "-" (and the blanks after it) negates, trailing
  // "*" and "%" are dropped. The whole bank falls back to "_<code>"; a missing entry is 0. On a
  // journal-sourced ledger an office is the sum of every core office code that reports under it.
  service::Amount Units(std::string_view office, std::string_view code) const;

  // The value of a parsed account list for an office, in whole rupiah (halves away from zero).
  // Exact: the items are summed as integers before the one rounding.
  int64_t Value(std::string_view office, const std::vector<AccountItem>& items) const;

  // Value of ParseAccountList(list).
  int64_t ListValue(std::string_view office, std::string_view list) const;

  // The cash-flow statement's own list grammar, bank-wide: only ";" separates (a comma is part
  // of a code), blanks trimmed, empty entries skipped, a leading "-" subtracts; each code reads
  // "000_<code>", and "_<code>" when that is 0 or missing; nothing else is dropped or changed.
  int64_t CashFlowListValue(std::string_view list) const;

  // Whole rupiah of an exact amount, halves away from zero.
  static int64_t Whole(__int128 units);

 private:
  // The balance of a code already stripped of the list grammar.
  service::Amount Lookup(std::string_view office, std::string_view code) const;
  service::Amount At(const std::string& key) const;

  std::string iso_;
  service::SaldoMap map_;
  // sandi_cabang → its kode_kantor codes, used when the source keys offices by the core's own code.
  std::map<std::string, std::vector<std::string>, std::less<>> core_code_;
};

}  // namespace rovalt::lapbul
