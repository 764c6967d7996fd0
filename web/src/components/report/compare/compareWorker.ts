// The comparison worker: large sets are compared here, away from the page's thread.
import { createWorkerHandler, type ToWorker } from './compareProtocol';

interface WorkerScope {
  onmessage: ((event: MessageEvent<ToWorker>) => void) | null;
  postMessage(message: unknown, options?: { transfer?: Transferable[] }): void;
}

const scope = self as unknown as WorkerScope;
const handle = createWorkerHandler((message, transfer) => scope.postMessage(message, { transfer }));
scope.onmessage = (event) => handle(event.data);
