import { fireEvent, render, screen } from '@testing-library/react';
import { FieldCheckScope, FieldChecks } from '@/components/fieldChecks';
import { Field } from '@/features/events/eventUi';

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
