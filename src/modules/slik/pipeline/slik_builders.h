#pragma once
// The segment builders' pure half: one row of the calculation's account query (a map from column
// name to value) → the values of one segment row, in the order of the segment's value columns
// (slik_columns.h). Nothing here reads the database or shared state; the caches' answers and the
// settings a rule needs come in as arguments. FunctionSlik (function_slik.h) looks them up,
// decides duplicates and appends.
//
// Every function is pure and may run on any number of threads at once.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::slik::pipeline {

using SlikRow = utils::RowMap;
using RowValues = std::vector<db::Value>;

// The first `n` bytes of `s`, cut back to a UTF-8 character boundary.
std::string CutBytes(std::string_view s, std::size_t n);
// The debtor's key, the one rule every segment, lookup and office mapping keys a debtor by:
// `no_cif_slik` cleaned, unless that is empty or all zeros (a number never given, as the core
// keeps it), then `nasabah_id` cleaned ("" when both clean to empty).
std::string CifOf(const SlikRow& row);
// The same from the two cells alone (nullptr: the row has no such column).
std::string CifOf(const utils::DbValue* no_cif_slik, const utils::DbValue* nasabah_id);
// Whether a cleaned `no_cif_slik` stands for no number: empty or zeros only.
bool NoDebtorNumber(std::string_view cleaned);
// The same key as an SQL expression over two columns (trusted SQL text, e.g. "n.no_cif_slik"); it
// cleans as the server trims, "." "-" "/" and blanks removed. NULL when both are NULL.
std::string CifSql(const std::string& no_cif_slik, const std::string& nasabah_id);
// `no_rekening_slik` cleaned, else `no_rekening` cleaned.
std::string AccountOf(const SlikRow& row);
// "C" when `tgl_realisasi` does not read as a date or falls in the period's month, else "U".
std::string BaseOperasi(const SlikRow& row, const utils::DateTime& period);
// Business field: "452114" → "410114", "521100" → "471100", < 6 characters → "009000".
std::string KodeBidangUsaha(std::string_view code);
// D02's business form from the core code and the sanitised, upper-cased name.
std::string KodeJenisBadanUsaha(std::string_view core_code, std::string_view name);
// D02 deed dates: "" for none and dates before 1900, YYYY-MM-DD, or the text unchanged.
std::string DeedDate(const utils::DbValue& v);
// Collectibility "1".."5" from `kolektibilitas`; `dp_is_2` accepts F01's "DP".
std::string Kolektibilitas(std::string_view value, bool dp_is_2);

// D01 (36 values) and D02 (28 values), their `operasi_data` decided by the disbursement date, the
// zero balance and the paid-off flag alone; nullopt without a CIF. `fingerprinted` tells whether
// the previous month's fingerprint may still turn the code into "T"/"U".
struct DebtorRow {
  RowValues values;
  bool fingerprinted = false;
};
std::optional<DebtorRow> BuildD01(const SlikRow& row, const utils::DateTime& period, double balance,
                                  bool lunas);
std::optional<DebtorRow> BuildD02(const SlikRow& row, const utils::DateTime& period, double balance,
                                  bool lunas);

// One owner or officer of a business debtor (the owner cache's record).
struct OwnerItem {
  std::string no_id, jns_id, nama, jk, alamat, kel, kec, kab, jab, status, kantor;
  double pangsa = 0;
};
// "U" at a zero balance, else the base code.
std::string M01Operasi(const SlikRow& row, const utils::DateTime& period, double balance);
RowValues BuildM01(const std::string& cif, const OwnerItem& o, const std::string& operasi);
// Half away from zero, at most 100, no floor.
int64_t PangsaKepemilikan(double share);

// One financial statement. `posisi` is `tgl_laporan` as YYYY-MM-DD ("" for NULL): the registry's
// position column is a date.
struct FinancialItem {
  std::array<std::optional<double>, 18> amounts{};  // aset … laba_rugi_tahun_berjalan
  std::string posisi, kantor;
};
RowValues BuildK01(const std::string& cif, const FinancialItem& f);

// P01 (13 values); nullopt when `penjamin` is empty.
std::optional<RowValues> BuildP01(const SlikRow& row, const utils::DateTime& period,
                                  double balance);
// "%.0f" of the share limited to 0…100 (an exact half to the even neighbour).
std::string ProsentaseDijamin(double share);

// What F01's rules take from outside the row.
struct F01Inputs {
  std::string status;  // "Aktif", "Lunas", "DEBIUS", "HAPUSTAGIH" (any case)
  bool lunas = false;
  double realisasi = 0;    // the disbursement cache's amount for the account (0 when none)
  std::string sandi_bank;  // LBI_SANDI_BANK, else the office's `sandi_bank` ("" when none)
};
RowValues BuildF01(const SlikRow& row, const F01Inputs& in, const utils::DateTime& period);
// F06 (20 values).
RowValues BuildF06(const SlikRow& row, std::string_view status, bool lunas,
                   const utils::DateTime& period);

// The collateral columns the A01 rules read, in the order the collateral queries select them.
enum A01Col {
  kTglRegister, kSlikAgunanId, kSlikStatusAgunan, kSlikKodeJenisAgunan, kSlikPeringkat,
  kSlikKodeLembagaPemeringkat, kSlikKodeJenisPengikatan, kSlikTglPengikatan, kPemilikAgunan,
  kBuktiMilik, kAlamatAgunan, kSlikKodeKabLokasi, kNilaiNjopDetail, kNilaiTaksasiDetail,
  kNilaiAgunanBank, kNilaiAgunan, kSlikTglPenilianLjk, kTglPenilaian, kSlikStatusParipasu,
  kAsuransi, kSlikKeterangan, kSlikNamaPemilik, kSlikAlamatAgunan, kSlikBuktiKepemilikan,
  kSlikNilaiAgunanPelapor, kSlikNilaiAgunanIndependen, kSlikTglPenilaianIndependen,
  kSlikPersentaseParipasu, kSlikDiasuransikan, kSlikNamaPenilaiIndependen, kKodeKantor,
  kAgunanId, kKodeJenisAgunan, kIkatanAgunanDetail, kA01ColCount
};
// The column names of A01Col, in order.
const std::array<std::string_view, kA01ColCount>& A01Columns();
using CollateralItem = std::array<std::optional<std::string>, kA01ColCount>;

struct A01Inputs {
  std::string status;     // "Lunas" (any case) changes the rules
  std::string fasilitas;  // "F01" or "F06"
  double balance = 0;
  int position = 1;         // for the "AG<account><n>" register code
  bool from_query = false;  // the direct query's `deskripsi_ringkas` step
};
struct A01Row {
  RowValues values;  // 27
  std::string register_code;
};
// nullopt when the collateral status leaves it out ("02", "2", "L" unless the status is "Lunas").
std::optional<A01Row> BuildA01(const SlikRow& row, const CollateralItem& c, const A01Inputs& in,
                               const utils::DateTime& period);

}  // namespace rovalt::slik::pipeline
