// The annual report's row-list forms against the real server and the demo bank, signed in as
// ADMIN with LAPBUL 202512_0 filled and the LTBPR December 2025 report made: E0701 adds a row,
// a click loads it and "Update" changes that stored row; a cancelled delete sends nothing and a
// confirmed one removes the row; A0502 shows its codes by label and updates the chosen row
// through its id; A0506 closes its bank code while the partner is no bank; E0201 has no delete
// and stores an edited "Tugas dan Tanggung Jawab".
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';
import { ensureFilledReport } from './lapbul_hitung.mjs';
import { alertSays } from './lapbul_screens.mjs';
import { scvTable } from './scv_setup.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const formTable = (code) => `\`${MAIN()}_pelaporan\`.\`202512_0_ltbpr_${code}\``;
const quoted = (s) => `'${String(s).replace(/'/g, "''")}'`;

/** The December 2025 annual report, made when no earlier check left one. */
async function ensureAnnualReport(base, token, assert) {
  const listed = await apiCall(base, token, 'GET', '/ltbpr/list-laporan');
  const rows = Array.isArray(listed.body?.responseData) ? listed.body.responseData : [];
  if (rows.some((r) => String(r.periode) === '202512')) return;
  const made = await apiCall(base, token, 'POST', '/ltbpr/create-laporan', {
    tahun: 2025, bulan: 12, jenis_pelaporan: '0', nomor_surat: null, dibuat_oleh: 'admin', duplikasi_data: 'tidak',
  });
  assert(made.body?.responseCode === '00', `creating the annual report failed: ${JSON.stringify(made.body)}`);
}

async function openWorkspace(page, base) {
  await page.goto(`${base}/#/app/ltbpr/proses`);
  const list = page.getByTestId('ltbpr-report-list');
  await list.getByText('Pelaporan 2025', { exact: true }).first().waitFor();
  await list.getByRole('button', { name: 'Buka' }).first().click();
  await page.getByTestId('ltbpr-heading').getByText('Pelaporan Tahunan BPR — Desember 2025', { exact: true }).waitFor();
}

async function openTab(page, code) {
  await page.getByTestId('ltbpr-tabs').getByRole('tab', { name: code, exact: true }).click();
  const pane = page.getByTestId(`ltbpr-rowlist-ltbpr_${code.toLowerCase()}`);
  await pane.waitFor();
  return pane;
}

/** Waits, within a bound, until the SQL answer is `want`; the last answer otherwise. */
async function sqlBecomes(statement, want, timeout = 15_000) {
  let got = '';
  for (const until = Date.now() + timeout; Date.now() < until; await new Promise((r) => setTimeout(r, 200))) {
    got = mariadb(statement).trim();
    if (got === want) break;
  }
  return got;
}

export function registerLtbprRowListTests(test, ctx) {
  const { assert, out } = ctx;

  test('ltbpr row lists: E0701 adds, loads and updates a row and deletes only when confirmed; A0502 updates the chosen row by its id and shows labels; A0506 closes the bank code for another institution; E0201 stores an edited task and offers no delete', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const base = ctx.base();
    const token = await signIn(page, base);
    await scvTable(base, token, 'ltbpr_E0701');
    await ensureFilledReport(base, token, assert);
    await ensureAnnualReport(base, token, assert);

    // Rows the list must read back as stored: made before the workspace reads its forms.
    const stamp = String(Date.now());
    mariadb(`INSERT INTO ${formTable('A0502')} (flag_detail, kode_komponen, kategori_kegiatan_usaha, jenis_produk, nama_produk, uraian, periode, jenis)
             VALUES ('D01', '05001', '02', '01', ${quoted(`Kredit Modal ${stamp}`)}, 'Kredit usaha kecil', '2025-12-31', '0')`);
    const a0502Id = mariadb(`SELECT MAX(id) FROM ${formTable('A0502')}`).trim();
    mariadb(`INSERT INTO ${formTable('E0201')} (flag_detail, kode_komponen, nik, tugas, keterangan, periode, jenis)
             VALUES ('D01', '011000000000', ${quoted(`32${stamp}`)}, ${quoted(`Tugas lama ${stamp}`)}, '', '2025-12-31', '0')`);
    const e0201Id = mariadb(`SELECT MAX(id) FROM ${formTable('E0201')}`).trim();

    const deletes = [];
    const posts = [];
    page.on('request', (r) => {
      if (!r.url().includes('/api/ltbpr/form')) return;
      if (r.method() === 'DELETE') deletes.push(r.url());
      if (r.method() === 'POST') posts.push({ url: r.url(), body: r.postDataJSON() });
    });

    await openWorkspace(page, base);

    // ── E0701: a new row, then the same row chosen and updated ──
    let pane = await openTab(page, 'E0701');
    await pane.getByText('Tambah Data Rapat').waitFor();
    const topic = `Rapat anggaran ${stamp}`;
    await pane.getByLabel('Tanggal Rapat', { exact: true }).fill('20250310');
    await pane.getByLabel('Jumlah Peserta', { exact: true }).fill('7');
    await pane.getByLabel('Topik/Materi Pembahasan', { exact: true }).fill(topic);
    await pane.getByRole('button', { name: 'Simpan', exact: true }).click();
    await alertSays(page, 'Data berhasil disimpan!', assert);
    let row = pane.getByRole('row').filter({ hasText: topic });
    await row.waitFor();
    assert((await row.getAttribute('title')) === 'Klik untuk edit', 'a list row has no edit hint');
    const e0701 = formTable('E0701');
    const stored = mariadb(`SELECT CONCAT_WS('|', id, flag_detail, kode_komponen, tgl_rapat, jml_peserta, periode, jenis) FROM ${e0701} WHERE topik = ${quoted(topic)}`).trim().split('\n');
    assert(stored.length === 1, `the new row is stored ${stored.length} times`);
    const [e0701Id, ...rest] = stored[0].split('|');
    assert(rest.join('|') === 'D01|081010000000|2025-03-10|7|2025-12-31|0', `the new row reads ${stored[0]}`);

    await row.click();
    await pane.getByRole('button', { name: 'Update', exact: true }).waitFor();
    const loaded = await pane.getByLabel('Topik/Materi Pembahasan', { exact: true }).inputValue();
    assert(loaded === topic, `the chosen row loaded topic ${loaded}`);
    const changed = `${topic} (diubah)`;
    await pane.getByLabel('Topik/Materi Pembahasan', { exact: true }).fill(changed);
    await pane.getByLabel('Jumlah Peserta', { exact: true }).fill('9');
    await pane.getByRole('button', { name: 'Update', exact: true }).click();
    await alertSays(page, 'Data berhasil diupdate!', assert);
    await pane.getByRole('row').filter({ hasText: changed }).waitFor();
    await pane.getByRole('button', { name: 'Simpan', exact: true }).waitFor();
    const after = await sqlBecomes(`SELECT CONCAT_WS('|', COUNT(*), MAX(id), MAX(topik), MAX(jml_peserta), MAX(tgl_rapat)) FROM ${e0701} WHERE topik LIKE ${quoted(`%${stamp}%`)}`, `1|${e0701Id}|${changed}|9|2025-03-10`);
    assert(after === `1|${e0701Id}|${changed}|9|2025-03-10`, `after the update E0701 reads ${after}`);
    await page.screenshot({ path: path.join(out, 'ltbpr-rowlist-e0701.png') });

    // A cancelled delete sends nothing; the confirmed one that follows is the only delete sent.
    row = pane.getByRole('row').filter({ hasText: changed });
    await row.getByRole('button', { name: 'Hapus' }).click();
    let question = page.getByRole('alertdialog').filter({ hasText: 'Yakin ingin menghapus data ini?' });
    await question.getByRole('button', { name: 'Batal', exact: true }).click();
    await question.waitFor({ state: 'detached' });
    assert(deletes.length === 0, `a cancelled delete sent ${deletes.join(', ')}`);
    await row.getByRole('button', { name: 'Hapus' }).click();
    question = page.getByRole('alertdialog').filter({ hasText: 'Yakin ingin menghapus data ini?' });
    await question.getByRole('button', { name: 'Ya, Hapus', exact: true }).click();
    await alertSays(page, 'Data berhasil dihapus!', assert);
    await row.waitFor({ state: 'detached' });
    assert(deletes.length === 1, `the deletes sent: ${deletes.join(', ')}`);
    const left = mariadb(`SELECT COUNT(*) FROM ${e0701} WHERE id = ${Number(e0701Id)}`).trim();
    assert(left === '0', `the deleted row is still stored (${left})`);

    // ── A0502: codes by label; "Update" of the chosen row posts its id and changes that row ──
    pane = await openTab(page, 'A0502');
    const name = `Kredit Modal ${stamp}`;
    row = pane.getByRole('row').filter({ hasText: name });
    await row.getByText('Penyaluran Dana', { exact: true }).waitFor();
    await row.getByText('Produk dasar', { exact: true }).waitFor();
    await row.click();
    const renamed = `Kredit Modal Kerja ${stamp}`;
    await pane.getByLabel('Nama Produk', { exact: true }).fill(renamed);
    const before = posts.length;
    await pane.getByRole('button', { name: 'Update', exact: true }).click();
    await alertSays(page, 'Data berhasil diupdate!', assert);
    await pane.getByRole('row').filter({ hasText: renamed }).getByText('Penyaluran Dana', { exact: true }).waitFor();
    const sent = posts.slice(before).find((p) => p.url.endsWith('/api/ltbpr/forma0502'));
    assert(sent && String(sent.body.id) === a0502Id && sent.body.prefixTable === '202512_0' && sent.body.periode === '20251231', `the update posted ${JSON.stringify(sent)}`);
    const a0502 = mariadb(`SELECT CONCAT_WS('|', COUNT(*), MAX(id), MAX(nama_produk), MAX(kategori_kegiatan_usaha), MAX(jenis_produk)) FROM ${formTable('A0502')} WHERE nama_produk LIKE ${quoted(`%${stamp}`)}`).trim();
    assert(a0502 === `1|${a0502Id}|${renamed}|02|01`, `A0502 reads ${a0502}`);

    // ── A0506: the bank code is closed while the partner is another institution ──
    pane = await openTab(page, 'A0506');
    const bankCode = pane.getByLabel('Sandi Bank', { exact: true });
    const choose = async (label) => {
      await pane.getByRole('combobox', { name: 'Referensi Lembaga' }).click();
      await page.getByRole('listbox').getByRole('option').filter({ has: page.getByText(label, { exact: true }) }).click();
    };
    await choose('Lembaga Lain');
    await page.waitForFunction((el) => el.disabled, await bankCode.elementHandle());
    await choose('Bank');
    await page.waitForFunction((el) => !el.disabled, await bankCode.elementHandle());

    // ── E0201: no delete; an edited task is stored in the chosen row ──
    pane = await openTab(page, 'E0201');
    row = pane.getByRole('row').filter({ hasText: `Tugas lama ${stamp}` });
    await row.waitFor();
    assert((await pane.getByRole('button', { name: 'Hapus' }).count()) === 0, 'E0201 offers a delete');
    assert((await pane.getByRole('columnheader', { name: 'Aksi' }).count()) === 0, 'E0201 shows an action column');
    await row.click();
    const task = `Memimpin rapat direksi ${stamp}`;
    await pane.getByLabel('Tugas dan Tanggung Jawab', { exact: true }).fill(task);
    await pane.getByRole('button', { name: 'Update', exact: true }).click();
    await alertSays(page, 'Data berhasil diupdate!', assert);
    await pane.getByRole('row').filter({ hasText: task }).waitFor();
    const e0201 = mariadb(`SELECT CONCAT_WS('|', tugas, nik, kode_komponen) FROM ${formTable('E0201')} WHERE id = ${Number(e0201Id)}`).trim();
    assert(e0201 === `${task}|32${stamp}|011000000000`, `E0201 reads ${e0201}`);
    await page.screenshot({ path: path.join(out, 'ltbpr-rowlist-e0201.png') });
  });
}
