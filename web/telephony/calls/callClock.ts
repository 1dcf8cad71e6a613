// When each call was established, so the call timer shows the length of the call on screen, also after
// a swap or a promotion brought an older call back. The provider's current-call slot reports switches.
import type { Ref } from '../line/lineReadiness';

const startedAt = new WeakMap<object, number>();
const listeners = new Set<() => void>();

function emit(): void {
  for (const l of Array.from(listeners)) {
    try {
      l();
    } catch {
      // one listener does not stop the others
    }
  }
}

/** The first time a call is established; later re-establishments (re-INVITEs) keep the first time. */
export function noteCallEstablished(session: object, at: number = Date.now()): void {
  if (startedAt.has(session)) return;
  startedAt.set(session, at);
  emit();
}

export function callStartedAtOf(session: object | null | undefined): number | null {
  return session ? (startedAt.get(session) ?? null) : null;
}

export function onCallClockChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** A current-call reference that tells `onChange` whenever another call becomes the current one. */
export function currentCallSlot<T extends object>(onChange: (value: T | null) => void): Ref<T | null> {
  let value: T | null = null;
  return {
    get current() {
      return value;
    },
    set current(next: T | null) {
      if (next === value) return;
      value = next;
      onChange(next);
    },
  };
}
