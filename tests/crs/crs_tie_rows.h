#pragma once
// Review rows whose order only the exact rules decide: ties of balance, customers only the
// collation would merge, and excluded rows that still count in their customer's total (and so
// move its included rows). Accounts "X-1" … "X-7" of 2025.

#include "pkg/database/database.h"

namespace rovalt::testing {

inline void InsertTieRows(db::Pool& pool) {
  struct Extra {
    const char *cif, *rek, *saldo;
    int inc;
  };
  const Extra extras[] = {{"C9001", "X-1", "250000000.00", 1}, {"c9001", "X-2", "250000000.00", 1},
                          {"C9001 ", "X-3", "250000000.00", 1}, {"C9002", "X-4", "7.50", 1},
                          {"C9002", "X-5", "7.50", 1}, {"C9002", "X-6", "900000000.00", 0},
                          {"C9003", "X-7", "-1.25", 0}};
  for (const Extra& e : extras) {
    pool.Exec("INSERT INTO rovalt_crs_domestik (tahun_data, identitas_unik, nomor_cif, nomor_rekening, "
              "saldo_atau_nilai, nama_pemegang_rek, id_pemegang_rek, alamat_dom_pemegang_rek, is_included) "
              "VALUES ('2025', CONCAT('X', ?), ?, ?, ?, 'UJI <&> \"KUTIP\"', '0', NULL, ?)",
              {std::string(e.rek), std::string(e.cif), std::string(e.rek), std::string(e.saldo), int64_t(e.inc)});
  }
}

}  // namespace rovalt::testing
