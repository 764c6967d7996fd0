// Form DN: the report's customers into <prefix>_scv_nasabah, rewritten as one transaction.

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "modules/scv/scv_batch.h"
#include "modules/scv/scv_dn_rules.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_steps.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

constexpr size_t kBatchRows = 2000;

BatchHook g_hook;

std::string InsertStatement(const std::string& table, size_t rows) {
  // Built on the first call and then reused, since only the row count differs between statements.
  // The values from DnRowOf are bound in this column order.
  static const std::vector<std::string_view> columns(std::begin(kDnColumns), std::end(kDnColumns));
  return MultiRowInsert(table, columns, rows);
}

// Trimmed text with NUL bytes removed; NULL and a missing column read as "".
std::string Text(const db::Row& row, int index) {
  // A column the query did not return has index -1, so the sign is tested before the row is
  // indexed. NUL bytes go before the trim, so that blanks hidden behind a trailing NUL are trimmed
  // too.
  if (index < 0 || !row[static_cast<size_t>(index)]) return "";
  std::string v = *row[static_cast<size_t>(index)];
  std::erase(v, '\0');
  return std::string(utils::TrimSpace(v));
}

// The null first member marks that no live manager is used, so the maps taken here serve the run.
// The rest is filled by position and must follow the member order of DnMappings.
DnMappings TakeMappings(utils::RefMappingManager& refmap) {
  return {nullptr,
          refmap.LoadAllValueOnly("scv_ref_kotakab"),
          refmap.LoadAll("scv_ref_hub_dgn_bank"),
          refmap.LoadAll("scv_ref_hub_pihak_terkait"),
          refmap.LoadAll("scv_ref_gol_nasabah"),
          refmap.LoadAll("scv_ref_jenis_identitas")};
}

}  // namespace

void SetDnBatchHookForTest(std::function<void(int batch)> hook) { g_hook.Set(std::move(hook)); }

// Works in a fixed order: reload the mappings, build the source query for the month end, empty the
// table inside a transaction, stream and insert, then commit. The callback on the reader's side
// cleans, deduplicates and codes the rows into batches, and BatchWriter's callback inserts them.
// Failures on either side are held until the writer has finished, and only then decide how the run
// ends.
std::string RunDn(const ScvJob& job) {
  if (!job.target || !job.queries || !job.refmap) throw Error("SCV DN belum disiapkan");
  const service::ReportTarget& target = *job.target;
  if (!IsValidPrefix(job.prefix)) throw Error("Parameter prefixTable tidak valid: " + job.prefix);

  // A failed reload with nothing loaded would default every code: that is no result.
  std::optional<std::string> reload_failure;
  try {
    job.refmap->Reload();
  } catch (const std::exception& e) {
    reload_failure = e.what();
  }
  job.CheckStop();

  MonthEnd end;
  try {
    end = MonthEndOf(job.periode);
  } catch (const std::exception& e) {
    FailStep(job, "Periode tidak valid: ", e.what());
  }
  std::string select;
  if (job.queries->isQXBGen2(target.pool, target.main_name)) {
    QueryGenerator::EnsureHistoryIndexes(target.pool, target.main_name);
    select = job.queries->BuildGen2QueryNasabah(target.main_name, end.d);
  } else {
    const std::string re = QueryGenerator::resolveDbRE(target.pool, target.main_name, end.s);
    select = job.queries->BuildGen1QueryNasabah(target.main_name, re, end.s);
  }

  // A good reload leaves the process's maps to read in place; after a failed one the run keeps
  // what is loaded as its own, so that a later reload cannot empty it midway.
  DnMappings maps;
  if (!reload_failure) {
    maps.loaded = job.refmap;
  } else {
    maps = TakeMappings(*job.refmap);
    // Only a complete lack of mappings ends the run; with some still loaded it goes on and logs
    // the reload error.
    if (maps.Empty()) {
      job.Record("error", 100, *reload_failure);
      throw Error(*reload_failure);
    }
    ROVALT_LOG("⚠️ [SCV Form DN] {}; mapping yang sudah dimuat dipakai", *reload_failure);
  }

  job.Report(5, "🔄 Memulai streaming data nasabah...");
  const std::string table = db::QuoteIdent(target.reporting_name, WorkingTable(job.prefix, kForms[0].tmpl));
  const std::string full = InsertStatement(table, kBatchRows);

  // The reader streams the customers while the writer holds the rewrite's one transaction:
  // the table shows its last complete run until the commit, whatever stops this one.
  auto reader = job.Acquire();
  // The inserts need a connection of their own because the reader's is occupied by the open
  // result. The transaction is declared after the connection it uses, so it is destroyed first.
  auto writer = job.Acquire();
  db::Tx tx(**writer);
  try {
    (*writer)->Exec("DELETE FROM " + table);
  } catch (const std::exception& e) {
    FailStep(job, "Error hapus data nasabah: ", e.what());
  }

  // Keys already written in this run. The first row with a key wins, and later ones are skipped.
  std::unordered_set<std::string> taken;
  size_t saved = 0;  // the writer's until Finish
  int batches = 0;
  bool rest = false;  // the writer's: the batch failing was the last, short one
  // The writer inserts each full batch while the reader goes on streaming.
  BatchWriter inserts(job.ctx.stop_token(), kQueueBatches, [&](RowBatch& batch) {
    // Batches still queued after a stop are dropped. The count is then short, but the stop check
    // after Finish keeps such a run from being committed.
    if (job.Stopped()) return;
    // With 4,500 customers the batches hold 2,000, 2,000 and 500 rows. The last needs a statement
    // built for 500 rows and sets this flag, which later selects the error text. With exactly
    // 4,000 there is no short batch and it stays false.
    rest = batch.rows != kBatchRows;
    (**writer).Exec(rest ? InsertStatement(table, batch.rows) : full, batch.values);
    saved += batch.rows;
    if (rest) return;
    job.Report(50, CountLine("Diproses: %llu nasabah...", saved));
    g_hook.Call(++batches);
  });
  RowBatch batch;
  batch.values.reserve(kBatchRows * kDnWidth);
  std::optional<std::string> columns_failure;
  std::unordered_map<std::string, int> index;
  auto at = [&index](const char* name) {
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
  };
  struct Cols {
    int id, nama, jd, no_id, gol, bhu, nlpk, jipk, nipk, ibu, lahir, alamat, kota, telp;
  } c{};

  try {
    (*reader)->Stream(
        select, {},
        [&](const std::vector<db::Column>& columns) {
          // If two columns share a name, emplace keeps the position of the first.
          for (size_t i = 0; i < columns.size(); ++i)
            index.emplace(columns[i].name, static_cast<int>(i));
          c = {at("nasabah_id"), at("nama_nasabah"), at("jenis_debitur"), at("no_id"),
               at("gol_debitur"), at("no_id_badan_hukum_usaha"),
               at("nama_lengkap_pemegang_kuasa"), at("jenis_id_pemegang_kuasa"),
               at("no_id_pemegang_kuasa"), at("nama_ibu_kandung"), at("tgllahir"), at("alamat"),
               at("kota_kab"), at("telepon")};
          // Only the customer id is required; any other absent column reads as empty text.
          if (c.id < 0) columns_failure = "kolom nasabah_id tidak ada";
        },
        [&](const db::Row& row) {
          // Returning false ends the stream without an exception, so the cause is looked up again
          // after it.
          if (columns_failure || job.Stopped() || inserts.Failed()) return false;
          std::string key = DnKey(Text(row, c.id));
          // Returning true here skips the row but continues the stream. Skipped rows enter no
          // batch and are not counted as saved.
          if (key.empty() || !taken.insert(key).second) return true;
          const DnSource src{Text(row, c.id),   Text(row, c.nama),  Text(row, c.jd),
                             Text(row, c.no_id), Text(row, c.gol),  Text(row, c.bhu),
                             Text(row, c.nlpk), Text(row, c.jipk), Text(row, c.nipk),
                             Text(row, c.ibu),  Text(row, c.lahir), Text(row, c.alamat),
                             Text(row, c.kota), Text(row, c.telp)};
          for (auto& v : DnRowOf(src, key, maps))
            batch.values.emplace_back(v ? db::Value(std::move(*v)) : db::Value(db::Null{}));
          if (++batch.rows < kBatchRows) return true;
          if (!inserts.Push(std::move(batch))) return false;
          // Moving a batch away does not zero its plain row count, so a new one starts the next
          // count at 0.
          batch = RowBatch{};
          batch.values.reserve(kBatchRows * kDnWidth);
          return true;
        });
  } catch (const std::exception& e) {
    // The writer is finished first, so it is no longer using the connection, the transaction or
    // the counters when the error leaves this function. The query error is the one reported, even
    // if an insert failed too.
    inserts.Finish();
    FailStep(job, "Error query nasabah: ", e.what());
  }
  if (columns_failure) {
    inserts.Finish();
    FailStep(job, "Error columns nasabah: ", *columns_failure);
  }
  // Sends the remaining rows, fewer than a full batch. An empty remainder is not sent, as an
  // insert needs at least one row.
  if (!job.Stopped() && batch.rows > 0) inserts.Push(std::move(batch));
  const std::optional<std::string> insert_failure = inserts.Finish();
  // Checked before the insert result, so a stopped run ends as stopped even if an insert failed as
  // well, and before the commit, so a partial list never replaces the old one.
  job.CheckStop();
  if (insert_failure)
    FailStep(job, rest ? "Error insert sisa batch nasabah: " : "Error insert batch nasabah: ",
             *insert_failure);
  try {
    // The delete and all inserts become visible together here. A source query without customers
    // also gets this far and leaves the table empty.
    tx.Commit();
  } catch (const std::exception& e) {
    FailStep(job, "Error insert sisa batch nasabah: ", e.what());
  }
  return CountLine("✅ Selesai! %llu nasabah disimpan.", saved);
}

}  // namespace rovalt::scv
