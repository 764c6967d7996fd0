#pragma once
// The test's own reading of form DN's customers, apart from the step's query: customers with a
// loan of the month end owing (balance or written-off balance), or savings or a deposit with a
// balance, keys cleaned as the server's regular expression cleans them, distinct.

#include <string>

#include "pkg/database/database.h"

namespace rovalt::testing {

// The key cleaning written as the server's own regular expression, apart from the step's.
inline constexpr const char* kDnCleanKey =
    "TRIM(REGEXP_REPLACE(x.nasabah_id, '[^A-Za-z0-9 ,.\\\\-''/()]', ''))";

// SELECT of the cleaned keys (one column, possibly empty keys) over core database `main` of
// generation `gen` at 2025-12-31; the first generation reads `<main>_re`'s `_251231` tables.
// Channelled loans count only when `with_channelled`.
inline std::string DnExpectedKeysSql(int gen, const std::string& main, bool with_channelled) {
  auto m = [&](const char* t) { return db::QuoteIdent(main, t); };
  auto re = [&](const char* t) { return db::QuoteIdent(main + "_re", t); };
  const std::string channel =
      with_channelled ? ""
                      : " AND (k.kode_chanelling IS NULL OR k.kode_chanelling IN ('', '000'))";
  std::string ids;
  if (gen == 2) {
    ids = "SELECT k.nasabah_id FROM " + m("kredit") + " k JOIN " + m("kredit_history") +
          " h ON h.no_rekening = k.no_rekening AND h.tanggal = '2025-12-31' WHERE "
          "(h.baki_debet > 0 OR h.saldo_debius > 0)" + channel +
          " UNION ALL SELECT t.nasabah_id FROM " + m("tabung") + " t JOIN " + m("tabung_history") +
          " h ON h.no_rekening = t.no_rekening AND h.tanggal = '2025-12-31' AND h.saldo_akhir "
          "> 0 UNION ALL SELECT t.nasabah_id FROM " + m("deposito") + " t JOIN " +
          m("deposito_history") +
          " h ON h.no_rekening = t.no_rekening AND h.tanggal = '2025-12-31' AND h.saldo_akhir "
          "> 0";
  } else {
    ids = "SELECT k.nasabah_id FROM " + m("kredit") + " k WHERE (k.no_rekening IN (SELECT "
          "no_rekening FROM " + re("kredit_251231") + " WHERE baki_debet > 0) OR "
          "k.no_rekening IN (SELECT no_rekening FROM " + re("debius_251231") +
          " WHERE saldo_debius > 0))" + channel + " UNION ALL SELECT t.nasabah_id FROM " +
          m("tabung") + " t JOIN " + re("tabung_251231") +
          " h ON h.no_rekening = t.no_rekening AND h.saldo_akhir > 0 UNION ALL SELECT "
          "t.nasabah_id FROM " + m("deposito") + " t JOIN " + re("deposito_251231") +
          " h ON h.no_rekening = t.no_rekening AND h.saldo_akhir > 0";
  }
  return "SELECT DISTINCT " + std::string(kDnCleanKey) + " FROM (" + ids + ") x JOIN " +
         m("nasabah") + " c ON c.nasabah_id = x.nasabah_id";
}

}  // namespace rovalt::testing
