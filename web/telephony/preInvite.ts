// Answer/decline given before an INVITE arrives, and the push-call hooks. On the desktop nothing wakes
// the page by push, so every push read answers null and every latch key is {callId: null, callerKey: null}.
// Index: pre-INVITE flag (markPreInviteAnswered, clearPreInviteAnswered, isPreInviteAnswered), answer epoch,
// answer-failure and pre-INVITE answer events, usePreInviteEnded, push-wake reads, window functions,
// latch keys (toMatchKey, callerMatchKey, resolvePreInviteLatchKey, latchMatchesInvite, latchNamesCall),
// call-cancelled and user-declined signals, noteSipRegistered, constants.
import { useEffect, useRef } from 'react';

export const PRE_INVITE_DECLINE_TTL_MS = 35000;
export const PRE_INVITE_ACCEPT_TTL_MS = 35000;
export const TEARDOWN_IN_FLIGHT_TTL_MS = 3000;
export const PRE_INVITE_ANSWER_FALLBACK_RING_SECS = 147;
export const PRE_INVITE_ANSWER_SLACK_MS = 5000;
export const VORN_PW_AI_GRACE_SECS = 1;
export const VORN_PW_AI_MAX_SECS = 10;
export const CALL_NOT_CONNECTED_TITLE = 'Call not connected';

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

// --- ring seconds and windows ---

export function normalizeRingSeconds(value: unknown): number | undefined {
  let n: number;
  if (typeof value === 'string') {
    const t = value.trim();
    if (!/^\d+(\.\d+)?$/.test(t)) return undefined;
    n = Number(t);
  } else if (typeof value === 'number' && Number.isFinite(value)) n = value;
  else return undefined;
  n = Math.floor(n);
  return n >= 1 && n <= 300 ? n : undefined;
}

export function preInviteAnswerWindowMs(ringSeconds?: unknown): number {
  const r = normalizeRingSeconds(ringSeconds) ?? PRE_INVITE_ANSWER_FALLBACK_RING_SECS;
  return Math.max(35000, 1000 * (r + VORN_PW_AI_GRACE_SECS + VORN_PW_AI_MAX_SECS) + PRE_INVITE_ANSWER_SLACK_MS);
}

// --- push wakes: none on the desktop ---

export const lastPushWake = (_now?: number) => null;
export const lastPushWakeCallId = (_now?: number): string | null => null;
export const pushWakeCaller = (_callId: string | null, _now?: number): string | null => null;
export const preInviteAnswerDeadline = (_now?: number): number | null => null;
export const preInviteAnswerTtlMs = (_now?: number): number => preInviteAnswerWindowMs();
export const callKitOwnsRing = (_caller?: string | null, _now?: number) => false;
export const onPushWake = (_l: Listener<unknown>) => () => undefined;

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

export function latchNamesCall(latch: LatchKey | null | undefined, callId: string | null | undefined): boolean {
  return !!latch?.callId && !!callId && latch.callId === callId;
}
