#include "lapbul_templates.h"

#include <string_view>

namespace rovalt::demobank {

const std::vector<LapbulPosition>& LapbulPositions(const char* form) {
  // Heads carry no list: they are the sums of their class's positions. Every position sits on
  // the code the business plan's balance-sheet, income and off-balance-sheet forms give it, so
  // a pull from the month carries every figure over.
  static const std::vector<LapbulPosition> k01 = {
      {"1000000000", "JUMLAH ASET", ""},
      {"1101010000", "Kas dalam Rupiah", "10101;10102"},
      {"1102000000", "Surat berharga", "10201"},
      // The plan's form has no line for the central bank: the bank's placement there counts
      // with its placements.
      {"1103010000", "Penempatan pada bank lain", "10501;10502;10503;10301"},
      {"1104010100", "Kredit yang diberikan - baki debet", "10601"},
      {"1104020000", "Cadangan kerugian penurunan nilai kredit -/-", "10701"},
      {"1201000000", "Agunan yang diambil alih", "10801"},
      {"1202010000", "Aset tetap dan inventaris", "11001"},
      {"1202020000", "Akumulasi penyusutan aset tetap -/-", "11101"},
      {"1203010000", "Aset tidak berwujud", "11201"},
      {"1299000000", "Aset lain-lain", "11301;11401;11501;11605;11910"},
      {"2000000000", "JUMLAH LIABILITAS", ""},
      {"2101000000", "Liabilitas segera", "20501;20601;201"},
      {"2102010100", "Tabungan", "20201"},
      {"2102020100", "Deposito", "20301"},
      {"2103010000", "Simpanan dari bank lain", "20401"},
      // A subordinated loan is a loan received; the plan's form has no line of its own for it.
      {"2201010000", "Pinjaman yang diterima", "20701;20703;21201"},
      {"2299000000", "Liabilitas lainnya", "20801;20909;21101;210"},
      {"3000000000", "JUMLAH EKUITAS", ""},
      // The paid-up capital, with nothing of the authorised capital left unpaid.
      {"3101010000", "Modal dasar", "301"},
      {"3102010000", "Agio", "30103"},
      {"3102020000", "Modal sumbangan", "30105"},
      {"3102030000", "Dana setoran modal - ekuitas", "30107"},
      {"3104010000", "Cadangan umum", "30301"},
      {"3104020000", "Cadangan tujuan", "30302"},
      // The other reserves go with the earlier years' profit, as the seed mapping of core
      // capital groups them.
      {"3105010000", "Saldo laba tahun-tahun lalu", "3040102;30303"},
      {"3105020000", "Laba (rugi) tahun berjalan", "30402"},
  };
  static const std::vector<LapbulPosition> k011 = {
      {"6102010000", "Fasilitas kredit kepada nasabah yang belum ditarik", "601"},
      {"6102020000", "Penerusan kredit", "602"},
      {"6202000000", "Garansi yang diberikan", "603"},
      {"6900000000", "Aset produktif yang dihapus buku", "604"},
  };
  // The heads and profit lines carry no list: Form 02's recap derives them from the positions
  // (operating income 41…, non-operating 42…, expenses 51… and 52…).
  static const std::vector<LapbulPosition> k02 = {
      {"4100000000", "PENDAPATAN OPERASIONAL", ""},
      {"4101010100", "Pendapatan bunga surat berharga", "40205"},
      // The placements' income in one account: on the deposits, the largest of them.
      {"4101010203", "Pendapatan bunga penempatan pada bank lain", "40401"},
      {"4101010302", "Pendapatan bunga kredit kepada pihak ketiga bukan bank", "40201"},
      {"4101020200", "Provisi dan komisi kredit kepada pihak ketiga bukan bank", "40101"},
      {"4102990000", "Pendapatan operasional lainnya", "40301;40601;40701;40901"},
      {"4200000000", "PENDAPATAN NON OPERASIONAL", ""},
      {"4299000000", "Pendapatan non operasional lainnya", "41001"},
      {"5100000000", "BEBAN OPERASIONAL", ""},
      {"5101010100", "Beban bunga tabungan", "50201"},
      {"5101010200", "Beban bunga deposito", "50101"},
      {"5103030200", "Beban kerugian penurunan nilai kredit", "505"},
      {"5106010100", "Gaji dan upah", "50401"},
      {"5106080000", "Beban barang dan jasa", "51101;51201;51301"},
      {"5200000000", "BEBAN NON OPERASIONAL", ""},
      {"5299000000", "Beban non operasional lainnya", "52001"},
      {"3104040100", "Laba (rugi) operasional", ""},
      {"3104040200", "Laba (rugi) non operasional", ""},
      {"3104040300", "Laba (rugi) sebelum pajak", ""},
      {"3104040400", "Laba (rugi) bersih setelah pajak", ""},
      {"3104040600", "Laba (rugi) komprehensif", ""},
  };

  static const std::vector<LapbulPosition> k09 = {
      {"1299010000", "Bunga yang akan diterima", "11301"},
      {"1299020000", "Biaya dibayar dimuka", "11401"},
      {"1299030000", "Uang muka pajak", "11501"},
      {"1299040000", "Aset antar kantor", "11605"},
      {"1299990000", "Lainnya", "11910"},
  };
  static const std::vector<LapbulPosition> k10 = {
      {"2101010000", "Bunga yang masih harus dibayar", "20501"},
      {"2101020000", "Utang pajak", "20601"},
      {"2101030000", "Kewajiban segera lainnya", "201"},
  };
  static const std::vector<LapbulPosition> k14 = {
      {"2299010000", "Dana setoran jaminan", "20801"},
      {"2299020000", "Kewajiban antar kantor", "20909"},
      {"2299030000", "Pendapatan diterima dimuka", "21101"},
      {"2299990000", "Lainnya", "210"},
  };
  static const std::vector<LapbulPosition> k0018 = {
      {"0101", "Penerimaan bunga kredit", "40201"},
      {"0102", "Pembayaran beban tenaga kerja", "50401"},
      {"0201", "Kredit yang diberikan", "10601"},
      {"0301", "Tabungan dan deposito", "20201;20301"},
      {"0401", "Kas dan setara kas akhir periode", "10101;10102"},
  };
  static const std::vector<LapbulPosition> kNone;
  const std::string_view f(form);
  if (f == "01") return k01;
  if (f == "01_1") return k011;
  if (f == "02") return k02;
  if (f == "09") return k09;
  if (f == "10") return k10;
  if (f == "14") return k14;
  if (f == "00_18") return k0018;
  return kNone;
}

const std::vector<LapbulTransaksi>& LapbulTransactionKinds() {
  static const std::vector<LapbulTransaksi> kinds = {
      {"0101", "Setoran tunai", "100", "300"},
      {"0102", "Penarikan tunai", "200", "400"},
      {"0103", "Transfer masuk", "110", ""},
      {"0104", "Transfer keluar", "210", ""},
      {"0105", "Pemindahbukuan masuk", "120", "310"},
      {"0106", "Pemindahbukuan keluar", "220", "410"},
      {"0107", "Setoran kliring", "130", ""},
      {"0108", "Penarikan kliring", "230", ""},
      {"0109", "Pembayaran angsuran kredit", "240", ""},
      {"0110", "Pencairan deposito", "", "420"},
      {"0111", "Penempatan deposito", "", "320"},
      {"0112", "Transaksi tunai lainnya", "190", "390"},
  };
  return kinds;
}

const std::vector<LapbulTransaksi>& LapbulTransactionTotals() {
  static const std::vector<LapbulTransaksi> totals = {
      {"5000", "Total transaksi", "", ""},
      {"5100", "Transaksi tunai", "", ""},
      {"5110", "Transaksi tunai nasabah", "", ""},
      {"5111", "Setoran tunai nasabah", "100", "100"},
      {"5112", "Penarikan tunai nasabah", "200", "200"},
      {"5120", "Transaksi tunai kas lainnya", "", ""},
      {"5200", "Transaksi nontunai", "", ""},
      {"5210", "Transfer nasabah", "", ""},
      {"5211", "Transfer masuk nasabah", "101", ""},
      {"5212", "Transfer keluar nasabah", "201", ""},
      {"5220", "Transaksi antarbank", "", ""},
  };
  return totals;
}

const std::vector<LapbulRatio>& LapbulRatios() {
  static const std::vector<LapbulRatio> ratios = {
      {"0101", 24.35}, {"0102", 22.10}, {"0201", 3.42},  {"0202", 100.00},
      {"0203", 2.15},  {"0204", 4.87},  {"0401", 2.31},  {"0402", 81.60},
      {"0403", 9.75},  {"0404", 12.40}, {"0501", 86.20}, {"0502", 11.05},
  };
  return ratios;
}

}  // namespace rovalt::demobank
