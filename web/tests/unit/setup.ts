import '@testing-library/jest-dom/vitest';
import { configure } from '@testing-library/react';

// A busy machine draws slower: the find* queries wait for their condition longer than their
// default second before they give up.
configure({ asyncUtilTimeout: 5000 });

// jsdom has no object URLs. A download started by a test releases its URL on a timer, which may
// fire after the test has put back its own stub: releasing then must not throw.
if (typeof URL.revokeObjectURL !== 'function') URL.revokeObjectURL = () => {};

// Stores and screens finish some work on timers (the auth store's start-up, the redirect after a
// logout); one still pending when a file's tests end would fire after jsdom is gone and fail the
// run at random. Each file's pending timeouts are cancelled once its tests are done.
const pending = new Set<ReturnType<typeof setTimeout>>();
const realSetTimeout = globalThis.setTimeout;
const realClearTimeout = globalThis.clearTimeout;
globalThis.setTimeout = ((handler: (...a: unknown[]) => void, ms?: number, ...args: unknown[]) => {
  const id = realSetTimeout(() => {
    pending.delete(id);
    handler(...args);
  }, ms);
  pending.add(id);
  return id;
}) as typeof setTimeout;
globalThis.clearTimeout = ((id?: ReturnType<typeof setTimeout>) => {
  if (id !== undefined) pending.delete(id);
  realClearTimeout(id);
}) as typeof clearTimeout;

afterAll(() => {
  for (const id of pending) realClearTimeout(id);
  pending.clear();
});
