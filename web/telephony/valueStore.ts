// A value that changes as a whole and is read in parts. A context re-renders every reader on every
// change; a reader of the store re-renders only when the part it selected changes.
import { useRef, useSyncExternalStore } from 'react';

export interface ValueStore<T> {
  get(): T;
  set(value: T): void;
  subscribe(listener: () => void): () => void;
}

export function createValueStore<T>(initial: T): ValueStore<T> {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(value) {
      if (Object.is(value, current)) return;
      current = value;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** The same value, or two plain objects whose own keys hold the same values. */
export function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) || Array.isArray(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every(
    (k) => Object.prototype.hasOwnProperty.call(b, k) && Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]),
  );
}

/** The part of the store's value that `select` picks, kept while it stays shallowly equal. */
export function useStoreSelector<T, S>(store: ValueStore<T>, select: (value: T) => S): S {
  const last = useRef<{ picked: S } | null>(null);
  const snapshot = () => {
    const picked = select(store.get());
    if (last.current && shallowEqual(last.current.picked, picked)) return last.current.picked;
    last.current = { picked };
    return picked;
  };
  return useSyncExternalStore(store.subscribe, snapshot, snapshot);
}
