// The report as the server's records name it (JSON shape).
export interface TksIndicatorScore {
  code: string;
  skor: number;
  rasio?: number;
  keterangan?: string;
}

export type ScoreMap = Record<string, TksIndicatorScore>;

export interface GcgFactorResult {
  factorNum: number;
  code?: string;
  title?: string;
  bobot?: number;
  nilaiStruktur?: number;
  nilaiProses?: number;
  nilaiHasil?: number;
  penjumlahanSph?: number;
  totalNilaiFaktor?: number;
  kesimpulan?: string;
  scores?: ScoreMap | null;
}

export interface RiskPillarResult {
  pillarNum: number;
  name?: string;
  formMain?: string;
  tingkatRisikoNetto?: number;
  tingkatRisikoInheren?: number;
  tingkatKpmr?: number;
  analisis?: string;
  inherenScores?: ScoreMap | null;
  kpmrScores?: ScoreMap | null;
}

export interface TksLaporanHeader {
  id: number;
  periode: string;
  tahun: number;
  semester: number;
  sandiBank: string;
  namaBank: string;
  alamatBank: string;
  noTelpBank: string;
  modalInti: number;
  totalAset: number;
  bobotBpr: string;
  jenisLaporan: string;
  noSurat: string;
  statusAuditEkstern: number;
  nilaiKompositGcg: number;
  peringkatKompositGcg: number;
  predikatGcg: string;
  peringkatKompositRisiko: number;
  predikatRisiko: string;
  analisisUmumGcg: string;
  analisisUmumRisiko: string;
  statusLapor?: string;
  createdAt?: string;
  updatedAt?: string;
}

export type TransparansiRow = Record<string, unknown>;

export interface TksFullData {
  header: TksLaporanHeader;
  gcgFactors: GcgFactorResult[];
  riskPillars: RiskPillarResult[];
  transparansi: Record<string, TransparansiRow[]> | null;
  rasioWorkpaper?: unknown;
}

export interface MetaIndicator {
  code: string;
  text?: string;
  [key: string]: unknown;
}

export interface TksMeta {
  gcgFactors: Array<Record<string, unknown>>;
  riskPillars: Array<Record<string, unknown>>;
}

/** One upload file of a generation run: its whole content and its size in bytes. */
export interface GeneratedFileItem {
  filename: string;
  formCode?: string;
  category: string;
  preview: string;
  size: number;
}

/** A generation run's reply; `files` is null when the mode wrote nothing. */
export interface GenerateVozavTxtResponse {
  zipFilename: string;
  downloadUrl: string;
  totalFiles: number;
  files: GeneratedFileItem[] | null;
}
