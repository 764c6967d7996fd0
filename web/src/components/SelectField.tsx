import { SelectPicker, type PickerChangeEvent, type PickerOptionInput } from './SelectPicker';

export interface SelectFieldProps {
  label?: string;
  name?: string;
  value?: unknown;
  options?: readonly PickerOptionInput[];
  disabled?: boolean;
  placeholder?: string;
  className?: string;
  onChange?: (event: PickerChangeEvent) => void;
}

/** The picker with the short placeholder the module forms use. */
export function SelectField({ placeholder = '- Pilih -', ...rest }: SelectFieldProps) {
  return <SelectPicker placeholder={placeholder} {...rest} />;
}
