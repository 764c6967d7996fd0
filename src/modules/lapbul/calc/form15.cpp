#include "modules/lapbul/calc/form15.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/cat.h"

namespace rovalt::lapbul::calc {
namespace {

std::string Txt(const db::Row& r, size_t i) { return i < r.size() && r[i] ? *r[i] : std::string(); }

// A key as the server's default comparison sees it.
std::string PairKey(std::string_view office, std::string_view product) {
  return ServerFolded(office) + '\x1f' + ServerFolded(product);
}

// One account's write-off transactions (800–899 written off, 900–999 collected) up to the month
// end, in cents; the "800" ones alone give the write-off's date and amounts. The account is
// one however its transactions spell it (letter case, trailing blanks), as the server groups
// it; the first spelling read is the one reported.
struct WriteOff {
  int64_t remaining = 0, pokok_tertagih = 0, bunga_tertagih = 0, arrears = 0, hb_pokok = 0,
          hb_bunga = 0;
  std::string hb_date;
  std::string account;
};
// The loan of a written-off account, with its office's code.
struct Loan {
  std::string nasabah, gol, rel, office, product;
};
// Accounts bound per read: below the server's 1,000 at which an IN list becomes a subquery
// joined after the other tables, every row of them read before the list is tested.
constexpr size_t kInChunk = 999;

struct Agunan15 {
  std::string jenis = "299";
  std::string alamat = "-";
  int64_t nilai = 0;
};

// Adds one part of an account's write-off transactions onto another.
void Merge(WriteOff& into, const WriteOff& part) {
  into.remaining += part.remaining;
  into.pokok_tertagih += part.pokok_tertagih;
  into.bunga_tertagih += part.bunga_tertagih;
  into.arrears += part.arrears;
  into.hb_pokok += part.hb_pokok;
  into.hb_bunga += part.hb_bunga;
  if (part.hb_date > into.hb_date) into.hb_date = part.hb_date;
  if (into.account.empty()) into.account = part.account;
}

void Accumulate(std::map<std::string, WriteOff>& by_acc, const db::Row& r) {
  if (Txt(r, 0).empty() || !r[1]) return;
  const long code = std::atol(r[1]->c_str());
  const int64_t pokok = DecimalCents(Txt(r, 2)).value_or(0);
  const int64_t bunga = DecimalCents(Txt(r, 3)).value_or(0);
  WriteOff& w = by_acc[ServerFolded(*r[0])];
  if (w.account.empty()) w.account = *r[0];
  if (code <= 899) w.remaining += pokok;
  else {
    w.remaining -= pokok;
    w.pokok_tertagih += pokok;
    w.bunga_tertagih += bunga;
  }
  if (code == 800) {
    w.arrears += bunga;
    w.hb_pokok += pokok;
    w.hb_bunga += bunga;
    if (r[4] && *r[4] > w.hb_date) w.hb_date = *r[4];
  } else if (code == 900) {
    w.arrears -= bunga;
  }
}

// The write-off transactions of `sql` summed per account. The scan is most of a run's reading:
// over an integer primary key it is split into ranges of the key read at once on connections of
// their own, their sums added up afterwards (the order of the rows changes nothing).
std::map<std::string, WriteOff> ReadWriteOffs(const Job& job, const std::string& schema,
                                              const std::string& table, const std::string& sql,
                                              const db::Value& month_end) {
  constexpr int kRanges = 4;
  const std::string context = "Gagal membaca hapus buku Form 15: ";
  std::optional<KeySplit> split;
  try {
    BoundConn c = job.Acquire();
    split = SplitByIntegerKey(*c, schema, table, kRanges, kRanges);
  } catch (const std::exception&) {
    job.ctx.Check();  // read whole, as the scan below reports its own failure
  }
  std::map<std::string, WriteOff> by_acc;
  if (!split) {
    ReadRows(job, sql, {month_end}, [&](const db::Row& r) { Accumulate(by_acc, r); }, false, context);
    return by_acc;
  }
  const std::vector<KeyRange>& ranges = split->ranges;
  const std::string ranged = sql + " AND t." + db::QuoteIdent(split->column) + " BETWEEN ? AND ?";
  std::vector<std::map<std::string, WriteOff>> parts(ranges.size());
  RunAtOnce(ranges.size(), [&](size_t i) {
    ReadRows(job, ranged, {month_end, ranges[i].from, ranges[i].to},
             [&](const db::Row& r) { Accumulate(parts[i], r); }, false, context);
  });
  by_acc = std::move(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i)
    for (const auto& [acc, w] : parts[i]) Merge(by_acc[acc], w);
  return by_acc;
}

}  // namespace

const std::vector<std::string>& Form15ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "nomor_cif", "no_rekening", "jenis", "gol_debitur",
      "hub_dengan_bank", "tgl_hapus_buku", "saldo_pokok_hapus_buku", "saldo_pokok_akum_tertagih",
      "saldo_pokok", "tgk_bunga_hapus_buku", "tgk_bunga_akum_tertagih",
      "tgk_bunga_akum_tamb_bunga", "tgk_bunga", "agunan_jenis", "agunan_alamat", "agunan_nilai"};
  return kCols;
}

std::shared_ptr<const Form15Cache::ByPair> Form15Cache::Loaded(const Job& job) {
  if (!by_pair_ && pending_.valid()) {
    // Taken once: on failure the future is spent, and the next pair reads the rows itself.
    by_pair_ = pending_.get();
  }
  if (!by_pair_) by_pair_ = Load(job);
  return by_pair_;
}

std::shared_ptr<const Form15Cache::Rows> Form15Cache::Get(const Job& job, const std::string& office,
                                                         const std::string& product) {
  std::unique_lock lk(mu_);
  const std::shared_ptr<const ByPair> all = Loaded(job);
  const std::string key = PairKey(office, product);
  const auto it = all->find(key);
  if (it == all->end() || !taken_.insert(key).second) return nullptr;
  return it->second;
}

std::vector<std::shared_ptr<const Form15Cache::Rows>> Form15Cache::Untaken(
    const Job& job, const std::vector<std::string>& offices) {
  std::set<std::string> wanted;
  for (const std::string& o : offices) wanted.insert(ServerFolded(o));
  std::unique_lock lk(mu_);
  std::vector<std::shared_ptr<const Rows>> out;
  for (const auto& [key, rows] : *Loaded(job)) {
    if (!wanted.empty() && !wanted.count(key.substr(0, key.find('\x1f')))) continue;
    if (taken_.insert(key).second) out.push_back(rows);
  }
  return out;
}

void Form15Cache::Prefetch(const Job& job) {
  std::unique_lock lk(mu_);
  if (pending_.valid()) pending_.wait();
  by_pair_.reset();
  taken_.clear();
  pending_ = std::async(std::launch::async, [this, &job] { return Load(job); });
}

void Form15Cache::Reset() {
  std::unique_lock lk(mu_);
  // The job the read runs for must outlive it.
  if (pending_.valid()) pending_.wait();
  pending_ = {};
  by_pair_.reset();
  taken_.clear();
}

std::shared_ptr<const Form15Cache::ByPair> Form15Cache::Load(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  const bool gen2 = utils::IsQXBGen2(t.pool, m, {Setting(job, "LBI_VARIAN_QXB"),
                                                 Setting(job, "SYS_KODE_VARIAN_QXB")});
  const bool linked = gen2 || EqualFold(Setting(job, "LBI_VERSI_AGUNAN"), "Dengan Transaksi");

  // The write-off transactions as they stand, summed here in exact cents: grouped or sorted by
  // account, the server walks the account index with a row lookup per transaction of the
  // table instead of scanning it once.
  std::map<std::string, WriteOff> by_acc = ReadWriteOffs(
      job, m, "kretrans",
      "SELECT t.no_rekening, t.my_kode_trans, t.pokok, t.bunga, t.tgl_trans FROM " +
          db::QuoteIdent(m, "kretrans") + " t WHERE t.tgl_trans <= ? AND t.my_kode_trans BETWEEN 800 AND 999",
      eom.iso);
  // Still owing principal, or interest with no principal left.
  std::vector<std::string> ids;
  for (auto it = by_acc.begin(); it != by_acc.end();) {
    const WriteOff& w = it->second;
    if (w.remaining > 0 || (w.remaining == 0 && w.arrears > 0)) {
      ids.push_back(w.account);
      ++it;
    } else {
      it = by_acc.erase(it);
    }
  }

  const ColumnSet kredit = TableColumns(job.ctx, pool, m, "kredit");
  auto pick = [&](const char* first, const char* second, const char* fallback) {
    for (const char* c : {first, second})
      if (kredit.Has(c)) return std::string("COALESCE(k.") + db::QuoteIdent(c) + ", '" + fallback + "')";
    return utils::Cat({"'", fallback, "'"});
  };
  // An account's loan in every office row its office code has (the join the pairs are made of),
  // read beside the collateral below: neither waits for the other.
  std::unordered_map<std::string, std::vector<Loan>> loans;
  // One kind of collateral per run: the lowest linked record, or the loan's own field. The links
  // are read first: the relation has no index on the account, and its narrow key scanned once
  // per piece of accounts costs less than the collateral table scanned with a link probe per
  // record.
  std::unordered_map<std::string, Agunan15> collateral;
  // The loans' failure is the one told when both fail, as when they were read first.
  RunAtOnce(2, [&](size_t part) {
    if (part == 0) {
      ReadRowsIn(job,
                 "SELECT k.no_rekening, k.nasabah_id, " + pick("bi_gol_debitur", "gol_debitur", "875") +
                     ", " + pick("kode_keterkaitan", "keterkaitan", "20") + ", d.sandi_cabang, "
                     "k.kode_produk FROM " + db::QuoteIdent(m, "kredit") + " k JOIN " +
                     db::QuoteIdent(m, "app_kode_kantor") + " d ON k.kode_kantor = d.kode_kantor WHERE "
                     "k.no_rekening IN ",
                 ids, "", {}, [&](const db::Row& r) {
                   if (r.size() < 6 || !r[0] || !r[4] || !r[5]) return;  // NULL matches no pair
                   loans[ServerFolded(*r[0])].push_back({Txt(r, 1), Txt(r, 2), Txt(r, 3), *r[4], *r[5]});
                 }, false, "Gagal membaca data kredit Form 15: ", kInChunk);
      return;
    }
    const ColumnSet agunan = TableColumns(job.ctx, pool, m, "kre_agunan");
    auto item = [&](const char* c) { return agunan.Has(c) ? "g." + db::QuoteIdent(c) : std::string("NULL"); };
    const std::string cols =
        "g.agunan_id, " +
        ColumnOr(job.ctx, pool, m, "kre_kode_jenis_agunan", "j", "sandi_ojk", "NULL", "sandi_ojk") +
        ", " + item("alamat_agunan") + ", " + item("nilai_pasar_detail");
    const std::string jenis = " LEFT JOIN " + db::QuoteIdent(m, "kre_kode_jenis_agunan") +
                              " j ON g.jenis_agunan_detail = j.kode_jenis_agunan";
    auto take = [&](const db::Row& r) {
      const std::string acc = ServerFolded(Txt(r, 0));
      if (acc.empty() || collateral.count(acc)) return;  // the first row of an account stands
      Agunan15 a;
      if (!Txt(r, 2).empty()) a.jenis = Txt(r, 2);
      if (!Txt(r, 3).empty()) a.alamat = Txt(r, 3);
      a.nilai = RupiahOf(Txt(r, 4));
      collateral.emplace(acc, std::move(a));
    };
    if (linked)
      ReadRowsIn(job,
                 "SELECT r.no_rekening, " + cols + " FROM " + db::QuoteIdent(m, "kre_agunan_relasi") +
                     " r STRAIGHT_JOIN " + db::QuoteIdent(m, "kre_agunan") + " g ON g.agunan_id = r.agunan_id" +
                     jenis + " WHERE r.no_rekening IN ",
                 ids, " ORDER BY r.no_rekening, g.agunan_id", {}, take, true,
                 "Gagal membaca agunan Form 15: ", kInChunk);
    else if (kredit.Has("agunan_id1"))
      ReadRowsIn(job,
                 "SELECT k.no_rekening, " + cols + " FROM " + db::QuoteIdent(m, "kredit") + " k JOIN " +
                     db::QuoteIdent(m, "kre_agunan") + " g ON g.agunan_id = k.agunan_id1" + jenis +
                     " WHERE k.agunan_id1 IS NOT NULL AND k.agunan_id1 <> '' AND k.no_rekening IN ",
                 ids, " ORDER BY k.no_rekening", {}, take, true, "Gagal membaca agunan Form 15: ",
                 kInChunk);
  });

  std::unordered_map<std::string, std::shared_ptr<Rows>> by_pair;
  for (const auto& [acc, w] : by_acc) {
    const auto it = loans.find(acc);
    if (it == loans.end()) continue;
    const int64_t sisa = std::max<int64_t>(0, RupiahOfCents(w.remaining));
    const int64_t pokok_tertagih = RupiahOfCents(w.pokok_tertagih);
    int64_t bunga_tertagih = RupiahOfCents(w.bunga_tertagih);
    int64_t tgk = std::max<int64_t>(0, RupiahOfCents(w.arrears));
    int64_t bunga_hb = RupiahOfCents(w.hb_bunga);
    if (bunga_hb <= 0 && bunga_tertagih > 0) bunga_hb = bunga_tertagih = tgk = 0;
    Agunan15 ag;
    if (auto a = collateral.find(acc); a != collateral.end()) ag = a->second;
    std::set<std::string> placed;  // one row per pair, however many office rows agree
    for (const Loan& l : it->second) {
      const std::string key = PairKey(l.office, l.product);
      if (!placed.insert(key).second) continue;
      const std::string hub = l.rel == "1" || l.rel == "12" ? "12" : l.rel == "3" ? "11" : "20";
      auto& rows = by_pair[key];
      if (!rows) rows = std::make_shared<Rows>();
      rows->push_back({std::string("D01"), l.office, CleanTextNum(l.nasabah), CleanTextNum(w.account),
                       std::string("10"), l.gol.empty() ? std::string("875") : l.gol, hub,
                       DateValue(NormalizeDate(w.hb_date).value_or("")), RupiahOfCents(w.hb_pokok),
                       pokok_tertagih, sisa, bunga_hb, bunga_tertagih, int64_t{0}, tgk, ag.jenis,
                       ag.alamat, ag.nilai});
    }
  }
  auto out = std::make_shared<ByPair>();
  for (auto& [key, rows] : by_pair) out->emplace(key, std::move(rows));
  return out;
}

void HitungForm15PerKantorProduk(const Job& job, Form15Cache& cache, const std::string& office,
                                 const std::string& product) {
  CheckPrefix(job.prefix);
  if (job.write_table.empty()) throw Error("tabel kerja Form 15 belum disiapkan");
  const auto rows = cache.Get(job, office, product);
  if (!rows || rows->empty()) return;
  InJobTransaction(job, [&](db::Conn& conn) {
    FormWriter w(conn, job.write_table, Form15ColumnNames(), 1000, "flushBatchForm15 error: ");
    for (const auto& r : *rows) w.Add(r);
    w.Flush();
  });
}

void WriteUntakenForm15(const Job& job, Form15Cache& cache) {
  if (job.write_table.empty()) throw Error("tabel kerja Form 15 belum disiapkan");
  const auto untaken = cache.Untaken(job, GetKantorList(job));
  size_t n = 0;
  for (const auto& rows : untaken) n += rows->size();
  if (n == 0) return;
  ROVALT_LOG("⚠️ [LAPBUL Form 15] {} baris di luar kombinasi kantor/produk ikut ditulis", n);
  InJobTransaction(job, [&](db::Conn& conn) {
    FormWriter w(conn, job.write_table, Form15ColumnNames(), 1000, "flushBatchForm15 error: ");
    for (const auto& rows : untaken)
      for (const auto& r : *rows) w.Add(r);
    w.Flush();
  });
}

}  // namespace rovalt::lapbul::calc
