// The official letter of the PDF attachment forms: its starting fields, its wording per form and
// its A4 layout as positioned text (the PDF is drawn with real text, so it stays searchable and
// never cuts a line in half at a page break). Pure: the clock and the text measure come in.
import { formatRupiah } from './rbbDashboardFormat';
import { KODE_REB } from './rbbRefs';

export const LETTER_FORMS: ReadonlySet<string> = new Set(['0910', '0920', '9900', '9901']);
export const REB_LETTER_FORMS: ReadonlySet<string> = new Set(['0100', '0210']);

export const DEFAULT_SANDI = '600000';
export const DEFAULT_NAMA = 'PT BPR';
export const EXAMPLE_NAMA = 'PT BPR Sejahtera Mandiri Nusantara';
const EXAMPLE_CITY = 'Yogyakarta';

const SANDI_KEYS = ['LBI_SANDI_BANK', 'APP_SANDI_BANK', 'SANDI_BANK', 'SLIK_SANDI_BANK'] as const;
const NAMA_KEYS = ['APP_NAMA_LEMBAGA', 'LBI_NAMA_BANK', 'APP_NAMA_BANK', 'NAMA_BANK', 'LBI_NAMA_BPR'] as const;

type Params = Readonly<Record<string, string | null | undefined>>;

const firstSet = (params: Params, keys: readonly string[]) => keys.map((k) => (params[k] ?? '').trim()).find((v) => v !== '');

export const effectiveSandi = (params: Params) => firstSet(params, SANDI_KEYS) ?? DEFAULT_SANDI;

/** The signed-in user's office first: a branch signs in its own name. */
export const effectiveNama = (namaKantor: string | null | undefined, params: Params) =>
  (namaKantor ?? '').trim() || firstSet(params, NAMA_KEYS) || DEFAULT_NAMA;

/** The plan a letter written this year accompanies starts next January. */
export const planYear = (now: Date) => now.getFullYear() + 1;

export const defaultLetterNumber = (formCode: string, now: Date) => `0${formCode}/DIR-BPR/RBB/XI/${now.getFullYear()}`;
export const defaultLetterDate = (now: Date) => `30 November ${now.getFullYear()}`;

export interface Item0910 {
  nama: string;
  bidang: string;
  nominal: number;
  porsi: number;
  tujuan: string;
}
export interface Item0920 {
  nama: string;
  nominal: number;
  periode: string;
  alasan: string;
}
export interface LetterSigners {
  komut: string;
  jabKomut: string;
  komisaris: string;
  jabKomisaris: string;
  dirut: string;
  jabDirut: string;
  direktur: string;
  jabDirektur: string;
}
export interface LetterFields {
  namaBpr: string;
  sandiBpr: string;
  alamat: string;
  kotaKop: string;
  kontak: string;
  nomorSurat: string;
  tanggalSurat: string;
  tempat: string;
  ada0910: boolean;
  items0910: Item0910[];
  ada0920: boolean;
  items0920: Item0920[];
  judul9900: string;
  teks9900: string;
  klausul9901: string;
  catatan9901: string;
  signers: LetterSigners;
}

export const default9900Text = (nama: string, y: number) =>
  `Sehubungan dengan penyampaian Rencana Bisnis Bank (RBB) ${nama} untuk Periode Tahun ${y} s.d. ${y + 2}, berikut kami sampaikan beberapa informasi dan penjelasan strategis pendukung:\n\n` +
  '1. Penguatan Tata Kelola & Manajemen Risiko: Bank berkomitmen untuk terus meningkatkan efektivitas fungsi kepatuhan, audit intern, dan mitigasi risiko operasional seiring dengan digitalisasi layanan.\n' +
  '2. Kapasitas Infrastruktur IT: Alokasi anggaran belanja modal teknologi informasi diarahkan untuk pemenuhan kepatuhan keamanan siber dan keandalan sistem perbankan terintegrasi.\n' +
  '3. Komitmen Pemegang Saham: Seluruh Pemegang Saham Pengendali (PSP) menyatakan komitmen penuh untuk mendukung keberlanjutan permodalan Bank sesuai ketentuan POJK yang berlaku.';

export const default9901Clause = (nama: string, tanggal: string, y: number) =>
  `Pada hari ini, tanggal ${tanggal}, Dewan Komisaris ${nama} telah melakukan penelaahan, evaluasi, dan pembahasan mendalam bersama Direksi terhadap dokumen Rencana Bisnis Bank (RBB) Periode Tahun ${y} sampai dengan ${y + 2}.\n\n` +
  'Berdasarkan pertimbangan atas kondisi permodalan, proyeksi kinerja keuangan, prinsip kehati-hatian, serta arah kebijakan strategis yang realistis, Dewan Komisaris dengan ini MEMBERIKAN PERSETUJUAN PENUH atas Dokumen Rencana Bisnis Bank (RBB) dimaksud untuk disampaikan kepada Otoritas Jasa Keuangan (OJK).';

/** A bank that configured no name gets an example one to overwrite, never the bare "PT BPR". */
export const startingNama = (effective: string) => (effective === DEFAULT_NAMA ? EXAMPLE_NAMA : effective);

export function defaultLetter(formCode: string, now: Date, effective: { nama: string; sandi: string }): LetterFields {
  const y = planYear(now);
  const nama = startingNama(effective.nama);
  const tanggal = defaultLetterDate(now);
  return {
    namaBpr: nama,
    sandiBpr: effective.sandi,
    alamat: 'Jl. Jenderal Sudirman No. 45',
    kotaKop: EXAMPLE_CITY,
    kontak: 'Telp. (0274) 512345 | Fax. (0274) 512346 | Email: sekretariat@bprsejahtera.co.id',
    nomorSurat: defaultLetterNumber(formCode, now),
    tanggalSurat: tanggal,
    tempat: EXAMPLE_CITY,
    ada0910: false,
    items0910: [{ nama: 'PT Mitra Usaha Bersama', bidang: 'Lembaga Keuangan', nominal: 500_000_000, porsi: 10, tujuan: 'Pengembangan sinergi bisnis UMKM' }],
    ada0920: false,
    items0920: [{ nama: 'PT Sasaran Investama', nominal: 250_000_000, periode: `Triwulan II ${y}`, alasan: 'Fokus pada core business perbankan rakyat' }],
    judul9900: 'Penjelasan Strategis dan Informasi Lainnya atas Rencana Bisnis Bank',
    teks9900: default9900Text(nama, y),
    klausul9901: default9901Clause(nama, tanggal, y),
    catatan9901:
      'Direksi agar senantiasa memantau realisasi pencapaian rasio KPMM dan NPL secara berkala setiap triwulan serta memastikan pengawasan aktif terhadap portofolio kredit produktif.',
    signers: {
      komut: 'Hendra Wijaya',
      jabKomut: 'Komisaris Utama',
      komisaris: 'Sri Rahayu',
      jabKomisaris: 'Komisaris',
      dirut: 'Bambang Sutrisno',
      jabDirut: 'Direktur Utama',
      direktur: 'Dewi Lestari',
      jabDirektur: 'Direktur Kepatuhan & Operasional',
    },
  };
}

/** What a reopened generator sets again; everything else keeps what the user typed. */
export const reopenLetter = (prev: LetterFields, formCode: string, now: Date, effective: { nama: string; sandi: string }): LetterFields => ({
  ...prev,
  namaBpr: startingNama(effective.nama),
  sandiBpr: effective.sandi,
  tempat: EXAMPLE_CITY,
  nomorSurat: defaultLetterNumber(formCode, now),
});

export const downloadName = (formCode: string, nama: string) => `RBB_${formCode}_${nama.replace(/[^A-Za-z0-9]/g, '_')}.pdf`;
export const uploadName = (formCode: string, sandi: string, ms: number) => `RBB_${formCode}_${sandi.trim() || 'BANK'}_${ms}.pdf`;

// ---- wording ----

export interface Run {
  text: string;
  bold?: boolean;
}

export type LetterBlock =
  | { kind: 'center'; runs: Run[]; size: number; gapAfter?: number }
  | { kind: 'para'; runs: Run[]; indent?: number; gapAfter?: number }
  | { kind: 'rule'; weight: number; gapAfter?: number }
  | { kind: 'pair'; left: Run[][]; right: Run[][]; gapAfter?: number }
  | { kind: 'table'; head: string[]; rows: string[][]; widths: number[]; gapAfter?: number }
  | { kind: 'signatures'; columns: Run[][][]; gapAfter?: number };

const paras = (text: string): LetterBlock[] => text.split('\n').map((line) => ({ kind: 'para', runs: [{ text: line }], gapAfter: line === '' ? 0 : 1 }));

export function letterTitle(formCode: string, kodeLaporan: string, f: LetterFields): string | null {
  if (kodeLaporan.trim().toUpperCase() === KODE_REB) return null;
  switch (formCode) {
    case '0910':
      return 'SURAT PERNYATAAN RENCANA KEGIATAN PENYERTAAN MODAL';
    case '0920':
      return 'SURAT PERNYATAAN RENCANA DIVESTASI INISIATIF BPR';
    case '9900':
      return f.judul9900.toUpperCase();
    case '9901':
      return 'LEMBAR PERSETUJUAN DEWAN KOMISARIS ATAS RENCANA BISNIS BANK';
    default:
      return null;
  }
}

function body(formCode: string, f: LetterFields, y: number): LetterBlock[] {
  const period = `Bahwa untuk periode Rencana Bisnis Bank (RBB) Tahun ${y} sampai dengan ${y + 2}, Bank `;
  switch (formCode) {
    case '0910':
      if (!f.ada0910)
        return [
          { kind: 'para', runs: [{ text: 'PERNYATAAN NIHIL (TIDAK ADA RENCANA PENYERTAAN MODAL)', bold: true }] },
          {
            kind: 'para',
            runs: [
              { text: period },
              { text: 'TIDAK MEMILIKI RENCANA KEGIATAN PENYERTAAN MODAL (NIHIL)', bold: true },
              { text: ' pada perusahaan atau lembaga manapun, baik yang bersifat baru maupun penambahan atas penyertaan yang telah ada.' },
            ],
          },
        ];
      return [
        { kind: 'para', runs: [{ text: 'Rincian Rencana Kegiatan Penyertaan Modal:', bold: true }] },
        {
          kind: 'table',
          head: ['No', 'Nama Mitra / Lembaga', 'Bidang Usaha', 'Rencana Nominal', 'Porsi (%)'],
          widths: [10, 55, 40, 45, 20],
          rows: f.items0910.map((it, i) => [String(i + 1), it.nama || '-', it.bidang || '-', formatRupiah(Number(it.nominal) || 0), `${Number(it.porsi) || 0}%`]),
        },
      ];
    case '0920':
      if (!f.ada0920)
        return [
          { kind: 'para', runs: [{ text: 'PERNYATAAN NIHIL (TIDAK ADA RENCANA DIVESTASI)', bold: true }] },
          {
            kind: 'para',
            runs: [
              { text: period },
              { text: 'TIDAK MEMILIKI RENCANA DIVESTASI INISIATIF BPR (NIHIL)', bold: true },
              { text: ' atas seluruh portofolio penyertaan modal yang saat ini dimiliki.' },
            ],
          },
        ];
      return [
        { kind: 'para', runs: [{ text: 'Rincian Rencana Divestasi Inisiatif Bank:', bold: true }] },
        {
          kind: 'table',
          head: ['No', 'Nama Lembaga Sasaran', 'Nilai Divestasi', 'Periode Target'],
          widths: [10, 70, 45, 45],
          rows: f.items0920.map((it, i) => [String(i + 1), it.nama || '-', formatRupiah(Number(it.nominal) || 0), it.periode || '-']),
        },
      ];
    case '9900':
      return paras(f.teks9900);
    case '9901': {
      const out = paras(f.klausul9901);
      if (f.catatan9901.trim() !== '') out.push({ kind: 'para', runs: [{ text: 'Catatan & Arahan Dewan Komisaris:', bold: true }] }, ...paras(f.catatan9901));
      return out;
    }
    default:
      return [];
  }
}

const signer = (name: string, position: string): Run[][] => [[{ text: name.toUpperCase(), bold: true }], [{ text: position }]];

/** The letter top to bottom; the preview and the PDF both draw these blocks. */
export function letterBlocks(formCode: string, formName: string, kodeLaporan: string, f: LetterFields, now: Date): LetterBlock[] {
  const y = planYear(now);
  const nama = f.namaBpr.trim() || 'PT BANK PEREKONOMIAN RAKYAT';
  const title = letterTitle(formCode, kodeLaporan, f);
  const reb = kodeLaporan.trim().toUpperCase() === KODE_REB;
  const blocks: LetterBlock[] = [
    { kind: 'center', runs: [{ text: nama, bold: true }], size: 16 },
    { kind: 'center', runs: [{ text: `${f.alamat} — ${f.kotaKop}` }], size: 10 },
    { kind: 'center', runs: [{ text: f.kontak }], size: 9 },
    { kind: 'rule', weight: 0.8, gapAfter: 0.8 },
    { kind: 'rule', weight: 0.2, gapAfter: 5 },
    {
      kind: 'pair',
      left: [
        [{ text: `Nomor      : ${f.nomorSurat}` }],
        [{ text: 'Lampiran  : 1 (satu) Berkas' }],
        [{ text: 'Perihal     : ' }, { text: formName, bold: true }],
      ],
      right: [[{ text: `${f.tempat}, ${f.tanggalSurat}` }], [{ text: 'Kepada Yth.' }], [{ text: 'Otoritas Jasa Keuangan (OJK)', bold: true }], [{ text: 'di Tempat' }]],
      gapAfter: 6,
    },
  ];
  if (title) blocks.push({ kind: 'center', runs: [{ text: title, bold: true }], size: 12 });
  blocks.push({ kind: 'center', runs: [{ text: `Periode Rencana Bisnis Bank (RBB) Tahun ${y} s.d. ${y + 2}` }], size: 11, gapAfter: 5 });
  blocks.push({
    kind: 'para',
    runs: [
      { text: 'Memperhatikan ketentuan Peraturan Otoritas Jasa Keuangan Nomor ' },
      { text: '5/POJK.03/2015', bold: true },
      { text: ' tentang Rencana Bisnis Bank Perkreditan Rakyat / Bank Perekonomian Rakyat serta Surat Edaran Otoritas Jasa Keuangan yang berlaku, bersama ini Dewan Komisaris dan Direksi ' },
      { text: nama, bold: true },
      { text: ' menyatakan hal-hal sebagai berikut:' },
    ],
    gapAfter: 3,
  });
  if (!reb) blocks.push(...body(formCode, f, y));
  blocks.push({
    kind: 'para',
    runs: [
      {
        text: 'Demikian surat pernyataan dan dokumen pengesahan ini dibuat dengan sebenarnya dan dengan penuh tanggung jawab sebagai kelengkapan dokumen Rencana Bisnis Bank (RBB) untuk dilaporkan kepada Otoritas Jasa Keuangan (OJK).',
      },
    ],
    gapAfter: 8,
  });
  const s = f.signers;
  blocks.push({
    kind: 'signatures',
    columns: [
      [[{ text: 'DEWAN KOMISARIS', bold: true }], [{ text: nama }], ...signer(s.komut, s.jabKomut), ...signer(s.komisaris, s.jabKomisaris)],
      [[{ text: 'DIREKSI', bold: true }], [{ text: nama }], ...signer(s.dirut, s.jabDirut), ...signer(s.direktur, s.jabDirektur)],
    ],
  });
  return blocks;
}

// ---- layout ----

export const PAGE = { width: 210, height: 297, left: 20, right: 20, top: 18, bottom: 18 } as const;
export const BODY_SIZE = 11;
const PT_MM = 0.3528;
export const lineHeight = (size: number) => size * PT_MM * 1.4;

/** Width in millimetres of a text at a size, bold or not. */
export type Measure = (text: string, size: number, bold: boolean) => number;

export interface PlacedText {
  page: number;
  x: number;
  y: number;
  text: string;
  bold: boolean;
  size: number;
  underline?: boolean;
}
export interface PlacedRule {
  page: number;
  x1: number;
  x2: number;
  y: number;
  weight: number;
}
export interface LetterLayout {
  pages: number;
  texts: PlacedText[];
  rules: PlacedRule[];
}

interface Seg {
  text: string;
  bold: boolean;
  x: number;
}

/** Word wrap over runs of mixed weight; each line's segments start at their own x. */
export function wrapRuns(runs: Run[], width: number, size: number, measure: Measure): Seg[][] {
  const lines: Seg[][] = [];
  let line: Seg[] = [];
  let x = 0;
  let spaced = false;
  const push = () => {
    lines.push(line);
    line = [];
    x = 0;
  };
  const place = (word: string, bold: boolean, w: number) => {
    const last = line[line.length - 1];
    const gap = x > 0 && spaced ? measure(' ', size, bold) : 0;
    // Same weight keeps one segment, so the PDF holds whole phrases.
    if (last && last.bold === bold) last.text += (gap > 0 ? ' ' : '') + word;
    else line.push({ text: word, bold, x: x + gap });
    x += gap + w;
    spaced = false;
  };
  for (const run of runs) {
    const bold = Boolean(run.bold);
    for (const w of run.text.split(/(\s+)/)) {
      if (w === '') continue;
      if (/^\s+$/.test(w)) {
        spaced = true;
        continue;
      }
      let word = w;
      let wWidth = measure(word, size, bold);
      const gap = x > 0 && spaced ? measure(' ', size, bold) : 0;
      if (x > 0 && x + gap + wWidth > width) push();
      // A single word wider than the line is cut where it fills it.
      while (wWidth > width && word.length > 1) {
        let cut = word.length - 1;
        while (cut > 1 && measure(word.slice(0, cut), size, bold) > width) cut--;
        place(word.slice(0, cut), bold, measure(word.slice(0, cut), size, bold));
        push();
        word = word.slice(cut);
        wWidth = measure(word, size, bold);
      }
      place(word, bold, wWidth);
    }
  }
  if (line.length > 0 || lines.length === 0) lines.push(line);
  return lines;
}

/**
 * Positions every block on A4 pages. A line that does not fit goes to the next page, so whatever
 * is left over gets a page however little it is; the signature block and a table row never split.
 */
export function layoutLetter(blocks: LetterBlock[], measure: Measure): LetterLayout {
  const texts: PlacedText[] = [];
  const rules: PlacedRule[] = [];
  const width = PAGE.width - PAGE.left - PAGE.right;
  const limit = PAGE.height - PAGE.bottom;
  let page = 0;
  let y = PAGE.top;
  const ensure = (h: number) => {
    if (y + h > limit && y > PAGE.top) {
      page++;
      y = PAGE.top;
    }
  };
  const placeLine = (segs: Seg[], x0: number, size: number, extra: Partial<PlacedText> = {}) => {
    const lh = lineHeight(size);
    for (const s of segs) if (s.text !== '') texts.push({ page, x: x0 + s.x, y: y + size * PT_MM, text: s.text, bold: s.bold, size, ...extra });
    return lh;
  };
  for (const b of blocks) {
    switch (b.kind) {
      case 'center': {
        for (const segs of wrapRuns(b.runs, width, b.size, measure)) {
          const lh = lineHeight(b.size);
          ensure(lh);
          const w = segs.reduce((m, s) => Math.max(m, s.x + measure(s.text, b.size, s.bold)), 0);
          y += placeLine(segs, PAGE.left + (width - w) / 2, b.size);
        }
        break;
      }
      case 'para': {
        const lh = lineHeight(BODY_SIZE);
        const indent = b.indent ?? 0;
        const lines = b.runs.length === 1 && b.runs[0].text === '' ? [[]] : wrapRuns(b.runs, width - indent, BODY_SIZE, measure);
        for (const segs of lines) {
          ensure(lh);
          y += segs.length === 0 ? lh * 0.5 : placeLine(segs, PAGE.left + indent, BODY_SIZE);
        }
        break;
      }
      case 'rule':
        ensure(b.weight);
        rules.push({ page, x1: PAGE.left, x2: PAGE.width - PAGE.right, y, weight: b.weight });
        y += b.weight;
        break;
      case 'pair': {
        const half = width / 2 - 4;
        const wrapCol = (col: Run[][]) => col.flatMap((runs) => wrapRuns(runs, half, BODY_SIZE, measure));
        const left = wrapCol(b.left);
        const right = wrapCol(b.right);
        const lh = lineHeight(BODY_SIZE);
        ensure(lh * Math.max(left.length, right.length));
        const top = y;
        left.forEach((segs, i) => {
          y = top + i * lh;
          placeLine(segs, PAGE.left, BODY_SIZE);
        });
        right.forEach((segs, i) => {
          y = top + i * lh;
          placeLine(segs, PAGE.left + width / 2 + 4, BODY_SIZE);
        });
        y = top + lh * Math.max(left.length, right.length);
        break;
      }
      case 'table': {
        const size = 10;
        const lh = lineHeight(size);
        const scale = width / b.widths.reduce((a, c) => a + c, 0);
        const cols = b.widths.map((w) => w * scale);
        const row = (cells: string[], bold: boolean) => {
          const wrapped = cells.map((c, i) => wrapRuns([{ text: c, bold }], cols[i] - 3, size, measure));
          const h = lh * Math.max(...wrapped.map((w) => w.length)) + 2;
          ensure(h);
          const top = y;
          rules.push({ page, x1: PAGE.left, x2: PAGE.left + width, y: top, weight: 0.2 });
          let x = PAGE.left;
          wrapped.forEach((lines, i) => {
            lines.forEach((segs, j) => {
              y = top + 1 + j * lh;
              placeLine(segs, x + 1.5, size);
            });
            x += cols[i];
          });
          y = top + h;
          rules.push({ page, x1: PAGE.left, x2: PAGE.left + width, y, weight: 0.2 });
        };
        row(b.head, true);
        for (const r of b.rows) row(r, false);
        y += 2;
        break;
      }
      case 'signatures': {
        const lh = lineHeight(BODY_SIZE);
        const colWidth = width / b.columns.length;
        // Names sit below room for the signature itself.
        const colLines = b.columns.map((col) => col.flatMap((runs, i) => [...(i === 2 || i === 4 ? [null] : []), ...wrapRuns(runs, colWidth - 4, BODY_SIZE, measure)]));
        const tall = Math.max(...colLines.map((c) => c.reduce((h, l) => h + (l === null ? lh * 3 : lh), 0)));
        ensure(tall);
        const top = y;
        colLines.forEach((lines, c) => {
          y = top;
          const x0 = PAGE.left + c * colWidth;
          let nameNext = false;
          for (const segs of lines) {
            if (segs === null) {
              y += lh * 3;
              nameNext = true;
              continue;
            }
            const w = segs.reduce((m, s) => Math.max(m, s.x + measure(s.text, BODY_SIZE, s.bold)), 0);
            y += placeLine(segs, x0 + (colWidth - w) / 2, BODY_SIZE, nameNext ? { underline: true } : {});
            nameNext = false;
          }
        });
        y = top + tall;
        break;
      }
    }
    y += b.gapAfter ?? 2;
  }
  return { pages: page + 1, texts, rules };
}

/**
 * Pages for content of a given height: every started page counts, so a short rest (a signature
 * line) is never dropped.
 */
export const pagesForHeight = (heightMm: number, pageMm = PAGE.height) => Math.max(1, Math.ceil(heightMm / pageMm - 1e-9));

/** Plain text of the blocks, one line per paragraph: what the preview lists and tests read. */
export const blocksText = (blocks: LetterBlock[]): string[] =>
  blocks.flatMap((b) => {
    const join = (runs: Run[]) => runs.map((r) => r.text).join('');
    switch (b.kind) {
      case 'center':
      case 'para':
        return [join(b.runs)];
      case 'pair':
        return [...b.left, ...b.right].map(join);
      case 'table':
        return [b.head.join(' | '), ...b.rows.map((r) => r.join(' | '))];
      case 'signatures':
        return b.columns.flatMap((c) => c.map(join));
      default:
        return [];
    }
  });

// The PDF's built-in serif font is single-byte; one character outside its table would turn the
// whole line into unreadable two-byte text, so such characters are spelled out or replaced.
const WIN_ANSI_EXTRA = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');
const SPELLED: Record<string, string> = { '≥': '>=', '≤': '<=', '≠': '!=', '✓': 'v', '✔': 'v', '→': '->', '←': '<-', '\t': ' ' };
export const pdfSafeText = (text: string) =>
  [...text].map((c) => SPELLED[c] ?? ((c.codePointAt(0) ?? 0) < 0x80 || ((c.codePointAt(0) ?? 0) >= 0xa0 && (c.codePointAt(0) ?? 0) <= 0xff) || WIN_ANSI_EXTRA.has(c) ? c : '?')).join('');
