// What every mounted do-not-disturb hook shares: the tab frame keeps one mounted while the signed-in
// screens show and the More screen mounts another. Between them they migrate an extension at most
// once, and both know while that migration runs and after it failed, so neither switch shows the
// server's "off" while this device refuses calls. Once no hook is mounted the state is dropped, so
// the next mount (the next session) tries again.
import { useEffect, useSyncExternalStore } from 'react';

export interface DndShared {
  /** The account this state belongs to (user id, colon, organisation id). */
  account: string | null;
  /** Rises whenever the state is dropped or starts over for another account. */
  generation: number;
  /** A toggle made before the extension loaded or while its migration ran, for the server. */
  queued: boolean | null;
  reconciled: Set<string>;
  /** Extensions whose migration is in flight. */
  migrating: Set<string>;
  /** The migration failed: do-not-disturb is this device's alone until the next session. */
  localOnly: boolean;
  noticeShown: Set<string>;
}

const fresh = (account: string | null, generation: number): DndShared => ({
  account,
  generation,
  queued: null,
  reconciled: new Set(),
  migrating: new Set(),
  localOnly: false,
  noticeShown: new Set(),
});

let state = fresh(null, 0);
let mounted = 0;
let version = 0;
const listeners = new Set<() => void>();

function changed(): void {
  version += 1;
  for (const l of [...listeners]) l();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export const dndShared = {
  /**
   * The state for this account. Another account starts over: its queued toggle and local-only mode
   * are not the new one's. Called while rendering, so it tells no listener (every mounted hook is
   * rendering for the same account change).
   */
  of(account: string | null): DndShared {
    if (state.account !== account)
      state = { ...fresh(account, state.generation + 1), reconciled: state.reconciled, noticeShown: state.noticeShown };
    return state;
  },
  /** The state as it is now, for work that runs after the render that read it. */
  current(): DndShared {
    return state;
  },
  /** Keeps a toggle for the server, applied by the next reconciliation. */
  queue(value: boolean): void {
    state.queued = value;
  },
  /** The queued toggle, which it forgets. */
  takeQueued(): boolean | null {
    const value = state.queued;
    state.queued = null;
    return value;
  },
  markReconciled(extensionId: string): void {
    state.reconciled.add(extensionId);
  },
  /**
   * Marks the extension's migration as started and answers the generation to end it with; null when
   * one already runs or has run.
   */
  startMigration(extensionId: string): number | null {
    if (state.migrating.has(extensionId) || state.reconciled.has(extensionId) || state.localOnly) return null;
    state.migrating.add(extensionId);
    changed();
    return state.generation;
  },
  /** The migration's answer, for the state it started in; a newer state ignores it. */
  endMigration(generation: number, extensionId: string, ok: boolean): { current: boolean; noticeDue: boolean } {
    if (generation !== state.generation) return { current: false, noticeDue: false };
    state.migrating.delete(extensionId);
    let noticeDue = false;
    if (ok) state.reconciled.add(extensionId);
    else {
      state.localOnly = true;
      noticeDue = !state.noticeShown.has(extensionId);
      state.noticeShown.add(extensionId);
    }
    changed();
    return { current: true, noticeDue };
  },
};

/** Subscribes a hook to the shared state for as long as it is mounted. */
export function useDndShared(account: string | null): DndShared {
  useSyncExternalStore(
    subscribe,
    () => version,
    () => version,
  );
  useEffect(() => {
    mounted += 1;
    return () => {
      mounted -= 1;
      if (mounted === 0) {
        state = fresh(null, state.generation + 1);
        changed();
      }
    };
  }, []);
  return dndShared.of(account);
}
