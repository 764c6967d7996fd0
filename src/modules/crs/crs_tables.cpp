// The five CRS tables in the core database, created when missing. The text of each statement is
// the table's definition: the review screen, the calculations and the exports rely on these
// columns, defaults and keys.

#include "modules/crs/crs_service.h"
#include "pkg/logger/logger.h"

namespace rovalt::crs {
namespace {

// Creates the five InnoDB tables by letting ensureTables run these statements one at a time on the
// main pool. Each says IF NOT EXISTS, so a table that is already there keeps its columns, defaults
// and keys, and an edit to the text reaches only databases that lack the table. No statement
// declares a foreign key; rows are tied together by plain columns. The domestik and internasional
// tables allow one row per tahun_data and nomor_rekening, while the controlling_person table only
// indexes its year and account pair, so one account can hold several persons in a year.
const char* const kCreateTables[] = {
    R"(CREATE TABLE IF NOT EXISTS rovalt_crs_laporan (
  id VARCHAR(64) NOT NULL PRIMARY KEY,
  tahun_data VARCHAR(4) NOT NULL,
  urutan VARCHAR(8) NOT NULL DEFAULT '01',
  jenis_laporan VARCHAR(24) NOT NULL DEFAULT 'GABUNGAN',
  status VARCHAR(24) NOT NULL DEFAULT 'DRAFT',
  is_nihil TINYINT(1) NOT NULL DEFAULT 0,
  keterangan TEXT NULL,
  created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8)",
    R"(CREATE TABLE IF NOT EXISTS rovalt_crs_nasabah_ext (
  cif VARCHAR(32) NOT NULL PRIMARY KEY,
  nama_nasabah VARCHAR(200) DEFAULT '',
  valid_self_cert VARCHAR(16) DEFAULT 'CRS902',
  dd_procedure VARCHAR(16) DEFAULT 'CRS1201',
  is_foreign_tax_resident TINYINT(1) DEFAULT 0,
  negara_domisili_pajak VARCHAR(4) DEFAULT 'ID',
  tin_asing VARCHAR(64) DEFAULT '',
  nib VARCHAR(64) DEFAULT '',
  no_akta VARCHAR(64) DEFAULT '',
  is_pasif_nfe TINYINT(1) DEFAULT 0,
  keterangan TEXT NULL,
  updated_at DATETIME NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8)",
    R"(CREATE TABLE IF NOT EXISTS rovalt_crs_domestik (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tahun_data VARCHAR(4) NOT NULL,
  identitas_unik VARCHAR(40) NOT NULL,
  jenis_data VARCHAR(10) NOT NULL DEFAULT 'DJP1',
  identitas_unik_koreksi VARCHAR(40) DEFAULT '',
  jenis_lembaga_keuangan VARCHAR(8) NOT NULL DEFAULT 'DI',
  nomor_cif VARCHAR(32) NOT NULL,
  nomor_rekening VARCHAR(64) NOT NULL,
  jenis_simpanan VARCHAR(8) DEFAULT 'TAB',
  sts_rekening VARCHAR(4) NOT NULL DEFAULT '02',
  jenis_pemegang_rekening VARCHAR(16) NOT NULL DEFAULT 'INDIVIDUAL',
  mata_uang VARCHAR(4) NOT NULL DEFAULT 'IDR',
  saldo_atau_nilai DECIMAL(22,2) NOT NULL DEFAULT 0,
  akumulasi_debit DECIMAL(22,2) NOT NULL DEFAULT 0,
  akumulasi_kredit DECIMAL(22,2) NOT NULL DEFAULT 0,
  deviden DECIMAL(22,2) NOT NULL DEFAULT 0,
  bunga DECIMAL(22,2) NOT NULL DEFAULT 0,
  ph_bruto DECIMAL(22,2) NOT NULL DEFAULT 0,
  ph_lainnya DECIMAL(22,2) NOT NULL DEFAULT 0,
  nama_pemegang_rek VARCHAR(200) NOT NULL,
  nama_lain_pemegang_rek VARCHAR(200) DEFAULT '',
  id_pemegang_rek VARCHAR(32) NOT NULL,
  tin_pemegang_rek VARCHAR(32) DEFAULT '',
  paspor_pemegang_rek VARCHAR(32) DEFAULT '',
  nib VARCHAR(64) DEFAULT '',
  akta_pemegang_rek VARCHAR(64) DEFAULT '',
  kewarganegaraan_pemegang_rek VARCHAR(4) DEFAULT 'ID',
  tempat_lahir_pemegang_rek VARCHAR(100) DEFAULT '',
  tgl_lahir_pemegang_rek VARCHAR(16) DEFAULT '',
  alamat_dom_pemegang_rek TEXT NULL,
  alamat_usaha_pemegang_rek TEXT NULL,
  alamat_korespondensi_pemegang_rek TEXT NULL,
  is_included TINYINT(1) NOT NULL DEFAULT 1,
  created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME NULL,
  UNIQUE KEY uniq_tahun_rek (tahun_data, nomor_rekening),
  KEY idx_tahun_cif (tahun_data, nomor_cif),
  KEY idx_identitas_unik (identitas_unik)
) ENGINE=InnoDB DEFAULT CHARSET=utf8)",
    R"(CREATE TABLE IF NOT EXISTS rovalt_crs_controlling_person (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tahun_data VARCHAR(4) NOT NULL,
  identitas_unik VARCHAR(40) NOT NULL,
  cif VARCHAR(32) NOT NULL,
  no_rekening VARCHAR(64) NOT NULL,
  nama_cp VARCHAR(200) NOT NULL,
  kode_negara_cp VARCHAR(4) NOT NULL DEFAULT 'ID',
  tempat_lahir_cp VARCHAR(100) DEFAULT '',
  tgl_lahir_cp VARCHAR(16) DEFAULT '',
  npwp_tin_cp VARCHAR(32) DEFAULT '',
  nik_cp VARCHAR(32) DEFAULT '',
  pasport_cp VARCHAR(32) DEFAULT '',
  alamat_domisili_cp TEXT NULL,
  alamat_korespondensi_cp TEXT NULL,
  self_cert_cp VARCHAR(16) DEFAULT 'CRS1002',
  role_cp VARCHAR(16) DEFAULT 'CRS801',
  KEY idx_cp_tahun_rek (tahun_data, no_rekening),
  KEY idx_cp_identitas (identitas_unik)
) ENGINE=InnoDB DEFAULT CHARSET=utf8)",
    R"(CREATE TABLE IF NOT EXISTS rovalt_crs_internasional (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tahun_data VARCHAR(4) NOT NULL,
  doc_ref_id VARCHAR(80) NOT NULL,
  nomor_cif VARCHAR(32) NOT NULL,
  nomor_rekening VARCHAR(64) NOT NULL,
  jenis_simpanan VARCHAR(8) DEFAULT 'TAB',
  account_type VARCHAR(16) NOT NULL DEFAULT 'CRS1100',
  closed_account TINYINT(1) NOT NULL DEFAULT 0,
  dormant_account TINYINT(1) NOT NULL DEFAULT 0,
  jenis_pemegang_rekening VARCHAR(16) NOT NULL DEFAULT 'INDIVIDUAL',
  res_country_code VARCHAR(4) NOT NULL DEFAULT 'SG',
  tin VARCHAR(64) DEFAULT '',
  tin_issued_by VARCHAR(4) DEFAULT '',
  nama_pemegang_rek VARCHAR(200) NOT NULL,
  nama_depan VARCHAR(100) DEFAULT '',
  nama_belakang VARCHAR(100) DEFAULT '',
  tempat_lahir VARCHAR(100) DEFAULT '',
  tgl_lahir VARCHAR(16) DEFAULT '',
  alamat TEXT NULL,
  kota VARCHAR(100) DEFAULT '',
  country_code VARCHAR(4) DEFAULT 'ID',
  self_cert_holder VARCHAR(16) NOT NULL DEFAULT 'CRS900',
  dd_procedure VARCHAR(16) NOT NULL DEFAULT 'CRS1201',
  is_joint_account TINYINT(1) NOT NULL DEFAULT 0,
  joint_account_count INT NOT NULL DEFAULT 1,
  mata_uang VARCHAR(4) NOT NULL DEFAULT 'IDR',
  saldo_atau_nilai DECIMAL(22,2) NOT NULL DEFAULT 0,
  bunga DECIMAL(22,2) NOT NULL DEFAULT 0,
  acct_holder_type VARCHAR(16) DEFAULT 'CRS103',
  is_included TINYINT(1) NOT NULL DEFAULT 1,
  created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME NULL,
  UNIQUE KEY uniq_intl_tahun_rek (tahun_data, nomor_rekening),
  KEY idx_intl_tahun_cif (tahun_data, nomor_cif)
) ENGINE=InnoDB DEFAULT CHARSET=utf8)",
};

}  // namespace

// Nothing is reported to the caller: without a main pool the method returns with no log line, and
// a statement that fails is only logged. A normal return is therefore no proof that the tables
// exist; code that needs them must be ready for its own queries to fail. Calling it again leaves
// existing tables as they are and tries the absent ones once more.
void CrsService::ensureTables(const Context& ctx) {
  db::PoolPtr main = dbMain();
  if (!main) return;
  // The array order carries no meaning, because no statement refers to another table. A new table
  // can be added at any place in the list, provided it keeps to that rule.
  for (const char* sql : kCreateTables) {
    // Checked before each statement, so a cancelled context stops the work between two tables and
    // not inside one. Tables made up to then remain, since MySQL commits each CREATE TABLE by
    // itself, and a later call goes on with the rest.
    if (ctx.Done()) return;
    // The try block sits inside the loop so that one failure does not cost the other tables: if
    // the third statement throws, the fourth and fifth are still run. Around the loop it would end
    // the work at the first error.
    try {
      main->Exec(sql);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [CRS] ensureTables warning: {}", e.what());
    }
  }
}

}  // namespace rovalt::crs
