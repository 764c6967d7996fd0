// The LTBPR report's files and monthly-report views against the real server and the demo bank,
// signed in as ADMIN with LAPBUL 202512_0 filled: the archive the page saves is the one the
// server builds; its 22 text files, imported after SQL changed every form table, give back each
// table's text-record columns (a chapter PDF lands as its chapter's path, a PDF of no chapter is
// not offered); the views show the head office's key figures, the shareholders on the board and
// an office's district by name; a workbook that is a PDF, an E0201 file with a NIK too long and
// a restore of a text file are refused with every table kept.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';
import { ensureFilledReport } from './lapbul_hitung.mjs';
import { alertSays } from './lapbul_screens.mjs';
import { scvTable } from './scv_setup.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const REPORTING = () => `${MAIN()}_pelaporan`;
const lapbul = (form) => `\`${REPORTING()}\`.\`202512_0_lbi_2018_${form}\``;
const ltbpr = (tmpl) => `\`${REPORTING()}\`.\`202512_0_${tmpl}\``;
const scalar = (sql) => mariadb(sql).trim();
const lines = (sql) => mariadb(sql).split('\n').filter((l) => l !== '');

const TEXT_FORMS = ['A0301', 'A0304', 'A0502', 'A0506', 'A05072', 'E0100', 'E0201', 'E0202', 'E0203', 'E0204', 'E0302', 'E0303', 'E0401', 'E0402', 'E0500', 'E0600', 'E0701', 'E0702', 'E0800', 'E0900', 'E1000', 'E1100'];
const PDF_FORMS = ['A0305', 'A0400', 'A0503', 'A0504', 'C0100', 'D0000', 'F0000'];
// What a text record never carries; E1000 alone writes its `keterangan`.
const OUTSIDE_RECORD = new Set(['id', 'periode', 'jenis', 'deskripsi', 'nama_komponen', 'keterangan']);

/** A form table's columns with their types and defaults, in table order. */
function columnsOf(tmpl) {
  return lines(
    `SELECT column_name, data_type, IFNULL(character_maximum_length, 0), IFNULL(column_default, 'NULL') FROM information_schema.columns WHERE table_schema = '${REPORTING()}' AND table_name = '202512_0_${tmpl}' ORDER BY ordinal_position`,
  ).map((l) => {
    const [name, type, length, dflt] = l.split('\t');
    return { name, type, length: Number(length), dflt };
  });
}

const inRecord = (tmpl, c) => !OUTSIDE_RECORD.has(c.name) || (c.name === 'keterangan' && tmpl === 'ltbpr_E1000');
const q = (c) => `\`${c}\``;
const recordRows = (tmpl, cols) => mariadb(`SELECT ${cols.map((c) => `IFNULL(${q(c.name)}, '-null-')`).join(', ')} FROM ${ltbpr(tmpl)} ORDER BY id`);

/** A value every text record writes back as it was read. */
function plainValue(c) {
  if (c.name === 'flag_detail') return "'D01'";
  if (/int/.test(c.type)) return '7';
  if (c.type === 'decimal') return '2.25';
  if (c.type === 'date') return "'2025-12-31'";
  return `'${('v' + c.name.replace(/_/g, '')).slice(0, Math.max(1, c.length))}'`;
}

const checksums = () => [...TEXT_FORMS, ...PDF_FORMS].map((f) => scalar(`CHECKSUM TABLE ${ltbpr(`ltbpr_${f}`)}`)).join('\n');

/** The entries of a ZIP by name, with their bytes. */
function zipEntries(file) {
  const names = spawnSync('unzip', ['-Z1', file], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);
  return new Map(names.map((n) => [n, spawnSync('unzip', ['-p', file, n], { maxBuffer: 64 * 1024 * 1024 }).stdout]));
}

/** The detail lines of an upload text file: after the header, up to the footer. */
function detailCount(buf) {
  const all = buf.toString('utf8').split('\r\n').filter((l) => l !== '').slice(1);
  const footer = all.findIndex((l) => l.startsWith('F01|'));
  return (footer < 0 ? all : all.slice(0, footer)).filter((l) => l.includes('|')).length;
}

/** An Indonesian-formatted amount as a number. */
const amount = (text) => Number(text.replace(/[^\d,-]/g, '').replace(',', '.'));

async function ensureReport(base, token, assert) {
  const listed = await apiCall(base, token, 'GET', '/ltbpr/list-laporan');
  const rows = Array.isArray(listed.body?.responseData) ? listed.body.responseData : [];
  if (rows.some((r) => r.periode === '202512')) return;
  const made = await apiCall(base, token, 'POST', '/ltbpr/create-laporan', { tahun: 2025, bulan: 12, jenis_pelaporan: '0', nomor_surat: null, dibuat_oleh: 'ADMIN', duplikasi_data: 'tidak' });
  assert(made.body?.responseCode === '00', `creating the annual report failed: ${JSON.stringify(made.body)}`);
}

async function openTab(page, code) {
  await page.getByTestId('ltbpr-tabs').getByRole('tab', { name: code, exact: true }).click();
  return page.getByTestId(`ltbpr-view-ltbpr_${code.toLowerCase()}`);
}

/** Imports `files` through the open dialog; the log once it holds `lines` lines. */
async function runImport(page, files, count = files.length) {
  const dialog = page.getByTestId('ltbpr-import-txt');
  await dialog.getByTestId('ltbpr-import-input').setInputFiles(files);
  await dialog.getByRole('button', { name: 'Mulai Import' }).click();
  await page.getByRole('alertdialog').filter({ hasText: 'Konfirmasi Import' }).getByRole('button', { name: 'Ya, import!' }).click();
  await page.waitForFunction(
    (n) => {
      const box = document.querySelector('[data-testid="ltbpr-import-txt"]');
      return box?.querySelectorAll('[data-testid="ltbpr-import-log"] p').length === n && box.textContent?.includes('Mulai Import');
    },
    count,
    { timeout: 180_000 },
  );
  return (await dialog.getByTestId('ltbpr-import-log').locator('p').allTextContents()).map((t) => t.trim());
}

export function registerLtbprImportTests(test, ctx) {
  const { assert, out } = ctx;

  test('ltbpr import: the saved archive is the server\'s; its 22 text files give back every form\'s text-record columns after SQL changed them, a chapter PDF lands in its chapter, X9999 is not offered; the views show the key figures, the board shareholders and an office\'s district; a PDF workbook, a NIK too long and a text restore change nothing', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const base = ctx.base();
    const token = await signIn(page, base, { settle: true });
    await scvTable(base, token, 'ltbpr_E0500');
    await ensureFilledReport(base, token, assert);
    await ensureReport(base, token, assert);

    // Every text form holds a row, so each column of each file is read back.
    const cols = Object.fromEntries(TEXT_FORMS.map((f) => [`ltbpr_${f}`, columnsOf(`ltbpr_${f}`)]));
    for (const [tmpl, all] of Object.entries(cols)) {
      if (Number(scalar(`SELECT COUNT(*) FROM ${ltbpr(tmpl)}`)) > 0) continue;
      const rec = all.filter((c) => inRecord(tmpl, c));
      mariadb(`INSERT INTO ${ltbpr(tmpl)} (${rec.map((c) => q(c.name)).join(', ')}) VALUES (${rec.map(plainValue).join(', ')})`);
    }
    // Text values as an upload file writes them ("/" a blank, white space one blank, "250.00"
    // 250, an empty text as nothing), so that reading the files back can give them exactly.
    for (const [tmpl, all] of Object.entries(cols)) {
      const textCols = all.filter((c) => inRecord(tmpl, c) && /char|text/.test(c.type)).map((c) => q(c.name));
      const sets = textCols.map((c) => {
        const spaced = `TRIM(REGEXP_REPLACE(REPLACE(${c}, '/', ' '), '[[:space:]]+', ' '))`;
        return `${c} = NULLIF(IF(${spaced} REGEXP '^-?[0-9]+[.]00$', SUBSTRING(${spaced}, 1, CHAR_LENGTH(${spaced}) - 3), ${spaced}), '')`;
      });
      if (sets.length > 0) mariadb(`UPDATE ${ltbpr(tmpl)} SET ${sets.join(', ')}`);
    }
    // One shareholder is the 110 director.
    const nik = scalar(`SELECT nik FROM ${lapbul('00_2')} WHERE jabatan = '110' ORDER BY id LIMIT 1`);
    assert(nik !== '', 'Form 00_2 has no 110 director');
    const owner = scalar(`SELECT id FROM ${lapbul('00_1')} ORDER BY id LIMIT 1`);
    mariadb(`UPDATE ${lapbul('00_1')} SET no_identitas = '${nik}' WHERE id = ${owner}`);
    const onBoard = lines(`SELECT o.no_identitas FROM ${lapbul('00_1')} o WHERE o.no_identitas IN (SELECT nik FROM ${lapbul('00_2')} WHERE nik <> '')`);
    assert(onBoard.length === 1, `shareholders on the board: ${onBoard.join(', ')}`);

    await page.goto(`${base}/#/app/ltbpr/proses`);
    await page.getByTestId('ltbpr-report-list').getByRole('button', { name: 'Buka' }).first().click();
    await page.getByTestId('ltbpr-heading').getByText('Pelaporan Tahunan BPR — Desember 2025', { exact: true }).waitFor();

    // The views: the head office's seven key figures under their own words.
    const labels = { 4100000000: 'Pendapatan Operasional', 5100000000: 'Beban Operasional', 4200000000: 'Pendapatan Non Operasional', 5200000000: 'Beban Non Operasional', 3104040300: 'Laba Sebelum Pajak Penghasilan (PPh)', 5300000000: 'Taksiran PPh', 3104040400: 'Laba Bersih' };
    const codes = Object.keys(labels).map((c) => `'${c}'`).join(',');
    const keyFigures = () => lines(`SELECT sandi_pos, jumlah FROM ${lapbul('02')} WHERE sandi_kantor = '000' AND sandi_pos IN (${codes})`);
    // A key figure the month lacks is added, with a branch's line of the same code beside it.
    const present = new Set(keyFigures().map((l) => l.split('\t')[0]));
    for (const [i, pos] of Object.keys(labels).filter((c) => !present.has(c)).entries()) {
      mariadb(`INSERT INTO ${lapbul('02')} (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah) VALUES ('D01', '000', '${pos}', 'POS ${pos}', ${-1234567.5 - i}), ('D01', '001', '${pos}', 'POS ${pos}', 99)`);
    }
    const figures = keyFigures();
    assert(figures.length === 7, `Form 02 holds ${figures.length} of the seven key figures at office 000`);
    let view = await openTab(page, 'A0302');
    await view.locator('tr[data-index]').nth(6).waitFor();
    assert((await view.locator('tr[data-index]').count()) === 7, 'A0302 shows other than seven rows');
    for (const f of figures) {
      const [pos, jumlah] = f.split('\t');
      const cells = await view.locator('tr[data-index]').filter({ hasText: labels[pos] }).locator('td').allTextContents();
      assert(cells.some((c) => /\d/.test(c) && amount(c) === Number(jumlah)), `A0302 ${labels[pos]} shows ${cells.join(' | ')}, Form 02 holds ${jumlah}`);
    }
    await page.screenshot({ path: path.join(out, 'ltbpr-a0302.png') });
    // The shareholders on the board: exactly the one.
    view = await openTab(page, 'E0301');
    await view.locator('tr[data-index]').first().waitFor();
    assert((await view.locator('tr[data-index]').count()) === 1, 'E0301 shows other than one shareholder');
    await view.locator('tr[data-index]').filter({ hasText: nik }).waitFor();
    // An office's details name its district from the reference list.
    const [office, district] = lines(
      `SELECT o.nama_kantor, r.deskripsi FROM ${lapbul('00_4')} o JOIN \`${MAIN()}\`.lbi_ref_18_kabupatenkota r ON r.sandi = o.alamat_kantor_kota WHERE r.deskripsi <> '' ORDER BY o.id LIMIT 1`,
    )[0].split('\t');
    view = await openTab(page, 'A0505');
    await view.locator('tr[data-index]').filter({ hasText: office }).first().dblclick();
    const details = page.getByTestId('ltbpr-office-dialog');
    await details.getByText(district, { exact: true }).waitFor();
    await page.screenshot({ path: path.join(out, 'ltbpr-office.png') });
    await page.getByRole('dialog').getByRole('button', { name: 'Tutup', exact: true }).click();
    await details.waitFor({ state: 'detached' });

    // The archive the page saves is the one the server builds, entry for entry.
    const direct = await fetch(`${base}/api/ltbpr/generate-txt-folder`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ periode: '202512', prefixTable: '202512_0', jenisLaporan: '0', noSurat: '', kodeSurat: '' }),
    });
    assert(direct.ok, `the direct archive answered ${direct.status}`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-ltbpr-'));
    try {
      const directZip = path.join(dir, 'direct.zip');
      fs.writeFileSync(directZip, Buffer.from(await direct.arrayBuffer()));
      await page.getByRole('button', { name: /Generate File Kirim/ }).click();
      const downloaded = page.waitForEvent('download', { timeout: 120_000 });
      await page.getByRole('dialog').getByRole('button', { name: 'Generate File', exact: true }).click();
      const download = await downloaded;
      assert(download.suggestedFilename() === 'LTBPR_202512.zip', `saved as ${download.suggestedFilename()}`);
      const savedZip = path.join(dir, 'LTBPR_202512.zip');
      await download.saveAs(savedZip);
      await alertSays(page, 'Laporan Berhasil Dibuat', assert, 120_000);
      await page.getByRole('dialog').getByRole('button', { name: 'Tutup', exact: true }).click();
      const saved = zipEntries(savedZip);
      const server = zipEntries(directZip);
      assert([...saved.keys()].sort().join() === [...server.keys()].sort().join(), `entries differ: ${[...saved.keys()]} / ${[...server.keys()]}`);
      for (const [name, bytes] of saved) assert(bytes.equals(server.get(name)), `${name} differs from the server's`);
      const texts = [...saved.keys()].filter((n) => n.endsWith('.txt'));
      assert(texts.length === 22, `the archive holds ${texts.length} text files`);

      // Every form table changed by SQL: a copied row, every flag changed.
      const before = Object.fromEntries(TEXT_FORMS.map((f) => [f, recordRows(`ltbpr_${f}`, cols[`ltbpr_${f}`].filter((c) => inRecord(`ltbpr_${f}`, c)))]));
      for (const f of TEXT_FORMS) {
        const rec = cols[`ltbpr_${f}`].filter((c) => inRecord(`ltbpr_${f}`, c)).map((c) => q(c.name)).join(', ');
        mariadb(`INSERT INTO ${ltbpr(`ltbpr_${f}`)} (${rec}) SELECT ${rec} FROM ${ltbpr(`ltbpr_${f}`)} ORDER BY id LIMIT 1; UPDATE ${ltbpr(`ltbpr_${f}`)} SET flag_detail = 'X', periode = '2025-12-31'`);
      }
      const pdf = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');
      const e0500 = texts.find((n) => n.startsWith('LTBPRK-E0500-'));
      const chapter = e0500.replace('E0500', 'C0100').replace(/\.txt$/, '.pdf');
      const files = [
        ...texts.map((n) => ({ name: n, mimeType: 'text/plain', buffer: saved.get(n) })),
        { name: chapter, mimeType: 'application/pdf', buffer: pdf },
        { name: e0500.replace('E0500', 'X9999').replace(/\.txt$/, '.pdf'), mimeType: 'application/pdf', buffer: pdf },
      ];

      await page.getByRole('button', { name: /Import TXT/ }).click();
      const dialog = page.getByTestId('ltbpr-import-txt');
      await dialog.getByTestId('ltbpr-import-input').setInputFiles(files);
      await dialog.getByText('📋 23 File dipilih:').waitFor();
      assert((await dialog.getByText(/X9999/).count()) === 0, 'a PDF of no chapter is offered');
      const log = await runImport(page, files, 23);
      await page.screenshot({ path: path.join(out, 'ltbpr-import.png') });
      for (const n of texts) assert(log.includes(`✅ ${n}: ${detailCount(saved.get(n))} baris`), `no success line for ${n}: ${log.join('\n')}`);
      assert(log.includes(`✅ ${e0500}: 13 baris`), `E0500 line: ${log.join('\n')}`);
      assert(log.includes(`✅ ${chapter} diupload`), `no upload line for ${chapter}: ${log.join('\n')}`);
      assert(log.length === 23, `the log holds ${log.length} lines`);
      for (const f of TEXT_FORMS) {
        const tmpl = `ltbpr_${f}`;
        const after = recordRows(tmpl, cols[tmpl].filter((c) => inRecord(tmpl, c)));
        assert(after === before[f], `${f} reads back\n${after}\nnot\n${before[f]}`);
        for (const c of cols[tmpl].filter((c) => c.name !== 'id' && !inRecord(tmpl, c))) {
          const off = scalar(`SELECT COUNT(*) FROM ${ltbpr(tmpl)} WHERE NOT (${q(c.name)} <=> ${c.dflt})`);
          assert(off === '0', `${f}.${c.name}: ${off} rows hold other than ${c.dflt}`);
        }
      }
      const a05072 = texts.find((n) => n.startsWith('LTBPRK-A05072-'));
      assert(Number(scalar(`SELECT COUNT(*) FROM ${ltbpr('ltbpr_A05072')}`)) === detailCount(saved.get(a05072)), 'A05072 holds other than its file');
      const stored = scalar(`SELECT path FROM ${ltbpr('ltbpr_C0100')} ORDER BY id DESC LIMIT 1`);
      assert(/^\/uploads\/pdf\/.+\.pdf$/.test(stored) && stored.includes('C0100'), `C0100 holds ${stored}`);

      // A NIK longer than its column: the file is refused and E0201 stays as it was.
      const e0201 = texts.find((n) => n.startsWith('LTBPRK-E0201-'));
      const [header] = saved.get(e0201).toString('utf8').split('\r\n');
      const bad = `${header}\r\nD01|011000000000|${'3'.repeat(30)}|Tugas direksi\r\n`;
      const kept = scalar(`CHECKSUM TABLE ${ltbpr('ltbpr_E0201')}`);
      const refused = await runImport(page, [{ name: e0201, mimeType: 'text/plain', buffer: Buffer.from(bad) }]);
      assert(refused.length === 1 && refused[0].startsWith(`⚠️ ${e0201}: gagal — `) && refused[0].length > `⚠️ ${e0201}: gagal — `.length, `the refusal reads ${refused.join('\n')}`);
      assert(!/Data too long|SQLSTATE/i.test(refused[0]), `the refusal shows the database's words: ${refused[0]}`);
      assert(scalar(`CHECKSUM TABLE ${ltbpr('ltbpr_E0201')}`) === kept, 'E0201 changed');
      await page.getByRole('dialog').getByRole('button', { name: 'Tutup (Esc)' }).click();
      await dialog.waitFor({ state: 'detached' });

      // A PDF named as a workbook, and a text file as a backup: refused, every form table kept.
      const all = checksums();
      await page.getByLabel('Pilih file Excel LTBPR').setInputFiles({ name: 'laporan.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: pdf });
      await page.getByRole('alertdialog').getByRole('heading', { name: 'Import Gagal', exact: true }).waitFor({ timeout: 60_000 });
      await alertSays(page, 'File Excel tidak valid: ', assert);
      assert(checksums() === all, 'a refused workbook changed a form table');
      await page.getByLabel('Pilih file backup LTBPR').setInputFiles({ name: 'catatan.json', mimeType: 'application/json', buffer: Buffer.from('bukan cadangan') });
      await page.getByRole('alertdialog').filter({ hasText: 'Konfirmasi Restore' }).getByRole('button', { name: 'Ya, Restore Sekarang' }).click();
      await alertSays(page, 'Restore Gagal', assert, 60_000);
      assert(checksums() === all, 'a refused restore changed a form table');
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
