import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { InputCurrency } from '@/components/InputCurrency';
import { InputField } from '@/components/InputField';
import { FieldCheckScope } from '@/components/fieldChecks';
import { RefusalBanner, fieldProblem, numberText, sendableValues, useRowEditor, withColumnSpecs, type ColumnSpec, type EditRefusal, type EditorField } from '@/components/datatable';
import { columnSpecOf } from '@/lib/columnLengths';
import { FixedRowsForm } from '@/features/ltbpr/forms/FixedRowsForm';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork } from '../fetchStub';

test.each([
  ['85,5', '85.5'],
  ['85.5', '85.5'],
  ['-6,25', '-6.25'],
  ['1.250,75', '1250.75'],
  ['1.000.000', '1000000'],
  ['12,5 %', '12.5'],
  [' 42 ', '42'],
  ['satu juta', null],
  ['12a', null],
  ['1,2,3', null],
  ['', null],
])('the number typed as %j is sent as %j', (typed, sent) => {
  expect(numberText(typed)).toBe(sent);
});

const date: EditorField = { key: 'tgl_rapat', label: 'Tanggal Rapat', kind: 'date' };
const amount: EditorField = { key: 'baki_debet', label: 'Baki Debet', kind: 'number' };
const name: EditorField = { key: 'nama', label: 'Nama', maxLength: 5 };
const plainDate: EditorField = { key: 'tgl_mulai', label: 'Tgl Mulai', holds: 'date' };
const plainNumber: EditorField = { key: 'perc', label: 'Tingkat Kehadiran (%)', holds: 'number' };

test.each<[EditorField, unknown, string | null]>([
  [date, '20251345', 'Tanggal Rapat: tanggal tidak valid (20251345)'],
  [date, '202512', 'Tanggal Rapat: tanggal tidak valid (202512)'],
  [date, '2025-12-31', null],
  [date, '0000-00-00', null],
  [date, '', null],
  [amount, 'satu juta', 'Baki Debet: harus berupa angka (satu juta)'],
  [amount, 1500000, null],
  [amount, '85,5', null],
  [name, 'ABCDE', null],
  [name, 'ABCDEF', 'Nama: paling banyak 5 karakter (terisi 6)'],
  [plainDate, '2025-13-45', 'Tgl Mulai: tanggal tidak valid (2025-13-45)'],
  [plainDate, '31/12/2025', null],
  [plainNumber, '85,5', null],
  [plainNumber, 'delapan', 'Tingkat Kehadiran (%): harus berupa angka (delapan)'],
  [plainNumber, '   ', null],
])('%o holding %j: %j', (field, value, problem) => {
  expect(fieldProblem(field, value)).toBe(problem);
});

test('numbers go with the decimal point, everything else as typed, and an unchanged row is the same object', () => {
  const fields = [plainNumber, amount, name];
  const typed = { perc: '85,5', baki_debet: 2500, nama: '85,5' };
  expect(sendableValues(fields, typed)).toEqual({ perc: '85.5', baki_debet: 2500, nama: '85,5' });
  expect(typed.perc).toBe('85,5');
  const plain = { perc: '85.5', nama: 'x' };
  expect(sendableValues(fields, plain)).toBe(plain);
});

test('the columns declare lengths for text fields and what a plain input holds; a widget keeps its own kind', () => {
  const fields: EditorField[] = [
    { key: 'NAMA', label: 'Nama' },
    { key: 'perc_kehadiran', label: 'Tingkat Kehadiran (%)' },
    { key: 'tgl_rapat', label: 'Tanggal Rapat', kind: 'date' },
    { key: 'baki_debet', label: 'Baki Debet', kind: 'number' },
    { key: 'kode', label: 'Kode', kind: 'select', maxLength: 2 },
  ];
  const specs = {
    nama: { length: 50 },
    perc_kehadiran: { holds: 'number' as const },
    tgl_rapat: { holds: 'date' as const },
    baki_debet: { holds: 'number' as const },
    kode: { length: 6 },
  };
  expect(withColumnSpecs(fields, specs)).toEqual([
    { key: 'NAMA', label: 'Nama', maxLength: 50, holds: undefined },
    { key: 'perc_kehadiran', label: 'Tingkat Kehadiran (%)', maxLength: undefined, holds: 'number' },
    { key: 'tgl_rapat', label: 'Tanggal Rapat', kind: 'date', maxLength: undefined, holds: undefined },
    { key: 'baki_debet', label: 'Baki Debet', kind: 'number', maxLength: undefined, holds: undefined },
    { key: 'kode', label: 'Kode', kind: 'select', maxLength: 2, holds: undefined },
  ]);
});

test.each<[Record<string, unknown>, ReturnType<typeof columnSpecOf>]>([
  [{ name: 'nama', len: 50, type: 'varchar' }, ['nama', { length: 50 }]],
  [{ name: 'perc_kehadiran', len: null, type: 'decimal' }, ['perc_kehadiran', { holds: 'number' }]],
  [{ NAME: 'tgl_rapat', LEN: null, TYPE: 'DATE' }, ['tgl_rapat', { holds: 'date' }]],
  [{ name: 'jml_peserta', len: null, type: 'int' }, ['jml_peserta', { holds: 'number' }]],
  [{ name: 'blob', len: null, type: 'blob' }, null],
  [{ name: '', len: 5, type: 'varchar' }, null],
])('the catalogue row %o declares %o', (row, declared) => {
  expect(columnSpecOf(row)).toEqual(declared);
});

/** A record form as the screens build it: shared fields in the editor's scope, its banner and "Simpan". */
function Editor({ send, initial, columns, table }: { send: (v: Record<string, unknown>) => Promise<EditRefusal | null>; initial: Record<string, unknown>; columns?: Promise<Record<string, ColumnSpec>>; table?: string }) {
  const editor = useRowEditor<Record<string, unknown>>(initial, table);
  const fields: EditorField[] = [
    { key: 'baki_debet', label: 'Baki Debet', kind: 'number' },
    { key: 'tgl_rapat', label: 'Tanggal Rapat', kind: 'date' },
    { key: 'nama', label: 'Nama', maxLength: 10 },
    { key: 'perc', label: 'Tingkat Kehadiran (%)', holds: 'number' },
  ];
  const v = editor.values;
  if (!v) return <p>ditutup</p>;
  return (
    <div>
      <RefusalBanner refusal={editor.refusal} />
      <FieldCheckScope checks={editor.checks}>
        <InputCurrency label="Baki Debet" name="baki_debet" value={v.baki_debet as number} onChange={(e) => editor.set('baki_debet', e.target.value)} />
        <InputField label="Tanggal Rapat" name="tgl_rapat" type="date" value={v.tgl_rapat} onChange={(e) => editor.set('tgl_rapat', e.target.value)} />
        <InputField label="Nama" name="nama" value={v.nama} onChange={(e) => editor.set('nama', e.target.value)} />
        <InputField label="Tingkat Kehadiran (%)" name="perc" value={v.perc} onChange={(e) => editor.set('perc', e.target.value)} />
      </FieldCheckScope>
      <button type="button" onClick={() => void editor.save(fields, send, columns)}>
        Simpan
      </button>
    </div>
  );
}

const START = { baki_debet: 1000, tgl_rapat: '20251201', nama: 'Rapat', perc: '' };

function drawEditor(send = vi.fn(async () => null as EditRefusal | null)) {
  render(<Editor send={send} initial={START} />);
  const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
  const save = () => fireEvent.click(screen.getByRole('button', { name: 'Simpan' }));
  return { send, input, save };
}

test.each([
  ['Baki Debet', 'satu juta', 'Baki Debet: harus berupa angka (satu juta)'],
  ['Tanggal Rapat', '20251345', 'Tanggal Rapat: tanggal tidak valid (20251345)'],
  ['Tanggal Rapat', '202512', 'Tanggal Rapat: tanggal tidak valid (202512)'],
  ['Nama', 'Rapat Umum Tahunan', 'Nama: paling banyak 10 karakter (terisi 18)'],
  ['Tingkat Kehadiran (%)', 'penuh', 'Tingkat Kehadiran (%): harus berupa angka (penuh)'],
])('%s typed as %j: "Simpan" sends nothing, names the field and keeps the editor with what was typed', async (label, typed, message) => {
  const { send, input, save } = drawEditor();
  fireEvent.change(input('Nama'), { target: { value: label === 'Nama' ? typed : 'Rapat Baru' } });
  if (label !== 'Nama') fireEvent.change(input(label), { target: { value: typed } });
  save();
  await waitFor(() => expect(screen.getByTestId('row-editor-refusal')).toHaveTextContent(message));
  expect(send).not.toHaveBeenCalled();
  expect(input('Nama').value).toBe(label === 'Nama' ? typed : 'Rapat Baru');
  if (label === 'Tanggal Rapat' || label === 'Tingkat Kehadiran (%)') expect(input(label).value).toBe(typed);
});

test('the amount field never reports 0 for a text without digits: it empties, holds, and lets go once an amount is typed', async () => {
  const { send, input, save } = drawEditor();
  fireEvent.change(input('Baki Debet'), { target: { value: 'satu juta' } });
  expect(input('Baki Debet').value).toBe('');
  expect(input('Baki Debet').getAttribute('aria-invalid')).toBe('true');
  save();
  await screen.findByText('Baki Debet: harus berupa angka (satu juta)');
  fireEvent.change(input('Baki Debet'), { target: { value: '1.000.000' } });
  save();
  await waitFor(() => expect(send).toHaveBeenCalledTimes(1));
  expect(send).toHaveBeenCalledWith({ ...START, baki_debet: 1000000 });
});

test('a corrected date and a decimal comma are sent; an empty row stays savable', async () => {
  const { send, input, save } = drawEditor();
  fireEvent.change(input('Tanggal Rapat'), { target: { value: '20251345' } });
  fireEvent.change(input('Tanggal Rapat'), { target: { value: '20251215' } });
  fireEvent.change(input('Tingkat Kehadiran (%)'), { target: { value: '85,5' } });
  save();
  await waitFor(() => expect(send).toHaveBeenCalledTimes(1));
  expect(send).toHaveBeenCalledWith({ ...START, tgl_rapat: '20251215', perc: '85.5' });
  await screen.findByText('ditutup');

  const empty = vi.fn(async () => null as EditRefusal | null);
  render(<Editor send={empty} initial={{ baki_debet: null, tgl_rapat: '', nama: '', perc: '' }} />);
  fireEvent.click(screen.getAllByRole('button', { name: 'Simpan' }).at(-1)!);
  await waitFor(() => expect(empty).toHaveBeenCalledWith({ baki_debet: null, tgl_rapat: '', nama: '', perc: '' }));
});

test('a refusal of the server keeps the editor open with every edit', async () => {
  const send = vi.fn(async () => ({ message: 'Nama: sudah dipakai', field: 'nama' }) as EditRefusal | null);
  const { input, save } = drawEditor(send);
  fireEvent.change(input('Nama'), { target: { value: 'Rapat Dua' } });
  fireEvent.change(input('Baki Debet'), { target: { value: '2500' } });
  save();
  await screen.findByText('Nama: sudah dipakai');
  expect(input('Nama').value).toBe('Rapat Dua');
  expect(input('Baki Debet').value).toBe('2.500');
  expect(screen.queryByText('ditutup')).toBeNull();
});

test('a save opened before the columns are read waits for them and checks against them', async () => {
  let declare: (s: Record<string, ColumnSpec>) => void = () => {};
  const columns = new Promise<Record<string, ColumnSpec>>((r) => (declare = r));
  const send = vi.fn(async () => null as EditRefusal | null);
  render(<Editor send={send} initial={START} columns={columns} />);
  fireEvent.change(screen.getByLabelText('Tingkat Kehadiran (%)'), { target: { value: '85,5' } });
  fireEvent.click(screen.getByRole('button', { name: 'Simpan' }));
  await Promise.resolve();
  expect(send).not.toHaveBeenCalled();
  declare({ perc: { length: 2 } });
  await screen.findByText('Tingkat Kehadiran (%): paling banyak 2 karakter (terisi 4)');
  expect(send).not.toHaveBeenCalled();
});

test('an editor over a table reads its declarations once and a save sent before they answer waits for them', async () => {
  let answer: (r: Response) => void = () => {};
  const net = stubNetwork([['/raw-query', () => new Promise<Response>((r) => (answer = r))]]);
  const send = vi.fn(async () => null as EditRefusal | null);
  render(<Editor send={send} initial={START} table="uji_editor_meja" />);
  await waitFor(() => expect(net.calls('/raw-query')).toHaveLength(1));
  expect(JSON.parse(net.calls('/raw-query')[0].body ?? '{}').query).toContain("LOWER('uji_editor_meja')");
  fireEvent.change(screen.getByLabelText('Tingkat Kehadiran (%)'), { target: { value: '85,5' } });
  fireEvent.click(screen.getByRole('button', { name: 'Simpan' }));
  await Promise.resolve();
  expect(send).not.toHaveBeenCalled();
  // The catalogue: "perc" is a text column of 3 characters.
  answer(json({ responseCode: '00', responseData: [{ name: 'perc', len: 3, type: 'varchar' }] }));
  await screen.findByText('Tingkat Kehadiran (%): paling banyak 3 karakter (terisi 4)');
  expect(send).not.toHaveBeenCalled();
  fireEvent.change(screen.getByLabelText('Tingkat Kehadiran (%)'), { target: { value: '8,5' } });
  fireEvent.click(screen.getByRole('button', { name: 'Simpan' }));
  await waitFor(() => expect(send).toHaveBeenCalledWith({ ...START, perc: '8.5' }));
  expect(net.calls('/raw-query')).toHaveLength(1);
});

test('a fixed-row grid holds a cell that is no number, reads "85,5" as 85.5, and keeps every value when a row is refused', async () => {
  let refuse = true;
  const net = stubNetwork([
    ['/raw-query', json({ responseCode: '00', responseData: [] })],
    ['/ltbpr/forme0600', (req) => (req.method === 'GET' ? json([]) : json(refuse ? { success: false } : { success: true, mode: 'insert', insertedId: 7 }))],
  ]);
  const report = { periode: '202412', jenisPelaporan: '0', noSurat: '', prefixTable: '202412_0', idLaporan: '', statusLapor: '' };
  render(<FixedRowsForm tab="ltbpr_e0600" report={report} cache={new Map()} />);
  const cell = (await screen.findByLabelText('070100000000 Perbandingan (a/b)')) as HTMLInputElement;
  const save = () => fireEvent.click(screen.getByRole('button', { name: '💾 Simpan' }));
  const posts = () => net.calls('/ltbpr/forme0600').filter((r) => r.method === 'POST');

  fireEvent.change(cell, { target: { value: 'satu koma lima' } });
  expect(cell.value).toBe('satu koma lima');
  save();
  await waitFor(() => expect(screen.getByTestId('row-editor-refusal')).toHaveTextContent('070100000000 Perbandingan (a/b): harus berupa angka (satu koma lima)'));
  expect(posts()).toHaveLength(0);

  fireEvent.change(cell, { target: { value: '85,5' } });
  fireEvent.change(screen.getByLabelText('Keterangan Tambahan'), { target: { value: 'Catatan rasio' } });
  save();
  await waitFor(() => expect(screen.getByTestId('row-editor-refusal')).toHaveTextContent('Gagal simpan id 0'));
  expect(posts()).toHaveLength(1);
  expect(cell.value).toBe('85,5');
  expect((screen.getByLabelText('Keterangan Tambahan') as HTMLTextAreaElement).value).toBe('Catatan rasio');

  refuse = false;
  useAlertStore.getState().clearAlert();
  save();
  await waitFor(() => expect(posts()).toHaveLength(6));
  const sent = posts().slice(1).map((r) => JSON.parse(r.body ?? '{}') as Record<string, unknown>);
  expect(sent[0]).toMatchObject({ kode_komponen: '070100000000', perbandingan: 85.5 });
  expect(sent[4]).toMatchObject({ kode_komponen: '070500000000', keterangan: 'Catatan rasio' });
  await waitFor(() => expect(screen.queryByTestId('row-editor-refusal')).toBeNull());
  expect(cell.value).toBe('85,5');
});
