// The CRS records as the server sends them (keys are the table's column names).

export interface CrsLaporan {
  id: string;
  tahun_data: string;
  urutan: string;
  jenis_laporan: string;
  status: string;
  is_nihil: boolean;
  keterangan: string;
  created_at?: string;
}

export interface CrsConfig {
  npwp_lk_pelapor: string;
  nama_lk_pelapor: string;
  alamat_lk: string;
  kota_lk: string;
  kode_pos_lk: string;
  jenis_lk: string;
  threshold_op: number;
}

export interface CrsSummary {
  tahun_data: string;
  total_rek_domestik: number;
  included_rek_domestik: number;
  total_saldo_domestik: number;
  total_bunga_domestik: number;
  total_cp_domestik: number;
  total_rek_internasional: number;
  total_saldo_intl: number;
  total_bunga_intl: number;
  /** The domestic file's header total, when the server gives it (rounded per account). */
  nilai_saldo_domestik?: number;
}

export interface CrsControllingPerson {
  id: number;
  tahun_data: string;
  identitas_unik: string;
  cif: string;
  no_rekening: string;
  nama_cp: string;
  kode_negara_cp: string;
  tempat_lahir_cp: string;
  tgl_lahir_cp: string;
  npwp_tin_cp: string;
  nik_cp: string;
  pasport_cp: string;
  alamat_domisili_cp: string;
  alamat_korespondensi_cp: string;
  self_cert_cp: string;
  role_cp: string;
}

export interface CrsDomestikItem {
  id: number;
  tahun_data: string;
  identitas_unik: string;
  jenis_data: string;
  identitas_unik_koreksi: string;
  jenis_lembaga_keuangan: string;
  nomor_cif: string;
  nomor_rekening: string;
  jenis_simpanan: string;
  sts_rekening: string;
  jenis_pemegang_rekening: string;
  mata_uang: string;
  saldo_atau_nilai: number;
  akumulasi_debit: number;
  akumulasi_kredit: number;
  deviden: number;
  bunga: number;
  ph_bruto: number;
  ph_lainnya: number;
  nama_pemegang_rek: string;
  nama_lain_pemegang_rek: string;
  id_pemegang_rek: string;
  tin_pemegang_rek: string;
  paspor_pemegang_rek: string;
  nib: string;
  akta_pemegang_rek: string;
  kewarganegaraan_pemegang_rek: string;
  tempat_lahir_pemegang_rek: string;
  tgl_lahir_pemegang_rek: string;
  alamat_dom_pemegang_rek: string;
  alamat_usaha_pemegang_rek: string;
  alamat_korespondensi_pemegang_rek: string;
  is_included: boolean;
  total_saldo_cif: number;
  pengendali_entitas?: CrsControllingPerson[];
}

export interface CrsInternasionalItem {
  id: number;
  tahun_data: string;
  doc_ref_id: string;
  nomor_cif: string;
  nomor_rekening: string;
  jenis_simpanan: string;
  account_type: string;
  closed_account: boolean;
  dormant_account: boolean;
  jenis_pemegang_rekening: string;
  res_country_code: string;
  tin: string;
  tin_issued_by: string;
  nama_pemegang_rek: string;
  nama_depan: string;
  nama_belakang: string;
  tempat_lahir: string;
  tgl_lahir: string;
  alamat: string;
  kota: string;
  country_code: string;
  self_cert_holder: string;
  dd_procedure: string;
  is_joint_account: boolean;
  joint_account_count: number;
  mata_uang: string;
  saldo_atau_nilai: number;
  bunga: number;
  acct_holder_type: string;
  is_included: boolean;
  pengendali_entitas?: CrsControllingPerson[];
}

export interface CrsNasabahExt {
  cif: string;
  nama_nasabah: string;
  valid_self_cert: string;
  dd_procedure: string;
  is_foreign_tax_resident: boolean;
  negara_domisili_pajak: string;
  tin_asing: string;
  nib: string;
  no_akta: string;
  is_pasif_nfe: boolean;
  keterangan: string;
}

export interface CrsLookupRow {
  cif: string;
  nama: string;
  no_id: string;
  alamat: string;
}
