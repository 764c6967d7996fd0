// The editor's rules beside the grid: the toolbar per report, the sidebar search, what the row
// dialog sends, the attachment checks, the wizard's shown values, and the archive that carries
// several LAPBUL files through the desktop window.
import { describe, expect, it } from 'vitest';
import { filterForms, groupForms, lapbulSelectionText, pdfFileRefusal, PDF_LIMIT_BYTES, presetValues, rowDialogBody, rowDialogRefusal, toolbarItems, wizardShown } from '@/features/rbb/rbbEditor';
import { RBB_FORMS, REB_FORMS } from '@/features/rbb/rbbForms';
import { crc32, storedZip } from '@/features/rbb/rbbZip';

const form = (code: string) => RBB_FORMS.find((f) => f.code === code)!;

describe('toolbar', () => {
  it.each([
    ['REBPRK27', '0200', ['import-excel', 'export', 'vozav', 'fullscreen']],
    ['RBBPRK27', '0310', ['tarik-lapbul', 'upload-txt', 'proyeksi', 'hitung-ulang', 'import-excel', 'export', 'vozav', 'fullscreen']],
    ['RBBPRK27', '0400', ['tarik-lapbul', 'upload-txt', 'proyeksi', 'hitung-ulang', 'tks', 'import-excel', 'export', 'vozav', 'fullscreen']],
  ])('%s form %s', (kode, code, items) => {
    expect(toolbarItems(kode, code)).toEqual(items);
  });
});

describe('sidebar', () => {
  it('keeps forms whose code or lower-cased name holds the query, groups by first appearance', () => {
    expect(filterForms(RBB_FORMS, '031').map((f) => f.code)).toEqual(['0310']);
    expect(filterForms(RBB_FORMS, 'KREDIT').map((f) => f.code)).toEqual(['0610', '0620', '0630']);
    expect(filterForms(REB_FORMS, '  ')).toHaveLength(3);
    expect(groupForms(RBB_FORMS).map((g) => g.category)).toEqual(['Ringkasan & Kebijakan', 'Proyeksi Keuangan', 'Rencana Usaha', 'Permodalan', 'TI & SDM', 'Kegiatan Usaha & Kantor', 'Lampiran Dokumen']);
  });
});

describe('row dialog', () => {
  it('normalises numbers, sends 0 for empty, nulls the cut projections', () => {
    const body = rowDialogBody(form('0310'), { sandi: '1101010000', saldo_nov: '1.234,50', proyeksi_jun: '', proyeksi_des_next1: '7' }, 0);
    expect(body).toMatchObject({ saldo_nov: '1234.50', proyeksi_jun: '0', proyeksi_des_next1: null, proyeksi_des_next2: null });
    expect('proyeksi_des' in body).toBe(false);
    expect(rowDialogBody(form('0310'), { proyeksi_des_next1: '7' }, 50_000_000_000).proyeksi_des_next1).toBe('7');
  });
  it('keeps a parent office only for the special network kinds, and asks for one there', () => {
    expect(rowDialogBody(form('1000'), { jaringan_kantor: '02', kantor_induk: '1' }, 0).kantor_induk).toBe('');
    expect(rowDialogBody(form('1000'), { jaringan_kantor: '21', kantor_induk: '1' }, 0).kantor_induk).toBe('1');
    expect(rowDialogRefusal(form('1000'), { jaringan_kantor: '23 - SKK', kantor_induk: '' })?.title).toBe('Kantor Induk Wajib Diisi');
    expect(rowDialogRefusal(form('1000'), { jaringan_kantor: '02', kantor_induk: '' })).toBeNull();
  });
});

describe('attachments', () => {
  it.each([
    [{ name: 'a.PDF', type: '', size: PDF_LIMIT_BYTES }, null],
    [{ name: 'a.pdf', type: 'application/pdf', size: PDF_LIMIT_BYTES + 1 }, 'File Terlalu Besar'],
    [{ name: 'a.docx', type: 'application/msword', size: 10 }, 'File Tidak Valid'],
    [{ name: 'blob', type: 'application/pdf', size: 10 }, null],
  ])('%o → %s', (file, title) => {
    expect(pdfFileRefusal(file)?.title ?? null).toBe(title);
  });
});

describe('wizard and upload wording', () => {
  it.each([
    ['10', '+10%'],
    ['-2.5', '-2.5%'],
    ['12,5', '+12%'],
    ['abc', '+0%'],
  ])('field %s shows %s', (text, shown) => {
    expect(wizardShown(text)).toBe(shown);
  });
  it('starts from the moderate preset and names at most three chosen files', () => {
    expect(presetValues(0)).toEqual({ kreditGrowthPct: '10', dpkGrowthPct: '10', otherAssetPct: '5', pendBungaPct: '10', bebanBungaPct: '8', bebanOpsPct: '6', modalGrowthPct: '5' });
    expect(lapbulSelectionText(['a.txt', 'b.txt'])).toBe('✓ 2 berkas dipilih (a.txt, b.txt)');
    expect(lapbulSelectionText(['a', 'b', 'c', 'd'])).toBe('✓ 4 berkas dipilih (a, b, c...)');
  });
});

describe('stored archive', () => {
  it('holds every file with its name, size and checksum, readable entry by entry', () => {
    const enc = new TextEncoder();
    const files = [
      { name: 'LBBPRK-0100-R.txt', bytes: enc.encode('H01|600000|2025-11-30\n') },
      { name: 'LBBPRK-0200-R.txt', bytes: enc.encode('D01|x|1\nD01|y|2\n') },
    ];
    const zip = storedZip(files);
    const view = new DataView(zip.buffer);
    expect(crc32(enc.encode('123456789'))).toBe(0xcbf43926);
    const end = zip.length - 22;
    expect(view.getUint32(end, true)).toBe(0x06054b50);
    expect(view.getUint16(end + 10, true)).toBe(2);
    let at = view.getUint32(end + 16, true);
    const names: string[] = [];
    for (let i = 0; i < 2; i++) {
      expect(view.getUint32(at, true)).toBe(0x02014b50);
      const nameLen = view.getUint16(at + 28, true);
      const local = view.getUint32(at + 42, true);
      const size = view.getUint32(at + 20, true);
      const name = new TextDecoder().decode(zip.slice(at + 46, at + 46 + nameLen));
      names.push(name);
      const dataAt = local + 30 + view.getUint16(local + 26, true);
      const data = zip.slice(dataAt, dataAt + size);
      expect([...data]).toEqual([...files[i].bytes]);
      expect(crc32(data)).toBe(view.getUint32(at + 16, true));
      at += 46 + nameLen;
    }
    expect(names).toEqual(files.map((f) => f.name));
  });
});
