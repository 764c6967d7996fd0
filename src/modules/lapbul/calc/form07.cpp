/*
 * Rebuilds the foreclosed collateral form for one month: it finds the accounts with a takeover
 * transaction up to the month end, gathers their collateral records, net balances and borrowers'
 * addresses, and writes the rows. HitungForm07Task drives all of it; TakeoverAccounts narrows its
 * first read, and Shares splits the amounts over an account's records. The reads fill in-memory
 * maps keyed by account number before the transaction opens, so that only the delete and the
 * inserts run inside it. The account list must come first, and its order is the order of the
 * written rows.
 */
#include "modules/lapbul/calc/form07.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

// One per account, taken from its earliest takeover: pokok is the amount of that single
// transaction, not a total.
struct RowAyda {
  std::string no_rekening;
  std::string pokok;
  std::string tgl_trans;  // YYYYMMDD or ""
  std::string sandi_cabang;
};

// Filled by position from columns 2 to 7 of the collateral read, so the fields have to follow the
// order of that SELECT. A NULL arrives as an empty string, which the row building treats as not
// given.
struct AgunanRel {
  std::string agunan_id, alamat, slik_alamat, deskripsi, sandi_ayda_ojk, nilai_ayda;
};

// A NULL cell and a position past the end both read as an empty string, so callers need only test
// for empty.
std::string Txt(const db::Row& r, size_t i) { return i < r.size() && r[i] ? *r[i] : std::string(); }

// Takes a connection of its own for the length of the read, which lets TakeoverAccounts run
// several at once. The stream is told to go on after each row, so f can end it early only by
// throwing.
void Each(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
          const std::function<void(const db::Row&)>& f) {
  BoundConn c = job.Acquire();
  c->Stream(sql, args, [](const std::vector<db::Column>&) {},
            [&](const db::Row& r) {
              f(r);
              return true;
            });
}

// The accounts with a takeover up to the month end, found by the transactions' scan (the code
// has no index) in ranges of an integer key read at once; the rows are then read in their order
// through the account index. None (the scan is then the read itself, whole) without such a key,
// or for more accounts than one statement binds well.
std::optional<std::vector<std::string>> TakeoverAccounts(const Job& job, const std::string& m,
                                                         const std::string& takeover,
                                                         const std::string& month_end) {
  constexpr int kRanges = 4;
  constexpr size_t kMostAccounts = 30000;
  std::optional<KeySplit> split;
  try {
    BoundConn c = job.Acquire();
    split = SplitByIntegerKey(*c, m, "kretrans", kRanges, 1000);
  } catch (const std::exception&) {
    job.ctx.Check();  // read whole, as that read reports its own failure
  }
  if (!split) return std::nullopt;
  const std::vector<KeyRange>& ranges = split->ranges;
  const std::string sql = "SELECT DISTINCT t.no_rekening FROM " + db::QuoteIdent(m, "kretrans") +
                          " t WHERE " + takeover + " AND t.tgl_trans <= ? AND t." +
                          db::QuoteIdent(split->column) + " BETWEEN ? AND ?";
  // One set per range, so that reads running at once never write to the same container and need no
  // lock. An account with takeovers in two ranges sits in both sets until the merge below keeps it
  // once.
  std::vector<std::set<std::string>> found(ranges.size());
  RunAtOnce(ranges.size(), [&](size_t i) {
    Each(job, sql, {month_end, ranges[i].from, ranges[i].to}, [&](const db::Row& r) {
      // No account, or an empty one, is passed over by the read anyway.
      if (!r.empty() && r[0] && !r[0]->empty()) found[i].insert(*r[0]);
    });
  });
  std::set<std::string> all;
  for (std::set<std::string>& f : found) all.merge(f);
  if (all.size() > kMostAccounts) return std::nullopt;
  // An empty list is an answer too, namely no takeover at all. It differs from nullopt, which
  // makes the caller read without an account list.
  return std::vector<std::string>(all.begin(), all.end());
}

}  // namespace

// The two w.Add calls in HitungForm07Task give their values in this order, so a column added or
// moved here must be changed there as well.
const std::vector<std::string>& Form07ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "jenis_agunan", "alamat_agunan", "tanggal_pengambilalihan",
      "nilai_pengakuan_awal", "akumulasi_kerugian", "jumlah", "nilai_bersih_yg_direalisasikan",
      "no_rekening_internal", "agunan_id_internal"};
  return kCols;
}

std::vector<int64_t> Shares(int64_t total, size_t parts) {
  if (parts == 0) return {};
  const int64_t n = static_cast<int64_t>(parts);
  // Integer division drops the fraction and the first share takes what is left, so the shares add
  // up to total exactly: 100 in 3 gives 34, 33, 33, and 2 in 3 gives 2, 0, 0. Division truncates
  // toward zero, so -10 in 3 gives -4, -3, -3.
  std::vector<int64_t> out(parts, total / n);
  out[0] += total - (total / n) * n;
  return out;
}

void HitungForm07Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_07");
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  job.Report("07", "processing", 5, "Inisialisasi tabel Form 07...");
  const bool master = IsYa(Setting(job, "APP_SETTING_NILAI_AYDA_MENGACU_DATA_MASTER_AGUNAN"), true);
  const bool alamat_slik = IsYa(Setting(job, "APP_ALAMAT_AGUNAN_DARI_FIELD_SLIK"), true);
  const bool awal_trans = IsYa(Setting(job, "APP_NILAI_PENGAKUAN_AWAL_DARI_TRANSAKSI"), true);
  const bool gen2 = utils::IsQXBGen2(t.pool, m, {Setting(job, "LBI_VARIAN_QXB"),
                                                 Setting(job, "SYS_KODE_VARIAN_QXB")});

  job.Report("07", "processing", 15, "Menyiapkan query data AYDA...");
  // Spliced as text into the account scan, the main read and the net sums, so that they agree on
  // what a takeover is. Each of them must therefore alias the transactions table as t.
  const std::string takeover =
      gen2 ? "t.my_kode_trans = 700 AND t.kode_trans = '700'" : "t.my_kode_trans = 700";
  // The office comes from the transaction where the table records one, otherwise from the loan.
  // Both variants end in the alias d, and as LEFT JOINs they keep an account whose office is not
  // found, with an empty sandi_cabang.
  const bool own_office = CheckColumnExists(job.ctx, pool, m, "kretrans", "kode_kantor");
  const std::string office_join =
      own_office ? " LEFT JOIN " + db::QuoteIdent(m, "app_kode_kantor") +
                       " d ON t.kode_kantor = d.kode_kantor"
                 : " LEFT JOIN " + db::QuoteIdent(m, "kredit") + " k ON t.no_rekening = "
                   "k.no_rekening LEFT JOIN " + db::QuoteIdent(m, "app_kode_kantor") +
                       " d ON k.kode_kantor = d.kode_kantor";
  const std::string kretrans = db::QuoteIdent(m, "kretrans");
  job.Report("07", "processing", 20, "Membaca data AYDA...");
  std::vector<RowAyda> rows;
  std::set<std::string> seen;
  std::string sql = "SELECT t.no_rekening, t.pokok, t.tgl_trans, d.sandi_cabang FROM " + kretrans + " t" +
                    office_join + " WHERE " + takeover + " AND t.tgl_trans <= ?";
  std::vector<db::Value> args = {eom.iso};
  if (const auto accounts = TakeoverAccounts(job, m, takeover, eom.iso)) {
    if (!accounts->empty()) {
      sql += " AND t.no_rekening IN (" + db::Placeholders(accounts->size()) + ")";
      args.insert(args.end(), accounts->begin(), accounts->end());
    } else {
      // SQL allows no empty IN list, so no takeovers becomes a condition that no row meets and the
      // statement stays valid.
      sql += " AND 1 = 0";
    }
  }
  Each(job, sql + " ORDER BY t.tgl_trans, t.no_rekening", args, [&](const db::Row& r) {
    const std::string no = Txt(r, 0);
    // Rows come by date, so the first one seen is the account's earliest takeover: with takeovers
    // in March and May, the March date and amount are kept. The May amount still counts in the net
    // sum read further down.
    if (no.empty() || !seen.insert(no).second) return;
    rows.push_back({no, Txt(r, 1), NormalizeDate(Txt(r, 2)).value_or(""), Txt(r, 3)});
  });

  // Every later read is bound to the foreclosed accounts (few).
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const RowAyda& a : rows) ids.push_back(a.no_rekening);

  job.Report("07", "processing", 25, "Membaca relasi agunan AYDA...");
  std::unordered_map<std::string, std::vector<AgunanRel>> agunan;
  if (!ids.empty() && CheckTableExists(job.ctx, pool, m, "kre_agunan")) {
    const bool has_rel = CheckTableExists(job.ctx, pool, m, "kre_agunan_relasi");
    const bool has_ikatan = CheckTableExists(job.ctx, pool, m, "kre_kode_ikatan_hukum_agunan");
    const ColumnSet agunan_cols = TableColumns(job.ctx, pool, m, "kre_agunan");
    // A column the table lacks becomes a literal NULL, so the SELECT keeps its seven positions and
    // the callback can read by fixed index.
    auto col = [&](const std::string& c) {
      return agunan_cols.Has(c) ? "a." + db::QuoteIdent(c) : std::string("NULL");
    };
    const std::string own = col("no_rekening_agunan");
    const std::string rel = has_rel ? "r.no_rekening" : "NULL";
    // The relation table's account wins and the record's own column is the fallback; NULLIF makes
    // an empty relation account count as missing. Relation '' with own '123' gives '123', relation
    // '456' with own '123' gives '456'.
    const std::string key = "COALESCE(NULLIF(" + rel + ", ''), " + own + ")";
    // One binding lookup per column, the detail first: a single join matching either column
    // gave a record whose two bindings are both known two rows, and its account one share more.
    std::string ayda, ikatan_joins;
    if (has_ikatan) {
      int k = 0;
      for (const char* c : {"ikatan_agunan_detail", "ikatan_agunan"}) {
        if (!agunan_cols.Has(c)) continue;
        const std::string b = "b" + std::to_string(k++);
        // With both columns present this builds COALESCE(b0.sandi_ayda_ojk, b1.sandi_ayda_ojk), so
        // the second binding counts only where the first yields no code.
        ayda += (ayda.empty() ? "" : ", ") + b + ".sandi_ayda_ojk";
        ikatan_joins += " LEFT JOIN " + db::QuoteIdent(m, "kre_kode_ikatan_hukum_agunan") + " " + b +
                        " ON " + b + ".kode_ikatan_hukum = " + col(c);
      }
    }
    std::string sql = "SELECT " + key + ", a.agunan_id, " + col("alamat_agunan") + ", " +
                      col("slik_alamat_agunan") + ", " + col("deskripsi_ringkas") + ", " +
                      (ayda.empty() ? "NULL" : "COALESCE(" + ayda + ")") + ", " +
                      col("nilai_ayda_detail") + " FROM " + db::QuoteIdent(m, "kre_agunan") + " a";
    if (has_rel)
      sql += " LEFT JOIN " + db::QuoteIdent(m, "kre_agunan_relasi") + " r ON r.agunan_id = a.agunan_id";
    sql += ikatan_joins;
    sql += " WHERE (COALESCE(" + rel + ", '') <> '' OR COALESCE(" + own + ", '') <> '') AND " + key + " IN ";
    // The key is no column, so matching it would read every record with its joins. The records
    // it can match are found first through the two account columns alone (the binding table's
    // narrow key, the record table without joins) and the read is then bound to those records.
    const std::string rel_ids = has_rel ? "SELECT r.agunan_id FROM " +
                                              db::QuoteIdent(m, "kre_agunan_relasi") +
                                              " r WHERE r.no_rekening IN "
                                        : std::string();
    const std::string own_ids =
        agunan_cols.Has("no_rekening_agunan")
            ? "SELECT a.agunan_id FROM " + db::QuoteIdent(m, "kre_agunan") + " a WHERE a." +
                  db::QuoteIdent("no_rekening_agunan") + " IN "
            : std::string();
    constexpr size_t kChunk = 1000, kMostRecords = 30000;
    // A record is keyed by its account in exactly one piece of the list: no record twice.
    for (size_t at = 0; at < ids.size(); at += kChunk) {
      const std::vector<std::string> piece(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                           ids.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(ids.size(), at + kChunk)));
      // These are candidates only: a record whose own column names an account of this piece is
      // collected even if its relation points elsewhere. The account condition in sql still
      // decides, so the list merely narrows the read.
      std::set<std::string> records;
      const auto collect = [&](const db::Row& r) {
        if (!r.empty() && r[0]) records.insert(*r[0]);
      };
      if (!rel_ids.empty())
        ReadRowsIn(job, rel_ids, piece, "", {}, collect, false, "Gagal membaca agunan Form 07: ");
      if (!own_ids.empty())
        ReadRowsIn(job, own_ids, piece, "", {}, collect, false, "Gagal membaca agunan Form 07: ");
      if (records.empty()) continue;
      std::string tail;
      std::vector<db::Value> tail_args;
      // So many records would overrun the statement's placeholders: read them as before.
      if (records.size() <= kMostRecords) {
        tail = " AND a.agunan_id IN (" + db::Placeholders(records.size()) + ")";
        tail_args.assign(records.begin(), records.end());
      }
      // Ordering by account and then agunan_id settles which record comes first and so takes the
      // remainder in Shares, instead of leaving that to the server's row order.
      ReadRowsIn(job, sql, piece, tail + " ORDER BY 1, 2", tail_args, [&](const db::Row& r) {
                   const std::string no = Txt(r, 0);
                   if (no.empty()) return;
                   agunan[no].push_back({Txt(r, 1), Txt(r, 2), Txt(r, 3), Txt(r, 4), Txt(r, 5), Txt(r, 6)});
                 }, false, "Gagal membaca agunan Form 07: ", kChunk);
    }
  }

  // The accounts' totals and borrowers' addresses, read by account through the index.
  std::unordered_map<std::string, std::string> nets;
  // Net is the sum of the takeovers less the other transactions coded 701 to 799: a takeover of
  // 10,000,000 and a 701 of 4,000,000 leave 6,000,000. The REGEXP admits only all-digit codes;
  // without it '701A' would cast to 701 and be subtracted.
  ReadRowsIn(job,
             "SELECT t.no_rekening, SUM(CASE WHEN " + takeover + " THEN t.pokok END) - SUM(CASE WHEN NOT (" +
                 takeover + ") AND (t.my_kode_trans BETWEEN 701 AND 799 OR (t.kode_trans REGEXP "
                 "'^[0-9]+$' AND CAST(t.kode_trans AS UNSIGNED) BETWEEN 701 AND 799)) THEN t.pokok ELSE 0 "
                 "END) FROM " + kretrans + " t WHERE t.no_rekening IN ",
             ids, " AND t.tgl_trans <= ? GROUP BY t.no_rekening", {eom.iso}, [&](const db::Row& r) {
               // A NULL total is not stored, so the account counts as having none and its net
               // falls back to the first takeover's amount.
               if (r.size() > 1 && r[0] && r[1]) nets.emplace(*r[0], *r[1]);
             }, false, "Gagal membaca saldo AYDA Form 07: ");
  std::unordered_map<std::string, std::string> alamat;
  ReadRowsIn(job,
             "SELECT k.no_rekening, n.alamat FROM " + db::QuoteIdent(m, "kredit") + " k JOIN " +
                 db::QuoteIdent(m, "nasabah") + " n ON k.nasabah_id = n.nasabah_id WHERE k.no_rekening IN ",
             ids, "", {}, [&](const db::Row& r) {
               if (r.size() > 1 && r[0]) alamat.emplace(*r[0], Txt(r, 1));
             }, false, "Gagal membaca alamat debitur Form 07: ");

  job.Report("07", "processing", 35, "Memproses dan menyimpan Form 07...");
  std::vector<std::pair<int, std::string>> progress;
  InJobTransaction(job, [&](db::Conn& conn) {
    progress.clear();
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    FormWriter w(conn, table, Form07ColumnNames(), 1u << 30, "flushBatchForm07 error: ");
    size_t pending = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const RowAyda& a = rows[i];
      const int64_t first = RupiahOf(a.pokok);
      const auto net_it = nets.find(a.no_rekening);
      const int64_t net = net_it == nets.end() ? first : RupiahOf(net_it->second);
      const int64_t initial = awal_trans ? first : net;
      const db::Value date = DateValue(a.tgl_trans);
      // An account whose takeover is fully settled, or more than settled, gets no row.
      if (net > 0) {
        auto rel = agunan.find(a.no_rekening);
        if (rel != agunan.end() && !rel->second.empty()) {
          const auto& recs = rel->second;
          // The two amounts are split separately, so each set of shares adds up to its own amount:
          // an initial 100 and a net 70 over three records give 34, 33, 33 and 24, 23, 23.
          const std::vector<int64_t> init_share = Shares(initial, recs.size());
          const std::vector<int64_t> net_share = Shares(net, recs.size());
          for (size_t k = 0; k < recs.size(); ++k) {
            const AgunanRel& g = recs[k];
            std::string adr = g.alamat;
            // The SLIK address is used if the setting asks for it and it is filled, then the plain
            // address, and the short description only when both leave nothing.
            if (alamat_slik && !g.slik_alamat.empty()) adr = g.slik_alamat;
            if (adr.empty()) adr = g.deskripsi;
            const double ayda = ParseFloat(g.nilai_ayda);
            // With the master setting on, a positive value on the record replaces its net share,
            // so the reported values need not add up to the net. An initial share of 34 and a
            // record value of 20 report 20 and a loss of 14.
            const int64_t reported = master && ayda > 0 ? RoundAmount(ayda) : net_share[k];
            w.Add({std::string("D01"), a.sandi_cabang,
                   g.sandi_ayda_ojk.empty() ? std::string("02") : g.sandi_ayda_ojk, CutUtf8(adr, 150),
                   date, init_share[k], init_share[k] - reported, reported, reported, a.no_rekening,
                   g.agunan_id});
            ++pending;
          }
        } else {
          // Without collateral records the account still gets one row, carrying the undivided
          // amounts and the borrower's address, or a fixed text if there is none.
          std::string adr;
          if (auto it = alamat.find(a.no_rekening); it != alamat.end()) adr = it->second;
          if (adr.empty()) adr = "TIDAK ADA DATA ALAMAT";
          w.Add({std::string("D01"), a.sandi_cabang, std::string("02"), CutUtf8(adr, 150), date,
                 initial, int64_t{0}, net, net, a.no_rekening, std::string()});
          ++pending;
        }
      }
      // Tested once all of an account's records are added, so the count can pass 1000. Skipped
      // accounts reach this test too, so the remainder is flushed even if the last account has no
      // net.
      if (pending >= 1000 || i + 1 == rows.size()) {
        w.Flush();
        pending = 0;
        // The loop spans 35 to 95 percent: 50 of 200 accounts give 35 + 15 = 50. The 100 is
        // reported only after the transaction has returned.
        const int pct = 35 + static_cast<int>(std::llround(
                                 static_cast<double>(i + 1) / static_cast<double>(rows.size()) * 60));
        job.Report("07", "processing", pct, "Proses Form 07: " + std::to_string(pct) + "%");
      }
    }
    w.Flush();
  });
  job.Report("07", "done", 100, "✅ Form 07 selesai dihitung dan disimpan.");
}

}  // namespace rovalt::lapbul::calc
