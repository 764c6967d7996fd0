// The domestic calculation: the year's reportable accounts written in one transaction under the
// year's lock, with identities that survive recalculation and hand corrections kept wherever the
// calculation does not own the column.

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "modules/common/raw_table.h"
#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_run.h"
#include "modules/crs/crs_service.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::crs {
namespace {

constexpr size_t kChunk = 500;

// The 32 columns written for a taken account, in statement order.
constexpr const char* kInsertHead =
    "INSERT INTO rovalt_crs_domestik (tahun_data, identitas_unik, jenis_data, "
    "identitas_unik_koreksi, jenis_lembaga_keuangan, nomor_cif, nomor_rekening, jenis_simpanan, "
    "sts_rekening, jenis_pemegang_rekening, mata_uang, saldo_atau_nilai, akumulasi_debit, "
    "akumulasi_kredit, deviden, bunga, ph_bruto, ph_lainnya, nama_pemegang_rek, "
    "nama_lain_pemegang_rek, id_pemegang_rek, tin_pemegang_rek, paspor_pemegang_rek, nib, "
    "akta_pemegang_rek, kewarganegaraan_pemegang_rek, tempat_lahir_pemegang_rek, "
    "tgl_lahir_pemegang_rek, alamat_dom_pemegang_rek, alamat_usaha_pemegang_rek, "
    "alamat_korespondensi_pemegang_rek, is_included) VALUES ";
constexpr size_t kInsertColumns = 32;
// The calculation owns these ten columns; every other one keeps its stored (or corrected) value.
constexpr const char* kInsertTail =
    " ON DUPLICATE KEY UPDATE jenis_pemegang_rekening = VALUES(jenis_pemegang_rekening), "
    "saldo_atau_nilai = VALUES(saldo_atau_nilai), akumulasi_debit = VALUES(akumulasi_debit), "
    "akumulasi_kredit = VALUES(akumulasi_kredit), bunga = VALUES(bunga), "
    "nama_pemegang_rek = VALUES(nama_pemegang_rek), id_pemegang_rek = VALUES(id_pemegang_rek), "
    "nib = VALUES(nib), alamat_dom_pemegang_rek = VALUES(alamat_dom_pemegang_rek), "
    "is_included = VALUES(is_included)";

std::string RowMarks() {
  return utils::Cat({"(", db::Placeholders(kInsertColumns), ")"});
}

// Writes `rows` (kInsertColumns values each) as one statement; when it fails, finds the account
// whose row is refused so the message names it.
void WriteChunk(db::Conn& conn, const std::vector<std::vector<db::Value>>& rows) {
  if (rows.empty()) return;
  std::string sql = kInsertHead;
  std::vector<db::Value> args;
  args.reserve(rows.size() * kInsertColumns);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) sql += ", ";
    sql += RowMarks();
    args.insert(args.end(), rows[i].begin(), rows[i].end());
  }
  sql += kInsertTail;
  conn.Exec("SAVEPOINT crs_chunk");
  try {
    conn.Exec(sql, args);
    return;
  } catch (const std::exception& chunk_error) {
    std::string account = std::get<std::string>(rows.front()[6]);
    std::string cause = service::DbCause(chunk_error, "CRS", "rovalt_crs_domestik");
    try {
      conn.Exec("ROLLBACK TO SAVEPOINT crs_chunk");
      for (const auto& row : rows) {
        try {
          conn.Exec(std::string(kInsertHead) + RowMarks() + kInsertTail, row);
        } catch (const std::exception& e) {
          account = std::get<std::string>(row[6]);
          cause = service::DbCause(e, "CRS", "rovalt_crs_domestik");
          break;
        }
      }
    } catch (const std::exception&) {
      // The connection is gone (a stop or the time-out): the chunk's cause stands.
    }
    throw Error("gagal menyimpan rekening " + account + ": " + cause);
  }
}

// The year's loaded accounts as the calculation reads them: each row's texts side by side in
// blocks of one arena beside a fixed record, so that a year costs about its bytes rather than a
// dozen string objects per account, and nothing doubles and copies while the rows arrive.
class LoadedAccounts {
 public:
  enum Field : uint8_t {
    kCif, kRekening, kJenis, kStatus, kNama, kNoId, kNpwp, kBadan, kTempat, kTglLahir, kAlamat,
    kNegara, kFields
  };
  struct Account {
    const char* text;
    uint32_t end[kFields];
    int64_t saldo_sen;
    bool entity;
    std::string_view Get(Field f) const {
      const uint32_t from = f == kCif ? 0 : end[f - 1];
      return {text + from, end[f] - from};
    }
    std::string Str(Field f) const { return std::string(Get(f)); }
  };

  void Add(const RawSimpananRow& r) {
    const std::string* texts[kFields] = {&r.cif,     &r.no_rekening, &r.jenis_simpanan,
                                         &r.status_rekening, &r.nama_nasabah, &r.no_id,
                                         &r.npwp,    &r.no_id_badan_usaha, &r.tempat_lahir,
                                         &r.tgl_lahir, &r.alamat,    &r.kewarganegaraan};
    size_t size = 0;
    for (const std::string* t : texts) size += t->size();
    char* text = Reserve(size);
    Account a{text, {}, r.saldo_sen, isEntitasNasabah(r)};
    uint32_t at = 0;
    for (size_t f = 0; f < kFields; ++f) {
      std::memcpy(text + at, texts[f]->data(), texts[f]->size());
      at += static_cast<uint32_t>(texts[f]->size());
      a.end[f] = at;
    }
    accounts_.push_back(a);
  }
  const std::deque<Account>& all() const { return accounts_; }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  char* Reserve(size_t n) {
    if (blocks_.empty() || left_ < n) {
      const size_t size = std::max(n, kBlock);
      blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
      next_ = blocks_.back().get();
      left_ = size;
    }
    char* at = next_;
    next_ += n;
    left_ -= n;
    return at;
  }
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  std::deque<Account> accounts_;
};

}  // namespace

DomestikResult CrsService::HitungDomestik(const Context& ctx, const std::string& tahun,
                                          bool include_all) {
  db::PoolPtr main = RequireMain();
  const CrsConfig cfg = GetConfig(ctx);
  RequireNpwp(cfg);
  ensureTables(ctx);

  CalculationRun calc(main, ctx, DbMainName(), tahun);
  const Context& run = calc.run;
  db::CancellableConn& conn = calc.conn;

  using A = LoadedAccounts;
  LoadedAccounts accounts;
  LoadSimpanan(run, *conn, tahun, [&accounts](RawSimpananRow&& r) { accounts.Add(r); });
  const auto ext = loadNasabahExtMap(run);

  struct Taken {
    const A::Account* row;
    bool included;
  };
  std::vector<Taken> taken;
  std::unordered_map<std::string, MutasiAgg> mutasi;
  {
    std::unordered_map<std::string_view, int64_t> total_by_cif;
    for (const A::Account& a : accounts.all()) total_by_cif[a.Get(A::kCif)] += a.saldo_sen;
    // Threshold in cents, compared exactly: a customer whose total equals it is included.
    const int64_t threshold_sen = static_cast<int64_t>(cfg.threshold_op * 100.0 + 0.5);
    taken.reserve(accounts.all().size());
    std::vector<std::string> tab_accounts, dep_accounts;
    for (const A::Account& a : accounts.all()) {
      const bool included = a.entity || total_by_cif[a.Get(A::kCif)] >= threshold_sen;
      if (!included && !include_all) continue;
      taken.push_back({&a, included});
      (a.Get(A::kJenis) == "DEP" ? dep_accounts : tab_accounts).push_back(a.Str(A::kRekening));
    }
    // Gone before the movements arrive: only what the rows need stays through the writing.
    total_by_cif = {};
    mutasi = LoadMutasi(run, *conn, tahun, tab_accounts, dep_accounts,
                        tab_accounts.size() + dep_accounts.size() > kMutasiScanThreshold);
  }

  DomestikResult result;
  InTransaction(*conn, run, [&] {
    // Read under the year's lock: no other run hands out numbers meanwhile.
    struct Identity {
      std::string id;
      bool taken = false;
    };
    std::unordered_map<std::string, Identity> identities;
    identities.reserve(taken.size());
    int64_t n = 0;
    conn->Stream(
        "SELECT nomor_rekening, identitas_unik FROM rovalt_crs_domestik WHERE tahun_data = ?",
        {tahun}, [](const std::vector<db::Column>&) {},
        [&](const db::Row& row) {
          if (!row[0]) return true;
          const std::string& id = identities[*row[0]].id = row[1].value_or("");
          n = std::max(n, maxIdentitasNumber({id}));
          return true;
        });

    std::vector<std::vector<db::Value>> chunk;
    chunk.reserve(kChunk);
    static const CrsNasabahExt kNoExt;
    for (const Taken& t : taken) {
      const A::Account& r = *t.row;
      const std::string rekening = r.Str(A::kRekening), cif = r.Str(A::kCif);
      Identity& ident = identities[rekening];
      ident.taken = true;
      if (ident.id.empty()) ident.id = formatIdentitas(tahun, cfg.npwp_lk_pelapor, ++n);
      const std::string& identitas = ident.id;
      const std::string id_pemegang = resolveIDPemegangRek(r.Str(A::kNpwp), r.Str(A::kNoId));
      MutasiAgg m;
      if (auto it = mutasi.find(rekening); it != mutasi.end()) m = it->second;
      auto e = ext.find(cif);
      const CrsNasabahExt& x = e != ext.end() ? e->second : kNoExt;
      const std::string alamat = r.Str(A::kAlamat);
      chunk.push_back({tahun,
                       identitas,
                       "DJP1",
                       "",
                       cfg.jenis_lk,
                       cif,
                       rekening,
                       r.Str(A::kJenis),
                       r.Str(A::kStatus),
                       r.entity ? "ENTITAS" : "INDIVIDUAL",
                       "IDR",
                       formatSen(r.saldo_sen),
                       formatSen(m.debit_sen),
                       formatSen(m.kredit_sen),
                       "0.00",
                       formatSen(m.bunga_sen),
                       "0.00",
                       "0.00",
                       r.Str(A::kNama),
                       "",
                       id_pemegang,
                       id_pemegang,
                       "",
                       x.nib.empty() ? r.Str(A::kBadan) : x.nib,
                       x.no_akta,
                       resolveKewarganegaraan(r.Str(A::kNegara), x),
                       r.Str(A::kTempat),
                       r.Str(A::kTglLahir),
                       alamat,
                       "",
                       alamat,
                       int64_t(t.included ? 1 : 0)});
      if (t.included) ++result.included;
      if (chunk.size() == kChunk) {
        run.Check();
        WriteChunk(*conn, chunk);
        chunk.clear();
      }
    }
    run.Check();
    WriteChunk(*conn, chunk);
    result.saved = static_cast<int64_t>(taken.size());

    // Rows of the year this run did not take again stay (with their corrections) but leave
    // the report: a closed account must not be reported with last run's balance.
    std::vector<std::string> stale;
    for (const auto& [account, ident] : identities) {
      if (!ident.taken) stale.push_back(account);
    }
    MarkOutOfReport(*conn, run, "rovalt_crs_domestik", tahun, stale, kChunk);
    result.excluded = static_cast<int64_t>(stale.size());
  });
  return result;
}

}  // namespace rovalt::crs
