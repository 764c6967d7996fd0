import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { FieldCheckScope, FieldChecks } from '@/components/fieldChecks';
import { Area, CellInput, Field } from '@/features/events/eventUi';
import { json, stubNetwork } from '../fetchStub';

/** A native field whose text the browser cannot read reports "" with `badInput` set. */
function typeInto(input: HTMLInputElement, bad: boolean, readable: string) {
  Object.defineProperty(input, 'validity', { configurable: true, value: { badInput: bad } });
  fireEvent.input(input, { target: { value: bad ? '' : readable } });
}

test.each([
  ['number', 'Imbalan Jasa Audit (Rp)', 'Imbalan Jasa Audit (Rp): harus berupa angka', '25000000'],
  ['date', 'Tanggal Kejadian *', 'Tanggal Kejadian: tanggal tidak valid', '2025-12-31'],
] as const)('an event line\'s %s field the browser cannot read reports nothing and holds the save, naming the field', (type, label, message, readable) => {
  const checks = new FieldChecks();
  const onChange = vi.fn();
  render(
    <FieldCheckScope checks={checks}>
      <Field label={label} type={type} value="" onChange={onChange} />
    </FieldCheckScope>,
  );
  const input = screen.getByLabelText(label) as HTMLInputElement;
  typeInto(input, true, readable);
  expect(onChange).not.toHaveBeenCalled();
  expect(checks.first()).toEqual({ field: label.replace(' *', ''), message });
  typeInto(input, false, readable);
  expect(onChange).toHaveBeenCalledWith(readable);
  expect(checks.first()).toBeNull();
});

test('two cells of one column in a row table hold their unreadable texts each on its own', () => {
  const checks = new FieldChecks();
  render(
    <FieldCheckScope checks={checks}>
      <CellInput label="Plafon" name="plafon" type="number" value="" onChange={() => {}} />
      <CellInput label="Plafon" name="plafon" type="number" value="" onChange={() => {}} />
    </FieldCheckScope>,
  );
  const [first, second] = screen.getAllByLabelText('Plafon') as HTMLInputElement[];
  typeInto(first, true, '');
  typeInto(second, false, '500');
  expect(checks.first()?.message).toBe('Plafon: harus berupa angka');
});

test('a worksheet text longer than its table\'s column is named once the declarations answer; a field outside a table is not watched', async () => {
  let answer: (r: Response) => void = () => {};
  const net = stubNetwork([['/raw-query', () => new Promise<Response>((r) => (answer = r))]]);
  const checks = new FieldChecks();
  const { rerender } = render(
    <FieldCheckScope checks={checks} table="uji_lembar_kerja">
      <Field label="Sandi Laporan *" name="sandi_laporan" value="KL0011" onChange={() => {}} />
      <Area label="Alasan" name="alasan" value="uraian" onChange={() => {}} />
      <FieldCheckScope checks={checks}>
        <Field label="Cari" name="cari" value="teks yang panjang sekali" onChange={() => {}} />
      </FieldCheckScope>
    </FieldCheckScope>,
  );
  let found: { field: string; message: string } | null | undefined;
  void checks.firstTooLong().then((f) => (found = f));
  await waitFor(() => expect(net.calls('/raw-query')).toHaveLength(1));
  expect(found).toBeUndefined();
  answer(json({ responseCode: '00', responseData: [{ name: 'sandi_laporan', len: 5, type: 'varchar' }, { name: 'alasan', len: 3, type: 'text' }, { name: 'cari', len: 3, type: 'varchar' }] }));
  await waitFor(() => expect(found).toEqual({ field: 'sandi_laporan', message: 'Sandi Laporan: paling banyak 5 karakter (terisi 6)' }));
  rerender(
    <FieldCheckScope checks={checks} table="uji_lembar_kerja">
      <Field label="Sandi Laporan *" name="sandi_laporan" value="KL001" onChange={() => {}} />
      <Area label="Alasan" name="alasan" value="uraian" onChange={() => {}} />
    </FieldCheckScope>,
  );
  await waitFor(async () => expect(await checks.firstTooLong()).toEqual({ field: 'alasan', message: 'Alasan: paling banyak 3 karakter (terisi 6)' }));
});
