// Seven tabs of the ratio work paper: asset quality, non-performing loans, loss provisions,
// earnings, cash ratio, loan-to-deposit ratio and impairment reserves. An edit previews only its
// own section; the ratings shown are the server's.
import { formatAmount, num, shareOf, type RasioWorkpaper, type SectionKey } from './rasioLogic';
import { AmountInput, FormulaBox, ListRow, Matrix, Panel, PeringkatBadge, TabHeading, Tile, pct, rp } from './TksRasioParts';

export type SectionEdit = (section: Exclude<SectionKey, 'kpmm' | 'kap'>, field: string, value: number) => void;

interface TabProps {
  w: RasioWorkpaper;
  onEdit: SectionEdit;
}

export function KapTab({ w }: { w: RasioWorkpaper }) {
  const k = w.kap;
  const total = k.totalAsetProduktif;
  const kols: ReadonlyArray<[string, string]> = [
    ['Kol 1: Lancar', 'lancar'],
    ['Kol 2: DPK', 'dpk'],
    ['Kol 3: Kurang Lancar', 'kurangLancar'],
    ['Kol 4: Diragukan', 'diragukan'],
    ['Kol 5: Macet', 'macet'],
  ];
  return (
    <div className="space-y-4" data-testid="rasio-tab-kap">
      <TabHeading title="Kualitas Aset Produktif (KAP)" line="Sesuai SEOJK No. 2/SEOJK.03/2023 & POJK No. 33/POJK.03/2018 (Pedoman Teknis TKS BPR)">
        Peringkat KAP: <PeringkatBadge rating={k.peringkatKap} predikat={k.predikatKap} />
      </TabHeading>
      <FormulaBox
        title="Rumusan Rasio Kualitas Aset Produktif (KAP)"
        lhs="Rasio KAP (%) ="
        rhs="[ Aset Produktif Bermasalah (APB) / Total Aset Produktif ] × 100%"
        lines={[
          ['APB', ' = Baki Debet Kurang Lancar (Kol 3) + Diragukan (Kol 4) + Macet (Kol 5)'],
          ['Total Aset Produktif', ' = Lancar (Kol 1) + DPK (Kol 2) + Kurang Lancar + Diragukan + Macet'],
        ]}
      />
      <div className="grid gap-3 md:grid-cols-5">
        {kols.map(([title, key]) => (
          <Tile key={key} title={title} value={rp(k[key])} note={`${shareOf(k[key], total)}% porsi`} />
        ))}
      </div>
      <Panel title="Tabel Detail Komponen Kualitas Aset Produktif" chip="Standar Pelaporan Lapbul & VOZAV OJK">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Rincian Baki Debet per Kolektibilitas</div>
            <ListRow label="1. Lancar (Kol 1):">{rp(k.lancar)}</ListRow>
            <ListRow label="2. Dalam Perhatian Khusus (Kol 2):">{rp(k.dpk)}</ListRow>
            <ListRow label="3. Kurang Lancar (Kol 3) - Bermasalah:">{rp(k.kurangLancar)}</ListRow>
            <ListRow label="4. Diragukan (Kol 4) - Bermasalah:">{rp(k.diragukan)}</ListRow>
            <ListRow label="5. Macet (Kol 5) - Bermasalah:">{rp(k.macet)}</ListRow>
            <ListRow label="Total Aset Produktif (KAP):" strong>
              {rp(total)}
            </ListRow>
          </div>
          <div>
            <div className="mb-1 text-sm font-semibold">Hasil Kalkulasi & Peringkat Rasio</div>
            <ListRow label="Aset Produktif Bermasalah (APB):">{rp(k.asetProduktifBermasalah)}</ListRow>
            <ListRow label="Total Aset Produktif:">{rp(total)}</ListRow>
            <ListRow label="Rasio KAP Terhitung:" strong>
              {pct(k.rasioKap)} <PeringkatBadge rating={k.peringkatKap} predikat={k.predikatKap} />
            </ListRow>
            <Matrix
              title="Matriks Penetapan Peringkat SEOJK:"
              lines={['P1 (Sangat Baik): ≤ 8.00%', 'P2 (Baik): 8.01% - 10.35%', 'P3 (Cukup Baik): 10.36% - 12.50%', 'P4 (Kurang Baik): 12.51% - 15.00%', 'P5 (Tidak Baik): > 15.00%']}
            />
          </div>
        </div>
      </Panel>
    </div>
  );
}

export function NplTab({ w, onEdit }: TabProps) {
  const n = w.npl;
  return (
    <div className="space-y-4" data-testid="rasio-tab-npl">
      <TabHeading title="Non-Performing Loan (NPL Gross & NPL Net)">
        Peringkat NPL Gross: <PeringkatBadge rating={n.peringkatNplGross} predikat={n.predikatNplGross} />
        Peringkat NPL Net: <PeringkatBadge rating={n.peringkatNplNet} predikat={n.predikatNplNet} />
      </TabHeading>
      <div className="grid gap-3 md:grid-cols-2">
        <Tile
          title="NPL GROSS"
          badge={<PeringkatBadge rating={n.peringkatNplGross} predikat={n.predikatNplGross} />}
          value={pct(n.rasioNplGross)}
          note={`Nominal Kredit Macet & Bermasalah (Kol 3, 4, 5): ${rp(n.nplGross)} dari Total Kredit ${rp(n.totalKredit)}`}
        />
        <Tile title="NPL NET" badge={<PeringkatBadge rating={n.peringkatNplNet} predikat={n.predikatNplNet} />} value={pct(n.rasioNplNet)} note={`Setelah dikurangi CKPN NPL: ${rp(n.nplNet)}`} testId="rasio-npl-net" />
      </div>
      <Panel title="Rincian Portofolio Kredit & Faktor Pengurang NPL Net (Lapbul Sandi 0203)">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Kolektibilitas Kredit (Form 06)</div>
            <ListRow label="Kol 1 (Lancar):">{rp(n.kreditLancar)}</ListRow>
            <ListRow label="Kol 2 (Dalam Perhatian Khusus):">{rp(n.kreditDpk)}</ListRow>
            <ListRow label="Kol 3 (Kurang Lancar):">{rp(n.kreditKurangLancar)}</ListRow>
            <ListRow label="Kol 4 (Diragukan):">{rp(n.kreditDiragukan)}</ListRow>
            <ListRow label="Kol 5 (Macet):">{rp(n.kreditMacet)}</ListRow>
            <ListRow label="Total Kredit (Baki Debet):" strong>
              {rp(n.totalKredit)}
            </ListRow>
          </div>
          <div>
            <div className="mb-1 text-sm font-semibold">Pengurang NPL Net (CKPN & Agunan Tunai)</div>
            <ListRow label="Kredit Bermasalah (Kol 3+4+5):">{rp(n.nplGross)}</ListRow>
            <ListRow label="CKPN Kredit Bermasalah:">
              <AmountInput label="CKPN Kredit Bermasalah" value={n.ckpnNpl} onValue={(v) => onEdit('npl', 'ckpnNpl', v)} />
            </ListRow>
            <ListRow label="Agunan Likuid/Tunai Diperhitungkan:">
              <AmountInput label="Agunan Likuid/Tunai Diperhitungkan" value={n.agunanDiperhitungkan} onValue={(v) => onEdit('npl', 'agunanDiperhitungkan', v)} />
            </ListRow>
            <ListRow label="Kredit Bermasalah Netto:" strong>
              {rp(n.nplNet)}
            </ListRow>
            <p className="mt-2 text-xs text-slate-500">
              * Sesuai ketentuan OJK Lapbul (LBBPRK Form 0008 Sandi 0203), agunan fisik tanah/bangunan tidak dikurangkan dari pokok baki debet kredit bermasalah.
            </p>
          </div>
        </div>
      </Panel>
    </div>
  );
}

export function PpkaTab({ w, onEdit }: TabProps) {
  const p = w.ppka;
  const surplus = num(p.selisihPpap) >= 0;
  return (
    <div className="space-y-4" data-testid="rasio-tab-ppka">
      <TabHeading title="Penyisihan Penghapusan Kualitas Aset (PPKA / PPAP)" line="Sesuai POJK No. 33/POJK.03/2018 & SEOJK No. 2/SEOJK.03/2023 (Kewajiban Pembentukan Cadangan PPAP)">
        Peringkat PPKA: <PeringkatBadge rating={p.peringkatPpka} predikat={p.predikatPpka} />
      </TabHeading>
      <FormulaBox
        title="Rumusan Rasio Pemenuhan PPAP (PPKA)"
        lhs="Rasio PPKA (%) ="
        rhs="[ PPAP Telah Dibentuk (PPATD) / PPAP Wajib Dibentuk (PPAWD) ] × 100%"
        lines={[
          ['PPAP Umum Wajib', ' = 0,5% × Total Aset Produktif Kualitas Lancar'],
          ['PPAP Khusus Wajib', ' = [ 10% × (DPK − Agunan) ] + [ 50% × (KL − Agunan) ] + [ 75% × (Dir − Agunan) ] + [ 100% × (Macet − Agunan) ]'],
        ]}
      />
      <div className="grid gap-3 md:grid-cols-4">
        <Tile title="PPAP Wajib Dibentuk (PPAWD)" value={rp(p.ppapWajibDibentuk)} note="Ketentuan Regulasi OJK" />
        <Tile title="PPAP Telah Dibentuk (PPATD)" value={rp(p.ppapTelahDibentuk)} note="Saldo Tercatat di Neraca" />
        <Tile title="Selisih Cadangan (Surplus/Defisit)" value={rp(Math.abs(num(p.selisihPpap)))} note={surplus ? 'Kelebihan Cadangan (+)' : 'Kekurangan Cadangan (-)'} />
        <Tile title="Rasio PPKA" badge={<PeringkatBadge rating={p.peringkatPpka} predikat={p.predikatPpka} />} value={pct(p.rasioPpka)} note="Target OJK: ≥ 100.00% (P1)" testId="rasio-ppka" />
      </div>
      <Panel title="Rincian Pembentukan Cadangan PPAP (Wajib vs Telah Dibentuk)" chip="Sesuai Form 0008 & POJK Kualitas Aset">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Komponen PPAP Wajib Dibentuk (PPAWD)</div>
            <ListRow label="PPAP Umum Wajib (0,5% × Lancar):">{rp(p.ppapUmumWajib)}</ListRow>
            <ListRow label="PPAP Khusus Wajib (Bermasalah − Agunan):">{rp(p.ppapKhususWajib)}</ListRow>
            <ListRow label="Total PPAP Wajib Dibentuk (PPAWD):" strong>
              {rp(p.ppapWajibDibentuk)}
            </ListRow>
          </div>
          <div>
            <div className="mb-1 text-sm font-semibold">PPAP Telah Dibentuk (PPATD) di Neraca</div>
            <ListRow label="Total PPATD Terbentuk:">
              <AmountInput label="Total PPATD Terbentuk" value={p.ppapTelahDibentuk} onValue={(v) => onEdit('ppka', 'ppapTelahDibentuk', v)} />
            </ListRow>
            <ListRow label="Status Cadangan:" strong>
              {surplus ? 'Memenuhi Ketentuan (Surplus)' : 'Kurang Bentuk (Defisit)'}
            </ListRow>
            <Matrix
              title="Kriteria Peringkat SEOJK:"
              lines={['P1 (Sangat Baik): ≥ 100.00%', 'P2 (Baik): 90.00% - 99.99%', 'P3 (Cukup Baik): 80.00% - 89.99%', 'P4 (Kurang Baik): 70.00% - 79.99%', 'P5 (Tidak Baik): < 70.00%']}
            />
          </div>
        </div>
      </Panel>
    </div>
  );
}

export function RentabilitasTab({ w, onEdit }: TabProps) {
  const r = w.rentabilitas;
  return (
    <div className="space-y-4" data-testid="rasio-tab-rentabilitas">
      <TabHeading title="Rentabilitas & Efisiensi Operasional (ROA, ROE, BOPO, NIM)">
        Peringkat ROA: <PeringkatBadge rating={r.peringkatRoa} predikat={r.predikatRoa} />
        Peringkat BOPO: <PeringkatBadge rating={r.peringkatBopo} predikat={r.predikatBopo} />
      </TabHeading>
      <div className="grid gap-3 md:grid-cols-4">
        <Tile title="ROA" badge={<PeringkatBadge rating={r.peringkatRoa} predikat={r.predikatRoa} />} value={pct(r.roa)} note="Target: ≥ 1.215% (P1: ≥1.5%)" />
        <Tile title="ROE" value={pct(r.roe)} note="Target: ≥ 10.00%" />
        <Tile title="BOPO" badge={<PeringkatBadge rating={r.peringkatBopo} predikat={r.predikatBopo} />} value={pct(r.bopo)} note="Target: ≤ 93.52% (P1: ≤85%)" />
        <Tile title="NIM" value={pct(r.nim)} note="Net Interest Margin" testId="rasio-nim" />
      </div>
      <Panel title="Breakdown Perhitungan Net Interest Margin (NIM) & Rentabilitas" chip="Sesuai Form 0200 & Form 0008">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Komponen Bunga (NIM)</div>
            <ListRow label="Pendapatan Bunga (Pos 4101):">
              <AmountInput label="Pendapatan Bunga (Pos 4101)" value={r.pendapatanBunga} onValue={(v) => onEdit('rentabilitas', 'pendapatanBunga', v)} />
            </ListRow>
            <ListRow label="Beban Bunga (Pos 5101):">
              <AmountInput label="Beban Bunga (Pos 5101)" value={r.bebanBunga} onValue={(v) => onEdit('rentabilitas', 'bebanBunga', v)} />
            </ListRow>
            <ListRow label="Pendapatan Bunga Bersih:" strong>
              {rp(r.pendapatanBungaBersih)}
            </ListRow>
            <ListRow label="Rata-rata Aset Produktif:">
              <AmountInput label="Rata-rata Aset Produktif" value={r.rataRataAsetProduktif} onValue={(v) => onEdit('rentabilitas', 'rataRataAsetProduktif', v)} />
            </ListRow>
          </div>
          <div>
            <div className="mb-1 text-sm font-semibold">Operasional & Laba Bersih (BOPO, ROA, ROE)</div>
            <ListRow label="Pendapatan Operasional (Pos 4100):">{rp(r.pendapatanOperasional)}</ListRow>
            <ListRow label="Beban Operasional (Pos 5100):">{rp(r.biayaOperasional)}</ListRow>
            <ListRow label="Laba Sebelum Pajak:">{rp(r.labaSebelumPajak)}</ListRow>
            <ListRow label="Rata-rata Total Aset:">{rp(r.rataRataTotalAset)}</ListRow>
            <ListRow label="Rata-rata Modal Sendiri:">{rp(r.rataRataModalSendiri)}</ListRow>
          </div>
        </div>
      </Panel>
    </div>
  );
}

export function CashRatioTab({ w, onEdit }: TabProps) {
  const c = w.cashRatio;
  const input = (field: string, label: string) => (
    <ListRow label={`${label}:`}>
      <AmountInput label={label} value={c[field]} onValue={(v) => onEdit('cashRatio', field, v)} />
    </ListRow>
  );
  return (
    <div className="space-y-4" data-testid="rasio-tab-cash">
      <TabHeading title="Cash Ratio (CR) Likuiditas Kas" line="Sesuai SEOJK No. 2/SEOJK.03/2023 & Form 0008 Sandi 0401 (Kewajiban Penyediaan Alat Likuid Kas)">
        Peringkat Cash Ratio: <PeringkatBadge rating={c.peringkatCashRatio} predikat={c.predikatCashRatio} />
      </TabHeading>
      <FormulaBox
        title="Rumusan Rasio Likuiditas Kas (Cash Ratio)"
        lhs="Cash Ratio (%) ="
        rhs="[ Total Alat Likuid / Total Kewajiban Lancar ] × 100%"
        lines={[
          ['Total Alat Likuid', ' = Kas (Vault/ATM) + Giro Bank Lain + Tabungan Bank Lain'],
          ['Total Kewajiban Lancar', ' = Kewajiban Segera Lain + Tabungan DPK + Deposito Berjangka Jatuh Tempo ≤ 1 Bulan'],
        ]}
      />
      <div className="grid gap-3 md:grid-cols-3">
        <Tile title="Total Alat Likuid (Kas + Bank)" value={rp(c.totalAlatLikuid)} note="Kas Fisik & Penempatan Likuid" />
        <Tile title="Total Kewajiban Lancar (Segera)" value={rp(c.totalKewajibanLancar)} note="Penarikan Dana Jangka Pendek" />
        <Tile title="Rasio Cash Ratio" badge={<PeringkatBadge rating={c.peringkatCashRatio} predikat={c.predikatCashRatio} />} value={pct(c.cashRatio)} note="Target OJK: ≥ 4.05% (P1: ≥10.00%)" testId="rasio-cash" />
      </div>
      <Panel title="Rincian Komponen Alat Likuid vs Kewajiban Lancar" chip="Form 0100 & Form 0008 Sandi 0401">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Komponen Alat Likuid (Aktiva Kas)</div>
            {input('kas', '1. Kas Fisik di Vault & Kas Kecil (Pos 1101)')}
            {input('giroBankLain', '2. Giro pada Bank Lain (Pos 110301)')}
            {input('tabunganBankLain', '3. Tabungan pada Bank Lain (Pos 110302)')}
            <ListRow label="Total Alat Likuid:" strong>
              {rp(c.totalAlatLikuid)}
            </ListRow>
          </div>
          <div>
            <div className="mb-1 text-sm font-semibold">Komponen Kewajiban Lancar (Pasiva Segera)</div>
            {input('kewajibanSegeraLain', '1. Kewajiban Segera Lainnya (Pos 2101)')}
            {input('tabunganDpk', '2. Tabungan Pihak Ketiga / DPK (Pos 210201)')}
            {input('depositoJatuhTempo1Bln', '3. Deposito Jatuh Tempo ≤ 1 Bln (Pos 210202)')}
            <ListRow label="Total Kewajiban Lancar:" strong>
              {rp(c.totalKewajibanLancar)}
            </ListRow>
          </div>
        </div>
        <Matrix
          title="Matriks Peringkat Cash Ratio SEOJK No. 2/SEOJK.03/2023:"
          lines={['P1 (Sangat Baik): ≥ 10.00%', 'P2 (Baik): 4.05% - 9.99%', 'P3 (Cukup Baik): 3.00% - 4.04%', 'P4 (Kurang Baik): 2.00% - 2.99%', 'P5 (Tidak Baik): < 2.00%']}
        />
      </Panel>
    </div>
  );
}

export function LdrTab({ w, onEdit }: TabProps) {
  const l = w.ldr;
  const input = (field: string, label: string) => (
    <ListRow label={`${label}:`}>
      <AmountInput label={label} value={l[field]} onValue={(v) => onEdit('ldr', field, v)} />
    </ListRow>
  );
  return (
    <div className="space-y-4" data-testid="rasio-tab-ldr">
      <TabHeading title="Loan to Deposit Ratio (LDR)" line="Sesuai SEOJK No. 2/SEOJK.03/2023 & Form 0008 Sandi 0402 (Rasio Intermediasi Kredit / DPK)">
        Peringkat LDR: <PeringkatBadge rating={l.peringkatLdr} predikat={l.predikatLdr} />
      </TabHeading>
      <FormulaBox
        title="Rumusan Rasio Penyaluran Kredit terhadap DPK (LDR)"
        lhs="LDR (%) ="
        rhs="[ Total Kredit yang Diberikan / Total Dana Pihak Ketiga (DPK) ] × 100%"
        lines={[
          ['Total Kredit yang Diberikan', ' = Baki Debet Pinjaman kepada Pihak Ketiga Bukan Bank (Form 01 Sandi 1104 / Form 06)'],
          ['Dana Pihak Ketiga (DPK)', ' = Tabungan (Pos 210201) + Deposito Berjangka (Pos 210202) + Pinjaman Bukan Bank (Pos 2103)'],
        ]}
      />
      <div className="grid gap-3 md:grid-cols-3">
        <Tile title="Total Kredit Diberikan" value={rp(l.totalKreditYangDiberikan)} note="Baki Debet Pinjaman Aktif" />
        <Tile title="Dana Pihak Ketiga (DPK)" value={rp(l.totalDpk)} note="Penghimpunan Dana Masyarakat" />
        <Tile title="Rasio LDR" badge={<PeringkatBadge rating={l.peringkatLdr} predikat={l.predikatLdr} />} value={pct(l.ldr)} note="Rentang Sehat OJK: 80.00% − 94.75% (P1)" testId="rasio-ldr" />
      </div>
      <Panel title="Rincian Intermediasi Penyaluran Kredit vs Penghimpunan DPK" chip="Form 0100 Sandi 1104 & 2102">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Penyaluran Kredit (Aset Produktif)</div>
            {input('totalKreditYangDiberikan', 'Total Kredit yang Diberikan (Pos 1104)')}
            <ListRow label="• Porsi Kredit Lancar:">{rp(w.kap.lancar)}</ListRow>
            <ListRow label="• Porsi Kredit Bermasalah (NPL):">{rp(w.kap.asetProduktifBermasalah)}</ListRow>
            <ListRow label="Total Kredit untuk Intermediasi:" strong>
              {rp(l.totalKreditYangDiberikan)}
            </ListRow>
          </div>
          <div>
            <div className="mb-1 text-sm font-semibold">Penghimpunan Dana Pihak Ketiga (DPK)</div>
            {input('tabungan', '1. Tabungan Nasabah (Pos 210201)')}
            {input('deposito', '2. Deposito Berjangka (Pos 210202)')}
            {input('pinjamanDiterimaNonBank', '3. Pinjaman Diterima Bukan Bank (Pos 2103)')}
            <ListRow label="Total Dana Pihak Ketiga (DPK):" strong>
              {rp(l.totalDpk)}
            </ListRow>
          </div>
        </div>
        <Matrix
          title="Matriks Evaluasi Peringkat LDR SEOJK No. 2/SEOJK.03/2023:"
          lines={['P1 (Sangat Baik): 80.00% - 94.75%', 'P2 (Baik): 70% - 80% / 94.75% - 100%', 'P3 (Cukup Baik): 60% - 70% / 100% - 110%', 'P4 (Kurang Baik): 50% - 60% / 110% - 120%', 'P5 (Tidak Baik): < 50% / > 120%']}
        />
      </Panel>
    </div>
  );
}

export function CkpnTab({ w, onEdit }: TabProps) {
  const c = w.ckpn;
  const selisih = num(c.totalCkpnDibentuk) - num(c.ppapWajibDibentuk);
  return (
    <div className="space-y-4" data-testid="rasio-tab-ckpn">
      <TabHeading title="Cadangan Kerugian Penurunan Nilai (CKPN - SAK EP)" line="Standar Akuntansi Keuangan Entitas Privat (SAK EP) & Rekonsiliasi terhadap Regulasi PPAP OJK" />
      <FormulaBox
        title="Kerangka Akuntansi Penurunan Nilai (SAK EP) & Rekonsiliasi Regulasi OJK"
        lhs="Total Saldo CKPN Neraca ="
        rhs="CKPN Kolektif Kredit + CKPN Individual Kredit"
        lines={[
          ['Selisih Cadangan', ' = Total CKPN Neraca − PPAP Wajib Dibentuk (PPAWD OJK)'],
          ['Dampak Modal (KPMM)', ': Bila CKPN < PPAWD OJK, kekurangan cadangan wajib diakui sebagai faktor pengurang modal inti/pelengkap.'],
        ]}
      />
      <div className="grid gap-3 md:grid-cols-3">
        <Tile title="CKPN Kolektif Kredit" value={rp(c.ckpnKreditKolektif)} note="Penilaian Kelompok Portofolio" />
        <Tile title="CKPN Individual Kredit" value={rp(c.ckpnKreditIndividual)} note="Debitur Bernilai Signifikan" />
        <Tile title="Total Saldo CKPN di Neraca" value={rp(c.totalCkpnDibentuk)} note={`PPAP Regulasi OJK: ${rp(c.ppapWajibDibentuk)}`} />
      </div>
      <Panel title="Tabel Rekonsiliasi Cadangan: Akuntansi (SAK EP) vs Ketentuan Regulasi (POJK)" chip="Form 0100 & Lembar Rekonsiliasi Auditor">
        <div className="grid gap-4 md:grid-cols-2">
          <div>
            <div className="mb-1 text-sm font-semibold">Input Komponen CKPN (SAK EP)</div>
            <ListRow label="1. CKPN Kolektif (Portofolio Retail/Massal):">
              <AmountInput label="CKPN Kolektif" value={c.ckpnKreditKolektif} onValue={(v) => onEdit('ckpn', 'ckpnKreditKolektif', v)} />
            </ListRow>
            <ListRow label="2. CKPN Individual (Debitur Signifikan):">
              <AmountInput label="CKPN Individual" value={c.ckpnKreditIndividual} onValue={(v) => onEdit('ckpn', 'ckpnKreditIndividual', v)} />
            </ListRow>
            <ListRow label="Total Saldo CKPN Tercatat di Neraca:" strong>
              {rp(c.totalCkpnDibentuk)}
            </ListRow>
          </div>
          <div data-testid="rasio-ckpn-rekon">
            <div className="mb-1 text-sm font-semibold">Hasil Rekonsiliasi terhadap PPAP OJK</div>
            <ListRow label="PPAP Wajib Dibentuk (Regulasi OJK):">{rp(c.ppapWajibDibentuk)}</ListRow>
            <ListRow label="Total CKPN SAK EP di Neraca:">{rp(c.totalCkpnDibentuk)}</ListRow>
            <ListRow label="Selisih Rekonsiliasi:" strong>
              {`${selisih >= 0 ? '+ Rp ' : '- Rp '}${formatAmount(Math.abs(selisih))}`}
            </ListRow>
            <ListRow label="Catatan Rekonsiliasi Modal:">
              <span className="text-xs">
                {selisih >= 0
                  ? 'Saldo cadangan akuntansi (CKPN) telah melampaui ketentuan minimum regulasi OJK (Surplus cadangan).'
                  : 'Saldo CKPN lebih rendah dari PPAP OJK. Selisih kekurangan cadangan ini diperhitungkan sebagai faktor pengurang modal dalam perhitungan rasio KPMM.'}
              </span>
            </ListRow>
          </div>
        </div>
      </Panel>
    </div>
  );
}
