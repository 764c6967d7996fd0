#pragma once
// The statements of the default normalisation step as data: one entry a statement, in the order
// they run, each a set-based UPDATE of one core-banking table committed on its own.
//
// An entry reads as
//   UPDATE <core>.<table> AS t <join> SET <assignment> WHERE <condition>
// and, for an audited default, its entries as
//   SELECT … t.<key> … FROM <core>.<table> AS t WHERE <condition> GROUP BY t.<key>
// The SQL fragments are fixed texts with these tokens, expanded by ExpandDefaultSql:
//   {db}        the back-quoted core-banking database name
//   {clean X}   X without ".", "-", "/" and " " (X holds no braces)
//   {empty X}   X is NULL or the empty text
//   {kota}      the debtor's city column chosen by a setting (statement 28)
// and "?" for the one bound value of an entry whose input is bound (never a column name).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::slik::pipeline {

// When an entry runs at all.
enum class DefaultGuard {
  kAlways,
  kVariant,          // the setting SYS_KODE_VARIAN_QXB is not exactly "BPR_OKLUVENDARIMOS"
  kInit,             // SLK_SETTING_INISIALISASI_UPDATE_DATA, trimmed, upper-cased, is "YA"
  kInitIndependen,   // kInit, and SLIK_NILAI_AGUNAN_INDEPENDEN_SAMA_DENGAN_NILAI_AGUNAN_BANK "YA"
  kUnlessInitTidak,  // SLK_SETTING_INISIALISASI_UPDATE_DATA, trimmed, upper-cased, is not "TIDAK"
  kInputSet,         // the entry's input is not empty
};

// The value an entry takes from outside its own row.
enum class DefaultInput {
  kNone,
  kKtpCode,          // bound: "1" or "2", from css_kode_jenis_identitas
  kPenjaminDefault,  // bound: CSS_KODE_IDENTITAS_PENJAMIN_DEFAULT, also when empty
  kKotaKabColumn,    // {kota}: kota_kab when SLIK_D01_KOTA_KAB_MENGACU_KE_KOTA_KAB_USAHA is
                     // "YA", else kota_kab_usaha
  kBankCode,         // bound: LBI_SANDI_BANK, else sandi_bank of the first app_kode_kantor row
  kKabDefault,       // bound: CSS_SETTING_KODE_KAB_DEFAULT
};

// One audited default: what each changed key's audit entry says.
struct DefaultAudit {
  int number;                    // 1..10
  std::string_view form_code;    // "D01", "K01", "F01", "D01/D02"
  std::string_view key_column;   // nasabah_id or no_rekening
  std::string_view field;        // the column the default fills
  std::string_view nilai_awal;   // "" or "4599 / Kosong"
  std::string_view nilai_baru;   // the default written
  std::string_view keterangan;   // "%s" takes the key
};

struct DefaultStatement {
  std::string_view number;      // "1".."90"; "18m" and "19m" are the two sector mappings
  int group;                    // the progress percent written before the group's first entry
  std::string_view table;       // the core table changed (alias t)
  std::string_view join;        // further tables joined to t, or ""
  std::string_view assignment;  // SET clause
  std::string_view condition;   // WHERE clause: which rows change
  DefaultGuard guard;
  DefaultInput input;
  int audit;                    // 0, or the DefaultAudit number taken right before it
};

struct DefaultGroup {
  int percent;
  std::string_view message;
  int times;  // how many times the message is written in a row
};

std::span<const DefaultStatement> DefaultStatements();
std::span<const DefaultGroup> DefaultGroups();
std::span<const DefaultAudit> DefaultAudits();
// The audit of `number`, or nullptr.
const DefaultAudit* FindDefaultAudit(int number);

// For an entry without a join, the condition that a row would really change (db::ChangesAny of
// its assignment, in parentheses): some column the assignment sets does not already hold its new
// value byte for byte (NULL-safe). "" for an entry
// with a join (a row may meet several joined rows, and which of them gives the value stays the
// server's first) and for an assignment this code cannot take apart. Expanded as
// ExpandDefaultSql does; a "?" in it takes the entry's bound value once more.
std::string DefaultChangeClause(const DefaultStatement& s, const std::string& db_quoted,
                                std::string_view kota = "kota_kab_usaha");

// The statements of one run (those whose guard held), in their order, grouped into passes: each
// pass is one UPDATE of one table, its members' indexes into `run` in their order. A statement
// without join and audit, setting one column, joins the latest pass of its table when it may run
// there instead of at its own place: every statement it is moved past neither writes what it
// reads or writes nor reads what it writes, and none is an audited default (those keep their
// place: a stop before one finds every statement before it written and none after). Every other
// statement is a pass of its own. `kota` as for ExpandDefaultSql.
std::vector<std::vector<size_t>> PlanDefaultPasses(const std::vector<const DefaultStatement*>& run,
                                                   std::string_view kota = "kota_kab_usaha");

// Whether `s` may share a pass with others (see PlanDefaultPasses).
bool DefaultJoinsPass(const DefaultStatement& s, std::string_view kota = "kota_kab_usaha");

// The fragment with its tokens expanded. `db_quoted` is the back-quoted core name; `kota` the
// column for {kota} (a fixed name of this code, never input).
std::string ExpandDefaultSql(std::string_view fragment, const std::string& db_quoted,
                             std::string_view kota = "kota_kab_usaha");

}  // namespace rovalt::slik::pipeline
