// The object-URL registry: which Blob each object URL was made for, so that a click on a
// download link inside the window can hand that Blob to the save dialog.

const RELEASE_DELAY_MS = 20_000;
const registry = new Map<string, Blob>();
let installed = false;

export function registeredBlob(url: string): Blob | undefined {
  return registry.get(url);
}

// Releasing is deferred: a link clicked right after its URL was released must still resolve.
export function installObjectUrlRegistry(): void {
  if (installed) return;
  installed = true;
  const create = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (obj: Blob | MediaSource) => {
    const url = create(obj);
    if (obj instanceof Blob) registry.set(url, obj);
    return url;
  };
  URL.revokeObjectURL = (url: string) => {
    setTimeout(() => {
      registry.delete(url);
      revoke(url);
    }, RELEASE_DELAY_MS);
  };
}
