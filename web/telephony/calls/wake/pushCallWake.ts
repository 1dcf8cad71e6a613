// What a call push that reaches the page decides, and the notice of a call it could not connect.
// Phone builds call these from their push handlers; no push reaches the desktop.
import { currentAppState, hasBufferedCall, infoAlert, notify, readBufferedCall } from '../../frame';
import { isSipRegisteredNoted } from './preInvite';
import { preInviteAnswerWindowMs } from './pushWake';

export const CALL_NOT_CONNECTED_TITLE = 'Call not connected';

export function callNotConnectedBody(callerName: string | null | undefined): string {
  const name = typeof callerName === 'string' ? callerName.trim() : '';
  return `The call from ${name || 'Unknown caller'} could not be connected. Ask the caller to try again.`;
}

/** In front: an alert; behind: a notification with the same texts. Failures are ignored. */
export async function notifyCallNotConnected(callerName: string | null | undefined): Promise<void> {
  const body = callNotConnectedBody(callerName);
  try {
    if (currentAppState() === 'active') infoAlert(CALL_NOT_CONNECTED_TITLE, body);
    else notify({ title: CALL_NOT_CONNECTED_TITLE, body });
  } catch {
    // a notice that cannot be shown is dropped
  }
}

/** A call push while the page is in front: the registered line rings it, or a buffered push already did. */
export async function foregroundCallWakeVerdict(callId: string): Promise<'sip-registered' | 'already-handled' | 'ring'> {
  if (isSipRegisteredNoted()) return 'sip-registered';
  return (await hasBufferedCall(callId)) ? 'already-handled' : 'ring';
}

/** Whether a push for the call was buffered within the default answer window. */
export async function hasFreshPushCallBuffer(callId: string, now: number = Date.now()): Promise<boolean> {
  try {
    const at = (await readBufferedCall(callId))?.receivedAt;
    return typeof at === 'number' && now - at >= 0 && now - at <= preInviteAnswerWindowMs();
  } catch {
    return false;
  }
}
