/*
 * Answers balances for one date by office and account code, as they stood before that day's
 * closing journal. Load fills the balance table, adds the closing entries back and maps the
 * report's office codes to the core's; the lookups after it only read. Balances sit under
 * "<office>_<account>", with "000_" and a bare "_" for the bank as a whole. Lookup finds one
 * balance, Units adds the sign rule for a single code, and Value sums a parsed list, while
 * CashFlowListValue follows list rules of its own. Sums stay in ledger units until Whole rounds
 * them once.
 */
#include "modules/lapbul/ledger_date.h"

#include <algorithm>
#include <vector>

#include "modules/common/saldo_amount.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::lapbul {
namespace {

constexpr unsigned kErrNoSuchTable = 1146;

bool MissingTable(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  return d && d->code() == kErrNoSuchTable;
}

void Add(service::SaldoTable& t, const std::string& key, service::Amount v) {
  t[key] += v;
}

}  // namespace

// For example "101; -102*, --103" gives 101 with the default sign, 102 with sign -1 and 103 with
// sign 1; items left with no code, such as "-" or "*", are dropped.
std::vector<AccountItem> ParseAccountList(std::string_view list) {
  std::vector<AccountItem> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(",;\r\n", start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = utils::TrimSpace(list.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    AccountItem a;
    if (item.starts_with('-')) {
      a.sign = -1;
      item = utils::TrimSpace(item.substr(1));
    }
    // The lookup's own rule: a leading "-" negates, trailing "*" and "%" are not part of the code.
    if (item.starts_with('-')) {
      a.sign = -a.sign;
      item = utils::TrimSpace(item.substr(1));
    }
    while (!item.empty() && (item.back() == '*' || item.back() == '%')) item.remove_suffix(1);
    if (item.empty()) continue;
    a.code = std::string(item);
    out.push_back(std::move(a));
  }
  return out;
}

EndOfMonth PeriodEnd(const Job& job, const std::string& key, std::string_view lead) {
  try {
    return ParseEndOfMonth(job.periode);
  } catch (const std::exception& e) {
    job.Report(key, "error", 100, std::string(lead) + e.what());
    throw;
  }
}

// Rounds halves away from zero. If a rupiah had 100 units, 249 would give 2, 250 would give 3 and
// -250 would give -3; negatives are turned positive first because integer division cuts towards
// zero.
int64_t LedgerDate::Whole(__int128 units) {
  const __int128 per = service::kAmountPerRupiah;
  const __int128 half = per / 2;
  return static_cast<int64_t>(units >= 0 ? (units + half) / per : -((-units + half) / per));
}

LedgerDate LedgerDate::Load(const Job& job, const std::string& iso, bool required) {
  if (!job.acc) throw Error("layanan saldo buku besar belum tersedia");
  const Target& t = *job.target;
  LedgerDate out;
  out.iso_ = iso;
  out.map_ = job.acc->GetSaldoMap(job.ctx, iso);
  job.ctx.Check();
  // With `required` false an empty ledger is a valid answer: later lookups find nothing and give
  // 0, and no closing entries are added.
  if (out.map_.saldo.empty()) {
    if (required) throw Error("saldo buku besar tanggal " + iso + " kosong");
    return out;
  }

  // Office codes both ways (the journal keys by kode_kantor, the report by sandi_cabang) and the
  // day's closing journal, undone on each account's own side: one read, or when that fails (a
  // core without one of the tables), each read on its own.
  const std::string offices_sql = "SELECT 0, kode_kantor, sandi_cabang, NULL FROM " +
                                  db::QuoteIdent(t.main_name, "app_kode_kantor");
  // The sum is the opposite of what the closing entry did: an account on the K side debited 500
  // lost 500, and d.debet - d.kredit gives +500 back. Accounts absent from perkiraan count as D
  // when the code begins with 1 or 5, else as K. The half-open date range takes in every time of
  // that day.
  const std::string closing_sql =
      "SELECT 1, m.kode_kantor, d.kode_perk, SUM(IF(IFNULL(p.d_or_k, IF(LEFT(d.kode_perk, "
      "1) IN ('1', '5'), 'D', 'K')) = 'D', d.kredit - d.debet, d.debet - d.kredit)) FROM " +
      db::QuoteIdent(t.main_name, "transaksi_detail") + " d JOIN " +
      db::QuoteIdent(t.main_name, "transaksi_master") + " m ON m.trans_id = d.master_id LEFT JOIN " +
      db::QuoteIdent(t.main_name, "perkiraan") +
      " p ON p.kode_perk = d.kode_perk WHERE m.kode_jurnal = 'CLS' AND "
      "m.tgl_trans >= ? AND m.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY) "
      "GROUP BY m.kode_kantor, d.kode_perk";
  std::vector<std::vector<std::optional<std::string>>> office_rows, closing;
  {
    BoundConn c = job.Acquire();
    try {
      for (auto& row :
           c->Query("(" + offices_sql + ") UNION ALL (" + closing_sql + ")", {iso, iso}).rows)
        (row[0] && *row[0] == "0" ? office_rows : closing).push_back(std::move(row));
    } catch (const std::exception&) {
      job.ctx.Check();
      office_rows.clear();
      closing.clear();
      try {
        office_rows = c->Query(offices_sql).rows;
      } catch (const std::exception& e) {
        job.ctx.Check();
        // A missing table only leaves the office codes untranslated; any other failure is thrown,
        // as it could hide codes that do exist.
        if (!MissingTable(e)) throw Wrap("Gagal membaca kode kantor", e);
      }
      try {
        closing = c->Query(closing_sql, {iso, iso}).rows;
      } catch (const std::exception& e) {
        job.ctx.Check();
        if (!MissingTable(e)) throw Wrap("Gagal membaca jurnal tutup buku tanggal " + iso, e);
      }
    }
  }
  std::map<std::string, std::string, std::less<>> sandi_of;
  for (const auto& row : office_rows) {
    if (!row[1] || !row[2]) continue;
    const std::string kode(utils::TrimSpace(*row[1]));
    const std::string sandi(utils::TrimSpace(*row[2]));
    if (kode.empty() || sandi.empty()) continue;
    std::vector<std::string>& codes = out.core_code_[sandi];
    // Kept unique since Lookup adds up the balances of these codes, and a repeated one would count
    // twice.
    if (std::find(codes.begin(), codes.end(), kode) == codes.end()) codes.push_back(kode);
    sandi_of.emplace(kode, sandi);
  }

  const bool journal = out.map_.source == service::SaldoSource::kJournal;
  size_t undone = 0;
  for (const auto& row : closing) {
    if (!row[2] || !row[3]) continue;
    const std::string account(utils::TrimSpace(*row[2]));
    service::Amount v = 0;
    if (account.empty() || service::ParseAmount(*row[3], v) != service::AmountParse::kOk || v == 0)
      continue;
    std::string office = row[1] ? std::string(utils::TrimSpace(*row[1])) : std::string();
    // A ledger not built from the journal is keyed by sandi_cabang, so the office is translated;
    // one with no entry keeps its own code.
    if (!journal && !office.empty()) {
      if (auto it = sandi_of.find(office); it != sandi_of.end()) office = it->second;
    }
    // Office "000" is the key of the total itself, which the next line adds to; adding here too
    // would count the amount twice.
    if (!office.empty() && office != "000") Add(out.map_.saldo, office + "_" + account, v);
    Add(out.map_.saldo, "000_" + account, v);
    Add(out.map_.saldo, "_" + account, v);
    ++undone;
  }
  if (undone > 0)
    ROVALT_LOG("📒 [LAPBUL] Jurnal tutup buku (CLS) tanggal {} dikembalikan: {} saldo perkiraan", iso,
               undone);
  return out;
}

service::Amount LedgerDate::At(const std::string& key) const {
  auto it = map_.saldo.find(key);
  return it == map_.saldo.end() ? 0 : it->second;
}

service::Amount LedgerDate::Lookup(std::string_view office, std::string_view code) const {
  if (code.empty()) return 0;
  office = utils::TrimSpace(office);
  const std::string tail = utils::Cat({"_", code});
  if (office.empty() || office == "000") {
    // The bare key is used only when the "000" key is absent; a stored zero is an answer.
    if (auto it = map_.saldo.find("000" + tail); it != map_.saldo.end()) return it->second;
    return At(tail);
  }
  if (map_.source == service::SaldoSource::kJournal) {
    if (auto codes = core_code_.find(office); codes != core_code_.end()) {
      service::Amount v = 0;
      for (const std::string& kode : codes->second) v += At(kode + tail);
      return v;
    }
  }
  return At(std::string(office) + tail);
}

// "-101*" gives the balance of 101 negated, still in ledger units and not rounded.
service::Amount LedgerDate::Units(std::string_view office, std::string_view code) const {
  std::string_view a = utils::TrimSpace(code);
  bool negate = false;
  if (a.starts_with('-')) {
    negate = true;
    a = utils::TrimSpace(a.substr(1));
  }
  while (!a.empty() && (a.back() == '*' || a.back() == '%')) a.remove_suffix(1);
  const service::Amount v = Lookup(office, a);
  return negate ? -v : v;
}

int64_t LedgerDate::Value(std::string_view office, const std::vector<AccountItem>& items) const {
  // Summing first and rounding once matters: at 100 units to the rupiah, 40 + 40 would give 1,
  // while rounding each would give 0.
  __int128 sum = 0;
  for (const AccountItem& a : items) {
    const __int128 v = Lookup(office, a.code);
    sum += a.sign < 0 ? -v : v;
  }
  return Whole(sum);
}

int64_t LedgerDate::ListValue(std::string_view office, std::string_view list) const {
  return Value(office, ParseAccountList(list));
}

// Reads the bank-wide balances only. Items part at ";" alone, and a "*", "%" or comma stays in the
// code.
int64_t LedgerDate::CashFlowListValue(std::string_view list) const {
  __int128 sum = 0;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = utils::TrimSpace(list.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    bool subtract = false;
    if (item.starts_with('-')) {
      subtract = true;
      item = utils::TrimSpace(item.substr(1));
    }
    if (item.empty()) continue;
    service::Amount v = At("000_" + std::string(item));
    // Here a zero under "000_" also leads to the bare key, unlike in Lookup.
    if (v == 0) v = At(utils::Cat({"_", item}));
    sum += subtract ? -static_cast<__int128>(v) : static_cast<__int128>(v);
  }
  return Whole(sum);
}

}  // namespace rovalt::lapbul
