/*
 * Holds the SQL corrections of the data update step as a constant table and turns their templates
 * into statements for one report. UpdateDataStatements hands out the rows in array order, and
 * ExpandUpdateDataSql replaces the brace tokens in their fragments with the quoted tables, null
 * tests, transaction rule and derived source that the given UdSqlContext selects. The order of the
 * rows is part of the logic: later rows read values that earlier ones wrote, and some join a
 * temporary table that an earlier row's prep created. Nothing here touches a connection; the
 * caller runs the text and binds a value to each question mark.
 */
#include "modules/slik/pipeline/update_data_statements.h"

#include <array>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::slik::pipeline {
namespace {

using K = UdKind;
using G = UdGuard;
using B = UdBind;

// A macro, because the list is spliced into neighbouring string literals at compile time. The
// conditions compare UPPER(TRIM(COALESCE(code, ''))) with it, so ' usd' counts as accepted and is
// left as it stands, while a null becomes '' , falls outside the list and is replaced by IDR with
// a foreign amount of 0.
#define ROVALT_CCY                                                                             \
  "('IDR', 'USD', 'SGD', 'EUR', 'JPY', 'AUD', 'GBP', 'CHF', 'CNY', 'HKD', 'MYR', 'THB', 'KRW', " \
  "'CAD', 'NZD', 'SAR', 'AED', 'PHP', 'TWD', 'BND')"
// Correction 29 sends what lies outside this list to '10'. Codes 21 to 25 are inside it, yet the
// second half of that condition still sends them to '10' when the usage code is '3': '22' with
// usage '1' stays, '22' with usage '3' becomes '10'. As '10' is in the list itself, a corrected
// row no longer matches.
#define ROVALT_PROGRAM \
  "('01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '21', '22', '23', '24', '25')"
// The debtor's own address is usable for the collateral (31, 32).
#define ROVALT_ADDR_PREP(seg)                                                                  \
  "CREATE TEMPORARY TABLE ud_alamat (KEY (cif)) ENGINE=InnoDB AS SELECT d.cif, MIN(d.alamat) "  \
  "AS alamat FROM {T:" seg "} AS d WHERE d.cif IS NOT NULL AND d.alamat IS NOT NULL AND "       \
  "CHAR_LENGTH(TRIM(d.alamat)) >= 4 AND TRIM(d.alamat) REGEXP '[A-Za-z0-9]' GROUP BY d.cif"
// The same person, with the same spelling of the contract number, seen without its spaces.
#define ROVALT_AWAL "TRIM(COALESCE(t.no_akad_awal, ''))"
// True while the final contract number is blank or merely repeats the first one, which is when 51
// and 52 may replace it. With a first number 'A1', a final number of '' or 'A1' is open and 'B2'
// is kept. A null first number counts as '' through the COALESCE in ROVALT_AWAL.
#define ROVALT_AKHIR_OPEN "({blank t.no_akad_akhir} OR TRIM(t.no_akad_akhir) = " ROVALT_AWAL ")"
// Needs the {src} join under alias s. Under the LEFT JOIN of 52 an account without a source row
// has a null spk_baru; the blank test is then true, its NOT makes the whole expression false, and
// the IF keeps the number the row already has.
#define ROVALT_SPK_NEW "(NOT {blank s.spk_baru} AND TRIM(s.spk_baru) <> " ROVALT_AWAL ")"

// The first column is the key, the next two fill the two "%s" of the old value, giving a text such
// as "NIK:123, Nama:ABC". It is read by 35 ahead of 36, which empties these spouse columns; in the
// other order the old values would be gone. The reader counts percent signs to share out the
// columns, so these texts must hold none besides "%s".
constexpr UdAudit kAudit35{
    "t.cif, COALESCE(t.nik_pasangan, ''), COALESCE(t.nama_pasangan, '')",
    "D01", "slik_d01", "data_pasangan", "OJK_ERROR_4037_CLEANUP", "NIK:%s, Nama:%s", "Dikosongkan",
    "Pembersihan data pasangan untuk debitur non-menikah CIF %s"};
// Old and new value can be fixed texts because 45 selects just the rows with '2' and a blank
// take_over_dari, and 46 sets '9' under the same condition. Both conditions must change together,
// and the audit must stay ahead of the update, after which no row would match.
constexpr UdAudit kAudit45{
    "t.no_rekening", "F01", "slik_f01", "kode_sifat_kredit", "REGULASI_OJK_TAKEOVER", "2", "9",
    "Penyesuaian sifat kredit 2->9 rekening %s karena bank asal takeover kosong"};
// The balance is a literal 0 because kNoDebtor admits no other balance, so the single value column
// is the cif. 47 reads with the join and condition of 48 and runs before it, while the rows to be
// deleted still exist.
constexpr UdAudit kAudit47{
    "t.no_rekening, COALESCE(t.cif, '')", "F01", "slik_f01", "no_rekening",
    "CLEANUP_FASILITAS_TANPA_DEBITUR", "CIF:%s, BakiDebet:0", "Dihapus",
    "Penghapusan fasilitas kredit tanpa debitur dan baki debet 0 untuk rekening %s"};
// Three columns serve key, old value and new value in that order. LEFT(..., 50) is the same cut
// that 52 applies when it stores the number, so the log shows what the column receives and not the
// longer source text.
constexpr UdAudit kAudit51{
    "t.no_rekening, COALESCE(t.no_akad_awal, ''), LEFT(s.spk_baru, 50)", "F01", "slik_f01",
    "no_akad_akhir", "RESTRUKTURISASI_NO_SPK", "%s", "%s",
    "Sinkronisasi no akad akhir SPK baru untuk rekening restrukturisasi %s"};

// An anti-join on the trimmed cif: a facility whose d1.c and d2.c both come back null has a debtor
// in neither segment. DISTINCT leaves at most one match a side, so a facility is not read twice by
// the audit when a debtor appears several times.
constexpr std::string_view kNoDebtorJoin =
    "LEFT JOIN (SELECT DISTINCT TRIM(d.cif) AS c FROM {T:slik_d01} AS d WHERE d.cif IS NOT NULL) "
    "AS d1 ON d1.c = TRIM(t.cif) LEFT JOIN (SELECT DISTINCT TRIM(d.cif) AS c FROM {T:slik_d02} "
    "AS d WHERE d.cif IS NOT NULL) AS d2 ON d2.c = TRIM(t.cif)";
// Usable just together with kNoDebtorJoin, which defines d1 and d2. A null cif is excluded, since
// it joins to nothing and would look like a facility without a debtor. A facility with a balance
// stays, and so does one whose balance is null, because NULL = 0 is not true.
constexpr std::string_view kNoDebtor =
    "t.cif IS NOT NULL AND d1.c IS NULL AND d2.c IS NULL AND t.baki_debet = 0";
// The core's transactions are read for the accounts of the facilities concerned only, through
// the account's index: a pass over every transaction of the core grows with its history, not
// with the report.
constexpr std::string_view kFirstPrep =
    "CREATE TEMPORARY TABLE ud_first (KEY (no_rekening)) ENGINE=InnoDB AS SELECT k.no_rekening, "
    "MIN(k.tgl_trans) AS awal, MAX(k.tgl_trans) AS akhir FROM (SELECT DISTINCT f.no_rekening_cbs "
    "AS rek FROM {T:slik_f01} AS f WHERE f.kode_sifat_kredit = '1' AND "
    "f.tanggal_restrukturisasi_awal IS NULL) AS a JOIN {db}.kretrans AS k ON k.no_rekening = a.rek "
    "WHERE {rule k} AND COALESCE(k.kode_trans, '') <> '069' AND k.tgl_trans IS NOT NULL "
    "GROUP BY k.no_rekening";
// Accounts of the restructuring table restructured again after their last cancellation.
constexpr std::string_view kRestPrep =
    "CREATE TEMPORARY TABLE ud_rest (KEY (no_rekening)) ENGINE=InnoDB AS SELECT r.no_rekening, "
    "COUNT(DISTINCT r.tgl_trans) AS n, MIN(r.tgl_trans) AS awal, MAX(r.tgl_trans) AS akhir "
    "FROM {T:slik_rest} AS r GROUP BY r.no_rekening HAVING MAX(r.tgl_trans) > COALESCE((SELECT "
    "MAX(c.tgl_trans) FROM {db}.kretrans AS c WHERE c.no_rekening = r.no_rekening AND "
    "c.kode_trans = '096' AND c.tgl_trans <= ?), '1900-01-01')";
// Per account of kretrans: the last cancellation and the last restructuring up to the date, for
// the accounts (either number) of the facilities the reset would change at all: one already
// reset stays as it is whatever its transactions say.
#define ROVALT_NOT_RESET                                                                       \
  "NOT (f.kode_sifat_kredit <=> '9' AND f.frekuensi_restrukturisasi <=> 0 AND "                \
  "f.tanggal_restrukturisasi_awal IS NULL AND f.tanggal_restrukturisasi_akhir IS NULL AND "    \
  "f.cara_restrukturisasi <=> '')"
// One pass gives both dates for an account: each CASE yields null for the other kind of
// transaction, and MAX skips nulls. A cancellation on 10 March and a restructuring on 5 March give
// batal = 10 March and restruk = 5 March; with no restructuring restruk is null. HAVING drops
// accounts that were never cancelled, so a row in ud_batal has a date in batal. The single
// question mark takes the report date and keeps later transactions out.
constexpr std::string_view kCancelPrep =
    "CREATE TEMPORARY TABLE ud_batal (KEY (no_rekening)) ENGINE=InnoDB AS SELECT k.no_rekening, "
    "MAX(CASE WHEN k.kode_trans = '096' THEN k.tgl_trans END) AS batal, "
    "MAX(CASE WHEN {rule k} AND COALESCE(k.kode_trans, '') <> '069' THEN k.tgl_trans END) AS "
    "restruk FROM (SELECT f.no_rekening_cbs AS rek FROM {T:slik_f01} AS f WHERE " ROVALT_NOT_RESET
    " UNION SELECT f.no_rekening FROM {T:slik_f01} AS f WHERE " ROVALT_NOT_RESET ") AS a JOIN "
    "{db}.kretrans AS k ON k.no_rekening = a.rek WHERE k.tgl_trans <= ? AND (k.kode_trans = "
    "'096' OR {rule k}) GROUP BY k.no_rekening HAVING batal IS NOT NULL";
#undef ROVALT_NOT_RESET

// Fills gaps and leaves known values: a frequency of null or 0 takes x.n, a frequency of 3 stays
// 3, and dates are taken where they are null. The credit nature is set to '1' in either case. When
// a facility matches by both of its numbers, the core account's row has filled the gaps first and
// the second run of 55 finds nothing left to fill.
constexpr std::string_view kRestSet =
    "t.kode_sifat_kredit = '1', t.frekuensi_restrukturisasi = IF(t.frekuensi_restrukturisasi IS "
    "NULL OR t.frekuensi_restrukturisasi = 0, x.n, t.frekuensi_restrukturisasi), "
    "t.tanggal_restrukturisasi_awal = COALESCE(t.tanggal_restrukturisasi_awal, x.awal), "
    "t.tanggal_restrukturisasi_akhir = COALESCE(t.tanggal_restrukturisasi_akhir, x.akhir), "
    "t.cara_restrukturisasi = IF({blank t.cara_restrukturisasi} OR t.cara_restrukturisasi = '00', "
    "'02', t.cara_restrukturisasi)";
// These five values are the ones ROVALT_NOT_RESET compares with, so a facility reset here is no
// longer collected by kCancelPrep in a later run. Changing a value in one place without the other
// would make reset rows be collected again and again.
constexpr std::string_view kCancelSet =
    "t.kode_sifat_kredit = '9', t.frekuensi_restrukturisasi = 0, "
    "t.tanggal_restrukturisasi_awal = NULL, t.tanggal_restrukturisasi_akhir = NULL, "
    "t.cara_restrukturisasi = ''";
// A cancellation on the same day as the restructuring wins: 10 March against 10 March resets the
// facility, while a restructuring on 11 March keeps it. kRestPrep follows the same tie rule from
// the other side, as it wants a restructuring strictly later than the cancellation.
constexpr std::string_view kCancelWhere = "x.restruk IS NULL OR x.batal >= x.restruk";

// Fragments shared by corrections that apply one rule to two or three tables.
constexpr std::string_view kRefJoin =
    "JOIN {db}.slik_ref21_sektor_ekonomi AS r ON r.kode_sektor_ekonomi_lama = t.kode_bidang_usaha";
// A LEFT JOIN, so a code unknown to the reference keeps its row with r.k null, which is what
// kOutsideRef looks for. It compares with the current codes, kode_sektor_ekonomi, and so must run
// after 12 to 17 have translated the old ones; a code still untranslated would be taken for an
// unknown one.
constexpr std::string_view kRefCodes =
    "LEFT JOIN (SELECT DISTINCT r.kode_sektor_ekonomi AS k FROM {db}.slik_ref21_sektor_ekonomi AS r "
    "WHERE r.kode_sektor_ekonomi IS NOT NULL) AS r ON r.k = t.kode_bidang_usaha";
// Relies on the r of kRefCodes. The length test stands on its own: a five-character code such as
// '47110' is replaced by '009000' even when the reference happens to list it.
constexpr std::string_view kOutsideRef =
    "{empty t.kode_bidang_usaha} OR CHAR_LENGTH(t.kode_bidang_usaha) < 6 OR r.k IS NULL";
// Joined as derived tables, never as IN / NOT IN sub-queries: the server runs those again for
// every row an UPDATE or DELETE looks at.
// The debtors with a facility marked "U", read once for 41..43 (F01 does not change between
// them).
constexpr std::string_view kFacilityUPrep =
    "CREATE TEMPORARY TABLE ud_fac_u (PRIMARY KEY (cif)) ENGINE=InnoDB AS SELECT DISTINCT f.cif "
    "FROM {T:slik_f01} AS f WHERE f.operasi_data = 'U' AND f.cif IS NOT NULL";
// The table comes from the prep of 41 alone; 42 and 43 have an empty prep and find it on the same
// connection, so they cannot move ahead of 41 or run without it. Its primary key on cif gives a
// debtor one match at most, and the statements turn just 'C' into 'U', leaving other codes.
constexpr std::string_view kFacilityU = "JOIN ud_fac_u AS u ON u.cif = t.cif";
// 67 and 68 have already emptied the cause on rows whose collectibility differs from '5', so the
// '99' of 69 and 70 reaches just the rows that are '5' and still lack a cause. TRIM lets '5 '
// count as '5'.
constexpr std::string_view kBadCause =
    "TRIM(COALESCE(t.kode_kolektibilitas, '')) = '5' AND {blank t.kode_sebab_macet}";
// Fills a gap and never overwrites a landline number; when both columns are blank nothing changes.
// The blank token expands inside its own parentheses, so the NOT covers both the null and the
// empty test.
constexpr std::string_view kMobile =
    "{blank t.no_telepon} AND NOT {blank t.no_telepon_genggam}";

// number, kind, table, prep, join, assignment, condition, guard, bind, audit
constexpr std::array kStatements = std::to_array<UdStatement>({
    {1, K::kUpdate, "slik_d01", "", "", "t.no_telepon = t.no_telepon_genggam",
     kMobile, G::kAlways, B::kNone, nullptr},
    {2, K::kUpdate, "slik_d02", "", "", "t.no_telepon = t.no_telepon_genggam",
     kMobile, G::kAlways, B::kNone, nullptr},
    {3, K::kUpdate, "slik_d01", "", "", "t.status_perkawinan_debitur = '1'",
     "{empty t.status_perkawinan_debitur}", G::kAlways, B::kNone, nullptr},
    {4, K::kD01Clean, "slik_d01", "", "", "", "", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "", "t.nama_identitas = REPLACE(t.nama_identitas, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.nama_identitas LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "", "t.nama_lengkap = REPLACE(t.nama_lengkap, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.nama_lengkap LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "", "t.tempat_lahir_ktp = REPLACE(t.tempat_lahir_ktp, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.tempat_lahir_ktp LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "", "t.kelurahan = REPLACE(t.kelurahan, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.kelurahan LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "", "t.kecamatan = REPLACE(t.kecamatan, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.kecamatan LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "", "t.nama_pasangan = REPLACE(t.nama_pasangan, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.nama_pasangan LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {5, K::kUpdate, "slik_d01", "", "",
     "t.nama_gadis_ibu_kandung = REPLACE(t.nama_gadis_ibu_kandung, CHAR(96 USING utf8mb4), CHAR(39 USING utf8mb4))",
     "t.nama_gadis_ibu_kandung LIKE CONCAT('%', CHAR(96 USING utf8mb4), '%')", G::kAlways, B::kNone, nullptr},
    {6, K::kUpdate, "slik_f01", "", "", "t.kode_kondisi = '00'",
     "t.baki_debet > 0 AND t.kode_kondisi NOT IN ('02', '03', '04') AND t.keterangan <> '01'",
     G::kAlways, B::kNone, nullptr},
    {7, K::kUpdate, "slik_f01", "", "", "t.kode_kondisi = '00'",
     "t.baki_debet > 0 AND t.kode_kondisi = '02'", G::kAlways, B::kNone, nullptr},
    {8, K::kUpdate, "slik_f01", "", "", "t.cara_restrukturisasi = ''",
     "t.cara_restrukturisasi = '00'", G::kAlways, B::kNone, nullptr},
    {9, K::kUpdate, "slik_f01", "", "",
     "t.nilai_proyek = CASE WHEN t.plafon IS NOT NULL AND t.plafon <> 0 THEN t.plafon "
     "WHEN t.plafon_awal IS NOT NULL AND t.plafon_awal <> 0 THEN t.plafon_awal ELSE 1 END",
     "t.kode_jenis_penggunaan IN ('1', '2') AND (t.nilai_proyek IS NULL OR NOT t.nilai_proyek > 0)",
     G::kAlways, B::kNone, nullptr},
    {10, K::kUpdate, "slik_f01", "", "", "t.nilai_proyek = 0", "t.kode_jenis_penggunaan = '3'",
     G::kAlways, B::kNone, nullptr},
    {11, K::kUpdate, "slik_f01", "", "", "t.sumber_dana = ?",
     "t.sumber_dana IS NULL OR t.sumber_dana IN ('', '01', '0')", G::kBankCode, B::kBankCode,
     nullptr},
    {12, K::kUpdate, "slik_d01", "",
     kRefJoin,
     "t.kode_bidang_usaha = r.kode_sektor_ekonomi", "r.kode_sektor_ekonomi_lama <> ''", G::kAlways,
     B::kNone, nullptr},
    {13, K::kUpdate, "slik_d02", "",
     kRefJoin,
     "t.kode_bidang_usaha = r.kode_sektor_ekonomi", "r.kode_sektor_ekonomi_lama <> ''", G::kAlways,
     B::kNone, nullptr},
    {14, K::kUpdate, "slik_d01", "", "", "t.kode_bidang_usaha = '471100'",
     "t.kode_bidang_usaha = '521100'", G::kAlways, B::kNone, nullptr},
    {15, K::kUpdate, "slik_d01", "", "", "t.kode_bidang_usaha = '410114'",
     "t.kode_bidang_usaha = '452114'", G::kAlways, B::kNone, nullptr},
    {16, K::kUpdate, "slik_d02", "", "", "t.kode_bidang_usaha = '471100'",
     "t.kode_bidang_usaha = '521100'", G::kAlways, B::kNone, nullptr},
    {17, K::kUpdate, "slik_d02", "", "", "t.kode_bidang_usaha = '410114'",
     "t.kode_bidang_usaha = '452114'", G::kAlways, B::kNone, nullptr},
    {18, K::kUpdate, "slik_d01", "", kRefCodes, "t.kode_bidang_usaha = '009000'",
     kOutsideRef,
     G::kAlways, B::kNone, nullptr},
    {19, K::kUpdate, "slik_d02", "", kRefCodes, "t.kode_bidang_usaha = '009000'",
     kOutsideRef,
     G::kAlways, B::kNone, nullptr},
    {20, K::kUpdate, "slik_a01", "", "", "t.kode_jenis_agunan = 'AN0299'",
     "t.kode_jenis_agunan IS NULL OR t.kode_jenis_agunan IN ('', '8', '299') OR "
     "CHAR_LENGTH(TRIM(t.kode_jenis_agunan)) < 3 OR UPPER(TRIM(t.kode_jenis_agunan)) LIKE 'F415%'",
     G::kAlways, B::kNone, nullptr},
    {21, K::kUpdate, "slik_a01", "",
     "LEFT JOIN (SELECT DISTINCT r.kode_agunan AS k FROM {db}.slik_ref31_jenis_agunan AS r "
     "WHERE r.kode_agunan IS NOT NULL) AS r ON r.k = t.kode_jenis_agunan",
     "t.kode_jenis_agunan = 'AN0299'", "t.kode_jenis_agunan IS NOT NULL AND r.k IS NULL",
     G::kAlways, B::kNone, nullptr},
    {22, K::kUpdate, "slik_a01", "", "", "t.kode_lembaga_pemeringkat = ''",
     "{blank t.peringkat_agunan} OR CHAR_LENGTH(TRIM(COALESCE(t.kode_lembaga_pemeringkat, ''))) < 3",
     G::kAlways, B::kNone, nullptr},
    {23, K::kUpdate, "slik_a01", "", "", "t.status_kredit_join = 'T'",
     "UPPER(TRIM(COALESCE(t.status_kredit_join, ''))) <> 'T'", G::kAlways, B::kNone, nullptr},
    {24, K::kUpdate, "slik_f01", "", "", "t.kode_kategori_debitur = 'NU'",
     "TRIM(COALESCE(t.kode_jenis_penggunaan, '')) = '3' AND "
     "UPPER(TRIM(COALESCE(t.kode_kategori_debitur, ''))) IN ('UM', 'UK', 'UT')",
     G::kAlways, B::kNone, nullptr},
    {25, K::kUpdate, "slik_f01", "", "", "t.kode_valuta = 'IDR', t.nilai_dalam_mata_uang_asal = 0",
     "UPPER(TRIM(COALESCE(t.kode_valuta, ''))) NOT IN " ROVALT_CCY, G::kAlways, B::kNone, nullptr},
    {26, K::kUpdate, "slik_f01", "", "", "t.nilai_dalam_mata_uang_asal = 0",
     "UPPER(TRIM(COALESCE(t.kode_valuta, ''))) = 'IDR'", G::kAlways, B::kNone, nullptr},
    {27, K::kUpdate, "slik_f06", "", "", "t.kode_valuta = 'IDR', t.nilai_dalam_mata_uang_asal = 0",
     "UPPER(TRIM(COALESCE(t.kode_valuta, ''))) NOT IN " ROVALT_CCY, G::kAlways, B::kNone, nullptr},
    {28, K::kUpdate, "slik_f06", "", "", "t.nilai_dalam_mata_uang_asal = 0",
     "UPPER(TRIM(COALESCE(t.kode_valuta, ''))) = 'IDR'", G::kAlways, B::kNone, nullptr},
    {29, K::kUpdate, "slik_f01", "", "", "t.kredit_program_pemerintah = '10'",
     "TRIM(COALESCE(t.kredit_program_pemerintah, '')) NOT IN " ROVALT_PROGRAM " OR "
     "(TRIM(COALESCE(t.kode_jenis_penggunaan, '')) = '3' AND TRIM(t.kredit_program_pemerintah) "
     "IN ('21', '22', '23', '24', '25'))",
     G::kAlways, B::kNone, nullptr},
    {30, K::kUpdate, "slik_a01", "", "", "t.bukti_kepemilikan = 'SURAT PERNYATAAN'",
     "{unusable t.bukti_kepemilikan}", G::kAlways, B::kNone, nullptr},
    {31, K::kUpdate, "slik_a01", ROVALT_ADDR_PREP("slik_d01"),
     "JOIN ud_alamat AS d ON d.cif = t.cif", "t.alamat_agunan = d.alamat",
     "{unusable t.alamat_agunan}", G::kAlways, B::kNone, nullptr},
    {32, K::kUpdate, "slik_a01", ROVALT_ADDR_PREP("slik_d02"),
     "JOIN ud_alamat AS d ON d.cif = t.cif", "t.alamat_agunan = d.alamat",
     "{unusable t.alamat_agunan}", G::kAlways, B::kNone, nullptr},
    {33, K::kUpdate, "slik_a01", "", "", "t.alamat_agunan = 'KANTOR CABANG'",
     "{unusable t.alamat_agunan}", G::kAlways, B::kNone, nullptr},
    {34, K::kUpdate, "slik_a01", "", "",
     "t.nilai_agunan_penilai_independen = 0, t.nama_penilai_independen = '', "
     "t.tanggal_penilaian_independen = NULL",
     "t.nilai_agunan_penilai_independen IS NULL OR NOT t.nilai_agunan_penilai_independen > 0 OR "
     "{blank t.nama_penilai_independen} OR UPPER(TRIM(t.nama_penilai_independen)) IN "
     "('NA', 'N/A', '-', 'NONE', 'TIDAK ADA')",
     G::kAlways, B::kNone, nullptr},
    {35, K::kAudit, "slik_d01", "", "", "",
     "t.status_perkawinan_debitur <> '1' AND (NOT {blank t.nik_pasangan} OR NOT "
     "{blank t.nama_pasangan})",
     G::kAlways, B::kNone, &kAudit35},
    {36, K::kUpdate, "slik_d01", "", "",
     "t.nama_pasangan = '', t.nik_pasangan = '', t.tanggal_lahir_pasangan = NULL",
     "t.status_perkawinan_debitur <> '1'", G::kAlways, B::kNone, nullptr},
    {37, K::kUpdate, "slik_d01", "", "", "t.tanggal_lahir_pasangan = '1900-01-01'",
     "t.status_perkawinan_debitur = '1' AND (t.tanggal_lahir_pasangan IS NULL OR "
     "YEAR(t.tanggal_lahir_pasangan) < 1900)",
     G::kAlways, B::kNone, nullptr},
    {38, K::kUpdate, "slik_d01", "", "",
     "t.nama_pasangan = '', t.perjanjian_pisah_harta = '', t.tanggal_lahir_pasangan = NULL",
     "{blank t.nik_pasangan}", G::kAlways, B::kNone, nullptr},
    {39, K::kUpdate, "slik_f01", "", "", "t.tanggal_kondisi = NULL",
     "YEAR(t.tanggal_kondisi) < 1900", G::kAlways, B::kNone, nullptr},
    {40, K::kUpdate, "slik_d02", "", "", "t.tanggal_pemeringkat = NULL",
     "YEAR(t.tanggal_pemeringkat) < 1900", G::kAlways, B::kNone, nullptr},
    {41, K::kUpdate, "slik_d01", kFacilityUPrep, kFacilityU, "t.operasi_data = 'U'",
     "t.operasi_data = 'C'",
     G::kAlways, B::kNone, nullptr},
    {42, K::kUpdate, "slik_d02", "", kFacilityU, "t.operasi_data = 'U'",
     "t.operasi_data = 'C'",
     G::kAlways, B::kNone, nullptr},
    {43, K::kUpdate, "slik_m01", "", kFacilityU, "t.operasi_data = 'U'",
     "t.operasi_data = 'C'",
     G::kAlways, B::kNone, nullptr},
    {44, K::kUpdate, "slik_f01", "", "", "t.tanggal_kondisi = t.tanggal_akad_awal",
     "t.tanggal_kondisi < t.tanggal_akad_awal AND t.tanggal_akad_awal IS NOT NULL", G::kAlways,
     B::kNone, nullptr},
    {45, K::kAudit, "slik_f01", "", "", "",
     "t.kode_sifat_kredit = '2' AND {blank t.take_over_dari}", G::kAlways, B::kNone, &kAudit45},
    {46, K::kUpdate, "slik_f01", "", "", "t.kode_sifat_kredit = '9'",
     "t.kode_sifat_kredit = '2' AND {blank t.take_over_dari}", G::kAlways, B::kNone, nullptr},
    {47, K::kAudit, "slik_f01", "", kNoDebtorJoin, "", kNoDebtor, G::kAlways, B::kNone, &kAudit47},
    {48, K::kDelete, "slik_f01", "", kNoDebtorJoin, "", kNoDebtor, G::kAlways, B::kNone, nullptr},
    {49, K::kUpdate, "slik_f01", kFirstPrep, "JOIN ud_first AS r ON r.no_rekening = t.no_rekening_cbs",
     "t.tanggal_restrukturisasi_awal = r.awal, t.tanggal_restrukturisasi_akhir = r.akhir, "
     "t.cara_restrukturisasi = IF({blank t.cara_restrukturisasi} OR t.cara_restrukturisasi = '00', "
     "'02', t.cara_restrukturisasi)",
     "t.kode_sifat_kredit = '1' AND t.tanggal_restrukturisasi_awal IS NULL", G::kAlways, B::kNone,
     nullptr},
    {50, K::kUpdate, "slik_f01", "", "JOIN {db}.kredit AS k ON k.no_rekening = t.no_rekening_cbs",
     "t.no_akad_akhir = LEFT(TRIM(k.{akad}), 50)",
     "TRIM(COALESCE(k.{akad}, '')) <> '' AND NOT (t.no_akad_akhir <=> LEFT(TRIM(k.{akad}), 50))",
     G::kAkadColumn, B::kNone, nullptr},
    {51, K::kAudit, "slik_f01", "", "JOIN ({src}) AS s ON s.no_rekening = t.no_rekening_cbs", "",
     "t.kode_sifat_kredit = '1' AND " ROVALT_SPK_NEW " AND " ROVALT_AKHIR_OPEN, G::kAlways,
     B::kNone, &kAudit51},
    {52, K::kUpdate, "slik_f01", "", "LEFT JOIN ({src}) AS s ON s.no_rekening = t.no_rekening_cbs",
     "t.no_akad_akhir = IF(" ROVALT_SPK_NEW ", LEFT(s.spk_baru, 50), t.no_akad_akhir)",
     "t.kode_sifat_kredit = '1' AND " ROVALT_AKHIR_OPEN, G::kAlways, B::kNone, nullptr},
    {53, K::kAkadClean, "slik_f01", "", "", "", "", G::kAlways, B::kNone, nullptr},
    {54, K::kUpdate, "slik_f01", "", "", "t.frekuensi_restrukturisasi = 1",
     "t.kode_sifat_kredit = '1' AND (t.frekuensi_restrukturisasi IS NULL OR "
     "t.frekuensi_restrukturisasi = 0) AND t.tanggal_restrukturisasi_awal IS NOT NULL",
     G::kAlways, B::kNone, nullptr},
    // 55 and 56 match the facility by its core account, then by its own number: one join on
    // either (OR) could use no index and compared every pair of rows.
    {55, K::kUpdate, "slik_f01", kRestPrep, "JOIN ud_rest AS x ON x.no_rekening = t.no_rekening_cbs",
     kRestSet, "1", G::kRestTable, B::kReportDate, nullptr},
    {55, K::kUpdate, "slik_f01", "", "JOIN ud_rest AS x ON x.no_rekening = t.no_rekening",
     kRestSet, "1", G::kRestTable, B::kNone, nullptr},
    {56, K::kUpdate, "slik_f01", kCancelPrep, "JOIN ud_batal AS x ON x.no_rekening = t.no_rekening_cbs",
     kCancelSet, kCancelWhere, G::kAlways, B::kReportDate, nullptr},
    {56, K::kUpdate, "slik_f01", "", "JOIN ud_batal AS x ON x.no_rekening = t.no_rekening",
     kCancelSet, kCancelWhere, G::kAlways, B::kNone, nullptr},
    {57, K::kUpdate, "slik_f01", "", "", "t.kode_sifat_kredit = '9'",
     "t.frekuensi_restrukturisasi = 0 AND t.kode_sifat_kredit = '1'", G::kNotHistory, B::kNone,
     nullptr},
    {58, K::kUpdate, "slik_f01", "", "", "t.kode_sifat_kredit = '1'",
     "t.frekuensi_restrukturisasi > 0 AND t.cara_restrukturisasi = '02' AND t.kode_kondisi IN "
     "('03', '02')",
     G::kAlways, B::kNone, nullptr},
    {59, K::kUpdate, "slik_f01", "", "", "t.tanggal_jatuh_tempo = t.tanggal_akad_akhir",
     "t.frekuensi_restrukturisasi > 0 AND t.cara_restrukturisasi = '02' AND "
     "t.tanggal_jatuh_tempo < t.tanggal_akad_akhir",
     G::kAlways, B::kNone, nullptr},
    {60, K::kUpdate, "slik_f01", "", "", "t.kode_jenis_kredit = 'P99'",
     "TRIM(t.kode_jenis_kredit) IN ('N01', 'N02')", G::kAlways, B::kNone, nullptr},
    {61, K::kUpdate, "slik_f01", "", "", "t.kode_kondisi = '00'", "{blank t.kode_kondisi}",
     G::kAlways, B::kNone, nullptr},
    {62, K::kUpdate, "slik_f06", "", "", "t.kode_kondisi = '00'", "{blank t.kode_kondisi}",
     G::kAlways, B::kNone, nullptr},
    {63, K::kUpdate, "slik_f01", "", "", "t.tanggal_kondisi = NULL", "TRIM(t.kode_kondisi) = '00'",
     G::kAlways, B::kNone, nullptr},
    {64, K::kUpdate, "slik_f06", "", "", "t.tanggal_kondisi = NULL", "TRIM(t.kode_kondisi) = '00'",
     G::kAlways, B::kNone, nullptr},
    {65, K::kUpdate, "slik_f01", "", "", "t.frekuensi_restrukturisasi = 0",
     "TRIM(t.kode_sifat_kredit) IN ('9', '09')", G::kAlways, B::kNone, nullptr},
    {66, K::kUpdate, "slik_f01", "", "",
     "t.tanggal_restrukturisasi_awal = NULL, t.tanggal_restrukturisasi_akhir = NULL, "
     "t.cara_restrukturisasi = ''",
     "t.frekuensi_restrukturisasi = 0", G::kAlways, B::kNone, nullptr},
    {67, K::kUpdate, "slik_f01", "", "", "t.tanggal_macet = NULL, t.kode_sebab_macet = ''",
     "t.kode_kolektibilitas <> '5'", G::kAlways, B::kNone, nullptr},
    {68, K::kUpdate, "slik_f06", "", "", "t.tanggal_macet = NULL, t.kode_sebab_macet = ''",
     "t.kode_kolektibilitas <> '5'", G::kAlways, B::kNone, nullptr},
    {69, K::kUpdate, "slik_f01", "", "", "t.kode_sebab_macet = '99'",
     kBadCause, G::kAlways,
     B::kNone, nullptr},
    {70, K::kUpdate, "slik_f06", "", "", "t.kode_sebab_macet = '99'",
     kBadCause, G::kAlways,
     B::kNone, nullptr},
});

#undef ROVALT_CCY
#undef ROVALT_PROGRAM
#undef ROVALT_ADDR_PREP
#undef ROVALT_AWAL
#undef ROVALT_AKHIR_OPEN
#undef ROVALT_SPK_NEW

// The token's argument up to its closing brace (the fragments hold no nested braces).
std::string_view Arg(std::string_view fragment, size_t from, size_t close) {
  // substr takes a length, not an end position. For "{blank t.cif}" from is 1 and close is 12, so
  // 11 characters come back: "blank t.cif". The result is a view into the fragment and is valid
  // just as long as the fragment's text.
  return fragment.substr(from, close - from);
}

// Gives one row an account with its newest non-blank contract number. The inner query finds the
// latest date that carries a number, the join goes back to the rows of that date, and MAX settles
// several rows on one day. Numbers A on 1 March and B on 5 March with a blank on 9 March give B,
// because the blank day is not considered when the date is chosen.
std::string Source(const UdSqlContext& c) {
  if (c.restruk_table)
    return "SELECT r.no_rekening, MAX(r.no_spk_baru) AS spk_baru FROM " + c.core_quoted +
           ".kretrans_restruk AS r JOIN (SELECT no_rekening, MAX(tgl_trans) AS tgl FROM " +
           c.core_quoted +
           ".kretrans_restruk WHERE TRIM(COALESCE(no_spk_baru, '')) <> '' GROUP BY no_rekening) "
           "AS m ON m.no_rekening = r.no_rekening AND m.tgl = r.tgl_trans GROUP BY r.no_rekening";
  // Without the separate table the number is taken from kretrans itself, where restructurings sit
  // among other transactions. The rule therefore stands at both levels: the inner one picks the
  // date, and the outer one keeps another kind of transaction on that same date from supplying its
  // number through MAX.
  return "SELECT k.no_rekening, MAX(k.no_spk_akhir) AS spk_baru FROM " + c.core_quoted +
         ".kretrans AS k JOIN (SELECT no_rekening, MAX(tgl_trans) AS tgl FROM " + c.core_quoted +
         ".kretrans WHERE " + RestrukRule(c.widened, "") +
         " AND COALESCE(kode_trans, '') <> '069' AND TRIM(COALESCE(no_spk_akhir, '')) <> '' "
         "GROUP BY no_rekening) AS m ON m.no_rekening = k.no_rekening AND m.tgl = k.tgl_trans "
         "WHERE " + RestrukRule(c.widened, "k") +
         " AND COALESCE(k.kode_trans, '') <> '069' GROUP BY k.no_rekening";
}

}  // namespace

// The span points at a constant array with static storage, so callers may keep pointers to the
// entries for as long as the program runs; the worker does so while it plans its passes.
std::span<const UdStatement> UpdateDataStatements() { return kStatements; }

// Repeats the codes of ROVALT_CCY, which is undefined again above and cannot be used here. A
// currency added to or taken from one list has to change in the other too, or callers of this
// function and corrections 25 and 27 would disagree.
std::string_view AcceptedCurrencyList() {
  return "('IDR', 'USD', 'SGD', 'EUR', 'JPY', 'AUD', 'GBP', 'CHF', 'CNY', 'HKD', 'MYR', 'THB', "
         "'KRW', 'CAD', 'NZD', 'SAR', 'AED', 'PHP', 'TWD', 'BND')";
}

// Dividing by ten and rounding down tests a whole decade: 65 gives 6 and matches, 84 gives 8 and
// matches only when widened, 70 matches in neither form. A null code gives null and selects
// nothing. The widened form needs its outer parentheses because callers join it with AND; without
// them the OR would let codes 80 to 89 past the other conditions.
std::string RestrukRule(bool widened, std::string_view alias) {
  const std::string col = alias.empty() ? "my_kode_trans" : std::string(alias) + ".my_kode_trans";
  const std::string six = "FLOOR(" + col + "/10)=6";
  return widened ? "(" + six + " OR FLOOR(" + col + "/10)=8)" : six;
}

// Copies the fragment in one scan from left to right and swaps each token as it is met. "{blank
// t.cif}" becomes "(t.cif IS NULL OR TRIM(t.cif) = '')". The first closing brace ends a token, so
// tokens cannot be nested, and question marks pass through untouched for binding. An unclosed or
// unknown token throws, so half-expanded text does not reach the server.
std::string ExpandUpdateDataSql(std::string_view f, const UdSqlContext& c) {
  std::string out;
  out.reserve(f.size() + 64);
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '{') {
      out += f[i++];
      continue;
    }
    const size_t close = f.find('}', i);
    if (close == std::string_view::npos) throw Error("token SQL tidak ditutup: " + std::string(f));
    const std::string_view tok = Arg(f, i + 1, close);
    // Cuts off as many characters as the given name has, so it must be called with exactly the
    // prefix that was just tested, including its trailing space: "rule k" with "rule " leaves "k".
    const auto arg = [&](std::string_view name) {
      return std::string(tok.substr(name.size()));
    };
    if (tok.starts_with("T:")) {
      // Prefix and segment are joined by an underscore before quoting, so "T:slik_d01" with prefix
      // P names the table P_slik_d01 in the reporting database.
      out += db::QuoteIdent(c.pelaporan, c.prefix + "_" + arg("T:"));
    } else if (tok == "db") {
      // Inserted as it is: the context must already hold the quoted name, unlike pelaporan and
      // akad_column, which are quoted here.
      out += c.core_quoted;
    } else if (tok.starts_with("blank ")) {
      const std::string x = arg("blank ");
      out += "(" + x + " IS NULL OR TRIM(" + x + ") = '')";
    } else if (tok.starts_with("empty ")) {
      const std::string x = arg("empty ");
      out += "(" + x + " IS NULL OR " + x + " = '')";
    } else if (tok.starts_with("unusable ")) {
      const std::string x = arg("unusable ");
      // The tests overlap on purpose of coverage: a lone "-" is caught by name, short texts by
      // length, and longer runs of signs by the pattern. "Jl 5" has four characters and a letter
      // and is usable, while "----" also has four but fails the pattern.
      out += "(" + x + " IS NULL OR " + x + " = '' OR TRIM(" + x + ") = '-' OR CHAR_LENGTH(TRIM(" +
             x + ")) < 4 OR TRIM(" + x + ") NOT REGEXP '[A-Za-z0-9]')";
    } else if (tok == "rule") {
      out += RestrukRule(c.widened, "");
    } else if (tok.starts_with("rule ")) {
      out += RestrukRule(c.widened, arg("rule "));
    } else if (tok == "src") {
      out += Source(c);
    } else if (tok == "akad") {
      // Correction 50 is the one entry that uses this token, and its kAkadColumn guard holds it
      // back when no contract-number column was found, that is, when akad_column is empty.
      out += db::QuoteIdent(c.akad_column);
    } else {
      throw Error("token SQL tidak dikenal: " + std::string(tok));
    }
    // Continues behind the closing brace of the template; the text just added is not scanned
    // again, so a brace inside a replacement would not be taken for a token.
    i = close + 1;
  }
  return out;
}

}  // namespace rovalt::slik::pipeline
