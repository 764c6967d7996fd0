// Form DS: the report's savings and time deposits into <prefix>_scv_simpanan and the shares of
// the joint ones into <prefix>_scv_simpanan_joint, both rewritten in one transaction. The rows
// are built as the source query streams them; a writer inserts them meanwhile, so the reading
// does not wait for the writing.

#include <optional>
#include <vector>

#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_batch.h"
#include "modules/scv/scv_deposito_helper.h"
#include "modules/scv/scv_ds_rows.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_steps.h"
#include "modules/scv/scv_text.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

BatchHook ds_batch_hook;

// Accounts a statement; shares are flushed on their own count too, so a batch of accounts with
// many holders still stays far below the server's 65,535 bound values.
constexpr size_t kBatchRows = 2000;

const std::vector<std::string_view> kAccountColumns(kSimpananColumns.begin(),
                                                    kSimpananColumns.end());
const std::vector<std::string_view> kShareColumns(kSimpananJointColumns.begin(),
                                                  kSimpananJointColumns.end());


// The kinds of batch the writer is handed, each with the step's own line of its failure.
enum Kind { kAccounts, kShares, kRestAccounts, kRestShares };
constexpr const char* kFailedLine[] = {"Error insert batch simpanan: ",
                                       "Error insert batch joint: ",
                                       "Error insert sisa batch simpanan: ",
                                       "Error insert sisa batch joint: "};

// Rows waiting for their statement, values in column order.
struct Pending {
  void Add(std::vector<db::Value>& row) {
    for (auto& v : row) batch.values.push_back(std::move(v));
    ++batch.rows;
  }
  size_t rows() const { return batch.rows; }
  // Hands what is pending to the writer (as `kind`); false when it will not be written.
  bool Hand(BatchWriter& writer, int as) {
    if (batch.rows == 0) return true;
    batch.kind = as;
    const bool taken = writer.Push(std::move(batch));
    batch = RowBatch{};
    return taken;
  }
  RowBatch batch;
};

SimpananPrefixes ReadPrefixes(service::SysParamService* sysparam) {
  if (!sysparam) return {};
  auto get = [&](const char* key) { return std::string(utils::TrimSpace(sysparam->Get(key))); };
  return {get("SCV_PREFIX_REKENING_TAB"), get("SCV_PREFIX_REKENING_DEP")};
}

}  // namespace

std::string RunDs(const ScvJob& job) {
  if (!job.target || !job.queries || !job.deposits) throw Error("SCV DS belum disiapkan");
  const service::ReportTarget& target = *job.target;
  if (!IsValidPrefix(job.prefix)) throw Error("Parameter prefixTable tidak valid: " + job.prefix);

  MonthEnd end;
  try {
    end = MonthEndOf(job.periode);
  } catch (const std::exception& e) {
    FailStep(job, "Periode tidak valid: ", e.what());
  }

  // Loaded anew for every run: an edited rate or a corrected core row counts from the next run,
  // and a failed or empty load ends the run before anything is written.
  job.Report(3, "🔄 Memuat referensi suku bunga LPS & data pendukung...");
  try {
    job.deposits->Preload(job.ctx, end.d);
  } catch (const std::exception& e) {
    FailStep(job, "", e.what());
  }
  job.CheckStop();

  std::string select;
  if (job.queries->isQXBGen2(target.pool, target.main_name)) {
    select = job.queries->BuildGen2QuerySimpanan(target.main_name, end.d);
  } else {
    const std::string re = QueryGenerator::resolveDbRE(target.pool, target.main_name, end.s);
    select = job.queries->BuildGen1QuerySimpanan(target.main_name, re, end.s);
  }

  DepositoHelperLookups lookups(*job.deposits);
  std::optional<SimpananRowBuilder> builder;
  try {
    builder.emplace(lookups, NameSafe, ReadPrefixes(job.sysparam), end.d);
  } catch (const std::exception& e) {
    FailStep(job, "", e.what());
  }

  job.Report(10, "🔄 Memulai streaming data simpanan...");
  const std::string accounts =
      db::QuoteIdent(target.reporting_name, WorkingTable(job.prefix, kForms[2].tmpl));
  const std::string shares =
      db::QuoteIdent(target.reporting_name, WorkingTable(job.prefix, kForms[3].tmpl));
  const std::string customers =
      db::QuoteIdent(target.reporting_name, WorkingTable(job.prefix, kForms[0].tmpl));

  // Both tables show the last complete run until the commit, whatever ends this one.
  auto reader = job.Acquire();
  auto writer = job.Acquire();
  db::Tx tx(**writer);
  try {
    (*writer)->Exec("DELETE FROM " + shares);
    (*writer)->Exec("DELETE FROM " + accounts);
  } catch (const std::exception& e) {
    FailStep(job, "Error hapus data simpanan: ", e.what());
  }

  const std::string full_accounts = MultiRowInsert(accounts, kAccountColumns, kBatchRows);
  const std::string full_shares = MultiRowInsert(shares, kShareColumns, kBatchRows);
  size_t saved = 0;  // the writer's until Finish
  int batches = 0;
  const char* failed_line = "";  // the writer's until Finish
  std::optional<std::string> write_failure;
  {
    BatchWriter inserts(job.ctx.stop_token(), kQueueBatches, [&](RowBatch& batch) {
      if (job.Stopped()) return;
      const bool account = batch.kind == kAccounts || batch.kind == kRestAccounts;
      const std::string& table = account ? accounts : shares;
      const auto& columns = account ? kAccountColumns : kShareColumns;
      try {
        (**writer).Exec(batch.rows == kBatchRows ? (account ? full_accounts : full_shares)
                                                 : MultiRowInsert(table, columns, batch.rows),
                        batch.values);
      } catch (const std::exception&) {
        failed_line = kFailedLine[batch.kind];
        throw;
      }
      if (!account) return;
      saved += batch.rows;
      if (batch.kind != kAccounts) return;
      job.Report(50, CountLine("Diproses: %llu simpanan...", saved));
      ds_batch_hook.Call(++batches);
    });

    Pending account_rows, share_rows;
    account_rows.batch.values.reserve(kBatchRows * kAccountColumns.size());
    // The step's own line of a failure inside the stream, and its cause.
    std::optional<std::pair<std::string, std::string>> failure;
    std::vector<db::Column> columns;
    try {
      (*reader)->Stream(
          select, {}, [&](const std::vector<db::Column>& c) { columns = c; },
          [&](const db::Row& row) {
            if (job.Stopped() || inserts.Failed()) return false;
            SimpananRow built;
            try {
              built = builder->Build(utils::MakeRowMap(columns, row));
            } catch (const std::exception& e) {
              failure.emplace("", e.what());
              return false;
            }
            account_rows.Add(built.account);
            for (auto& share : built.shares) {
              share_rows.Add(share);
              if (share_rows.rows() == kBatchRows && !share_rows.Hand(inserts, kShares))
                return false;
            }
            if (account_rows.rows() < kBatchRows) return true;
            if (!account_rows.Hand(inserts, kAccounts)) return false;
            account_rows.batch.values.reserve(kBatchRows * kAccountColumns.size());
            return true;
          });
    } catch (const std::exception& e) {
      inserts.Finish();
      FailStep(job, "Error query simpanan: ", e.what());
    }
    if (failure) {
      inserts.Finish();
      FailStep(job, failure->first, failure->second);
    }
    if (!job.Stopped()) {
      account_rows.Hand(inserts, kRestAccounts);
      share_rows.Hand(inserts, kRestShares);
    }
    write_failure = inserts.Finish();
  }
  job.CheckStop();
  if (write_failure) FailStep(job, failed_line, *write_failure);
  // A share whose holder has no customer row names no one the report knows; without DN for the
  // report every share goes.
  try {
    (*writer)->Exec("DELETE FROM " + shares + " WHERE NOT EXISTS (SELECT 1 FROM " + customers +
                    " n WHERE n.cif = " + shares + ".cif)");
  } catch (const std::exception& e) {
    FailStep(job, "Error hapus joint tanpa nasabah: ", e.what());
  }
  job.CheckStop();
  try {
    tx.Commit();
  } catch (const std::exception& e) {
    FailStep(job, "Error simpan simpanan: ", e.what());
  }
  return CountLine("✅ Selesai! %llu simpanan disimpan.", saved);
}

void SetDsBatchHookForTest(std::function<void(int batch)> hook) {
  ds_batch_hook.Set(std::move(hook));
}

}  // namespace rovalt::scv
