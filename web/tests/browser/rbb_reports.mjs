// The RBB & REB report list against the real server and the demo bank, signed in as ADMIN: a plan
// created from the list defaults to next year, goes as December with no creator in the body and
// shows the session's user on its card; the letter-number checks send nothing; a core capital of
// 0 comes back as 0; ten reports give pages of nine and one. The page's short code lists are
// those the server hands out.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { apiCall, mariadb, signIn } from './common.mjs';
import { alertSays } from './lapbul_screens.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));

/** The page's short lists as written in its source: reply key → [[code, label], …]. */
function pageShortLists() {
  const src = fs.readFileSync(path.resolve(HERE, '../../src/features/rbb/rbbRefs.ts'), 'utf8');
  const consts = {};
  for (const m of src.matchAll(/export const ([A-Z0-9_]+) = list\(\[([\s\S]*?)\]\);/g)) {
    consts[m[1]] = [...m[2].matchAll(/\['([^']*)', '([^']*)'\]/g)].map((e) => [e[1], e[2]]);
  }
  const map = /SHORT_REF_LISTS[^=]*= \{([\s\S]*?)\};/.exec(src)[1];
  return Object.fromEntries([...map.matchAll(/(\w+): ([A-Z0-9_]+),/g)].map((m) => [m[1], consts[m[2]]]));
}

/** The page's narrative lists as written in its source: reply key → [[sandi, label, multi, optional, section], …]. */
function pageNarratives() {
  const src = fs.readFileSync(path.resolve(HERE, '../../src/features/rbb/rbbRefs.ts'), 'utf8');
  const keys = { NARRATIVE_0100: 'narrative0100', NARRATIVE_0200: 'narrative0200', NARRATIVE_0500: 'narrative0500', NARRATIVE_REB_0200: 'narrativeReb0200' };
  const out = {};
  for (const m of src.matchAll(/export const (NARRATIVE_[A-Z0-9_]+) = items\(\[([\s\S]*?)\]\);/g)) {
    out[keys[m[1]]] = [...m[2].matchAll(/\['([^']*)', '([^']*)', (true|false), '([^']*)'(, true)?\]/g)].map((e) => [e[1], e[2], e[3] === 'true', Boolean(e[5]), e[4]]);
  }
  return out;
}

async function removeModuleReports(base, token) {
  const list = await apiCall(base, token, 'GET', '/rbb/list-laporan');
  for (const r of list.body?.data ?? []) await apiCall(base, token, 'POST', '/rbb/delete-laporan', { id: Number(r.id) });
}

export function registerRbbReportTests(test, ctx) {
  const { assert, out } = ctx;

  test('rbb reports: the page short code lists and narrative lists equal the server references', async () => {
    const page = ctx.page();
    const token = await signIn(page, ctx.base());
    const reply = await apiCall(ctx.base(), token, 'GET', '/rbb/references');
    assert(reply.status === 200 && reply.body?.success === true, `references answered ${reply.status} ${JSON.stringify(reply.body).slice(0, 300)}`);
    const mine = pageShortLists();
    assert(Object.keys(mine).length === 11, `the page holds ${Object.keys(mine).length} short lists`);
    for (const [key, entries] of Object.entries(mine)) {
      const server = (reply.body.data?.[key] ?? []).map((e) => [e.code, e.label]);
      assert(JSON.stringify(server) === JSON.stringify(entries), `${key}: page ${JSON.stringify(entries)} server ${JSON.stringify(server)}`);
    }
    const narratives = pageNarratives();
    assert(Object.keys(narratives).length === 4, `the page holds ${Object.keys(narratives).length} narrative lists`);
    for (const [key, entries] of Object.entries(narratives)) {
      const server = (reply.body.data?.[key] ?? []).map((e) => [e.sandi, e.label, Boolean(e.multi), Boolean(e.optional), e.section ?? '']);
      assert(JSON.stringify(server) === JSON.stringify(entries), `${key}: page ${JSON.stringify(entries)} server ${JSON.stringify(server)}`);
    }
  });

  test('rbb reports: create a plan (next year, December, no creator sent), letter checks send nothing, capital 0 stays 0 and is corrected, ten reports on two pages', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    let login = null;
    const onLogin = async (r) => {
      if (r.url().endsWith('/api/auth/login')) login = await r.json().catch(() => null);
    };
    page.on('response', onLogin);
    const token = await signIn(page, ctx.base());
    page.off('response', onLogin);
    const fullName = login?.responseData?.[0]?.nama_lengkap;
    assert(typeof fullName === 'string' && fullName !== '', `the sign-in reply names no user: ${JSON.stringify(login).slice(0, 300)}`);
    await removeModuleReports(ctx.base(), token);

    const creates = [];
    const onRequest = (r) => {
      if (r.url().endsWith('/api/rbb/create-laporan') && r.method() === 'POST') creates.push({ body: r.postDataJSON(), silent: r.headers()['x-silent'] });
    };
    page.on('request', onRequest);

    await page.goto(`${ctx.base()}/#/app/rbb/proses`);
    await page.getByText('Daftar Pelaporan RBB & REB BPR').waitFor();
    await page.getByText('Belum Ada Pelaporan RBB/REB').waitFor();
    await page.getByRole('button', { name: /Buat Laporan Baru/ }).click();
    const dialog = page.getByRole('dialog').filter({ has: page.getByTestId('rbb-create-dialog') });
    await dialog.waitFor();
    const year = new Date().getFullYear() + 1;
    const shownYear = await dialog.getByLabel('Tahun', { exact: true }).inputValue();
    assert(shownYear === String(year), `the year field reads ${shownYear}`);

    const create = dialog.getByRole('button', { name: 'Inisialisasi & Buka Laporan' });
    await dialog.getByLabel('Jenis Pelaporan').selectOption('2');
    await create.click();
    await alertSays(page, 'Nomor Surat Wajib Diisi', assert);
    await dialog.getByLabel('Nomor Surat').fill('SR-12|KR');
    await create.click();
    await alertSays(page, 'nomor surat tidak boleh memuat karakter |', assert);
    assert(creates.length === 0, `a refused dialog sent ${creates.length} request(s)`);

    await dialog.getByLabel('Jenis Pelaporan').selectOption('0');
    await dialog.getByLabel('Modal Inti BPR (Rp)').fill('0');
    const badge = ((await dialog.getByTestId('rbb-modal-badge').textContent()) ?? '').trim();
    assert(badge === '< Rp 50 Miliar (Proyeksi 1 Tahun Saja)', `the capital badge reads ${badge}`);
    await create.click();
    await alertSays(page, 'Berhasil Dibuat', assert, 120_000);
    await page.getByTestId('rbb-preview').waitFor();
    const title = ((await page.getByTestId('rbb-preview-title').textContent()) ?? '').trim();
    assert(title.includes(`${year}12`), `the editor opened on "${title}"`);
    assert(creates.length === 1, `${creates.length} create requests`);
    const sent = creates[0].body;
    assert(sent.tahun === year && sent.bulan === 12 && sent.kode_laporan === 'RBBPRK27' && sent.modal_inti === 0, `the create body was ${JSON.stringify(sent)}`);
    assert(!('dibuat_oleh' in sent) && !('dibuatOleh' in sent), `the body names a creator: ${JSON.stringify(sent)}`);
    assert(creates[0].silent === 'true', 'the create request is not silent');
    page.off('request', onRequest);

    const db = process.env.ROVALT_BROWSER_MAIN_DB;
    const stored = mariadb(`SELECT dibuat_oleh FROM \`${db}\`.status_pelaporan WHERE kode_laporan='RBBPRK27' AND periode='${year}12'`).trim();
    assert(stored === fullName, `the register names ${stored}, the session ${fullName}`);

    await page.getByRole('button', { name: 'Kembali' }).click();
    const cards = page.getByTestId('rbb-report-list').getByTestId('report-list-card');
    await cards.first().waitFor();
    const creator = ((await cards.first().locator('footer').textContent()) ?? '').trim();
    assert(creator.includes(fullName), `the card shows "${creator}"`);

    await cards.first().getByRole('button', { name: 'Koreksi Laporan' }).click();
    const correction = page.getByRole('dialog').filter({ has: page.getByTestId('rbb-correction-dialog') });
    const capital = await correction.getByLabel('Modal Inti BPR (Rp)').inputValue();
    assert(capital === '0', `the correction dialog shows core capital ${capital}`);
    const cbadge = ((await correction.getByTestId('rbb-modal-badge').textContent()) ?? '').trim();
    assert(cbadge === '< Rp 50 M', `the correction badge reads ${cbadge}`);
    await page.screenshot({ path: path.join(out, 'rbb-correction.png') });
    const updates = [];
    const onUpdate = (r) => {
      if (r.url().endsWith('/api/rbb/update-laporan') && r.method() === 'POST') updates.push(r.postDataJSON());
    };
    page.on('request', onUpdate);
    await correction.getByLabel('Modal Inti BPR (Rp)').fill('Rp 75.000.000.000');
    const grouped = await correction.getByLabel('Modal Inti BPR (Rp)').inputValue();
    assert(grouped === '75.000.000.000', `the capital field shows ${grouped}`);
    await correction.getByRole('button', { name: 'Simpan Perubahan' }).click();
    await alertSays(page, 'Berhasil Diperbarui', assert, 60_000);
    await correction.waitFor({ state: 'detached' });
    page.off('request', onUpdate);
    assert(updates.length === 1 && updates[0].modal_inti === 75_000_000_000 && updates[0].nomor_surat === '', `the update bodies were ${JSON.stringify(updates)}`);
    const listed = (await apiCall(ctx.base(), token, 'GET', '/rbb/list-laporan')).body?.data ?? [];
    const mine = listed.find((r) => r.periode === `${year}12`);
    assert(mine?.modal_inti === 75_000_000_000, `the register holds core capital ${mine?.modal_inti}`);

    // Nine more through the server; the list reads the register again when it is shown.
    for (let i = 1; i <= 9; i++) {
      const r = await apiCall(ctx.base(), token, 'POST', '/rbb/create-laporan', { tahun: year + i, bulan: 12, kode_laporan: 'RBBPRK27', jenis_pelaporan: '0', modal_inti: 0, nomor_surat: '', duplikasi_data: 'tidak' });
      assert(r.body?.success === true, `creating ${year + i}12 answered ${JSON.stringify(r.body).slice(0, 300)}`);
    }
    await page.reload();
    await page.getByText('Daftar Pelaporan RBB & REB BPR').waitFor();
    await page.getByText('Halaman 1 dari 2').waitFor();
    assert((await cards.count()) === 9, `page 1 shows ${await cards.count()} cards`);
    await page.getByRole('button', { name: 'Halaman Selanjutnya' }).click();
    await page.getByText('Halaman 2 dari 2').waitFor();
    assert((await cards.count()) === 1, `page 2 shows ${await cards.count()} cards`);
    await page.screenshot({ path: path.join(out, 'rbb-list-page2.png') });

    await page.getByPlaceholder('Cari laporan / no surat...').fill(`${year + 3}12`);
    await page.getByText('Menampilkan 1 - 1 dari 1 laporan').waitFor();
    await cards.first().getByRole('button', { name: 'Hapus Laporan' }).click();
    const confirm = page.getByRole('alertdialog').filter({ hasText: 'Hapus Pelaporan?' });
    await confirm.getByRole('button', { name: 'Ya, Hapus Permanen' }).click();
    await alertSays(page, 'Berhasil Dihapus', assert, 60_000);
    await page.getByText('Belum Ada Pelaporan RBB/REB').waitFor();
    const left = Number(mariadb(`SELECT COUNT(*) FROM \`${db}\`.status_pelaporan WHERE kode_laporan='RBBPRK27'`).trim());
    assert(left === 9, `${left} plans left in the register`);
    await removeModuleReports(ctx.base(), token);
  });
}
