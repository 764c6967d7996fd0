// The segment writers' column table. One line a segment: the columns in write order, each as
//   name          a builder value
//   name=LIT      a constant SQL literal
//   …?            an empty text is stored as NULL
//   …!            kept on a duplicate key
// K01's values are named as the builder knows them and translated through the module's K01 map
// into the registry's columns, so the calculation, the demo bank and the screens agree.

#include "modules/slik/pipeline/slik_columns.h"

#include <array>
#include <sstream>

#include "modules/slik/slik_k01_map.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {
namespace {

// One row of the table below. The column text is split at whitespace, so a literal in it cannot
// contain a space, and the order of its words is the order in which builders supply their values.
struct Line {
  Segment segment;
  const char* code;
  const char* columns;
};

// clang-format off
constexpr Line kLines[] = {
  {Segment::kD01, "D01",
   "flag_detail='D' cif! jenis_identitas nik nama_identitas nama_lengkap kode_status_gelar "
   "jenis_kelamin tempat_lahir_ktp tanggal_lahir? npwp alamat kelurahan kecamatan kode_kab "
   "kode_pos no_telepon no_telepon_genggam alamat_email kode_negara kode_pekerjaan tempat_bekerja "
   "kode_bidang_usaha alamat_tempat_bekerja penghasilan_kotor kode_sumber_penghasilan "
   "jumlah_tanggungan kode_hubungan_ljk kode_golongan_debitur status_perkawinan_debitur "
   "nik_pasangan nama_pasangan tanggal_lahir_pasangan? perjanjian_pisah_harta melanggar_bmpk='T' "
   "melampaui_bmpk='T' nama_gadis_ibu_kandung kode_kantor_cabang operasi_data"},
  {Segment::kD02, "D02",
   "flag_detail='D' cif! no_identitas_badan_usaha nama_badan_usaha kode_jenis_badan_usaha "
   "tempat_pendirian no_akte_pendirian tanggal_akte_pendirian? no_akte_perubahan_terakhir "
   "tanggal_akte_perubahan_terakhir? no_telepon no_telepon_genggam alamat_email alamat kelurahan "
   "kecamatan kode_kab kode_pos kode_negara kode_bidang_usaha kode_hubungan_ljk melanggar_bmpk='T' "
   "melampaui_bmpk='T' go_public kode_golongan_debitur peringkat_debitur lembaga_pemeringkat "
   "tanggal_pemeringkat? nama_group_debitur kode_kantor_cabang operasi_data"},
  {Segment::kF01, "F01",
   "flag_detail='D' no_rekening! cif kode_sifat_kredit kode_jenis_kredit kode_akad_pembiayaan "
   "no_akad_awal tanggal_akad_awal? no_akad_akhir tanggal_akad_akhir? baru_perpanjangan='0' "
   "tanggal_awal_kredit? tanggal_mulai? tanggal_jatuh_tempo? kode_kategori_debitur "
   "kode_jenis_penggunaan kode_orientasi_penggunaan kode_sektor_ekonomi kode_kab nilai_proyek "
   "kode_valuta suku_bunga jenis_suku_bunga kredit_program_pemerintah take_over_dari sumber_dana "
   "plafon_awal plafon realisasi denda=0 baki_debet nilai_dalam_mata_uang_asal kode_kolektibilitas "
   "tanggal_macet? kode_sebab_macet tunggakan_pokok tunggakan_bunga jumlah_hari_tunggakan "
   "frekuensi_tunggakan=0 frekuensi_restrukturisasi tanggal_restrukturisasi_awal=NULL "
   "tanggal_restrukturisasi_akhir=NULL cara_restrukturisasi kode_kondisi tanggal_kondisi? "
   "keterangan kode_kantor_cabang operasi_data no_rekening_cbs kode_gabung"},
  {Segment::kF06, "F06",
   "flag_detail='D' no_rekening! cif kode_jenis_fasilitas tanggal_mulai? tanggal_jatuh_tempo? "
   "suku_bunga kode_valuta plafon baki_debet nilai_dalam_mata_uang_asal kode_kolektibilitas "
   "tanggal_macet? kode_sebab_macet tunggakan jumlah_hari_tunggakan kode_kondisi tanggal_kondisi? "
   "keterangan kode_kantor_cabang operasi_data"},
  {Segment::kP01, "P01",
   "flag_detail cif! kode_jenis_fasilitas='F01'! no_rekening! no_identitas_penjamin jenis_identitas "
   "nama_identitas nama_lengkap kode_golongan_penjamin alamat_penjamin prosentase_dijamin "
   "keterangan kode_kantor_cabang operasi_data"},
  {Segment::kA01, "A01",
   "flag_detail='D' kode_register_agunan! no_rekening cif kode_jenis_fasilitas kode_status_agunan "
   "kode_jenis_agunan peringkat_agunan kode_lembaga_pemeringkat kode_jenis_pengikatan "
   "tanggal_pengikatan? nama_pemilik_agunan bukti_kepemilikan alamat_agunan kode_kab nilai_agunan "
   "nilai_agunan_menurut_ljk tanggal_penilaian_ljk? nilai_agunan_penilai_independen "
   "nama_penilai_independen tanggal_penilaian_independen? status_paripasu prosentase_paripasu "
   "status_kredit_join diasuransikan keterangan kode_kantor_cabang operasi_data"},
  {Segment::kM01, "M01",
   "flag_detail! cif! no_identitas! jenis_identitas! nama_pemilik jenis_kelamin! alamat! "
   "kelurahan! kecamatan! kode_kab! kode_jabatan! pangsa_kepemilikan status_pemilik "
   "kode_kantor_cabang! operasi_data"},
  {Segment::kK01, "K01",
   "flag_detail='D'! cif! aset aset_lancar kas piutang_lancar investasi_lancar aset_tidak_lancar "
   "piutang_tidak_lancar liabilitas liabilitas_jnk_pendek pinjaman_jnk_pendek utang_jnk_pendek "
   "liabilitas_jnk_panjang pinjaman_jnk_panjang ekuitas pendapatan_operasional beban_operasional "
   "laba_rugi_sebelum_pajak laba_rugi_tahun_berjalan posisi_laporan? kode_kantor_cabang "
   "operasi_data='C'"},
};
// clang-format on

using utils::Lower;

// Turns one table row into a layout. Each word is taken apart from the right: trailing marks
// first, then the literal after the equals sign, and what is left is the column name.
SegmentLayout Parse(const Line& line) {
  SegmentLayout layout;
  layout.segment = line.segment;
  layout.code = line.code;
  // For D01 this gives slik_d01.
  layout.suffix = "slik_" + Lower(line.code);
  std::istringstream in(line.columns);
  std::string word;
  while (in >> word) {
    SegmentColumn c;
    // The marks have to go before the split at the equals sign, or they would end up inside the
    // literal: kode_jenis_fasilitas='F01'! must yield the constant 'F01' and a kept column. The
    // loop accepts both marks on one word, in either order.
    while (!word.empty() && (word.back() == '?' || word.back() == '!')) {
      (word.back() == '?' ? c.null_if_empty : c.kept) = true;
      word.pop_back();
    }
    const auto eq = word.find('=');
    // The literal keeps its quotes, so 'D', 0 and NULL remain distinct as SQL. A column with a
    // literal takes no value from the builder.
    if (eq != std::string::npos) {
      c.value = false;
      c.constant = word.substr(eq + 1);
      word.resize(eq);
    }
    c.name = word;
    // A K01 name that the map translates to empty text has no registry column. It stays in the
    // layout marked as not written instead of being dropped.
    if (line.segment == Segment::kK01) {
      c.name = std::string(K01RegistryColumn(word));
      c.written = !c.name.empty();
    }
    // Unwritten K01 columns are counted as well, because the builder still supplies a value for
    // them; leaving them out would shift the position of every value after them.
    if (c.value) ++layout.values;
    layout.columns.push_back(std::move(c));
  }
  return layout;
}

// The table is parsed once, on the first call, and the language makes that initialisation safe
// across threads. Entries are placed by segment number, so the rows of kLines may stand in any
// order, but a segment without a row would be left with an empty layout.
const std::array<SegmentLayout, kSegmentCount>& Layouts() {
  static const std::array<SegmentLayout, kSegmentCount> layouts = [] {
    std::array<SegmentLayout, kSegmentCount> out;
    for (const Line& l : kLines) out[static_cast<std::size_t>(l.segment)] = Parse(l);
    return out;
  }();
  return layouts;
}

}  // namespace

// Gives the position of a column among the builder's values, which differs from its position in
// the layout because constants are skipped. In F01, no_rekening is 0 although flag_detail precedes
// it, and tanggal_awal_kredit is 9 because baru_perpanjangan takes no number. A constant or
// unknown column gives -1, so callers must test for that before indexing. K01 columns are found by
// their registry names.
int SegmentLayout::ValueIndex(std::string_view column) const {
  int i = 0;
  for (const SegmentColumn& c : columns) {
    if (!c.value) continue;
    if (c.name == column) return i;
    ++i;
  }
  return -1;
}

// The reference points into the static table and stays valid for the life of the program, so
// callers may keep it. The segment must be a real one, since the index is not range checked.
const SegmentLayout& LayoutOf(Segment s) { return Layouts()[static_cast<std::size_t>(s)]; }
std::size_t IndexOf(Segment s) { return static_cast<std::size_t>(s); }

}  // namespace rovalt::slik::pipeline
