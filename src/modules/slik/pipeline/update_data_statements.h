#pragma once
// The regulatory corrections of the data update step as data: one entry a statement, numbered
// 1..70 in the order they run inside the step's one transaction, each on one segment table.
//
// An entry reads as
//   UPDATE <table> AS t <join> SET <assignment> WHERE <condition>
//   DELETE t FROM <table> AS t <join> WHERE <condition>              (kDelete)
//   SELECT <columns> FROM <table> AS t <join> WHERE <condition>      (kAudit: read only)
// kD01Clean and kAkadClean are computed in the process (their texts stay empty). `prep`, when
// set, creates the per-run temporary table the statement joins and is run right before it.
// The SQL fragments are fixed texts with these tokens, expanded by ExpandUpdateDataSql:
//   {T:seg}     the back-quoted segment table of the instance, such as {T:slik_d01}
//   {db}        the back-quoted core-banking database name
//   {blank X}   X is NULL or empty after trimming; {empty X}: NULL or ""
//   {unusable X} NULL, "", "-", under 4 characters trimmed, or no ASCII letter or digit
//   {rule}, {rule k}, {rule r}  the restructuring transaction-code rule, bare or on an alias
//   {src}       the source of new contract numbers (one row per account: no_rekening, spk_baru)
//   {akad}      the contract-number column of kredit chosen for correction 50
// and "?" for a bound value (the bank code, or the report date in every "?").

#include <span>
#include <string>
#include <string_view>

namespace rovalt::slik::pipeline {

enum class UdKind { kUpdate, kDelete, kAudit, kD01Clean, kAkadClean };

// When an entry runs at all.
enum class UdGuard {
  kAlways,
  kBankCode,     // the bank code is not empty
  kAkadColumn,   // kredit has one of the contract-number columns
  kRestTable,    // <prefix>_slik_rest exists in the reporting database
  kNotHistory,   // SLIK_F01_KODE_SIFAT_MENGIKUTI_HISTORY_KREDIT_RESTRUK is not "YA"
};

enum class UdBind { kNone, kBankCode, kReportDate };

// What an audit-only entry records per row read. `columns` selects the key first, then the
// values the "%s" of `nilai_awal` and then of `nilai_baru` take, in that order.
struct UdAudit {
  std::string_view columns;
  std::string_view form_code;
  std::string_view table_name;
  std::string_view field_name;
  std::string_view tipe;
  std::string_view nilai_awal;  // "%s" each take the next column
  std::string_view nilai_baru;
  std::string_view keterangan;  // "%s" takes the key
};

struct UdStatement {
  int number;
  UdKind kind;
  std::string_view table;  // segment template name (alias t)
  std::string_view prep;   // CREATE TEMPORARY TABLE … run before, or ""
  std::string_view join;
  std::string_view assignment;
  std::string_view condition;
  UdGuard guard;
  UdBind bind;
  const UdAudit* audit;  // kAudit only
};

std::span<const UdStatement> UpdateDataStatements();

// The restructuring rule's text for `alias` ("" bare, else "k" or "r"); `widened` adds the
// codes 80..89.
std::string RestrukRule(bool widened, std::string_view alias);

// The fragment with its tokens expanded. `head` maps a template to its quoted table; a fixed
// name of this code, never input, for `akad_column`.
struct UdSqlContext {
  std::string pelaporan;   // reporting database name (checked by QuoteIdent)
  std::string prefix;      // table prefix
  std::string core_quoted; // back-quoted core-banking name
  bool widened = false;
  bool restruk_table = false;  // kretrans_restruk with no_spk_baru exists
  std::string akad_column;
};
std::string ExpandUpdateDataSql(std::string_view fragment, const UdSqlContext& c);

// The twenty currencies the regulator accepts, as an SQL list ('IDR', 'USD', …).
std::string_view AcceptedCurrencyList();

}  // namespace rovalt::slik::pipeline
