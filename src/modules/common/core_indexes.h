#pragma once
// The application's own indexes on core-banking tables (named idx_kuvo_*): a report that reads a
// core table by a column the core system does not index makes the index it reads through, so its
// speed does not depend on which report ran first. Each index is made once: only when its table
// and columns exist and no index of its name is there; a process checks each at most once per
// database after it is in place. The missing indexes of one table are added by one ALTER (the
// table is read once for all of them), and different tables are built side by side.

#include <span>
#include <string>
#include <string_view>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

struct CoreIndex {
  const char* table;
  const char* name;
  const char* columns;  // comma-separated, in index order
  // Carried after `columns` where the table has them; the index is made without those it lacks.
  const char* optional_columns = nullptr;
};

// The catalogue: one name per index, whichever module asks for it.
inline constexpr CoreIndex kIdxAgunanRek{"kre_agunan", "idx_kuvo_agunan_rek", "no_rekening_agunan"};
inline constexpr CoreIndex kIdxAgunanRekAlt{"kre_agunan", "idx_kuvo_agunan_rek_alt", "no_rekening"};
inline constexpr CoreIndex kIdxAgunanId{"kre_agunan", "idx_kuvo_agunan_id", "agunan_id"};
inline constexpr CoreIndex kIdxRelasiRek{"kre_agunan_relasi", "idx_kuvo_relasi_rek", "no_rekening"};
inline constexpr CoreIndex kIdxRelasiId{"kre_agunan_relasi", "idx_kuvo_relasi_id", "agunan_id"};
inline constexpr CoreIndex kIdxKeuNasabah{"slik_keuangan", "idx_kuvo_keu_nasabah", "nasabah_id"};
inline constexpr CoreIndex kIdxPemilikNasabah{"slik_pemilik", "idx_kuvo_pemilik_nasabah",
                                              "nasabah_id"};
inline constexpr CoreIndex kIdxKreditNasabah{"kredit", "idx_kuvo_kre_nasabah", "nasabah_id"};
inline constexpr CoreIndex kIdxKretransRekKode{"kretrans", "idx_kuvo_trans_rek_kode",
                                               "no_rekening, my_kode_trans"};
// The loans' transactions of one code over a span of days (the month's write-offs, foreclosed
// assets and their releases, a fortnight's repayments), where the code's rows are few among all of
// the journal's; with what the write-off sums read, so those are read from the index alone.
inline constexpr CoreIndex kIdxKretransKodeTgl{"kretrans", "idx_kuvo_trans_kode_tgl",
                                               "my_kode_trans, tgl_trans, no_rekening, pokok"};
// The savings of one office and product (LAPBUL Form 11 reads them so, pair by pair).
inline constexpr CoreIndex kIdxTabungKantorProduk{"tabung", "idx_kuvo_tab_kantor_produk",
                                                  "kode_kantor, kode_produk"};
// Customers by their reporting number, as a report's rows name them.
inline constexpr CoreIndex kIdxNasabahCifSlik{"nasabah", "idx_kuvo_nasabah_cif_slik",
                                              "no_cif_slik"};
// The histories by date, with what a date's reads take, so that those read the index only. In the
// loan history a date's rows lie one to a page of each account, so a date's positions read through
// the history itself fetch a page per loan (tens of thousands of random reads on a large bank). One
// index serves every reader of a date's loans (the SLIK table preparation, the SCV liabilities and
// customers, the OBOX day sums), so a large history is read and sorted once for all of them; the
// columns after the account are carried where the history has them.
inline constexpr CoreIndex kIdxKreditHistTgl{
    "kredit_history", "idx_kuvo_kre_hist_tgl_posisi", "tanggal, no_rekening",
    "baki_debet, plafond, tunggakan_pokok, tunggakan_bunga, ft_pokok, ft_bunga, ft_jt, "
    "kolektibilitas, my_kolek_number, reschedulling, hari_menunggak_pokok, hari_menunggak_bunga, "
    "tgl_mulai_macet, denda, saldo_debius, jenis_agunan, saldo_bank"};
inline constexpr CoreIndex kIdxTabungHistTgl{"tabung_history", "idx_kuvo_tab_hist_tgl",
                                             "tanggal, saldo_akhir"};
inline constexpr CoreIndex kIdxDepositoHistTgl{"deposito_history", "idx_kuvo_dep_hist_tgl",
                                               "tanggal, saldo_akhir"};

// Makes each of `wanted` on `schema` that is missing, logging under `module` ("SLIK"). A failed
// check or ALTER is logged and left for the next run (the report still runs, only slower); a stop
// of `ctx` throws as Context::Check does. Safe from several threads at once.
void EnsureCoreIndexes(const Context& ctx, const db::PoolPtr& pool, const std::string& schema,
                       std::span<const CoreIndex> wanted, std::string_view module);

}  // namespace rovalt::service
