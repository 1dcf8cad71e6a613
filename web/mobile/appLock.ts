// App lock (biometrics or the device passcode) and the decisions behind its covers. App lock is a
// phone feature: the desktop shell and the web app have no biometric module, so the feature is off
// whatever the stored preference says, authentication answers 'unavailable' and the gates render
// nothing.
import { addBreadcrumb } from '../src/telemetry';

export const APP_LOCK_TIMEOUT_OPTIONS = [
  { sec: 0, label: 'Immediately' },
  { sec: 60, label: '1 min' },
  { sec: 300, label: '5 min' },
  { sec: 900, label: '15 min' },
] as const;

export type AppLockResult = 'success' | 'failed' | 'unavailable';
export type AppLockCover = 'none' | 'lock' | 'privacy';

/** The platform's biometric authentication, as a phone build binds it (the local-authentication module). */
export interface BiometricModule {
  hasHardwareAsync(): Promise<boolean>;
  isEnrolledAsync(): Promise<boolean>;
  authenticateAsync(options: {
    promptMessage: string;
    cancelLabel: string;
    disableDeviceFallback: boolean;
  }): Promise<{ success: boolean; error?: string }>;
}

/** What the platform's authentication prompt says; the device passcode is allowed as a fallback. */
export const APP_LOCK_PROMPT = { promptMessage: 'Unlock Orvik', cancelLabel: 'Cancel', disableDeviceFallback: false } as const;

/** None in this build: the desktop shell and the web app have no biometric module. */
export const biometricModule: BiometricModule | null = null;

/** App lock is on only where a biometric module exists and the user turned it on. */
export const appLockFeatureOn = (preference: boolean | undefined, module: BiometricModule | null = biometricModule): boolean =>
  module !== null && preference === true;

export async function isAppLockSupported(module: BiometricModule | null = biometricModule): Promise<boolean> {
  if (!module) return false;
  try {
    return (await module.hasHardwareAsync()) && (await module.isEnrolledAsync());
  } catch {
    return false;
  }
}

/** How a platform authentication answer maps onto the lock's result (phone builds). */
export function appLockResultOf(answer: { success: boolean; error?: string }): AppLockResult {
  if (answer.success) return 'success';
  return answer.error === 'not_enrolled' || answer.error === 'not_available' ? 'unavailable' : 'failed';
}

export async function authenticateForAppLock(module: BiometricModule | null = biometricModule): Promise<AppLockResult> {
  if (!module) return 'unavailable';
  try {
    return appLockResultOf(await module.authenticateAsync({ ...APP_LOCK_PROMPT }));
  } catch (error) {
    addBreadcrumb('app-lock', 'authentication threw', { error: error instanceof Error ? error.message : String(error) }, 'warning');
    return 'unavailable';
  }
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

export const KEYGUARD_COPY = {
  title: 'Phone is locked',
  message: 'Unlock your phone to open Orvik.',
  unlock: 'Unlock',
  unlockLabel: 'Unlock phone',
} as const;
