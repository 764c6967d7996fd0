/*
 * Builds the SQL that fills empty or unusable SLIK columns in the bank's core tables, and decides
 * which of those updates may share one statement; it runs nothing itself. The rules are constant
 * tables of templates, and a statement is tied to its progress group and its audit text by number
 * only. ExpandDefaultSql turns a template into SQL, and DefaultChangeClause and DefaultJoinsPass
 * work on the expanded assignment. PlanDefaultPasses describes a chosen run of statements to the
 * pass planner. Table order carries meaning, because later statements read columns that earlier
 * ones fill. There is no mutable state, so the results depend on the arguments alone.
 */
#include "modules/slik/pipeline/update_default_statements.h"

#include <array>
#include <cctype>
#include <set>
#include <vector>

#include "modules/slik/pipeline/update_passes.h"
#include "pkg/database/set_clause.h"
#include "pkg/utils/cat.h"

namespace rovalt::slik::pipeline {
namespace {

using G = DefaultGuard;
using I = DefaultInput;

// The collateral's loan and that loan's debtor.
constexpr std::string_view kAgunanKredit =
    "JOIN {db}.kredit AS k ON k.no_rekening = t.no_rekening_agunan";
// Two inner joins, so a collateral row whose loan number matches no loan, or whose loan has no
// debtor, is left untouched. Statements 46 and 50 use it for the owner name and the address, and
// their assignments depend on the alias n. They come after the statements that take the same value
// from the collateral row itself, so the debtor's data is only the fallback.
constexpr std::string_view kAgunanNasabah =
    "JOIN {db}.kredit AS k ON k.no_rekening = t.no_rekening_agunan "
    "JOIN {db}.nasabah AS n ON n.nasabah_id = k.nasabah_id";
// A loan of the debtor (any one of them), the loan's debtor.
constexpr std::string_view kNasabahKredit = "JOIN {db}.kredit AS k ON k.nasabah_id = t.nasabah_id";
// Goes from a loan to its own debtor, the reverse of the join above, where one debtor may match
// several loans. Statement 37 takes the debtor's kota_kab through it; a loan without a debtor row
// keeps its empty code.
constexpr std::string_view kKreditNasabah = "JOIN {db}.nasabah AS n ON n.nasabah_id = t.nasabah_id";
// A reference table looked up by a column of each row of t: t is read once, and the reference
// table by its key for each row. Left to the server, the small reference table came first and the
// core table was read through once per reference row (six times, seconds on a large bank's first
// run, when most rows qualify). Without a key on the reference table the first of its rows in
// its own order still gives the value, as it did.
#define ROVALT_LOOKUP "STRAIGHT_JOIN "
// A numeric column that is NULL or holds the empty text (a decimal 0 is not empty).
#define ROVALT_NUM_EMPTY(col) "t." col " IS NULL OR CAST(t." col " AS CHAR) = ''"
// At least four characters once trimmed (neither empty nor "-").
#define ROVALT_USABLE(col) "CHAR_LENGTH(TRIM(t." col ")) >= 4"
// The counterpart of ROVALT_USABLE for choosing the rows to rewrite. NULL needs its own test,
// because the length of a NULL is NULL and would not select the row. For example ' SHM ' trims to
// 3 characters and is rewritten, while 'SHM 1' has 5 and stays. The expansion is a bare OR chain,
// so a use next to AND needs parentheses around it. Statements 85 and 86 replace such values with
// a text of at least four characters, either a usable source or a fixed phrase.
#define ROVALT_UNUSABLE(col) "t." col " IS NULL OR TRIM(t." col ") IN ('', '-') OR CHAR_LENGTH(TRIM(t." col ")) < 4"

// number, group, table, join, assignment, condition, guard, input, audit
constexpr std::array kStatements = std::to_array<DefaultStatement>({
    {"1",   5, "nasabah", "", "t.no_cif_slik = {clean t.nasabah_id}", "{empty t.no_cif_slik}", G::kAlways, I::kNone, 0},
    {"2",   5, "kredit",  "", "t.no_rekening_slik = {clean t.no_rekening}", "{empty t.no_rekening_slik}", G::kAlways, I::kNone, 0},
    {"3",   5, "kredit",  "", "t.identitas_penjamin = {clean t.identitas_penjamin}",
     "CAST(t.identitas_penjamin AS BINARY) <> CAST({clean t.identitas_penjamin} AS BINARY)", G::kAlways, I::kNone, 0},
    {"4",   5, "nasabah", "", "t.slik_telpon = LEFT({clean COALESCE(NULLIF(TRIM(t.telpon), ''), t.hp, '')}, 15)",
     "{empty t.slik_telpon}", G::kAlways, I::kNone, 0},
    {"5",  10, "nasabah", kNasabahKredit, "t.tgl_lahir_suami_atau_istri = k.tgl_lahir_pasangan",
     "t.tgl_lahir_suami_atau_istri IS NULL AND k.tgl_lahir_pasangan IS NOT NULL", G::kAlways, I::kNone, 0},
    {"6",  15, "nasabah", "", "t.slik_jenis_id = IF(t.jenis_id = ?, '1', '2')", "{empty t.slik_jenis_id}", G::kAlways, I::kKtpCode, 0},
    {"7",  20, "nasabah", "", "t.nama_nasabah_sid = t.nama_nasabah", "{empty t.nama_nasabah_sid}", G::kAlways, I::kNone, 0},
    {"8",  20, "nasabah", "", "t.jenis_kelamin = 'L'", "{empty t.jenis_kelamin}", G::kAlways, I::kNone, 1},
    {"9",  20, "nasabah", "", "t.jumlah_tanggungan = 0", ROVALT_NUM_EMPTY("jumlah_tanggungan"), G::kAlways, I::kNone, 0},
    {"10", 25, "nasabah", "", "t.tempat_bekerja = 'NA'", "{empty t.tempat_bekerja}", G::kAlways, I::kNone, 2},
    {"11", 25, "nasabah", "", "t.slik_npwp = LEFT({clean t.npwp}, 15)",
     "CAST(COALESCE(t.slik_npwp, '') AS BINARY) <> CAST(COALESCE(LEFT({clean t.npwp}, 15), '') AS BINARY)", G::kAlways, I::kNone, 0},
    {"12", 25, "kredit",  "", "t.no_id_pasangan = {clean t.no_id_pasangan}", "t.no_id_pasangan <> ''", G::kAlways, I::kNone, 0},
    {"13", 25, "nasabah", kNasabahKredit, "t.no_id_pasangan = LEFT(k.no_id_pasangan, 16)", "{empty t.no_id_pasangan}", G::kAlways, I::kNone, 0},
    {"14", 25, "nasabah", kNasabahKredit, "t.nama_suami_atau_istri = k.nama_pasangan", "{empty t.nama_suami_atau_istri}", G::kAlways, I::kNone, 0},
    {"15", 30, "kredit",  "", "t.slik_kode_identitas_penjamin = ?", "{empty t.slik_kode_identitas_penjamin}", G::kAlways, I::kPenjaminDefault, 0},
    {"16", 30, "kredit",  "", "t.nama_lengkap_penjamin = LEFT(t.penjamin, 150)", "{empty t.nama_lengkap_penjamin}", G::kAlways, I::kNone, 0},
    {"17", 30, "kredit",  "", "t.slik_kode_gol_penjamin = 'S14'",
     "{empty t.slik_kode_gol_penjamin} OR t.slik_kode_gol_penjamin = '4599'", G::kAlways, I::kNone, 3},
    // The sector mappings run before the "009000" defaults that would otherwise leave them
    // nothing empty to fill.
    {"18m", 35, "nasabah", ROVALT_LOOKUP "{db}.sid_ref_sektor_ekonomi AS s ON s.desc1 = t.bidang_usaha",
     "t.slik_kode_bidang_usaha = s.kode_slik", "{empty t.slik_kode_bidang_usaha}", G::kUnlessInitTidak, I::kNone, 0},
    {"18", 35, "nasabah", "", "t.slik_kode_bidang_usaha = '009000'", "{empty t.slik_kode_bidang_usaha}", G::kAlways, I::kNone, 4},
    {"19m", 35, "kredit", ROVALT_LOOKUP "{db}.sid_ref_sektor_ekonomi AS s ON s.desc1 = t.sektor_ekonomi",
     "t.slik_kode_sektor_ekonomi = s.kode_slik", "{empty t.slik_kode_sektor_ekonomi}", G::kAlways, I::kNone, 0},
    {"19", 35, "kredit",  "", "t.slik_kode_sektor_ekonomi = '009000'", "{empty t.slik_kode_sektor_ekonomi}", G::kAlways, I::kNone, 5},
    {"20", 35, "nasabah", "", "t.slik_kode_sumber_penghasilan = t.kode_sumber_penghasilan", "{empty t.slik_kode_sumber_penghasilan}", G::kAlways, I::kNone, 0},
    {"21", 35, "nasabah", "", "t.slik_kode_hubungan_ljk = 'N'", "{empty t.slik_kode_hubungan_ljk}", G::kAlways, I::kNone, 0},
    {"22", 35, "nasabah", "", "t.slik_kode_gol_debitur = 'S14'",
     "{empty t.slik_kode_gol_debitur} OR t.slik_kode_gol_debitur = '9000'", G::kAlways, I::kNone, 6},
    {"23", 35, "nasabah", "", "t.slik_kode_status_gelar = '00'", "{empty t.slik_kode_status_gelar}", G::kAlways, I::kNone, 0},
    {"24", 40, "nasabah", "", "t.slik_kode_status_perkawinan = '1'",
     "{empty t.slik_kode_status_perkawinan} AND t.status_marital = 'Menikah'", G::kAlways, I::kNone, 0},
    {"25", 40, "nasabah", "", "t.slik_kode_status_perkawinan = '2'",
     "{empty t.slik_kode_status_perkawinan} AND t.status_marital = 'Single'", G::kAlways, I::kNone, 0},
    {"26", 40, "nasabah", "", "t.slik_kode_status_perkawinan = '3'",
     "{empty t.slik_kode_status_perkawinan} AND t.status_marital IN ('Janda/Duda', 'Janda', 'Duda', "
     "'Cerai Hidup/Cerai Mati', 'Cerai Hidup', 'Cerai Mati')", G::kAlways, I::kNone, 0},
    {"27", 40, "nasabah", "", "t.slik_kode_status_perkawinan = '2'", "{empty t.slik_kode_status_perkawinan}", G::kAlways, I::kNone, 7},
    {"28", 45, "nasabah", "", "t.slik_kode_kota_kab = t.{kota}", "{empty t.slik_kode_kota_kab}", G::kAlways, I::kKotaKabColumn, 0},
    {"29", 50, "nasabah", "", "t.pisah_harta = 'T'", "{empty t.pisah_harta}", G::kAlways, I::kNone, 0},
    {"30", 50, "nasabah", "", "t.langgar_bmpk = 'T'", "{empty t.langgar_bmpk}", G::kAlways, I::kNone, 0},
    {"31", 50, "nasabah", "", "t.lampaui_bmpk = 'T'", "{empty t.lampaui_bmpk}", G::kAlways, I::kNone, 0},
    {"32", 55, "kredit",  "", "t.slik_kode_sifat_kredit = '9'", "{empty t.slik_kode_sifat_kredit}", G::kAlways, I::kNone, 8},
    {"33", 55, "kredit",  "", "t.slik_kode_jenis_kredit = 'P99'", "{empty t.slik_kode_jenis_kredit}", G::kAlways, I::kNone, 9},
    {"34", 55, "kredit",  "", "t.slik_kode_akad_pembiayaan = '000'", "COALESCE(t.slik_kode_akad_pembiayaan, '') <> '000'", G::kAlways, I::kNone, 0},
    {"35", 55, "kredit",  "", "t.slik_kode_kategori_debitur = 'NU'", "{empty t.slik_kode_kategori_debitur}", G::kVariant, I::kNone, 0},
    {"36", 55, "kredit",  "", "t.slik_kode_orientasi_penggunaan = '3'", "{empty t.slik_kode_orientasi_penggunaan}", G::kVariant, I::kNone, 0},
    {"37", 55, "kredit",  kKreditNasabah, "t.slik_kode_kab_penggunaan = n.kota_kab", "{empty t.slik_kode_kab_penggunaan}", G::kVariant, I::kNone, 0},
    {"38", 60, "kredit",  "", "t.slik_kode_program_pemerintah = '10'", "{empty t.slik_kode_program_pemerintah}", G::kAlways, I::kNone, 0},
    {"39", 60, "kredit",  "", "t.slik_kode_sebab_macet = t.sebab_macet", "{empty t.slik_kode_sebab_macet}", G::kAlways, I::kNone, 0},
    {"40", 60, "kredit",  "", "t.slik_kode_kondisi = '00'", "{empty t.slik_kode_kondisi}", G::kAlways, I::kNone, 10},
    {"41", 60, "nasabah", "", "t.slik_kode_negara = 'ID'", "{empty t.slik_kode_negara}", G::kAlways, I::kNone, 0},
    {"42", 60, "kredit",  "", "t.slik_kode_jenis_penggunaan = '3'", "{empty t.slik_kode_jenis_penggunaan}", G::kAlways, I::kNone, 0},
    {"43", 60, "kredit",  "", "t.sumber_dana = ?", "{empty t.sumber_dana} OR t.sumber_dana = '01'", G::kInputSet, I::kBankCode, 0},
    {"44", 65, "kre_agunan", "", "t.pemilik_agunan = LEFT(t.emas_rincian_nama, 50)",
     "{empty t.pemilik_agunan} AND t.emas_rincian_nama <> ''", G::kAlways, I::kNone, 0},
    {"45", 65, "kre_agunan", "", "t.pemilik_agunan = LEFT(t.tanah_nama_pemilik, 50)",
     "{empty t.pemilik_agunan} AND t.tanah_nama_pemilik <> ''", G::kAlways, I::kNone, 0},
    {"46", 65, "kre_agunan", kAgunanNasabah, "t.pemilik_agunan = n.nama_nasabah", "{empty t.pemilik_agunan}", G::kAlways, I::kNone, 0},
    {"47", 65, "kre_agunan", "", "t.slik_agunan_id = {clean t.agunan_id}", "{empty t.slik_agunan_id}", G::kAlways, I::kNone, 0},
    {"48", 65, "kre_agunan", "", "t.paripasu = 100", "t.paripasu > 100", G::kAlways, I::kNone, 0},
    {"49", 65, "kre_agunan", "", "t.alamat_agunan = t.kend_alamat", "{empty t.alamat_agunan} AND t.kend_alamat <> ''", G::kAlways, I::kNone, 0},
    {"50", 65, "kre_agunan", kAgunanNasabah, "t.alamat_agunan = n.alamat", "{empty t.alamat_agunan}", G::kAlways, I::kNone, 0},
    {"51", 70, "kre_agunan", "", "t.nilai_agunan_bank = 0", "t.nilai_agunan_bank IS NULL", G::kAlways, I::kNone, 0},
    {"52", 70, "kre_agunan", "", "t.nilai_agunan_penilai = 0", "t.nilai_agunan_penilai IS NULL", G::kAlways, I::kNone, 0},
    {"53", 70, "kre_agunan", "", "t.nilai_njop_detail = 0", "t.nilai_njop_detail IS NULL", G::kAlways, I::kNone, 0},
    {"54", 70, "kre_agunan", "", "t.paripasu = 0", "t.paripasu IS NULL", G::kAlways, I::kNone, 0},
    {"55", 70, "kre_agunan", "", "t.slik_status_paripasu = 'T'", "{empty t.slik_status_paripasu}", G::kAlways, I::kNone, 0},
    {"56", 70, "kre_agunan", "", "t.nilai_agunan = 0", "t.nilai_agunan IS NULL", G::kAlways, I::kNone, 0},
    {"58", 70, "kre_agunan", "", "t.slik_tgl_penilian_ljk = t.tgl_penilaian", "t.slik_tgl_penilian_ljk IS NULL", G::kAlways, I::kNone, 0},
    {"59", 70, "kre_agunan", "", "t.slik_status_agunan = '1'", "{empty t.slik_status_agunan}", G::kAlways, I::kNone, 0},
    {"60", 75, "kre_agunan", "", "t.slik_kode_jenis_pengikatan = t.jenis_pengikatan", "{empty t.slik_kode_jenis_pengikatan}", G::kInit, I::kNone, 0},
    {"61", 75, "kre_agunan", "", "t.slik_kode_jenis_pengikatan = CASE t.ikatan_agunan_detail WHEN 'b' THEN '02' "
     "WHEN 'c' THEN '01' WHEN 'e' THEN '04' WHEN 'f' THEN '05' WHEN 'h' THEN '03' ELSE '99' END",
     "{empty t.slik_kode_jenis_pengikatan}", G::kInit, I::kNone, 0},
    {"62", 75, "kre_agunan", "", "t.slik_nilai_agunan_independen = t.nilai_agunan_bank",
     "COALESCE(t.slik_nilai_agunan_independen, 0) <> COALESCE(t.nilai_agunan_bank, 0)", G::kInitIndependen, I::kNone, 0},
    {"63", 75, "kre_agunan", "", "t.slik_nilai_agunan_independen = t.nilai_agunan_penilai",
     ROVALT_NUM_EMPTY("slik_nilai_agunan_independen"), G::kInit, I::kNone, 0},
    {"64", 75, "kre_agunan", "", "t.slik_nilai_agunan_independen = 0", ROVALT_NUM_EMPTY("slik_nilai_agunan_independen"), G::kInit, I::kNone, 0},
    {"65", 85, "kre_agunan", "", "t.slik_nama_pemilik = t.pemilik_agunan", "{empty t.slik_nama_pemilik}", G::kAlways, I::kNone, 0},
    {"66", 85, "kre_agunan", "", "t.slik_bukti_kepemilikan = t.bukti_milik", "{empty t.slik_bukti_kepemilikan}", G::kAlways, I::kNone, 0},
    {"67", 85, "kre_agunan", "", "t.slik_alamat_agunan = t.alamat_agunan", "{empty t.slik_alamat_agunan}", G::kAlways, I::kNone, 0},
    {"68", 85, "kre_agunan", "", "t.slik_alamat_agunan = '-'", "{empty t.slik_alamat_agunan}", G::kAlways, I::kNone, 0},
    {"69", 85, "kre_agunan", "", "t.slik_bukti_kepemilikan = '-'", "{empty t.slik_bukti_kepemilikan}", G::kAlways, I::kNone, 0},
    {"70", 85, "kre_agunan", "", "t.slik_nilai_agunan_pelapor = t.nilai_agunan_bank", ROVALT_NUM_EMPTY("slik_nilai_agunan_pelapor"), G::kAlways, I::kNone, 0},
    {"71", 85, "kre_agunan", "", "t.slik_nilai_agunan_pelapor = 0", ROVALT_NUM_EMPTY("slik_nilai_agunan_pelapor"), G::kAlways, I::kNone, 0},
    {"72", 85, "kre_agunan", "", "t.slik_diasuransikan = t.asuransi", "{empty t.slik_diasuransikan}", G::kAlways, I::kNone, 0},
    {"73", 85, "kre_agunan", "", "t.slik_diasuransikan = 'T'", "{empty t.slik_diasuransikan}", G::kAlways, I::kNone, 0},
    // 74 leaves alone what 75 empties right after (no independent value, a placeholder name):
    // filled and emptied again, every run rewrote those rows. 75 also takes the rows 74 now
    // leaves, so the end state is the same.
    {"74", 85, "kre_agunan", "", "t.slik_nama_penilai_independen = t.penilai_independen",
     "{empty t.slik_nama_penilai_independen} AND COALESCE(t.slik_nilai_agunan_independen, 0) > 0 AND "
     "UPPER(TRIM(COALESCE(t.penilai_independen, ''))) NOT IN ('NA', 'N/A', '-', 'NONE', 'TIDAK ADA')", G::kAlways, I::kNone, 0},
    {"75", 85, "kre_agunan", "", "t.slik_nama_penilai_independen = '', t.slik_tgl_penilaian_independen = NULL",
     "COALESCE(t.slik_nilai_agunan_independen, 0) <= 0 OR UPPER(TRIM(COALESCE(t.slik_nama_penilai_independen, ''))) "
     "IN ('NA', 'N/A', '-', 'NONE', 'TIDAK ADA') OR ({empty t.slik_nama_penilai_independen} AND "
     "UPPER(TRIM(COALESCE(t.penilai_independen, ''))) IN ('NA', 'N/A', '-', 'NONE', 'TIDAK ADA'))", G::kAlways, I::kNone, 0},
    {"76", 90, "kre_agunan", "", "t.slik_kode_kab_lokasi = t.dati2_lokasi_agunan", "{empty t.slik_kode_kab_lokasi}", G::kAlways, I::kNone, 0},
    {"77", 90, "kre_agunan", "", "t.slik_kode_kab_lokasi = ?", "{empty t.slik_kode_kab_lokasi}", G::kInputSet, I::kKabDefault, 0},
    {"78", 90, "kre_agunan", "", "t.slik_status_joint = 'T'", "{empty t.slik_status_joint}", G::kAlways, I::kNone, 0},
    {"79", 90, "kre_agunan", "", "t.slik_tgl_penilian_ljk = COALESCE(t.tgl_penilaian, t.tgl_register)", "t.slik_tgl_penilian_ljk IS NULL", G::kAlways, I::kNone, 0},
    {"80", 90, "kre_agunan", "", "t.jenis_agunan_detail = t.kode_jenis_agunan", "{empty t.jenis_agunan_detail}", G::kAlways, I::kNone, 0},
    {"81", 92, "kre_agunan", "JOIN {db}.kre_agunan_relasi AS r ON r.agunan_id = t.agunan_id",
     "t.no_rekening_agunan = r.no_rekening", "{empty t.no_rekening_agunan}", G::kAlways, I::kNone, 0},
    // 57 reads the binding code 60 and 61 fill and joins the collateral's loan that 81 names:
    // run before them, a fresh core's empty codes and loan numbers kept every date empty on the
    // first run (A01 then took each loan's own date) and only the rerun wrote them, so the first
    // file differed from every later one. A code still empty (under a setting other than "YA"
    // 60 and 61 never fill it) does not qualify.
    {"57", 92, "kre_agunan", kAgunanKredit, "t.slik_tgl_pengikatan = k.tgl_realisasi",
     "t.slik_tgl_pengikatan IS NULL AND t.slik_kode_jenis_pengikatan <> '06'", G::kAlways, I::kNone, 0},
    {"82", 95, "kre_kode_jenis_agunan", "", "t.kode_slik = 'AN0299'", "t.kode_jenis_agunan = '8' AND {empty t.kode_slik}", G::kAlways, I::kNone, 0},
    {"83", 95, "kre_agunan", ROVALT_LOOKUP "{db}.kre_kode_jenis_agunan AS j ON j.kode_jenis_agunan = t.jenis_agunan_detail",
     "t.slik_kode_jenis_agunan = j.kode_slik", "{empty t.slik_kode_jenis_agunan}", G::kAlways, I::kNone, 0},
    {"84", 95, "kre_agunan", "", "t.slik_kode_jenis_agunan = 'AN0299'",
     "{empty t.slik_kode_jenis_agunan} OR t.slik_kode_jenis_agunan = '8' OR CHAR_LENGTH(t.slik_kode_jenis_agunan) < 3", G::kAlways, I::kNone, 0},
    {"85", 95, "kre_agunan", "", "t.slik_bukti_kepemilikan = CASE WHEN " ROVALT_USABLE("bukti_milik") " THEN TRIM(t.bukti_milik) "
     "WHEN " ROVALT_USABLE("deskripsi_ringkas") " THEN TRIM(t.deskripsi_ringkas) ELSE 'SURAT PERNYATAAN' END",
     ROVALT_UNUSABLE("slik_bukti_kepemilikan"), G::kAlways, I::kNone, 0},
    {"86", 95, "kre_agunan", "", "t.slik_alamat_agunan = CASE WHEN " ROVALT_USABLE("alamat_agunan") " THEN TRIM(t.alamat_agunan) "
     "ELSE 'KANTOR CABANG' END", ROVALT_UNUSABLE("slik_alamat_agunan"), G::kAlways, I::kNone, 0},
    {"87", 95, "nasabah", ROVALT_LOOKUP "{db}.sid_ref_pekerjaan AS p ON p.desc1 = t.sandi_pekerjaan",
     "t.slik_kode_pekerjaan = p.kode_slik", "{empty t.slik_kode_pekerjaan}", G::kUnlessInitTidak, I::kNone, 0},
    {"88", 95, "nasabah", ROVALT_LOOKUP "{db}.slik_ref21_sektor_ekonomi AS r ON r.kode_sektor_ekonomi_lama = t.slik_kode_bidang_usaha",
     "t.slik_kode_bidang_usaha = r.kode_sektor_ekonomi", "r.kode_sektor_ekonomi_lama <> ''", G::kAlways, I::kNone, 0},
    {"89", 95, "sid_ref_sektor_ekonomi", "JOIN {db}.slik_ref21_sektor_ekonomi AS r ON r.kode_sektor_ekonomi_lama = t.kode_slik",
     "t.kode_slik = r.kode_sektor_ekonomi", "r.kode_sektor_ekonomi_lama <> ''", G::kAlways, I::kNone, 0},
    {"90", 95, "nasabah", "", "t.slik_kode_bidang_usaha = '009000'",
     "{empty t.slik_kode_bidang_usaha} OR CHAR_LENGTH(t.slik_kode_bidang_usaha) < 6", G::kAlways, I::kNone, 0},
});

#undef ROVALT_LOOKUP
#undef ROVALT_NUM_EMPTY
#undef ROVALT_USABLE
#undef ROVALT_UNUSABLE

// The first value matches the group number in the second column of kStatements, where the numbers
// rise in steps that are not all equal. Each group number used there has one row here, and both
// tables run in ascending order. Nothing ties the two at compile time, so a statement given a new
// group number needs a row here as well.
constexpr std::array kGroups = std::to_array<DefaultGroup>({
    { 5, "🔄 Memulai normalisasi data nasabah...", 1},
    {10, "🔄 Memproses data pasangan...", 1},
    {15, "🔄 Memproses jenis identitas KTP...", 1},
    {20, "🔄 Memproses data nasabah default & jumlah tanggungan...", 2},
    {25, "🔄 Memproses data pekerjaan, NPWP, dan pasangan...", 1},
    {30, "🔄 Memproses data penjamin...", 1},
    {35, "🔄 Memproses kode bidang usaha dan sektor ekonomi...", 1},
    {40, "🔄 Memproses status perkawinan...", 1},
    {45, "🔄 Memproses kode kota/kabupaten...", 1},
    {50, "🔄 Memproses pisah harta dan BMPK...", 1},
    {55, "🔄 Memproses data kredit default...", 1},
    {60, "🔄 Memproses program pemerintah dan kondisi...", 1},
    {65, "🔄 Memproses data agunan...", 1},
    {70, "🔄 Memproses nilai agunan...", 1},
    {75, "🔄 Memproses jenis pengikatan default...", 1},
    {85, "🔄 Memproses data agunan lanjutan...", 1},
    {90, "🔄 Memproses lokasi agunan...", 1},
    {92, "🔄 Memproses relasi agunan...", 1},
    {95, "🔄 Memproses mapping kode SLIK jenis agunan & pekerjaan...", 1},
});

// number, form code, key column, field, old value, new value, description
constexpr std::array kAudits = std::to_array<DefaultAudit>({
    { 1, "D01",     "nasabah_id",  "jenis_kelamin",               "",              "L",      "Fallback default jenis kelamin 'L' (Laki-laki) nasabah CIF %s"},
    { 2, "D01",     "nasabah_id",  "tempat_bekerja",              "",              "NA",     "Fallback default tempat bekerja 'NA' nasabah CIF %s"},
    { 3, "K01",     "no_rekening", "slik_kode_gol_penjamin",      "4599 / Kosong", "S14",    "Fallback default golongan penjamin 'S14' rekening %s"},
    { 4, "D01/D02", "nasabah_id",  "slik_kode_bidang_usaha",      "",              "009000", "Fallback default bidang usaha '009000' nasabah CIF %s"},
    { 5, "F01",     "no_rekening", "slik_kode_sektor_ekonomi",    "",              "009000", "Fallback default sektor ekonomi '009000' rekening %s"},
    { 6, "D01",     "nasabah_id",  "slik_kode_gol_debitur",       "9000 / Kosong", "S14",    "Fallback default golongan debitur 'S14' nasabah CIF %s"},
    { 7, "D01",     "nasabah_id",  "slik_kode_status_perkawinan", "",              "2",      "Fallback default status perkawinan '2' (Belum Menikah) nasabah CIF %s"},
    { 8, "F01",     "no_rekening", "slik_kode_sifat_kredit",      "",              "9",      "Fallback default sifat kredit '9' (Kredit Lainnya) rekening %s"},
    { 9, "F01",     "no_rekening", "slik_kode_jenis_kredit",      "",              "P99",    "Fallback default jenis kredit 'P99' rekening %s"},
    {10, "F01",     "no_rekening", "slik_kode_kondisi",           "",              "00",     "Fallback default kondisi '00' (Normal) rekening %s"},
});

}  // namespace

// A view of constant data that stays valid for the life of the program, so callers may keep
// pointers to its elements. The order must survive any filtering: 18m maps a sector before 18
// writes '009000' into what is still empty, and 81 names the loan before 57 joins on it.
std::span<const DefaultStatement> DefaultStatements() { return kStatements; }
// In ascending group number, the same order in which the statements' groups follow each other.
std::span<const DefaultGroup> DefaultGroups() { return kGroups; }
// The numbers 1 to 10 are each used by exactly one statement: 1 belongs to statement 8 and 10 to
// statement 40. The old and new values are fixed texts that repeat what the statement's SQL does,
// so changing a default such as 'S14' means changing both tables. Each description has one %s, the
// place for the value of the key column.
std::span<const DefaultAudit> DefaultAudits() { return kAudits; }

// Scans the ten rows for the number. Audit 0, which marks a statement without an audit, matches no
// row because the numbers start at 1, so it gives nullptr like an unknown number does.
// PlanDefaultPasses relies on this to skip such statements. A result points into the constant
// table and is not to be freed.
const DefaultAudit* FindDefaultAudit(int number) {
  for (const DefaultAudit& a : kAudits)
    if (a.number == number) return &a;
  return nullptr;
}

// Copies the fragment from left to right and replaces each {token}; text outside braces, including
// any "?", passes through unchanged. Both names are inserted as given, so db_quoted must already
// carry its backquotes and kota must be a plain column name. For example "{empty t.hp}" becomes
// "(t.hp IS NULL OR t.hp = '')", and "JOIN {db}.kredit" with `core` as the name becomes "JOIN
// `core`.kredit". An empty fragment gives an empty string, which is what statements without a join
// rely on.
std::string ExpandDefaultSql(std::string_view fragment, const std::string& db_quoted,
                             std::string_view kota) {
  std::string out;
  out.reserve(fragment.size() + 64);
  size_t i = 0;
  while (i < fragment.size()) {
    const size_t open = fragment.find('{', i);
    // With no brace left, the rest is plain SQL and is copied whole; this is also the path of a
    // fragment that has no tokens.
    if (open == std::string_view::npos) {
      out.append(fragment.substr(i));
      break;
    }
    out.append(fragment.substr(i, open - i));
    const size_t close = fragment.find('}', open);
    // An opening brace that is never closed is kept, together with all that follows it, so the
    // slip stays visible in the SQL instead of text disappearing.
    if (close == std::string_view::npos) {
      out.append(fragment.substr(open));
      break;
    }
    const std::string_view token = fragment.substr(open + 1, close - open - 1);
    if (token == "db") {
      out += db_quoted;
    } else if (token == "kota") {
      // Used in statement 28 right after "t.", so with kota given as kota_kab the assignment reads
      // "t.slik_kode_kota_kab = t.kota_kab".
      out.append(kota);
    } else if (token.substr(0, 6) == "clean ") {
      // The token ended at the first closing brace, so its argument cannot contain a complete
      // token and comes back from this call as it stands. A {db} or {kota} inside {clean …} is
      // therefore not replaced.
      const std::string x = ExpandDefaultSql(token.substr(6), db_quoted, kota);
      // Strips dots, hyphens, slashes and spaces and keeps every other character: '01.234-5/6 7'
      // becomes '01234567'. REPLACE of NULL is NULL, so a NULL column stays NULL. Statement 11
      // wraps both sides of its comparison in COALESCE for that reason, as a comparison with NULL
      // would never select the row.
      out += "REPLACE(REPLACE(REPLACE(REPLACE(" + x + ", '.', ''), '-', ''), '/', ''), ' ', '')";
    } else if (token.substr(0, 6) == "empty ") {
      const std::string x(token.substr(6));
      // The outer parentheses are needed because conditions continue after the token, as in
      // statement 44 with "AND t.emas_rincian_nama <> ''"; AND binds tighter than OR, so without
      // them every NULL owner would qualify whatever the source holds. The argument is written
      // twice, so a "?" inside it would need its value bound twice.
      out += "(" + x + " IS NULL OR " + x + " = '')";
    } else {
      // A token this code does not know is a slip in the table, caught by its test.
      out.append(fragment.substr(open, close - open + 1));
    }
    // Scanning resumes after the closing brace of the template, so inserted text is never searched
    // for tokens, even if a database name contains a brace.
    i = close + 1;
  }
  return out;
}

namespace {

// Accepts "t." followed by at least one letter, digit or underscore, so "t.kode_slik" passes while
// "t.", "k.hp", "t.a.b" and a backquoted name fail. The length test also keeps a bare "t." from
// passing, since the loop below would have nothing to reject.
bool IsColumnOfT(std::string_view s) {
  if (s.size() < 3 || s.substr(0, 2) != "t.") return false;
  // The cast matters because isalnum is undefined for negative values, which a plain char can hold
  // for bytes outside ASCII.
  for (const char c : s.substr(2))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

// Gives a parenthesised condition on whether the assignment would change a row, or an empty string
// when none can be derived. Statements with a join get none, since their new values come from the
// joined table's columns. Callers must treat the empty string as "no clause" and not place it in a
// WHERE as if it were a condition.
std::string DefaultChangeClause(const DefaultStatement& s, const std::string& db_quoted,
                                std::string_view kota) {
  if (!s.join.empty()) return "";
  const std::string assignment = ExpandDefaultSql(s.assignment, db_quoted, kota);
  const std::vector<db::Assignment> parts = db::SplitSet(assignment);
  if (parts.empty()) return "";
  // One target that is not a plain column of t, or one missing expression, drops the whole clause.
  // A clause for only some of the columns would overlook rows where just the remaining column
  // changes, which matters for statement 75 with its two assignments.
  for (const db::Assignment& a : parts)
    if (!IsColumnOfT(a.column) || a.expr.empty()) return "";
  // The parentheses keep the clause one unit when it is combined with the statement's own
  // condition by AND.
  return utils::Cat({"(", db::ChangesAny(assignment), ")"});
}

// Only a statement with no audit, no join, exactly one assigned column and a derivable change
// clause may share an UPDATE. Statement 7 qualifies; 8 fails on its audit, 5 on its join and 75 on
// its two columns.
bool DefaultJoinsPass(const DefaultStatement& s, std::string_view kota) {
  if (s.audit != 0 || !s.join.empty()) return false;
  // The database name here is a placeholder. No assignment in the table contains {db}, so the
  // answer is the same for every real name.
  const std::vector<db::Assignment> parts = db::SplitSet(ExpandDefaultSql(s.assignment, "`x`", kota));
  return parts.size() == 1 && !DefaultChangeClause(s, "`x`", kota).empty();
}

// Translates each statement into the planner's terms and returns the planner's grouping as lists
// of indexes. The pointers in run must not be null, and run must already be in execution order,
// since that order is all the planner learns about which statement comes first. Give it the same
// kota as the SQL that will be executed, or the plan is made for a different source column in
// statement 28.
std::vector<std::vector<size_t>> PlanDefaultPasses(const std::vector<const DefaultStatement*>& run,
                                                   std::string_view kota) {
  // Expanded against a placeholder name, a table of the core reads as "`x`.<table> AS <alias>".
  const std::string q = "`x`";
  std::vector<PassStatement> plan;
  plan.reserve(run.size());
  for (const DefaultStatement* s : run) {
    PassStatement p;
    p.table = std::string(s->table);
    p.join = ExpandDefaultSql(s->join, q, kota);
    p.assignment = ExpandDefaultSql(s->assignment, q, kota);
    p.condition = ExpandDefaultSql(s->condition, q, kota);
    // The audit concerns two columns that the SQL may not mention, the row's key and the audited
    // field, so they are declared as extra reads. For statement 8 these are "nasabah.nasabah_id"
    // and "nasabah.jenis_kelamin"; the key appears nowhere in that statement's assignment or
    // condition.
    if (const DefaultAudit* audit = FindDefaultAudit(s->audit)) {
      p.reads.push_back(p.table + "." + std::string(audit->key_column));
      p.reads.push_back(p.table + "." + std::string(audit->field));
    }
    // Not to be confused with join above, which holds SQL text: this flag says whether the
    // statement may share a pass.
    p.joins = DefaultJoinsPass(*s, kota);
    // Set for exactly the audited statements. DefaultJoinsPass refuses those, so joins and pinned
    // are never both true, while an unaudited statement with a table join, such as 5, has neither.
    p.pinned = s->audit != 0;
    // One entry is added for each statement and none is skipped, so position i in the plan always
    // describes run[i].
    plan.push_back(std::move(p));
  }
  return PlanPasses(plan);
}

}  // namespace rovalt::slik::pipeline
