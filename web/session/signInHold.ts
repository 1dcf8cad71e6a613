import { useSyncExternalStore } from 'react';

// While the sign-in screen shows the backup codes of a new MFA set-up, the
// user is already signed in; this hold keeps the redirects to the tabs back
// until the codes have been acknowledged. The codes live here, not in the
// screen, because the frame re-mounts the screen when the session changes.
interface Hold {
  held: boolean;
  codes: string[] | null;
}

let hold: Hold = { held: false, codes: null };
const listeners = new Set<() => void>();

function set(next: Hold): void {
  hold = next;
  listeners.forEach((l) => l());
}

/** Holds the redirect; pass the codes once they are known. */
export function holdSignIn(codes: string[] | null = null): void {
  set({ held: true, codes });
}

export function releaseSignInHold(): void {
  if (hold.held) set({ held: false, codes: null });
}

export const isSignInHeld = (): boolean => hold.held;

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => {
    listeners.delete(l);
  };
};

export function useSignInHoldState(): Hold {
  return useSyncExternalStore(
    subscribe,
    () => hold,
    () => hold,
  );
}

export function useSignInHold(): boolean {
  return useSignInHoldState().held;
}
