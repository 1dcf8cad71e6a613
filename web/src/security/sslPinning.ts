// TLS pinning. Only mobile builds pin; in the desktop and web builds the set-up does nothing and
// the state becomes 'not-applicable' at once.
import { addBreadcrumb, reportError } from '../telemetry/breadcrumbs';

export * from './pinSet';

export type PinningState = 'idle' | 'pending' | 'not-applicable' | 'unpinned' | 'active';
export const PINNING_INIT_WAIT_MS = 2000;

let state: PinningState = 'idle';
let startPromise: Promise<void> | null = null;

async function setUpPinning(): Promise<PinningState> {
  // The web engine owns certificate checks here; there is no pinning layer to configure.
  return 'not-applicable';
}

export function initSslPinning(): Promise<void> {
  if (startPromise) return startPromise;
  state = 'pending';
  startPromise = setUpPinning().then(
    (s) => {
      state = s;
    },
    (e: unknown) => {
      state = 'unpinned';
      reportError(e, { tags: { feature: 'ssl-pinning', phase: 'init' } });
    },
  );
  return startPromise;
}

export function startSslPinningAtEntry(): void {
  try {
    void initSslPinning().catch(() => undefined);
  } catch {
    // pinning never stops the entry
  }
}

export async function awaitPinningInit(category: string, wait: number = PINNING_INIT_WAIT_MS): Promise<void> {
  try {
    const p = initSslPinning();
    if (state === 'pending') {
      await Promise.race([p.catch(() => undefined), new Promise((r) => setTimeout(r, wait))]);
    }
    if (state === 'pending' || state === 'unpinned') {
      addBreadcrumb(category, 'sending before TLS pinning is active (fail-open)', { pinning: state }, 'warning');
    }
  } catch {
    // never fails
  }
}

export const isPinningActive = (): boolean => state === 'active';
export const getPinningState = (): PinningState => state;

export function resetSslPinningForTests(): void {
  state = 'idle';
  startPromise = null;
}
