// The guarded call path screens use to place a call.
import { router } from 'expo-router';
import { useCallback } from 'react';

import { requestMicPermission, showMicBlockedAlert } from '../media/callAudio';
import { maybeHandleEmergencyDial } from './dialTarget';
import { infoAlert, openInCallScreenOnce, useHaptic, usePreferences } from '../frame';
import { isDialCancelledError } from '../line/lineReadiness';
import { isMicPermissionDeniedError } from '../mediaFailures';
import { useSipFields } from '../SipProvider';
import { promptUseHereIfOtherTab } from '../line/tabLeader';
import type { SipStatus } from '../types';

export interface GuardDeps {
  sipStatus: SipStatus;
  makeCall: (target: string) => Promise<void>;
  waitCallHeard?: () => Promise<boolean>;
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

/** Opens the in-call screen of a call just placed (once, though its ringing may open it too). */
export function openInCallScreen(): void {
  openInCallScreenOnce(() => router.push('/in-call'));
}

export async function placeGuardedCall(number: string, deps: GuardDeps): Promise<void> {
  let stillOn: boolean;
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
    stillOn = (await deps.waitCallHeard?.()) ?? true;
  } catch (error) {
    showCallFailure(error);
    return;
  }
  deps.setLastDialed(number);
  // A call refused at once has said why in its own alert: no empty call screen opens beneath it.
  if (stillOn) deps.openInCall();
}

export function useMakeCallWithGuards(): (number: string) => Promise<void> {
  const { sipStatus, makeCall, waitCallHeard, isOtherTabActive, takeOverRegistration } = useSipFields(
    'sipStatus',
    'makeCall',
    'waitCallHeard',
    'isOtherTabActive',
    'takeOverRegistration',
  );
  const { setPreference } = usePreferences();
  const haptic = useHaptic();
  return useCallback(
    (number: string) =>
      placeGuardedCall(number, {
        sipStatus,
        makeCall,
        waitCallHeard,
        isOtherTabActive,
        takeOverRegistration,
        setLastDialed: (n) => setPreference('lastDialedNumber', n),
        openInCall: openInCallScreen,
        haptic: () => haptic.dialpad('medium'),
      }),
    [sipStatus, makeCall, waitCallHeard, isOtherTabActive, takeOverRegistration, setPreference, haptic],
  );
}
