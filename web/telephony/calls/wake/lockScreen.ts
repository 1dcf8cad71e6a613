// What the app does while the device's own lock screen is up: which routes stay reachable, when the
// keyguard cover shows, and whether a call brings the call screen forward or the app returns to the
// lock screen. The gates read these on every platform; the desktop's lock probe answers null, so
// nothing is ever covered there.
import type { CallState } from '../../types';

export const LOCKED_ALLOWED_SEGMENTS = ['in-call', 'incoming-call'];
export const COVER_SETTLE_MS = 1_200;
export const DECLINE_RETURN_WINDOW_MS = 5_000;

export type CoverAction = 'request-unlock' | 'return-to-lock-screen' | 'show-call' | 'wait';
export type UnlockResult = 'unlocked' | 'dismissed' | 'failed' | 'no-method' | (string & {});

export const isRouteAllowedWhileLocked = (segment: string | null | undefined): boolean =>
  !!segment && LOCKED_ALLOWED_SEGMENTS.includes(segment);

export const shouldCover = (locked: unknown, segment: string | null | undefined): boolean =>
  locked === true && !isRouteAllowedWhileLocked(segment);

/** The lock probe's answer: null where there is none (every platform but Android), true when it fails. */
export async function resolveDeviceLockedProbe(
  platform: string,
  module: { isDeviceLocked?: () => unknown } | null | undefined,
): Promise<boolean | null> {
  if (platform !== 'android' || typeof module?.isDeviceLocked !== 'function') return null;
  try {
    const answer = await module.isDeviceLocked();
    return typeof answer === 'boolean' ? answer : true;
  } catch {
    return true;
  }
}

export const isCallLive = (callState: CallState | string, hasWaitingCall: boolean): boolean =>
  hasWaitingCall || callState === 'initiating' || callState === 'ringing' || callState === 'established';

export interface CoverInput {
  prevSeg0: string | null | undefined;
  callLive: boolean;
  recentDecline: boolean;
  answerInFlight: boolean;
  settled: boolean;
}

export function decideCoverAction(i: CoverInput): CoverAction {
  if (i.prevSeg0 === 'in-call' || i.prevSeg0 === 'transfer') return i.callLive ? 'request-unlock' : 'return-to-lock-screen';
  if (i.prevSeg0 === 'incoming-call') return i.callLive ? 'show-call' : 'return-to-lock-screen';
  if (i.recentDecline && !i.callLive) return 'return-to-lock-screen';
  if (i.answerInFlight) return 'wait';
  if (i.callLive) return i.settled ? 'show-call' : 'wait';
  return i.settled ? 'request-unlock' : 'wait';
}

export function afterUnlockAttempt(result: UnlockResult, callLive: boolean): 'unlocked' | 'show-call' | 'return-to-lock-screen' {
  if (result === 'dismissed' || result === 'unlocked') return 'unlocked';
  return callLive ? 'show-call' : 'return-to-lock-screen';
}

export const shouldReturnToLockScreenAfterDecline = (locked: unknown, callLive: boolean): boolean => locked === true && !callLive;
