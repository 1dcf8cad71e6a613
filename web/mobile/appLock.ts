// App lock (biometrics or the device passcode) and the decisions behind its covers. The desktop
// has no biometric module: app lock is unsupported, authentication answers 'unavailable' and the
// gates render nothing. Exports: APP_LOCK_TIMEOUT_OPTIONS, AppLockResult, AppLockCover,
// isAppLockSupported, authenticateForAppLock, appLockResultOf, shouldLockOnResume,
// decideAppLockCover, setAppSwitcherPrivacy, LOCKED_ALLOWED_SEGMENTS, isCallRoute.
export const APP_LOCK_TIMEOUT_OPTIONS = [
  { sec: 0, label: 'Immediately' },
  { sec: 60, label: '1 min' },
  { sec: 300, label: '5 min' },
  { sec: 900, label: '15 min' },
] as const;

export type AppLockResult = 'success' | 'failed' | 'unavailable';
export type AppLockCover = 'none' | 'lock' | 'privacy';

export const LOCKED_ALLOWED_SEGMENTS = ['in-call', 'incoming-call'];
export const isCallRoute = (firstSegment: string | undefined) => !!firstSegment && LOCKED_ALLOWED_SEGMENTS.includes(firstSegment);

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
