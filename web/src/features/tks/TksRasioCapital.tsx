// The summary, risk-weighted assets and capital tabs of the ratio work paper.
import type { ReactNode } from 'react';
import { formatAmount, formatRatio, num, type RasioWorkpaper } from './rasioLogic';
import { AmountInput, PeringkatBadge, TabHeading, TableHead, Tile, pct, rp } from './TksRasioParts';

export function RekapTab({ w }: { w: RasioWorkpaper }) {
  const tiles: ReadonlyArray<[string, unknown, unknown, unknown, string]> = [
    ['KPMM (CAR)', w.kpmm.rasioKpmm, w.kpmm.peringkatKpmm, w.kpmm.predikatKpmm, 'Regulasi: Min 12.00% (P1: ≥14%)'],
    ['NPL Gross', w.npl.rasioNplGross, w.npl.peringkatNplGross, w.npl.predikatNplGross, 'Regulasi: Maks 5.00% (P1: ≤2%)'],
    ['KAP', w.kap.rasioKap, w.kap.peringkatKap, w.kap.predikatKap, 'Regulasi: Maks 10.35% (P1: ≤8%)'],
    ['ROA', w.rentabilitas.roa, w.rentabilitas.peringkatRoa, w.rentabilitas.predikatRoa, 'Regulasi: Min 1.215% (P1: ≥1.5%)'],
    ['LDR', w.ldr.ldr, w.ldr.peringkatLdr, w.ldr.predikatLdr, 'Regulasi: 80 - 94.75% (P1)'],
  ];
  return (
    <div className="space-y-4" data-testid="rasio-tab-rekap">
      <TabHeading
        title="Rekapitulasi Rasio Keuangan BPR & Matriks Peringkat SEOJK"
        line={`Sesuai Standar Penilaian Tingkat Kesehatan SEOJK No. 2/SEOJK.03/2023 | Posisi Laporan: ${w.periode} (${w.tanggalPerhitungan ?? ''})`}
      />
      <div className="grid gap-3 md:grid-cols-5">
        {tiles.map(([name, value, rating, predikat, ref]) => (
          <Tile key={name} title={name} badge={<PeringkatBadge rating={rating} predikat={predikat} />} value={pct(value)} note={ref} />
        ))}
      </div>
      <div className="overflow-x-auto">
        <table className="min-w-full text-sm">
          <TableHead columns={['Kode', 'Nama Rasio', 'Kategori', 'Nilai Realisasi', 'Batas Regulasi OJK', 'Peringkat SEOJK', 'Keterangan']} />
          <tbody>
            {(w.rekapRasio ?? []).map((r, i) => (
              <tr key={`${r.kodeRasio}-${i}`} className="border-b border-slate-100">
                <td className="px-2 py-1 font-mono">{r.kodeRasio}</td>
                <td className="px-2 py-1">{r.namaRasio}</td>
                <td className="px-2 py-1">{r.kategori}</td>
                <td className="px-2 py-1 text-right">{`${formatRatio(r.nilaiRasio)} ${r.satuan ?? ''}`}</td>
                <td className="px-2 py-1">{r.ambangBatas}</td>
                <td className="px-2 py-1">
                  <PeringkatBadge rating={r.peringkatSeojk} predikat={r.predikatSeojk} />
                </td>
                <td className="px-2 py-1 text-xs text-slate-600">{r.deskripsi}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}

export function AtmrTab({ w, onRow }: { w: RasioWorkpaper; onRow: (index: number, field: 'nominal' | 'ckpn', value: number) => void }) {
  const a = w.atmr;
  const gross = a.totalAtmrGross !== undefined && a.totalAtmrGross !== null ? a.totalAtmrGross : a.totalAtmr;
  const cell = 'px-2 py-1 text-right';
  return (
    <div className="space-y-4" data-testid="rasio-tab-atmr">
      <TabHeading title="Aset Tertimbang Menurut Risiko (ATMR BPR)" line="Sesuai SEOJK No. 2/SEOJK.03/2025 Lampiran 2 (Komponen 1 s.d. 26 & Faktor Pengurang)">
        Rasio ATMR Komposit: <span className="font-bold">{formatRatio(a.rasioAtmr)}%</span>
      </TabHeading>
      <div className="overflow-x-auto">
        <table className="min-w-full text-sm">
          <TableHead columns={['NO.', 'KOMPONEN', 'NOMINAL', 'CKPN', 'NOMINAL SETELAH DIKURANGI CKPN', 'BOBOT RISIKO (%)', 'ATMR']} />
          <tbody>
            {(a.rows ?? []).map((r, i) => (
              <tr key={`${r.kode}-${i}`} className={`border-b border-slate-100 ${r.isHeader ? 'bg-slate-50 font-semibold' : ''}`} data-testid={`atmr-row-${r.kode}`}>
                <td className="px-2 py-1 font-mono">{r.kode}</td>
                <td className="whitespace-pre-wrap px-2 py-1">{r.namaKomponen}</td>
                {r.isHeader ? (
                  <>
                    <td className={cell}>-</td>
                    <td className={cell}>-</td>
                    <td className={cell}>-</td>
                    <td className={cell} />
                    <td className={cell}>-</td>
                  </>
                ) : (
                  <>
                    <td className={cell}>
                      <AmountInput label={`Nominal ${r.kode}`} value={r.nominal} onValue={(v) => onRow(i, 'nominal', v)} />
                    </td>
                    <td className={cell}>
                      <AmountInput label={`CKPN ${r.kode}`} value={r.ckpn} onValue={(v) => onRow(i, 'ckpn', v)} />
                    </td>
                    <td className={cell}>{formatAmount(r.jumlah)}</td>
                    <td className={cell}>{`${num(r.bobot)}%`}</td>
                    <td className={cell} data-testid={`atmr-value-${r.kode}`}>
                      {formatAmount(r.atmr)}
                    </td>
                  </>
                )}
              </tr>
            ))}
          </tbody>
          <tfoot className="font-semibold">
            <tr className="bg-slate-50">
              <td />
              <td className="px-2 py-1">Total ATMR Bruto (Sebelum Faktor Pengurang)</td>
              <td className={cell}>{formatAmount(a.totalNominal)}</td>
              <td className={cell}>{formatAmount(a.totalCkpn)}</td>
              <td className={cell}>{formatAmount(a.totalJumlah)}</td>
              <td className={cell}>-</td>
              <td className={cell}>{formatAmount(gross)}</td>
            </tr>
            {num(a.faktorPengurangAtmr) > 0 && (
              <tr className="text-red-700" data-testid="atmr-faktor">
                <td />
                <td className="px-2 py-1" colSpan={5}>
                  -/- Faktor Pengurang: Selisih lebih PPKA umum atas batasan modal pelengkap (1,25% ATMR)
                </td>
                <td className={cell}>{`- ${formatAmount(a.faktorPengurangAtmr)}`}</td>
              </tr>
            )}
            <tr className="bg-indigo-50">
              <td className="px-2 py-1">{`${formatRatio(a.rasioAtmr)}%`}</td>
              <td className="px-2 py-1">TOTAL ASET TERTIMBANG MENURUT RISIKO (ATMR NETTO)</td>
              <td className={cell}>{formatAmount(a.totalNominal)}</td>
              <td className={cell}>{formatAmount(a.totalCkpn)}</td>
              <td className={cell}>{formatAmount(a.totalJumlah)}</td>
              <td className={cell}>-</td>
              <td className={cell} data-testid="atmr-total">
                {formatAmount(a.totalAtmr)}
              </td>
            </tr>
          </tfoot>
        </table>
      </div>
    </div>
  );
}

type Line =
  | { kind: 'section'; label: string }
  | { kind: 'total'; label: string; show: (k: RasioWorkpaper['kpmm']) => ReactNode }
  | { kind: 'input'; label: string; field: string; counted: string; factor?: number; deducted?: boolean; note?: (k: RasioWorkpaper['kpmm']) => ReactNode; shows?: string; chip?: string; amount?: (k: RasioWorkpaper['kpmm']) => number };

const half = (k: RasioWorkpaper['kpmm']) => num(k.modalInti) * 0.5;
const present = (v: unknown) => v !== undefined && v !== null;

const inp = (label: string, field: string, counted = '100%', extra: Partial<Extract<Line, { kind: 'input' }>> = {}): Line => ({ kind: 'input', label, field, counted, ...extra });
const ded = (label: string, field: string, counted = '100%', factor = 1): Line => ({ kind: 'input', label, field, counted, factor, deducted: true });

// The capital table, line by line as the report form lays it out.
const CAPITAL_LINES: ReadonlyArray<Line> = [
  { kind: 'section', label: 'MODAL' },
  { kind: 'section', label: 'I. MODAL INTI' },
  { kind: 'section', label: 'I.1 Modal Inti Utama' },
  inp('1.1.1 Modal disetor', 'modalDisetor'),
  { kind: 'section', label: '1.1.2 Cadangan tambahan modal:' },
  inp('1.1.2.1 Agio (Disagio)', 'agioDisagio'),
  inp('1.1.2.2 Dana Setoran Modal - Ekuitas', 'danaSetoranModal'),
  inp('1.1.2.3 Modal sumbangan', 'modalSumbangan'),
  inp('1.1.2.4 Tambahan Modal Disetor Lainnya', 'tambahanModalDisetor'),
  inp('1.1.2.5 Cadangan umum', 'cadanganUmum'),
  inp('1.1.2.6 Cadangan tujuan', 'cadanganTujuan'),
  inp('1.1.2.7 Laba (Rugi) tahun-tahun lalu', 'labaTahunLalu'),
  inp('1.1.2.8 Laba (Rugi) tahun berjalan', 'labaTahunBerjalan', '100%', { note: () => '* Pengakuan Laba Langsung 100%' }),
  inp('1.1.2.9 Saldo Surplus Revaluasi Aset Tetap', 'surplusRevaluasiAsetTetap', '100%', { shows: 'cadanganRevaluasi', chip: 'POJK' }),
  ded('-/- Rugi tahun-tahun lalu', 'rugiTahunLalu'),
  ded('-/- Rugi tahun berjalan', 'rugiTahunBerjalan'),
  ded('1.1.2.10 -/- Pajak tangguhan', 'pajakTangguhan'),
  { ...ded('1.1.2.11 -/- Goodwill & Aset Tidak Berwujud', 'goodwill'), shows: 'asetTakBerwujud' } as Line,
  ded('1.1.2.12.1 -/- AYDA Tanah/Bangunan > 1 s.d. 3 thn', 'aydaTanah1sd3Thn', '15%', 0.15),
  ded('1.1.2.12.2 -/- AYDA Tanah/Bangunan > 3 s.d. 5 thn', 'aydaTanah3sd5Thn', '50%', 0.5),
  ded('1.1.2.12.3 -/- AYDA Tanah/Bangunan > 5 thn', 'aydaTanahLebih5Thn'),
  ded('1.1.2.13.1 -/- AYDA Bukan Tanah > 1 s.d. 2 thn', 'aydaNonTanah1sd2Thn', '50%', 0.5),
  ded('1.1.2.13.2 -/- AYDA Bukan Tanah > 2 thn', 'aydaNonTanahLebih2Thn'),
  ded('1.1.2.14.1 -/- Properti Terbengkalai > 1 s.d. 3 thn', 'propertiTb1sd3Thn', '15%', 0.15),
  ded('1.1.2.14.2 -/- Properti Terbengkalai > 3 s.d. 5 thn', 'propertiTb3sd5Thn', '50%', 0.5),
  ded('1.1.2.14.3 -/- Properti Terbengkalai > 5 thn', 'propertiTbLebih5Thn'),
  ded('1.1.2.15 -/- Selisih Kurang PPKA thd CKPN Aset Produktif', 'selisihKurangCkpnModalInti'),
  { kind: 'total', label: 'JUMLAH MODAL INTI UTAMA (I.1)', show: (k) => formatAmount(present(k.modalIntiUtama) ? k.modalIntiUtama : k.modalInti) },
  { kind: 'section', label: 'I.2 Modal Inti Tambahan' },
  inp('1.2.1 Instrumen Modal Subordinasi / Saham Preferen', 'instrumenModalIntiTambahan'),
  inp('1.2.2 Agio (Disagio) Modal Inti Tambahan', 'agioModalIntiTambahan'),
  inp('1.2.3 Dana Setoran Modal - Modal Inti Tambahan', 'dsmModalIntiTambahan'),
  { kind: 'total', label: 'TOTAL MODAL INTI (I.1 + I.2)', show: (k) => formatAmount(k.modalInti) },
  { kind: 'section', label: 'II. MODAL PELENGKAP (Maksimal 100% dari Modal Inti)' },
  inp('II.1 Pinjaman Subordinasi', 'pinjamanSubordinasi', 'Maks 50%', {
    note: (k) => `Maksimal 50% dari Modal Inti: Rp ${formatAmount(half(k))}`,
    amount: (k) => (present(k.pinjamanSubordinasiDiperhitungkan) ? num(k.pinjamanSubordinasiDiperhitungkan) : Math.min(num(k.pinjamanSubordinasi), half(k))),
  }),
  inp('II.2 Modal Pinjaman / DSM Modal Pelengkap', 'modalPinjaman'),
  inp('II.3 PPKA Umum atas Aset Produktif', 'ppapUmum', 'Maks 1,25% ATMR', {
    note: (k) => `Maksimal 1,25% dari Total ATMR: Rp ${formatAmount(k.maksPpapUmum)}`,
    amount: (k) => num(k.ppapDiperhitungkan),
  }),
  ded('II.4 -/- Selisih Kurang CKPN & PPKA Pelengkap', 'selisihKurangCkpnPelengkap'),
  { kind: 'total', label: 'JUMLAH MODAL PELENGKAP (II)', show: (k) => formatAmount(k.modalPelengkap) },
  {
    kind: 'total',
    label: 'JUMLAH MODAL SEBELUM PENGURANG (I + II)',
    show: (k) => formatAmount(present(k.jumlahModalSebelumPengurang) ? k.jumlahModalSebelumPengurang : num(k.modalInti) + num(k.modalPelengkap)),
  },
  { kind: 'section', label: 'III. FAKTOR PENGURANG TOTAL MODAL' },
  ded('3.1 Penyertaan Modal pada Lembaga Jasa Keuangan Lain', 'penyertaanModal'),
  ded('3.2 Kekurangan Pembentukan PPAP Lainnya', 'kekuranganPpap'),
  { kind: 'total', label: 'TOTAL MODAL UNTUK KPMM / CAR (I + II - III)', show: (k) => formatAmount(k.totalModal) },
  { kind: 'total', label: 'TOTAL ASET TERTIMBANG MENURUT RISIKO (ATMR NETTO)', show: (k) => formatAmount(k.totalAtmr) },
  { kind: 'total', label: 'RASIO KEWAJIBAN PENYEDIAAN MODAL MINIMUM (KPMM / CAR)', show: (k) => `${formatRatio(k.rasioKpmm)}%` },
];

export function KpmmTab({ w, onField }: { w: RasioWorkpaper; onField: (field: string, value: number) => void }) {
  const k = w.kpmm;
  const cell = 'px-2 py-1 text-right';
  return (
    <div className="space-y-4" data-testid="rasio-tab-kpmm">
      <TabHeading
        title="Kewajiban Penyediaan Modal Minimum (KPMM / CAR) & Modal Inti"
        line="Perhitungan Breakdown Permodalan Sesuai SEOJK No. 2/SEOJK.03/2025 tentang KPMM dan Pemenuhan Modal Inti Minimum Bagi BPR (Lampiran 1)"
      >
        Peringkat KPMM: <PeringkatBadge rating={k.peringkatKpmm} predikat={k.predikatKpmm} />
      </TabHeading>
      <div className="grid gap-3 md:grid-cols-4">
        <Tile
          title="Total Modal Inti (Tier 1)"
          value={rp(k.modalInti)}
          note={`Rasio thd ATMR: ${formatRatio(k.rasioModalInti)}% (Min 8%)`}
          badge={<PeringkatBadge rating={k.peringkatModalInti} predikat={k.predikatModalInti} />}
        />
        <Tile title="Modal Pelengkap (Tier 2)" value={rp(k.modalPelengkap)} note={`PPAP Umum Diperhitungkan: Rp ${formatAmount(k.ppapDiperhitungkan)}`} />
        <Tile title="Total ATMR (Netto)" value={rp(k.totalAtmr)} note={`Pengurang Modal: Rp ${formatAmount(k.totalPengurangModal)}`} testId="kpmm-total-atmr" />
        <Tile title="Rasio KPMM (CAR)" badge={<PeringkatBadge rating={k.peringkatKpmm} predikat={k.predikatKpmm} />} value={pct(k.rasioKpmm)} note={`Total Modal: Rp ${formatAmount(k.totalModal)} (Min 12%)`} testId="kpmm-rasio" />
      </div>
      <div className="overflow-x-auto">
        <table className="min-w-full text-sm">
          <TableHead columns={['KOMPONEN PERMODALAN', 'JUMLAH SETIAP KOMPONEN', '% YANG DIPERHITUNGKAN', 'JUMLAH']} />
          <tbody>
            {CAPITAL_LINES.map((line) => {
              if (line.kind === 'section')
                return (
                  <tr key={line.label} className="bg-slate-50 font-semibold">
                    <td className="px-2 py-1" colSpan={4}>
                      {line.label}
                    </td>
                  </tr>
                );
              if (line.kind === 'total')
                return (
                  <tr key={line.label} className="bg-indigo-50 font-semibold">
                    <td className="px-2 py-1">{line.label}</td>
                    <td />
                    <td />
                    <td className={cell}>{line.show(k)}</td>
                  </tr>
                );
              const held = line.shows && !present(k[line.field]) ? k[line.shows] : k[line.field];
              const amount = line.amount ? line.amount(k) : num(held) * (line.factor ?? 1);
              return (
                <tr key={line.label} className="border-b border-slate-100" data-testid={`kpmm-${line.field}`}>
                  <td className="px-2 py-1">
                    {line.label}
                    {line.chip && <span className="ml-2 rounded-full bg-indigo-100 px-1.5 text-xs text-indigo-700">{line.chip}</span>}
                    {line.note && <div className="text-xs text-slate-500">{line.note(k)}</div>}
                  </td>
                  <td className={cell}>
                    <AmountInput label={line.label} value={held} onValue={(v) => onField(line.field, v)} />
                  </td>
                  <td className={cell}>{line.counted}</td>
                  <td className={cell}>{`${line.deducted ? '- ' : ''}${formatAmount(amount)}`}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}
