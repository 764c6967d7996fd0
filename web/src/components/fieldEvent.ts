// The widgets report changes the way a native input does, so that one form handler
// (`e.target.name`, `e.target.value`) serves native fields and widgets alike.

export interface FieldTarget<V> {
  name: string;
  value: V;
}

export interface FieldChangeEvent<V = string> {
  target: FieldTarget<V>;
  currentTarget?: FieldTarget<V>;
}

/** A change event carrying only `name` and `value`. */
export function fieldEvent<V>(name: string | undefined, value: V): Required<FieldChangeEvent<V>> {
  const target = { name: name ?? '', value };
  return { target, currentTarget: target };
}
