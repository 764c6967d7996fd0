// Row edits the worksheets share: an edited line goes back over its own id, a new one is added.

/** Puts an edited row back: over the one with its id, else appended under a fresh id. */
export function upsertItem<T extends { id?: string }>(items: readonly T[], item: T, now: number = Date.now()): T[] {
  if (item.id && items.some((it) => it.id === item.id)) return items.map((it) => (it.id === item.id ? item : it));
  return [...items, { ...item, id: item.id || `item_${now}` }];
}
