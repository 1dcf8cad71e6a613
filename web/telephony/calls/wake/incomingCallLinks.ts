// Links that phone builds open for an incoming call (from a notification's answer or decline action, or
// the launch URL of a cold start): de-duplication, verification, and the call-id and origin checks.
// The desktop receives no such links; these rules are kept whole for the phone builds.
// An answer link opens the microphone to the caller, so it is honoured only with a nonce that the
// native side vouches for; that a call merely rings is not enough (any app can open a link).
import { preInviteAnswerWindowMs } from './pushWake';

export const DEDUPE_WINDOW_MS = 15_000;
export const COLD_INITIAL_URL_REREAD_MS = [750, 2_000, 5_000];
export const COLD_INITIAL_URL_WINDOW_MS = 10_000;
const NONCE_ANSWER_TTL_MS = 60_000;

const claims = new Map<string, number>();
const claimedInitialUrls = new Set<string>();
const ringing = new Map<string, number>();
const nonceAnswers = new Map<string, { ok: boolean; at: number }>();
let firstProviderMount: number | null = null;

/** True for the first claim of an action on a call (or of a link without one) within 15 s. */
export function claimIncomingCallLink(action: string, callId: string | null | undefined, url: string, now: number = Date.now()): boolean {
  for (const [key, at] of claims) if (now - at >= DEDUPE_WINDOW_MS) claims.delete(key);
  const key = callId ? `${action}:${callId}` : `url:${url}`;
  if (claims.has(key)) return false;
  claims.set(key, now);
  return true;
}

export function claimInitialUrlOnce(url: string): boolean {
  if (claimedInitialUrls.has(url)) return false;
  claimedInitialUrls.add(url);
  return true;
}

export function releaseInitialUrlClaim(url: string): void {
  claimedInitialUrls.delete(url);
}

export function noteCallKitProviderMount(now: number = Date.now()): number {
  if (firstProviderMount === null) firstProviderMount = now;
  return firstProviderMount;
}

export const withinColdInitialUrlWindow = (now: number = Date.now()): boolean =>
  firstProviderMount !== null && now - firstProviderMount <= COLD_INITIAL_URL_WINDOW_MS;

export function noteRingingIncomingCall(callId: string, ringSeconds?: unknown, now: number = Date.now()): void {
  for (const [id, until] of ringing) if (until < now) ringing.delete(id);
  ringing.set(callId.toLowerCase(), now + preInviteAnswerWindowMs(ringSeconds));
}

export function forgetRingingIncomingCall(callId: string): void {
  ringing.delete(callId.toLowerCase());
}

export function isRecentlyRungIncomingCall(callId: string, now: number = Date.now()): boolean {
  const until = ringing.get(callId.toLowerCase());
  return until !== undefined && now <= until;
}

/** The link's "nonce" query parameter when it is 32 lower-case hexadecimal characters. */
export function parseLinkNonce(url: string): string | null {
  const q = String(url ?? '')
    .split('#')[0]
    .split('?')[1];
  if (!q) return null;
  for (const part of q.split('&')) {
    const [name, value = ''] = part.split('=');
    if (name !== 'nonce') continue;
    let v: string;
    try {
      v = decodeURIComponent(value);
    } catch {
      return null;
    }
    return /^[0-9a-f]{32}$/.test(v) ? v : null;
  }
  return null;
}

export type NonceConsumer = (nonce: string, callId: string) => Promise<boolean> | boolean;

/** No native module issues link nonces here. */
export const nativeLinkNonceConsumer = (): NonceConsumer | null => null;

export interface IncomingCallLink {
  action: string;
  callId: string | null | undefined;
  nonce: string | null | undefined;
}

export type LinkVerdict =
  { ok: true; by: 'nonce' | 'ringing' } | { ok: false; reason: 'no-callId' | 'nonce' | 'nonce-missing' | 'not-ringing' };

async function nonceAccepted(consume: NonceConsumer, nonce: string, callId: string, now: number): Promise<boolean> {
  const key = `${nonce}:${callId}`;
  const known = nonceAnswers.get(key);
  if (known && now - known.at < NONCE_ANSWER_TTL_MS) return known.ok;
  let ok: boolean;
  try {
    ok = (await consume(nonce, callId)) === true;
  } catch {
    ok = false;
  }
  nonceAnswers.set(key, { ok, at: now });
  return ok;
}

export async function verifyIncomingCallLink(
  link: IncomingCallLink,
  deps: { consumeNonce?: NonceConsumer | null; isRinging: (callId: string) => boolean | Promise<boolean> },
  now: number = Date.now(),
): Promise<LinkVerdict> {
  const { action, callId, nonce } = link;
  if (!callId) return { ok: false, reason: 'no-callId' };
  const consume = deps.consumeNonce;
  if (consume && nonce && (await nonceAccepted(consume, nonce, callId, now))) return { ok: true, by: 'nonce' };
  if (action === 'answer') return { ok: false, reason: nonce ? 'nonce' : 'nonce-missing' };
  let rings = false;
  try {
    rings = (await deps.isRinging(callId)) === true;
  } catch {
    rings = false;
  }
  return rings ? { ok: true, by: 'ringing' } : { ok: false, reason: 'not-ringing' };
}

export function resetIncomingCallLinkDedupe(): void {
  claims.clear();
  claimedInitialUrls.clear();
  ringing.clear();
  nonceAnswers.clear();
  firstProviderMount = null;
}

/** The scheme and host of an http(s) address, lower-cased; null for anything else. */
export function originOf(url: unknown): string | null {
  if (typeof url !== 'string') return null;
  const m = /^(https?):\/\/([^/?#]+)/i.exec(url);
  return m ? `${m[1]}://${m[2]}`.toLowerCase() : null;
}

const PLAIN_CALL_ID = /^[A-Za-z0-9-]{1,128}$/;
const PUSH_CALL_ID = /^(?:[a-z][a-z0-9]{1,11}-)?\d{1,12}\.\d{1,10}$/;

export const isValidCallId = (callId: unknown): callId is string =>
  typeof callId === 'string' && (PLAIN_CALL_ID.test(callId) || PUSH_CALL_ID.test(callId));
