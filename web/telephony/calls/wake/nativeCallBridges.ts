// The bridges to the phone platforms' call screens, in-call service, lock probe and audio routes, in
// their desktop form: there are no such native modules here, so each answers its absent value at once.
// Only the incoming-call UI keeps a note of the ringing call, which link verification reads.
import { forgetRingingIncomingCall, noteRingingIncomingCall } from './incomingCallLinks';

export const NATIVE_DECLINE_EVENT = 'OrvikIncomingCallDecline';
export const TELECOM_ROUTE_NAME = {
  SPEAKER_PHONE: 'Speaker',
  BLUETOOTH: 'Bluetooth',
  WIRED_HEADSET: 'Headset',
  EARPIECE: 'Phone',
} as const;

export type NativeMethodAnswer = 'no-method';

export const hasNativeIncomingCallUi = (): boolean => false;

export function showIncomingCallUi(callId: string, _title = 'Incoming call', _body?: string, ringSeconds?: unknown): void {
  if (callId) noteRingingIncomingCall(callId, ringSeconds);
}

export const hideIncomingCallUi = (): void => undefined;

export function cancelIncomingCallUi(callId: string): void {
  if (callId) forgetRingingIncomingCall(callId);
}

export const startBluetoothInbandRing = (): void => undefined;
export const stopBluetoothInbandRing = (): void => undefined;
export const isNativeIncomingRinging = (): boolean => false;
export const openFullScreenIntentSettingsNative = async (): Promise<NativeMethodAnswer> => 'no-method';
export const requestUnlockNative = async (): Promise<NativeMethodAnswer | 'unlocked' | 'dismissed' | 'failed'> => 'no-method';
export const probeFullScreenIntent = async (): Promise<null> => null;
/** No lock probe outside Android. */
export const isDeviceLockedNative = async (): Promise<boolean | null> => null;
export const moveTaskToBackNative = async (): Promise<boolean> => false;
export const registerNativeDeclineHandler =
  (_handler: (callId: string) => void): (() => void) =>
  () =>
    undefined;
export const hasNativeInCallService = (): boolean => false;
export const startInCallForegroundService = (_title = 'Call in progress', _body?: string): void => undefined;
export const stopInCallForegroundService = (): void => undefined;
export const releaseAndroidAudioMode = async (): Promise<boolean> => false;
export const applyTelecomRoute = async (_route: string): Promise<boolean> => false;
// No telecom call exists on the desktop, so there is no call id or route to keep.
export const getTelecomCallUuid = (): string | null => null;
export const setTelecomCallUuid = (_uuid: string | null): void => undefined;
export const resetTelecomRoute = (): void => undefined;
