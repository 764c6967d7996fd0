/*
 * Streams the reference tables from the main pool to a row callback. The public readers each
 * choose a SELECT and pass it to Read, which gets the connection and forwards the rows. Callers
 * take values by position, so the column order of each SELECT is part of its contract.
 */
#include "modules/common/reference_repository.h"

#include <string>

namespace rovalt::repository {
namespace {

// Bounds the wait for a connection, not the reading that follows.
constexpr auto kConnectWait = std::chrono::seconds(30);

}  // namespace

void ReferenceRepository::Read(const Context& ctx, const std::string& sql, const RowFn& on_row) {
  db::PoolPtr main = pool_.GetMain();
  if (!main) throw Error("koneksi database utama (core banking) belum aktif");
  ctx.Check();
  db::Conn conn = main->Acquire(ctx.DeadlineWithin(kConnectWait));
  // The column callback is empty because the SQL fixes the order. `on_row` returns nothing, so a
  // caller can end the stream early just by throwing.
  conn.Stream(sql, {}, [](const std::vector<db::Column>&) {},
              [&](const db::Row& row) {
                on_row(row);
                return true;
              });
}

void ReferenceRepository::GetPerkiraan(const Context& ctx, const RowFn& on_row) {
  Read(ctx,
       "SELECT kode_perk, kode_induk, nama_perk, type_perk, g_or_d FROM perkiraan "
       "ORDER BY kode_perk",
       on_row);
}

void ReferenceRepository::GetNasabah(const Context& ctx, const RowFn& on_row) {
  Read(ctx,
       "SELECT nasabah_id, nama_nasabah, alamat, jenis_debitur FROM nasabah ORDER BY nasabah_id",
       on_row);
}

void ReferenceRepository::GetAba(const Context& ctx, const RowFn& on_row) {
  // Asked on every call, with false as the fallback. In the older layout no_alternatif is selected
  // twice, the second time under the missing name, so both queries yield four columns in the same
  // order.
  bool has_column = false;
  try {
    db::PoolPtr main = pool_.GetMain();
    if (main) {
      db::ResultSet rs = main->Query(
          "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE table_schema = DATABASE() AND "
          "table_name = 'aba' AND column_name = 'no_rekening_bank'");
      has_column = !rs.rows.empty() && rs.rows[0][0] && std::stoll(*rs.rows[0][0]) > 0;
    }
  } catch (const std::exception&) {
    // An unreadable schema is read as the older layout; the list itself still reports a lost
    // connection.
  }
  Read(ctx,
       has_column ? "SELECT no_rekening, nama_bank, no_alternatif, no_rekening_bank FROM aba "
                    "ORDER BY no_rekening"
                  : "SELECT no_rekening, nama_bank, no_alternatif, no_alternatif AS "
                    "no_rekening_bank FROM aba ORDER BY no_rekening",
       on_row);
}

}  // namespace rovalt::repository
