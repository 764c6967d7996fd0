// The short reference lists of the forms' coded columns, in their order (which is the order of
// every dropdown, not always numeric: 1, 11, 2, 21 … of the office network).
#include "modules/rbb/rbb_refs_data.h"

namespace rovalt::rbb::data {

// The codes are text, so the leading zero belongs to the value: "01" and "1" are different codes.
const std::vector<RefItem> kJenisModal = {
    {"01", "Modal Inti Utama"},
    {"02", "Modal inti Tambahan"},
    {"03", "Modal Pelengkap"},
};

const std::vector<RefItem> kJenisRencanaTI = {
    {"01", "Perubahan aplikasi inti perbankan"},
    {"02", "Perubahan signifikan terhadap konfigurasi TI/aplikasi inti perbankan"},
    {"03", "Pemindahan Pusat data"},
    {"04", "Pemindahan pusat pemulihan bencana"},
    {"05", "Kerjasama dengan penyedia Jasa Teknologi Informasi"},
    {"06", "Pengembangan Teknologi Informasi Mendasar Lainnya"},
};

// A code has meaning only together with its list: 104 is Pembukuan here but Pemasaran in
// kBidangTugas0823.
const std::vector<RefItem> kBidangTugas0821 = {
    {"101", "Pemasaran"},
    {"102", "Teknologi Informasi"},
    {"103", "Audit Internal"},
    {"104", "Pembukuan"},
    {"105", "Layanan Nasabah"},
    {"106", "Kasir"},
    {"199", "Lainnya"},
};

const std::vector<RefItem> kTargetWaktu = {
    {"01", "TW1"},
    {"02", "TW2"},
    {"03", "TW3"},
    {"04", "TW4"},
};

// "Lainnya" stands twice, as 199 and as 299, so a label alone does not identify an entry; the code
// does. Each hundred closes with its own "Lainnya".
const std::vector<RefItem> kBidangPelatihan0822 = {
    {"101", "Sertifikasi Direksi"},
    {"102", "Sertifikasi Dekom"},
    {"103", "Perkreditan"},
    {"104", "Manajemen Risiko"},
    {"105", "Pelatihan IT"},
    {"106", "Pembukuan"},
    {"107", "Manajemen SDM"},
    {"108", "Sertifikasi ISO"},
    {"109", "Pelatihan audit"},
    {"199", "Lainnya"},
    {"201", "Pelayanan Prima"},
    {"202", "Problem Solving"},
    {"203", "Manajemen Waktu"},
    {"204", "Leadership"},
    {"205", "Financial Planning"},
    {"299", "Lainnya"},
};

const std::vector<RefItem> kPihakPelaksana0822 = {
    {"01", "Internal BPR"},
    {"02", "Eksternal BPR"},
    {"03", "Berkolaborasi Bersama Lembaga Lain"},
};

// Codes 101 to 106 also occur in kBidangTugas0821 with other labels (106 is Layanan Nasabah here,
// Kasir there), so the two lists cannot stand in for each other.
const std::vector<RefItem> kBidangTugas0823 = {
    {"101", "Petugas Kebersihan"},
    {"102", "Pesuruh"},
    {"103", "Penagih Utang"},
    {"104", "Pemasaran"},
    {"105", "Tenaga pengamanan"},
    {"106", "Layanan Nasabah"},
    {"107", "Kasir"},
    {"108", "Teknisi"},
    {"199", "Lainnya"},
};

// The codes have one digit and no leading zero, unlike those of kTargetWaktu.
const std::vector<RefItem> kMekanisme0900 = {
    {"1", "Pelaporan"},
    {"2", "Persetujuan"},
    {"3", "Uji Coba Terbatas"},
    {"4", "Instant Approval"},
};

const std::vector<RefItem> kJenisRencana1000 = {
    {"1", "Pembukaan"},
    {"2", "Pemindahan Alamat"},
    {"3", "Peningkatan Status"},
    {"4", "Penurunan Status"},
    {"5", "Penutupan"},
};

// SaveFormData in rbb_rows.cpp tests for 21, 23 and 26, the entries that are or become a Sentra
// Keuangan Khusus, and blanks kantor_induk for the others. Renumbering an entry here means
// changing that test too.
const std::vector<RefItem> kJaringanKantor1000 = {
    {"1", "Kantor Pusat"},
    {"11", "Kantor Wilayah"},
    {"2", "Kantor Cabang"},
    {"21", "Sentra Keuangan Khusus"},
    {"22", "Kantor Kas"},
    {"23", "Kantor Cabang Menjadi Sentra Keuangan Khusus"},
    {"24", "Sentra Keuangan Khusus Menjadi Kantor Cabang"},
    {"25", "Sentra Keuangan Khusus Menjadi Kantor Kas"},
    {"26", "Kantor Kas Menjadi Sentra Keuangan Khusus"},
    {"3", "Kantor Kas menjadi Kantor Cabang"},
    {"4", "Kantor Cabang menjadi Kantor Kas"},
};

// Both codes and labels agree with entries 1 and 2 of kJaringanKantor1000.
const std::vector<RefItem> kKantorInduk1000 = {
    {"1", "Kantor Pusat"},
    {"2", "Kantor Cabang"},
};

}  // namespace rovalt::rbb::data
