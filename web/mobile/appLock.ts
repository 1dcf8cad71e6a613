// App lock (biometrics or the device passcode) and the decisions behind its covers. The desktop
// has no biometric module: app lock is unsupported, authentication answers 'unavailable' and the
// gates render nothing.
export const APP_LOCK_TIMEOUT_OPTIONS = [
  { sec: 0, label: 'Immediately' },
  { sec: 60, label: '1 min' },
  { sec: 300, label: '5 min' },
  { sec: 900, label: '15 min' },
] as const;

export type AppLockResult = 'success' | 'failed' | 'unavailable';
export type AppLockCover = 'none' | 'lock' | 'privacy';

export const isAppLockSupported = async (): Promise<boolean> => false;
export const authenticateForAppLock = async (): Promise<AppLockResult> => 'unavailable';

/** How a platform authentication answer maps onto the lock's result (phone builds). */
export function appLockResultOf(answer: { success: boolean; error?: string }): AppLockResult {
  if (answer.success) return 'success';
  return answer.error === 'not_enrolled' || answer.error === 'not_available' ? 'unavailable' : 'failed';
}

export function shouldLockOnResume(backgroundAt: number | null, now: number, timeoutSec: number): boolean {
  return backgroundAt !== null && now - backgroundAt >= 1000 * timeoutSec;
}

export interface AppLockCoverInput {
  featureOn: boolean;
  signedIn: boolean;
  locked: boolean;
  callLive: boolean;
  onCallRoute: boolean;
  appActive: boolean;
  privacyWhenInactive: boolean;
}

export function decideAppLockCover(i: AppLockCoverInput): AppLockCover {
  if (!i.featureOn || !i.signedIn) return 'none';
  if (i.locked && !(i.callLive && i.onCallRoute)) return 'lock';
  return !i.appActive && i.privacyWhenInactive ? 'privacy' : 'none';
}

export const setAppSwitcherPrivacy = (_on: boolean): boolean => false;

export const APP_LOCK_COPY = {
  title: 'Orvik is locked',
  message: 'Unlock with biometrics or your device passcode to continue. Incoming calls still ring.',
  unavailableMessage:
    "Biometric unlock isn't available right now. Set up Face ID, a fingerprint or a device passcode, then try again \u2014 or sign out.",
  unlock: 'Unlock',
  unlockLabel: 'Unlock Orvik',
  tryAgain: 'Try again',
  returnToCall: 'Return to call',
  signOut: 'Sign out',
} as const;

export const KEYGUARD_COPY = { title: 'Phone is locked', message: 'Unlock your phone to open Orvik.', unlock: 'Unlock', unlockLabel: 'Unlock phone' } as const;
