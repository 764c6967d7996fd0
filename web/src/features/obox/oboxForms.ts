// The eleven OBOX forms, in the order of the register's working tables: what the report
// screen's sidebar lists and what each form screen is built from.

export type OboxGroup = 'CR' | 'OP' | 'LQ';

export interface OboxFormDef {
  /** The working table's template (`obx_cr_006`), the tab the report screen selects by. */
  template: string;
  /** The code shown (`CR006`). */
  code: string;
  /** The sidebar's label. */
  label: string;
  /** The form data endpoint's segment (`cr006`). */
  segment: string;
  group: OboxGroup;
}

// prettier-ignore
export const OBOX_FORMS: readonly OboxFormDef[] = [
  { template: 'obx_cr_006', code: 'CR006', label: 'Debitur Baru Plafon Terbesar',                 segment: 'cr006', group: 'CR' },
  { template: 'obx_cr_007', code: 'CR007', label: 'Debitur Top-Up Plafon Terbesar',               segment: 'cr007', group: 'CR' },
  { template: 'obx_cr_008', code: 'CR008', label: 'Debitur Penurunan Baki Debet Terbesar',        segment: 'cr008', group: 'CR' },
  { template: 'obx_cr_009', code: 'CR009', label: 'Perubahan Kualitas Baki Debet Terbesar',       segment: 'cr009', group: 'CR' },
  { template: 'obx_lq_003', code: 'LQ003', label: 'Nasabah Dana Masuk Terbesar',                  segment: 'lq003', group: 'LQ' },
  { template: 'obx_lq_004', code: 'LQ004', label: 'Nasabah Dana Keluar Terbesar',                 segment: 'lq004', group: 'LQ' },
  { template: 'obx_lq_005', code: 'LQ005', label: 'Pemantauan Cash Ratio Mingguan',               segment: 'lq005', group: 'LQ' },
  { template: 'obx_lq_006', code: 'LQ006', label: 'Pemantauan Loan to Deposit Ratio (LDR)',       segment: 'lq006', group: 'LQ' },
  { template: 'obx_op_001', code: 'OP001', label: 'Pemantauan Mutasi Kas Harian',                 segment: 'op001', group: 'OP' },
  { template: 'obx_op_002', code: 'OP002', label: 'Pemantauan Penempatan pada Bank Lain',         segment: 'op002', group: 'OP' },
  { template: 'obx_op_003', code: 'OP003', label: 'Pengelolaan Buku Tabungan & Bilyet Deposito',  segment: 'op003', group: 'OP' },
];

/** The sidebar's groups, in the order shown. */
export const OBOX_GROUPS: readonly OboxGroup[] = ['CR', 'OP', 'LQ'];

export function findOboxForm(template: string): OboxFormDef | undefined {
  return OBOX_FORMS.find((f) => f.template === template);
}
