import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ReferenceTableEditor } from '@/components/ReferenceTableEditor';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { useAlertStore, type AlertOptions } from '@/stores/alertStore';
import { json, ok, stubNetwork, type SeenRequest } from '../fetchStub';

const shown: AlertOptions[] = [];
let unsubscribe = () => {};
beforeEach(() => {
  resetRuntimeConfigCache();
  useAlertStore.setState({ alert: null });
  shown.length = 0;
  unsubscribe = useAlertStore.subscribe((s) => {
    if (s.alert) shown.push(s.alert as AlertOptions);
  });
});
afterEach(() => unsubscribe());

const refused = (message: string) => json({ responseCode: '99', responseMessage: message }, 400);
const query = (r: SeenRequest) => String(JSON.parse(r.body ?? '{}').query ?? '');

const columns = [
  { Field: 'sandi', Extra: '' },
  { Field: 'deskripsi', Extra: '' },
];
const rows = [
  { sandi: 'A', deskripsi: 'Satu' },
  { sandi: 'B', deskripsi: 'Dua' },
  { sandi: 'C', deskripsi: 'Tiga' },
];

/** The console answers the listing, the columns and the rows; `write` answers every INSERT and UPDATE. */
function bank(write: (sql: string) => Response | Promise<Response>, read: () => Response = () => ok(rows)) {
  return stubNetwork([
    [
      '/raw-query',
      (r) => {
        const sql = query(r);
        if (sql.startsWith('SHOW TABLES')) return ok([{ Tables_in_core: 'slik_ref_satu' }]);
        if (sql.startsWith('SHOW COLUMNS')) return ok(columns);
        if (sql.startsWith('SELECT')) return read();
        return write(sql);
      },
    ],
  ]);
}

async function choose() {
  render(<ReferenceTableEditor prefix="slik_ref" title="Daftar Referensi SLIK" partsTestId="ref" />);
  fireEvent.click(await screen.findByRole('combobox'));
  fireEvent.click(await screen.findByRole('option', { name: 'slik_ref_satu' }));
}

test('"Simpan" writes every row after one the server refuses, names it, and keeps the edits', async () => {
  const net = bank((sql) => (sql.includes("WHERE `sandi` = 'B'") ? refused('Data too long for column deskripsi') : ok([])));
  await choose();
  const edit = await screen.findByLabelText('deskripsi 2');
  fireEvent.change(edit, { target: { value: 'Dua yang terlalu panjang' } });
  fireEvent.click(screen.getByRole('button', { name: /Simpan/ }));
  await waitFor(() => expect(screen.getByRole('button', { name: /Simpan/ })).not.toBeDisabled());
  const updates = net.seen.map(query).filter((q) => q.startsWith('UPDATE'));
  expect(updates.map((q) => /WHERE `sandi` = '(\w)'/.exec(q)?.[1])).toEqual(['A', 'B', 'C']);
  expect(shown.map((a) => [a.title, a.text])).toEqual([['Gagal Simpan', 'Data too long for column deskripsi']]);
  // Nothing read again over the refused edit.
  expect(net.seen.map(query).filter((q) => q.startsWith('SELECT'))).toHaveLength(1);
  expect(screen.getByLabelText('deskripsi 2')).toHaveValue('Dua yang terlalu panjang');
});

test('the reference tab\'s failure texts', async () => {
  const cases: Array<{ name: string; write: () => Response; read?: () => Response; act: () => Promise<unknown>; alert: [string, string] }> = [
    {
      name: 'a failed read',
      write: () => ok([]),
      read: () => refused('Table does not exist'),
      act: async () => {},
      alert: ['Error', 'Gagal mengambil data referensi'],
    },
    {
      name: 'an insert refused',
      write: () => refused('Duplicate entry'),
      act: async () => fireEvent.click(await screen.findByRole('button', { name: /Tambah/ })),
      alert: ['Gagal Insert', 'Duplicate entry'],
    },
    {
      name: 'an insert without a reply',
      write: () => {
        throw new TypeError('Failed to fetch');
      },
      act: async () => fireEvent.click(await screen.findByRole('button', { name: /Tambah/ })),
      alert: ['Gagal Insert', 'Gagal menambah data'],
    },
    {
      name: 'a save without a reply',
      write: () => {
        throw new TypeError('Failed to fetch');
      },
      act: async () => {
        await screen.findByLabelText('deskripsi 1');
        fireEvent.click(screen.getByRole('button', { name: /Simpan/ }));
      },
      alert: ['Gagal Simpan', 'Gagal menyimpan data'],
    },
  ];
  for (const c of cases) {
    shown.length = 0;
    bank(c.write, c.read);
    const { unmount } = render(<ReferenceTableEditor prefix="slik_ref" title="Daftar Referensi SLIK" partsTestId="ref" />);
    fireEvent.click(await screen.findByRole('combobox'));
    fireEvent.click(await screen.findByRole('option', { name: 'slik_ref_satu' }));
    await c.act();
    await waitFor(() => expect(shown.at(-1)).toMatchObject({ icon: 'error', title: c.alert[0], text: c.alert[1] }), { timeout: 2000 }).catch((e) => {
      throw new Error(`${c.name}: ${e}`);
    });
    unmount();
  }
});

test('the tab reads "Loading..." while the table is read', async () => {
  let release: (r: Response) => void = () => {};
  stubNetwork([
    [
      '/raw-query',
      (r) => {
        const sql = query(r);
        if (sql.startsWith('SHOW TABLES')) return ok([{ t: 'slik_ref_satu' }]);
        if (sql.startsWith('SHOW COLUMNS')) return ok(columns);
        return new Promise<Response>((resolve) => (release = resolve));
      },
    ],
  ]);
  render(<ReferenceTableEditor prefix="slik_ref" title="Daftar Referensi SLIK" partsTestId="ref" />);
  fireEvent.click(await screen.findByRole('combobox'));
  fireEvent.click(await screen.findByRole('option', { name: 'slik_ref_satu' }));
  await screen.findByText('Loading...');
  release(ok(rows));
  await screen.findByLabelText('deskripsi 3');
  expect(screen.queryByText('Loading...')).toBeNull();
});
