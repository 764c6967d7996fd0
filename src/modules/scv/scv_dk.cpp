// Form DK: the report's liabilities into <prefix>_scv_kewajiban. One reader streams the source
// query into batches; one writer inserts them straight into the report's table while the reader
// goes on, inside the one transaction that first emptied it. The report's table therefore shows
// its last complete run until that commit, whatever stops or fails this one. A batch written
// once to a side table and then copied cost the rows twice, and writers of their own each
// committing their batches only contended for the table.

#include <future>
#include <optional>

#include "modules/common/core_indexes.h"
#include "modules/scv/scv_batch.h"
#include "modules/scv/scv_dk_rows.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_steps.h"
#include "modules/scv/scv_text.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

constexpr size_t kBatchRows = 2000;
static_assert(kBatchRows * kKewajibanColumns.size() < kMaxBoundValues);

BatchHook g_hook;

std::string CleanText(std::string_view s) { return std::string(utils::TrimSpace(NameSafe(s))); }

}  // namespace

void SetDkBatchHookForTest(std::function<void(int batch)> hook) { g_hook.Set(std::move(hook)); }

std::string RunDk(const ScvJob& job) {
  if (!job.target || !job.queries || !job.refmap) throw Error("SCV DK belum disiapkan");
  const service::ReportTarget& target = *job.target;
  if (!IsValidPrefix(job.prefix)) throw Error("Parameter prefixTable tidak valid: " + job.prefix);
  job.CheckStop();

  // A failed reload keeps what was loaded; a code it leaves out takes its default. The mappings
  // load while the table is emptied and the source query runs: the first row waits for them.
  // Only the four tables a row is coded from: the others' maps are each a scan of the bank's
  // customers or savings (several times the loans this form lists), and every step that reads
  // them reloads them itself.
  std::future<void> reload = std::async(std::launch::async, [&job] {
    try {
      job.refmap->Reload(KewajibanRefTables());
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV Form DK] reload mapping gagal: {}", e.what());
    }
  });

  MonthEnd end;
  try {
    end = MonthEndOf(job.periode);
  } catch (const std::exception& e) {
    FailStep(job, "Periode tidak valid: ", e.what());
  }
  std::string select;
  if (job.queries->isQXBGen2(target.pool, target.main_name)) {
    // The query reads the date's positions from their index (the query generator's join).
    static constexpr service::CoreIndex kPositions[] = {service::kIdxKreditHistTgl};
    service::EnsureCoreIndexes(job.ctx, target.pool, target.main_name, kPositions, "SCV");
    select = job.queries->BuildGen2QueryKewajiban(target.main_name, "kredit_history", end.d);
  } else {
    const std::string re = QueryGenerator::resolveDbRE(target.pool, target.main_name, end.s);
    select = job.queries->BuildGen1QueryKewajiban(target.main_name, re, "kredit_" + end.s, end.s);
  }

  const std::string base = WorkingTable(job.prefix, kForms[1].tmpl);
  const std::string table = db::QuoteIdent(target.reporting_name, base);
  // The side table an earlier version of the step wrote through; a crash could leave it behind.
  try {
    target.pool->Exec("DROP TABLE IF EXISTS " +
                      db::QuoteIdent(target.reporting_name, base + "_work"));
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCV Form DK] tabel kerja lama tidak terhapus: {}", e.what());
  }
  job.CheckStop();

  job.Report(5, "🔄 Memulai streaming data kewajiban...");
  auto reader = job.Acquire();
  auto writer = job.Acquire();
  db::Tx tx(**writer);
  try {
    (*writer)->Exec("DELETE FROM " + table);
  } catch (const std::exception& e) {
    FailStep(job, "Error simpan kewajiban: ", e.what());
  }

  const std::string full = MultiRowInsert(table, kKewajibanColumns, kBatchRows);
  size_t saved = 0;  // the writer's
  int batches = 0;
  std::optional<std::string> insert_failure;
  {
    BatchWriter inserts(job.ctx.stop_token(), kQueueBatches, [&](RowBatch& batch) {
      if (job.Stopped()) return;
      (**writer).Exec(batch.rows == kBatchRows
                          ? full
                          : MultiRowInsert(table, kKewajibanColumns, batch.rows),
                      batch.values);
      saved += batch.rows;
      job.Report(50, CountLine("Diproses: %llu kewajiban...", saved));
      g_hook.Call(++batches);
    });

    RefMappingCodes codes(*job.refmap);
    const TextCleaner clean = CleanText;
    std::optional<std::string> stream_failure, columns_failure;
    std::vector<db::Column> cols;
    RowBatch batch;
    batch.values.reserve(kBatchRows * kKewajibanColumns.size());
    try {
      (*reader)->Stream(
          select, {},
          [&](const std::vector<db::Column>& columns) {
            cols = columns;
            bool id = false, account = false;
            for (const auto& c : columns) {
              id = id || c.name == "nasabah_id";
              account = account || c.name == "no_rekening";
            }
            if (!id || !account) columns_failure = "kolom nasabah_id/no_rekening tidak ada";
          },
          [&](const db::Row& row) {
            if (columns_failure || job.Stopped() || inserts.Failed()) return false;
            if (reload.valid()) reload.get();
            for (auto& v : BuildKewajibanRow(utils::MakeRowMap(cols, row), codes, clean))
              batch.values.push_back(std::move(v));
            if (++batch.rows < kBatchRows) return true;
            if (!inserts.Push(std::move(batch))) return false;
            batch = RowBatch{};
            batch.values.reserve(kBatchRows * kKewajibanColumns.size());
            return true;
          });
    } catch (const std::exception& e) {
      stream_failure = e.what();
    }
    if (!stream_failure && !columns_failure && batch.rows > 0 && !job.Stopped())
      inserts.Push(std::move(batch));
    insert_failure = inserts.Finish();
    reader.reset();

    job.CheckStop();
    if (stream_failure) FailStep(job, "Error query kewajiban: ", *stream_failure);
    if (columns_failure) FailStep(job, "Error columns kewajiban: ", *columns_failure);
  }
  if (insert_failure) FailStep(job, "Error insert batch kewajiban: ", *insert_failure);

  try {
    job.CheckStop();
    tx.Commit();
  } catch (const std::exception& e) {
    FailStep(job, "Error simpan kewajiban: ", e.what());
  }
  return CountLine("✅ Semua kewajiban selesai dihitung dan disimpan: %llu data.", saved);
}

}  // namespace rovalt::scv
