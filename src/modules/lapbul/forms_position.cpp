#include "modules/lapbul/forms_position.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "modules/common/saldo_amount.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/ledger_date.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::lapbul {
namespace {

constexpr size_t kChunk = 1000;
constexpr size_t kNameChars = 30;

// What sets the three forms apart.
struct FormShape {
  const char* form;          // "09"
  const char* detail_label;  // "09.1" (messages); empty: no detail
  const char* detail_table;  // "09_1"
  const char* others_pos;    // the position its detail breaks down
  const char* setting;       // turns listing by account on
  const char* keep;          // WHERE of the rows a run deletes
  bool report_list_first;    // Form 09: the report's own list wins over the template's
  bool numbered;             // Form 09: ids from max(id, 13) + 1 and no_urut = id
  bool from_template;        // Forms 09, 14: positions from the template; Form 10: its own rows
  const char* done;
};

constexpr FormShape kForm09 = {"09", "09.1", "09_1", "1299990000", "APP_SETTING_DAFTAR_ASET_LAINNYA_RINCI",
                          "id > 13 OR id < 1 OR id IS NULL OR sandi_kantor IS NULL OR sandi_kantor <> '001'",
                          true, true, true, "✅ Form 09 & 09.1 selesai dihitung dan disimpan."};
constexpr FormShape kForm10 = {"10", "", "", "", "",
                          "sandi_kantor IS NULL OR sandi_kantor <> '001'",
                          false, false, false, "✅ Form 10 selesai dihitung dan disimpan."};
constexpr FormShape kForm14 = {"14", "14.1", "14_1", "2299990000", "APP_SETTING_LIABILITAS_LAINNYA_RINCI",
                          "sandi_kantor IS NULL OR sandi_kantor <> '001' OR id > 22 OR id IS NULL",
                          false, false, true, "✅ Form 14 & 14.1 selesai dihitung."};

struct Position {
  int64_t id = 0;
  std::string sandi_pos, deskripsi, kode_perk;
};

std::string Text(const std::optional<std::string>& v) { return v ? *v : std::string(); }
std::string Trimmed(const std::optional<std::string>& v) {
  return v ? std::string(utils::TrimSpace(*v)) : std::string();
}

service::Amount AmountOf(const std::optional<std::string>& v) {
  service::Amount a = 0;
  if (!v || service::ParseAmount(utils::TrimSpace(*v), a) != service::AmountParse::kOk) return 0;
  return a;
}

// The columns the table has, read fresh: a report table created a moment ago must be seen.
std::set<std::string> Columns(const Job& job, const std::string& schema, const std::string& table) {
  BoundConn c = job.Acquire();
  std::set<std::string> out;
  for (const auto& row : c->Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                  "TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                  {schema, table})
                             .rows)
    if (row[0]) out.insert(*row[0]);
  if (out.empty()) throw Error("tabel " + schema + "." + table + " tidak ditemukan");
  return out;
}

// The SELECT of the positions from one template table (alias t); the report's own list beside.
std::string TemplatePositions(const std::string& report, const std::string& tpl) {
  return "SELECT t.id, t.sandi_pos, t.deskripsi, t.kode_perk, (SELECT r.kode_perk FROM " + report +
         " r WHERE r.sandi_kantor = '001' AND r.sandi_pos = t.sandi_pos AND TRIM(IFNULL(r.kode_perk, "
         "'')) <> '' ORDER BY r.id LIMIT 1) FROM " + tpl +
         " t WHERE t.sandi_kantor = '001' AND TRIM(IFNULL(t.sandi_pos, '')) <> ''";
}

// The positions of the run. Forms 09 and 14 take the template of the reporting database when it
// holds a row, else the core's, and read it in the same statement as that choice; when that
// statement fails, the core's is read when the reporting copy does not exist, else the choice
// is made on its own first.
std::vector<Position> ReadPositions(const Job& job, const FormShape& s, const std::string& report) {
  const Target& t = *job.target;
  BoundConn c = job.Acquire();
  db::ResultSet rs;
  if (s.from_template) {
    const std::string name = "lbi_2018_" + std::string(s.form);
    const std::string rep_tpl = db::QuoteIdent(t.reporting_name, name);
    const std::string main_tpl = db::QuoteIdent(t.main_name, name);
    try {
      rs = c->Query(utils::Cat({"(", TemplatePositions(report, rep_tpl), ") UNION ALL (",
                                TemplatePositions(report, main_tpl), " AND NOT EXISTS (SELECT 1 FROM ", rep_tpl,
                                ")) ORDER BY 1"}));
    } catch (const std::exception& e) {
      job.ctx.Check();
      // A reporting copy that does not exist leaves the core's; else the choice is asked first.
      const std::string tpl =
          IsMissingTable(e, t.reporting_name, name) ||
                  !CheckTableHasData(job.ctx, *t.pool, t.reporting_name, name)
              ? main_tpl
              : rep_tpl;
      rs = c->Query(TemplatePositions(report, tpl) + " ORDER BY t.id");
    }
  } else {
    rs = c->Query("SELECT id, sandi_pos, deskripsi, kode_perk, NULL FROM " + report +
                  " WHERE sandi_kantor = '001' AND TRIM(IFNULL(sandi_pos, '')) <> '' ORDER BY id");
  }
  std::vector<Position> out;
  for (const auto& row : rs.rows) {
    Position p;
    p.id = row[0] ? std::atoll(row[0]->c_str()) : 0;
    p.sandi_pos = Text(row[1]);
    p.deskripsi = Text(row[2]);
    const std::string tpl_list = Trimmed(row[3]);
    const std::string own_list = Trimmed(row[4]);
    if (s.report_list_first)
      p.kode_perk = !own_list.empty() ? own_list : tpl_list;
    else
      p.kode_perk = !tpl_list.empty() ? tpl_list : own_list;
    out.push_back(std::move(p));
  }
  return out;
}

// A deduction position ("-/-") holds the amount without its sign.
int64_t Stored(const Position& p, int64_t v) {
  return p.deskripsi.find("-/-") != std::string::npos && v < 0 ? -v : v;
}

struct NewRow {
  std::string kantor;
  const Position* pos;
  int64_t amount;
};

// --- detail of the "others" position --------------------------------------------------------

struct DetailRow {
  std::string kantor, uraian;
  int64_t jumlah;
};

// Whether the form's setting lists the "others" position by account ("YA", any case).
bool ListsByAccount(const Job& job, const FormShape& s) {
  if (!job.sysparam) return false;
  std::string upper(utils::TrimSpace(job.sysparam->GetVal(job.ctx, s.setting)));
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper == "YA";
}

// Rewrites the detail table from the form's rows as the transaction on `c` has just left them.
void WriteDetail(const Job& job, const FormShape& s, const LedgerDate& ledger, db::Conn& c,
                 bool by_account) {
  const Target& t = *job.target;
  const std::string report = db::QuoteIdent(t.reporting_name, job.prefix + "_lbi_2018_" + s.form);
  const std::string detail =
      db::QuoteIdent(t.reporting_name, job.prefix + "_lbi_2018_" + s.detail_table);

  // Each office's sum and its "others" row (the one with the smallest id), and whether the
  // detail holds rows to delete, in one read.
  struct Office {
    std::string kantor;
    service::Amount sum = 0;
    bool has_others = false;
    service::Amount others = 0;
    std::string others_list;
  };
  std::vector<Office> offices;
  bool detail_has_rows = false;
  {
    const std::string pos(s.others_pos);
    auto rs = c.Query(
        "SELECT d.has, g.sandi_kantor, g.total, g.oid IS NOT NULL, o.jumlah, o.kode_perk FROM "
        "(SELECT EXISTS (SELECT 1 FROM " + detail + ") AS has) d LEFT JOIN (SELECT sandi_kantor, "
        "SUM(jumlah) AS total, MIN(IF(sandi_pos = ?, id, NULL)) AS oid FROM " + report +
        " WHERE sandi_kantor IS NOT NULL AND sandi_kantor <> '' GROUP BY sandi_kantor) g ON 1 = 1 "
        "LEFT JOIN " + report + " o ON o.id = g.oid AND o.sandi_kantor = g.sandi_kantor AND "
        "o.sandi_pos = ? ORDER BY g.sandi_kantor",
        {pos, pos});
    for (const auto& row : rs.rows) {
      detail_has_rows = detail_has_rows || (row[0] && *row[0] == "1");
      if (!row[1]) continue;
      if (!offices.empty() && offices.back().kantor == *row[1]) continue;  // a repeated id
      Office& o = offices.emplace_back();
      o.kantor = *row[1];
      o.sum = AmountOf(row[2]);
      if (row[3] && *row[3] == "1") {
        o.has_others = true;
        o.others = AmountOf(row[4]);
        o.others_list = Trimmed(row[5]);
      }
    }
  }

  // The detail accounts under a code, read once per code.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> accounts;
  auto accounts_of = [&](const std::string& code) -> const std::vector<std::pair<std::string, std::string>>& {
    auto it = accounts.find(code);
    if (it != accounts.end()) return it->second;
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& row : c.Query("SELECT kode_perk, nama_perk FROM " +
                                       db::QuoteIdent(t.main_name, "perkiraan") +
                                       " WHERE kode_perk LIKE ? AND g_or_d = 'd' ORDER BY kode_perk",
                                   {code + "%"})
                               .rows)
      if (row[0]) list.emplace_back(*row[0], Text(row[1]));
    return accounts.emplace(code, std::move(list)).first->second;
  };

  std::vector<DetailRow> rows;
  for (const Office& o : offices) {
    if (!o.has_others) continue;
    const int64_t others = LedgerDate::Whole(o.others);
    // others ≥ a quarter of the office's sum, in exact amounts
    const __int128 four_others = static_cast<__int128>(others) * 4 * service::kAmountPerRupiah;
    if (others <= 0 || four_others < static_cast<__int128>(o.sum)) continue;
    bool listed = false;
    if (by_account && !o.others_list.empty()) {
      for (const auto& [code, name] : accounts_of(o.others_list)) {
        const int64_t balance = LedgerDate::Whole(ledger.Units(o.kantor, code));
        if (balance <= 0) continue;
        rows.push_back({o.kantor, CutCharacters(name, kNameChars), balance});
        listed = true;
      }
    }
    if (!listed) rows.push_back({o.kantor, "Lainnya", others});
  }

  // DELETE, not TRUNCATE: a TRUNCATE would commit on its own and could not be rolled back.
  if (detail_has_rows) c.Exec("DELETE FROM " + detail);
  for (size_t at = 0; at < rows.size(); at += kChunk) {
    const size_t end = std::min(rows.size(), at + kChunk);
    std::string sql = "INSERT INTO " + detail + " (flag_detail, sandi_kantor, uraian, jumlah) VALUES ";
    std::vector<db::Value> args;
    for (size_t i = at; i < end; ++i) {
      sql += i == at ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
      args.insert(args.end(), {std::string("D01"), rows[i].kantor, rows[i].uraian, rows[i].jumlah});
    }
    c.Exec(sql, args);
  }
}

// The report table as a run finds it: whether it holds rows the run drops, whether it holds
// rows the run keeps, and the largest id of those.
struct TableState {
  bool drop = false, keep = false;
  int64_t top = 0;
};

TableState ReadState(db::Conn& c, const FormShape& s, const std::string& report) {
  const std::string dropped = "IFNULL((" + std::string(s.keep) + "), 0)";
  auto rs = c.Query("SELECT IFNULL(SUM(" + dropped + "), 0) > 0, IFNULL(SUM(NOT " + dropped +
                    "), 0) > 0, IFNULL(MAX(IF(" + dropped + ", NULL, id)), 0) FROM " + report);
  TableState out;
  if (rs.rows.empty()) return out;
  const auto& row = rs.rows[0];
  out.drop = row[0] && *row[0] == "1";
  out.keep = row[1] && *row[1] == "1";
  out.top = row[2] ? std::atoll(row[2]->c_str()) : 0;
  return out;
}

// --- the form -----------------------------------------------------------------------------

// A failure of the detail, told apart from the form's own in the one transaction of both.
struct DetailFailure : Error {
  using Error::Error;
};

void Run(const Job& job, const FormShape& s) {
  const std::string key = s.form;
  const EndOfMonth eom = PeriodEnd(job, key);
  try {
    const Target& t = *job.target;
    if (!t.pool) throw Error("database utama belum terhubung");
    const std::string table_name = job.prefix + "_lbi_2018_" + s.form;
    const std::string report = db::QuoteIdent(t.reporting_name, table_name);
    job.Report(key, "processing", 5, "Inisialisasi tabel Form " + key + "...");
    const std::set<std::string> columns = Columns(job, t.reporting_name, table_name);

    std::vector<Position> positions;
    try {
      positions = ReadPositions(job, s, report);
    } catch (const std::exception& e) {
      job.ctx.Check();
      throw Wrap("Gagal membaca posisi Form " + key, e);
    }
    const LedgerDate ledger = LedgerDate::Load(job, eom.iso, true);

    std::vector<std::string> offices = GetKantorList(job);
    if (offices.empty() && s.from_template) offices.push_back("001");
    job.Report(key, "processing", 30, "Menghitung saldo perkiraan Form " + key + "...");

    // Everything is computed before the table is touched.
    std::vector<std::pair<const Position*, int64_t>> head;  // the kept "001" rows
    std::vector<NewRow> added;
    for (const std::string& raw : offices) {
      const std::string kantor(utils::TrimSpace(raw));
      for (const Position& p : positions) {
        const int64_t amount = Stored(p, ledger.ListValue(kantor, p.kode_perk));
        if (kantor == "001")
          head.emplace_back(&p, amount);
        else
          added.push_back({kantor, &p, amount});
      }
    }
    const bool detail = *s.detail_label != '\0';
    const bool by_account = detail && ListsByAccount(job, s);
    job.ctx.Check();

    // The form and its detail in one transaction: a failure of either leaves both as they were.
    try {
      BoundConn c = job.Acquire();
      db::Tx tx(*c);
      // Form 10 numbers nothing itself: it drops and zeroes without asking first.
      const bool numbers = s.form != std::string_view("10");
      const TableState state = numbers ? ReadState(*c, s, report) : TableState{true, true, 0};
      if (state.drop) c->Exec("DELETE FROM " + report + " WHERE " + s.keep);
      // The kept rows (all of the head office): six columns zeroed, and by position from the
      // template, or by id from the form's own rows, the new amounts in one statement.
      if (state.keep) {
        std::vector<std::string_view> zeroed;
        for (const char* col : {"jumlah", "saldo_nomin", "selisih", "penyesuaian", "saldo_temp",
                                "penyesuaian_temp"})
          if (columns.count(col)) zeroed.push_back(col);
        std::vector<KeyedValues> kept;
        for (const auto& [p, amount] : head) {
          if (s.from_template)
            kept.push_back({p->sandi_pos, {amount, amount, p->kode_perk}});
          else
            kept.push_back({p->id, {amount, amount}});
        }
        if (s.from_template)
          ResetAndUpdateByKey(*c, report, "sandi_pos", {"jumlah", "saldo_nomin", "kode_perk"},
                              {"kode_perk"}, zeroed, kept);
        else
          ResetAndUpdateByKey(*c, report, "id", {"jumlah", "saldo_nomin"}, {}, zeroed, kept);
      }
      // Form 09 numbers its new rows after 13 at least; Form 14 after its largest kept id (no
      // DDL, which would end the transaction); Form 10 leaves the numbers to the table.
      int64_t next_id = 0;
      if (numbers) next_id = (s.numbered ? std::max<int64_t>(state.top, 13) : state.top) + 1;
      const bool with_id = next_id > 0;
      const bool with_no_urut = s.numbered && columns.count("no_urut") > 0;
      std::string cols = std::string(with_id ? "id, " : "") +
                         "flag_detail, sandi_kantor, sandi_pos, deskripsi, kode_perk, jumlah, saldo_nomin" +
                         (with_no_urut ? ", no_urut" : "");
      const size_t width = 7 + (with_id ? 1 : 0) + (with_no_urut ? 1 : 0);
      std::string group = "(?";
      for (size_t i = 1; i < width; ++i) group += ", ?";
      group += ")";
      for (size_t at = 0; at < added.size(); at += kChunk) {
        const size_t end = std::min(added.size(), at + kChunk);
        std::string sql = "INSERT INTO " + report + " (" + cols + ") VALUES ";
        std::vector<db::Value> args;
        args.reserve((end - at) * width);
        for (size_t i = at; i < end; ++i) {
          const NewRow& r = added[i];
          sql += i == at ? group : ", " + group;
          if (with_id) args.emplace_back(next_id);
          args.insert(args.end(), {std::string("D01"), r.kantor, r.pos->sandi_pos, r.pos->deskripsi,
                                   r.pos->kode_perk, r.amount, r.amount});
          if (with_no_urut) args.emplace_back(next_id);
          if (with_id) ++next_id;
        }
        sql += " ON DUPLICATE KEY UPDATE jumlah = VALUES(jumlah), saldo_nomin = VALUES(saldo_nomin)";
        c->Exec(sql, args);
      }
      if (detail) {
        try {
          WriteDetail(job, s, ledger, *c, by_account);
        } catch (const std::exception& e) {
          job.ctx.Check();
          throw DetailFailure(std::string("Error rincian Form ") + s.detail_label + ": " + e.what());
        }
      }
      tx.Commit();
    } catch (const DetailFailure& e) {
      job.Report(key, "error", 100, e.what());
      throw;
    } catch (const std::exception& e) {
      job.ctx.Check();
      throw Wrap("Gagal menyimpan Form " + key, e);
    }
    ROVALT_LOG("✅ [LAPBUL Form {}] {} baris kantor pusat diperbarui, {} baris kantor lain ditulis", key,
               head.size(), added.size());
    job.Report(key, "done", 100, s.done);
  } catch (const std::exception& e) {
    if (!job.ctx.Stopped() && job.store->Get(key).status != "error")
      job.Report(key, "error", 100, e.what());
    throw;
  }
}

}  // namespace

std::string CutCharacters(std::string_view text, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (continuation && i > 0) continue;
    if (count == chars) return std::string(text.substr(0, i));
    ++count;
  }
  return std::string(text);
}

void HitungForm09(const Job& job) { Run(job, kForm09); }
void HitungForm10(const Job& job) { Run(job, kForm10); }
void HitungForm14(const Job& job) { Run(job, kForm14); }

}  // namespace rovalt::lapbul
