#pragma once
// The core-banking reference tables the page's pickers list whole: the chart of accounts
// (`perkiraan`), the customers (`nasabah`) and the inter-bank accounts (`aba`), unqualified on
// the main pool, taken from the pool set on each call. Rows are handed over while they arrive
// (unbuffered), so a bank's whole customer list is never held twice. Thread-safe (no state).

#include <functional>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::repository {

// Called once per row, the values in the order each reader names.
using RowFn = std::function<void(const db::Row&)>;

class ReferenceRepository {
 public:
  explicit ReferenceRepository(db::DBPool& pool) : pool_(pool) {}

  // kode_perk, kode_induk, nama_perk, type_perk, g_or_d, by kode_perk.
  void GetPerkiraan(const Context& ctx, const RowFn& on_row);
  // nasabah_id, nama_nasabah, alamat, jenis_debitur, by nasabah_id.
  void GetNasabah(const Context& ctx, const RowFn& on_row);
  // no_rekening, nama_bank, no_alternatif, no_rekening_bank, by no_rekening. Banks whose `aba`
  // lacks no_rekening_bank (the current database's information schema decides) answer
  // no_alternatif in its place.
  void GetAba(const Context& ctx, const RowFn& on_row);

  // Each throws rovalt::Error with the database's or driver's message, or
  // "koneksi database utama (core banking) belum aktif" without a main pool. A failure after
  // some rows were handed over leaves it to the caller to drop them.

 private:
  void Read(const Context& ctx, const std::string& sql, const RowFn& on_row);

  db::DBPool& pool_;
};

}  // namespace rovalt::repository
