// The guarded call path screens use to place a call.
// Index: useMakeCallWithGuards, placeGuardedCall (the same steps without React), showCallFailure, GuardDeps.
import { router } from 'expo-router';
import { useCallback } from 'react';

import { requestMicPermission, showMicBlockedAlert } from './callAudio';
import { maybeHandleEmergencyDial } from './dialTarget';
import { infoAlert, useHaptic, usePreferences } from './frame';
import { isDialCancelledError } from './lineReadiness';
import { isMicPermissionDeniedError } from './sipErrors';
import { useSip } from './SipProvider';
import { promptUseHereIfOtherTab } from './tabLeader';
import type { SipStatus } from './types';

export interface GuardDeps {
  sipStatus: SipStatus;
  makeCall: (target: string) => Promise<void>;
  isOtherTabActive: boolean;
  takeOverRegistration: () => void;
  setLastDialed: (number: string) => void;
  openInCall: () => void;
  haptic?: () => void;
}

function alertSafely(title: string, message?: string): void {
  try {
    infoAlert(title, message);
  } catch {
    // ignored
  }
}

/** Tells the user why a call could not be placed; a cancelled dial says nothing. */
export function showCallFailure(error: unknown): void {
  if (isDialCancelledError(error)) return;
  if (isMicPermissionDeniedError(error)) {
    showMicBlockedAlert('make');
    return;
  }
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  alertSafely('Call failed', message || 'Could not place call');
}

export async function placeGuardedCall(number: string, deps: GuardDeps): Promise<void> {
  try {
    const emergency = await maybeHandleEmergencyDial(number, deps.sipStatus);
    if (emergency.handled) return;
    if (promptUseHereIfOtherTab({ isOtherTabActive: deps.isOtherTabActive, takeOverRegistration: deps.takeOverRegistration })) {
      return;
    }
    if (deps.sipStatus !== 'registered') {
      alertSafely('Not connected', 'SIP is not registered. Please wait a moment and try again.');
      return;
    }
    if (!(await requestMicPermission('make'))) return;
    deps.haptic?.();
    await deps.makeCall(number);
  } catch (error) {
    showCallFailure(error);
    return;
  }
  deps.setLastDialed(number);
  deps.openInCall();
}

export function useMakeCallWithGuards(): (number: string) => Promise<void> {
  const { sipStatus, makeCall, isOtherTabActive, takeOverRegistration } = useSip();
  const { setPreference } = usePreferences();
  const haptic = useHaptic();
  return useCallback(
    (number: string) =>
      placeGuardedCall(number, {
        sipStatus,
        makeCall,
        isOtherTabActive,
        takeOverRegistration,
        setLastDialed: (n) => setPreference('lastDialedNumber', n),
        openInCall: () => router.push('/in-call'),
        haptic: () => haptic.dialpad('medium'),
      }),
    [sipStatus, makeCall, isOtherTabActive, takeOverRegistration, setPreference, haptic],
  );
}
