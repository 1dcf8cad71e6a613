// Signals that tell the service about call pushes and what the user did before the INVITE came:
// a decline, an answer intent and a receipt acknowledgement, plus an in-page signal for pushes that
// cancel a call. All fire-and-forget: they never reject or alert, only leave breadcrumbs and
// console lines. In the desktop shell no push arrives, so only the answer intent ever runs, and it
// finds no push call id.
import { OrvikApiError, request } from '../session/request';
import { getToken } from '../session/tokenStorage';
import { buildConfig } from '../src/config/buildConfig';
import { awaitPinningInit } from '../src/security/sslPinning';
import { addBreadcrumb, traceLaunch } from '../src/telemetry';
import { getDeviceId } from '../session/pushRegistration';
import { lastPushWakeCallId, onPreInviteAnswer, PUSH_WAKE_LOG_TAG, PUSH_WAKE_RECORD_TTL_MS } from '../telephony/calls/wake/preInvite';

export { PUSH_WAKE_LOG_TAG, PUSH_WAKE_RECORD_TTL_MS };

export const CALL_DECLINE_PATH = '/v2/portal/vorn/my/calls/decline';
export const CALL_DECLINE_TIMEOUT_MS = 4_000;
export const CALL_DECLINE_MAX_ATTEMPTS = 3;
export const CALL_DECLINE_BUDGET_MS = 12_000;
export const CALL_DECLINE_RETRY_DELAYS_MS = [500, 1_000];
export const ANSWER_INTENT_PATH = '/v2/portal/vorn/my/calls/answer-intent';
export const ANSWER_INTENT_TIMEOUT_MS = 4_000;
export const ANSWER_INTENT_MIN_TIMEOUT_MS = 750;
export const ANSWER_INTENT_WINDOW_MS = 10_000;
export const ANSWER_INTENT_RETRY_BACKOFF_MS = [500, 1_000];
export const PUSH_ACK_PATH = '/v2/portal/vorn/my/calls/push-ack';
export const PUSH_ACK_TIMEOUT_MS = 5_000;
export const PUSH_ACK_DEVICE_ID_BUDGET_MS = 250;
export const PUSH_CANCEL_LOG_TAG = '[orvik-pushcancel]';
export const SENT_MEMORY_MS = 300_000;
export const SENT_MEMORY_SIZE = 32;
export const FOREGROUND_WAKE_CALLERS = 8;
const SIGNAL_PINNING_WAIT_MS = 300;

const PUSH_CALL_ID = /^[a-z][a-z0-9]{1,11}-\d{1,12}\.\d{1,9}$/;

export const isPushCallId = (id: unknown): id is string => typeof id === 'string' && id.length <= 120 && PUSH_CALL_ID.test(id);

/** Remembers sent call ids for five minutes, at most 32 of them; answers false for a repeat. */
export function sentOnce(memory: Map<string, number>, callId: string, now: number): boolean {
  for (const [id, at] of memory) if (now - at >= SENT_MEMORY_MS) memory.delete(id);
  if (memory.has(callId)) return false;
  memory.set(callId, now);
  while (memory.size > SENT_MEMORY_SIZE) memory.delete(memory.keys().next().value as string);
  return true;
}

const statusOf = (error: unknown): number | undefined => (error instanceof OrvikApiError ? error.statusCode : undefined);
const backoffAfter = (attempt: number, delays: number[]) => delays[Math.min(attempt - 1, delays.length - 1)];

export const declineRetryDelay = (attempt: number): number => backoffAfter(attempt, CALL_DECLINE_RETRY_DELAYS_MS);

/** After a failed attempt n (from 1): retry on no answer or a 5xx, within three attempts and the budget. */
export function shouldRetryDecline(attempt: number, error: unknown, elapsedMs: number): boolean {
  const status = statusOf(error);
  const serverSide = status === undefined || status <= 0 || status >= 500;
  return attempt < CALL_DECLINE_MAX_ATTEMPTS && serverSide && elapsedMs + declineRetryDelay(attempt) < CALL_DECLINE_BUDGET_MS;
}

export const answerIntentAttemptTimeout = (msLeft: number): number =>
  Math.max(ANSWER_INTENT_MIN_TIMEOUT_MS, Math.min(ANSWER_INTENT_TIMEOUT_MS, msLeft));

/** After a failed attempt n (from 1): retry on no answer, 429 or a 5xx while 750 ms remain after the backoff. */
export function shouldRetryAnswerIntent(attempt: number, error: unknown, msLeft: number): boolean {
  const status = statusOf(error);
  const retryable = status === undefined || status === 429 || status >= 500;
  return retryable && msLeft - backoffAfter(attempt, ANSWER_INTENT_RETRY_BACKOFF_MS) >= ANSWER_INTENT_MIN_TIMEOUT_MS;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error)).slice(0, 120);
const pushWakeLog = (event: string, data: Record<string, unknown>) => console.log(`${PUSH_WAKE_LOG_TAG} ${event} ${JSON.stringify(data)}`);

const usableDeviceId = (id: unknown): string | null => (typeof id === 'string' && id.length > 0 && id.length <= 200 ? id : null);

async function authorised(category: string): Promise<boolean> {
  await awaitPinningInit(category, SIGNAL_PINNING_WAIT_MS).catch(() => undefined);
  if (await getToken().catch(() => null)) return true;
  addBreadcrumb(category, 'skipped: no auth token');
  return false;
}

function post(path: string, body: Record<string, unknown>, timeout: number) {
  return request<{ data?: Record<string, unknown> }>(path, {
    method: 'POST',
    body,
    timeout,
    retries: 0,
    retryable: false,
    expectedTransportFailure: true,
    expectedStatuses: [404],
  });
}

const declined = new Map<string, number>();
const answered = new Map<string, number>();
const acked = new Map<string, number>();

export async function signalPreInviteDecline(callId: unknown, source: string, gate?: Promise<boolean>): Promise<void> {
  if (typeof callId !== 'string' || !callId || callId.length > 120) {
    gate?.catch(() => undefined);
    return;
  }
  const started = Date.now();
  if (gate && !(await gate.catch(() => false))) {
    traceLaunch('call-decline-signal', { call: true, outcome: 'gate-closed', source });
    return;
  }
  if (!sentOnce(declined, callId, Date.now())) return;
  if (!(await authorised('call-decline'))) {
    traceLaunch('call-decline-signal', { call: true, outcome: 'no-token', source });
    return;
  }
  const deviceId = usableDeviceId(await getDeviceId());
  const body = deviceId ? { callId, deviceId } : { callId };
  for (let attempt = 1; ; attempt++) {
    try {
      const answer = await post(CALL_DECLINE_PATH, body, CALL_DECLINE_TIMEOUT_MS);
      const data = { source, applied: answer?.data?.applied, reason: answer?.data?.reason, attempt };
      addBreadcrumb('call-decline', 'pre-INVITE decline signalled', data);
      traceLaunch('call-decline-signal', { call: true, outcome: 'sent', ...data, ms: Date.now() - started });
      return;
    } catch (error) {
      const retry = shouldRetryDecline(attempt, error, Date.now() - started);
      addBreadcrumb('call-decline', 'pre-INVITE decline signal failed', { source, attempt, error: errorText(error) }, 'warning');
      traceLaunch('call-decline-signal', { call: true, outcome: retry ? 'retry' : 'failed', source, attempt });
      if (!retry) return;
      await sleep(declineRetryDelay(attempt));
    }
  }
}

export function signalPreInviteAnswer(callId: string | null, source: string): void {
  const id = callId ?? lastPushWakeCallId();
  if (!isPushCallId(id)) {
    addBreadcrumb('call-answer', 'skipped: no push callId', { source });
    return;
  }
  if (!sentOnce(answered, id, Date.now())) return;
  const signalled = Date.now();
  const deadline = signalled + ANSWER_INTENT_WINDOW_MS;
  void (async () => {
    if (!(await authorised('call-answer'))) return;
    for (let attempt = 1; ; attempt++) {
      try {
        const answer = await post(ANSWER_INTENT_PATH, { callId: id }, answerIntentAttemptTimeout(deadline - Date.now()));
        const data = {
          source,
          applied: answer?.data?.applied,
          reason: answer?.data?.reason,
          ms: Date.now() - signalled,
          attempts: attempt,
        };
        pushWakeLog('answer-intent', data);
        addBreadcrumb('call-answer', 'pre-INVITE answer signalled', data);
        return;
      } catch (error) {
        pushWakeLog('answer-intent-failed', { source, attempt, error: errorText(error) });
        addBreadcrumb('call-answer', 'pre-INVITE answer signal failed', { source, attempt, error: errorText(error) }, 'warning');
        if (!shouldRetryAnswerIntent(attempt, error, deadline - Date.now())) return;
        await sleep(backoffAfter(attempt, ANSWER_INTENT_RETRY_BACKOFF_MS));
      }
    }
  })();
}

export async function signalPushReceipt(callId: unknown, source: string): Promise<void> {
  if (!isPushCallId(callId) || !sentOnce(acked, callId, Date.now())) return;
  const started = Date.now();
  const deviceLookup = Promise.race([getDeviceId().catch(() => null), sleep(PUSH_ACK_DEVICE_ID_BUDGET_MS).then(() => null)]);
  await awaitPinningInit('push-ack').catch(() => undefined);
  if (!(await getToken().catch(() => null))) {
    addBreadcrumb('push-ack', 'skipped: no auth token');
    return;
  }
  const deviceId = usableDeviceId(await deviceLookup);
  const body: Record<string, unknown> = { callId, source, platform: 'web', appVersion: buildConfig.version || '0.0.0' };
  if (deviceId) body.deviceId = deviceId;
  try {
    const answer = await post(PUSH_ACK_PATH, body, PUSH_ACK_TIMEOUT_MS);
    const data = {
      source,
      recorded: answer?.data?.recorded,
      latencyMs: answer?.data?.latencyMs,
      reason: answer?.data?.reason,
      ms: Date.now() - started,
    };
    pushWakeLog('push-ack', data);
    addBreadcrumb('push-ack', 'call push acked', data);
  } catch (error) {
    pushWakeLog('push-ack-failed', { source, error: errorText(error) });
    addBreadcrumb('push-ack', 'call push ack failed', { source, error: errorText(error) }, 'warning');
  }
}

export interface PushCallCancelEvent {
  callId: string;
  reason: string;
  source: string;
  receivedAt: number;
}
const cancelListeners = new Set<(e: PushCallCancelEvent) => void>();

export function onPushCallCancel(listener: (e: PushCallCancelEvent) => void): () => void {
  cancelListeners.add(listener);
  return () => cancelListeners.delete(listener);
}

export function logPushCancel(event: string, data: Record<string, unknown>): void {
  console.log(`${PUSH_CANCEL_LOG_TAG} ${event} ${JSON.stringify(data)}`);
}

export function emitPushCallCancel(event: PushCallCancelEvent): number {
  let reached = 0;
  for (const listener of Array.from(cancelListeners)) {
    try {
      listener(event);
      reached += 1;
    } catch {
      // a throwing listener is skipped
    }
  }
  logPushCancel('emit', { callId: event.callId, reason: event.reason, source: event.source, at: event.receivedAt, listeners: reached });
  return reached;
}

const wakeCallers = new Map<string, { callerId: string; at: number }>();

export function recordForegroundSipWake(callId: string, callerId: string, now: number = Date.now()): void {
  if (!callId || !callerId) return;
  wakeCallers.delete(callId);
  wakeCallers.set(callId, { callerId, at: now });
  while (wakeCallers.size > FOREGROUND_WAKE_CALLERS) wakeCallers.delete(wakeCallers.keys().next().value as string);
}

export function foregroundSipWakeCaller(callId: string, now: number = Date.now()): string | null {
  const entry = wakeCallers.get(callId);
  if (!entry) return null;
  if (now - entry.at > PUSH_WAKE_RECORD_TTL_MS) {
    wakeCallers.delete(callId);
    return null;
  }
  return entry.callerId;
}

// The engine's pre-INVITE answer signal, from the moment this module loads.
onPreInviteAnswer(() => signalPreInviteAnswer(null, 'sip-answer'));
