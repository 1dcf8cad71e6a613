// Answer/decline given before an INVITE arrives: the process-wide pre-INVITE-answered flag, the answer
// and decline events, and the latch keys with their matching rule.
// On the desktop nothing wakes the page by push, so every latch key is {callId: null, callerKey: null}.
import { useEffect, useRef } from 'react';

import { lastPushWake, lastPushWakeCallId, pushWakeCaller } from './pushWake';

export * from './pushWake';

export interface AnswerFailureEvent {
  type: 'connect-deadline' | 'pre-invite-ended';
}

export interface LatchKey {
  callId: string | null;
  callerKey: string | null;
}

type Listener<T> = (value: T) => void;

function emitTo<T>(set: Set<Listener<T>>, value: T): number {
  let reached = 0;
  for (const l of Array.from(set)) {
    try {
      l(value);
      reached++;
    } catch {
      // a throwing listener is skipped
    }
  }
  return reached;
}

function subscribe<T>(set: Set<Listener<T>>, l: Listener<T>): () => void {
  set.add(l);
  return () => {
    set.delete(l);
  };
}

let preInviteAnswered = false;
let answerEpoch = 0;
let sipRegisteredNote = false;
const answerFailureListeners = new Set<Listener<AnswerFailureEvent>>();
const preInviteAnswerListeners = new Set<Listener<void>>();
const callCancelledListeners = new Set<Listener<string>>();
const userDeclinedListeners = new Set<Listener<void>>();

export const markPreInviteAnswered = () => {
  preInviteAnswered = true;
};
export const clearPreInviteAnswered = () => {
  preInviteAnswered = false;
};
export const isPreInviteAnswered = () => preInviteAnswered;
export const bumpAnswerEpoch = () => ++answerEpoch;
export const getAnswerEpoch = () => answerEpoch;

export const onAnswerFailureEvent = (l: Listener<AnswerFailureEvent>) => subscribe(answerFailureListeners, l);
export const emitAnswerFailureEvent = (e: AnswerFailureEvent) => {
  emitTo(answerFailureListeners, e);
};
export const onPreInviteAnswer = (l: () => void) => subscribe(preInviteAnswerListeners, l as Listener<void>);
export const emitPreInviteAnswer = () => {
  emitTo(preInviteAnswerListeners, undefined);
};
export const onPreInviteCallCancelled = (l: Listener<string>) => subscribe(callCancelledListeners, l);
export const emitPreInviteCallCancelled = (callId: string) => {
  if (callId) emitTo(callCancelledListeners, callId);
};
export const onUserDeclinedInbound = (l: () => void) => subscribe(userDeclinedListeners, l as Listener<void>);
export const notifyUserDeclinedInbound = () => {
  emitTo(userDeclinedListeners, undefined);
};

/** Calls the latest callback on every 'pre-invite-ended' event while mounted. */
export function usePreInviteEnded(callback: () => void): void {
  const latest = useRef(callback);
  latest.current = callback;
  useEffect(
    () =>
      onAnswerFailureEvent((e) => {
        if (e.type === 'pre-invite-ended') latest.current();
      }),
    [],
  );
}

export function noteSipRegistered(registered: boolean): void {
  sipRegisteredNote = registered;
}
export const isSipRegisteredNoted = () => sipRegisteredNote;

// --- latches ---

export function toMatchKey(number: string | null | undefined): string {
  if (!number) return '';
  let d = String(number).replace(/\D/g, '');
  if (d.length === 11 && d.startsWith('1')) d = d.slice(1);
  return d;
}

export function callerMatchKey(number: string | null | undefined): string | null {
  return toMatchKey(number) || null;
}

export function resolvePreInviteLatchKey(now: number = Date.now()): LatchKey {
  const callId = lastPushWakeCallId(now);
  return { callId, callerKey: callerMatchKey(pushWakeCaller(callId, now)) };
}

export function latchMatchesInvite(
  latch: LatchKey | null | undefined,
  callerNumber: string | null | undefined,
  pushCallId: string | null | undefined,
): boolean {
  if (!latch) return true;
  if (latch.callId && pushCallId && latch.callId !== pushCallId) return false;
  const a = latch.callerKey ?? '';
  const b = toMatchKey(callerNumber);
  if (!a || !b) return true;
  if (a === b) return true;
  const [short, long] = a.length <= b.length ? [a, b] : [b, a];
  return short.length >= 7 && long.endsWith(short);
}

/** True only when the last wake came through the iOS call push and its latch matches this caller. */
export function callKitOwnsRing(callerNumber: string | null | undefined, now: number = Date.now()): boolean {
  const wake = lastPushWake(now);
  if (!wake || wake.source !== 'pushkit') return false;
  return latchMatchesInvite(
    { callId: wake.callId, callerKey: callerMatchKey(pushWakeCaller(wake.callId, now)) },
    callerNumber,
    wake.callId,
  );
}

export function latchNamesCall(latch: LatchKey | null | undefined, callId: string | null | undefined): boolean {
  return !!latch?.callId && !!callId && latch.callId === callId;
}
