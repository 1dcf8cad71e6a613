// The decisions taken before anything reaches the error-tracking service: dropping on the
// opt-out and on local development origins, scrubbing, and the one-a-minute limit per noisy
// kind.
import type { Breadcrumb, Event } from '@sentry/core';

import { isHipaaTelemetryOff } from './hipaa';
import { telemetryHooks } from './hooks';
import { isJsQrCdnLoadFailure, scrubEventTags, scrubEventUser, scrubObject, scrubPII } from './scrub';

export const SENTRY_RATE_LIMIT_MS = 60000;

const LOCAL_HOSTS = ['localhost', '127.0.0.1', '[::1]', '::1', '0.0.0.0'];

export function isLocalDevelopmentOrigin(loc: { protocol?: string; hostname?: string } | undefined = pageLocation()): boolean {
  if (!loc) return false;
  if (loc.protocol !== 'http:' && loc.protocol !== 'https:') return false;
  return LOCAL_HOSTS.includes(String(loc.hostname ?? '').toLowerCase());
}

function pageLocation(): { protocol?: string; hostname?: string } | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.location;
  } catch {
    return undefined;
  }
}

const lastSent = new Map<string, number>();

export function __resetRateLimitForTests(): void {
  lastSent.clear();
}

function eventTexts(event: Event): string[] {
  const texts: string[] = [];
  for (const ex of event.exception?.values ?? []) texts.push(`${ex.type ?? ''}: ${ex.value ?? ''}`);
  if (typeof event.message === 'string') texts.push(event.message);
  return texts;
}

const DROP = 'drop' as const;

/** The noisy kind of an (already scrubbed) event, DROP for events never sent, or null. */
export function noisyKindOf(event: Event): string | typeof DROP | null {
  const first = event.exception?.values?.[0];
  const text = first?.value ?? (typeof event.message === 'string' ? event.message : '') ?? '';
  const kind = first?.type ?? '';
  const tags = (event.tags ?? {}) as Record<string, unknown>;
  const statusRaw = tags.statusCode;
  const status =
    typeof statusRaw === 'number'
      ? statusRaw
      : Number.isFinite(Number(statusRaw)) && statusRaw !== '' && statusRaw != null
        ? Number(statusRaw)
        : undefined;

  if (kind === 'OrvikApiError' && status === 402 && /subscription required/i.test(text)) return DROP;
  if (eventTexts(event).some(isJsQrCdnLoadFailure)) return DROP;

  const kinds: string[] = [];
  if (telemetryHooks.isSecureStoreLockedEvent(eventTexts(event))) kinds.push('securestore:locked');
  if (kind === 'None' && text.includes('SIP REGISTER rejected')) {
    const m = /rejected: (\d+)/.exec(text);
    kinds.push(`sip:register:${m ? m[1] : 'unknown'}`);
  }
  if (text.includes('WebSocket closed') && text.includes('code: 1006')) kinds.push('ws:close:1006');
  if (kind === 'AbortError' || text === 'Aborted' || text.startsWith('AbortError: Aborted')) {
    if (tags.appState === 'background') return DROP;
    kinds.push('abort:fetch');
  }
  if (text === 'Connect aborted.') kinds.push('sip:connect-aborted');
  const gateway = (kind === 'OrvikApiError' && (status === 502 || status === 504)) || /HTTP 50[24]/.test(text);
  if (gateway || (kind === 'TypeError' && text === 'Network request failed')) {
    kinds.push(`${kind}:${status ?? 'network'}`);
  }
  if (text.includes('stale-session terminated late')) kinds.push('sip:stale-session-terminated');
  const feature = tags.feature;
  const benign =
    /Failed to check for update|ExpoUpdates\.checkForUpdateAsync/i.test(text) ||
    (text.startsWith('Unknown error: ') && /timed out|offline/.test(text.slice('Unknown error: '.length)));
  if (feature === 'ota-check-onload') {
    if (benign) return DROP;
    kinds.push('ota:check-unexpected');
  } else if (feature === 'ota-download-onload') {
    kinds.push('ota:download-failed');
  } else if (benign) {
    kinds.push('ota:check-failed');
  }
  return kinds[0] ?? null;
}

type PageLocation = { protocol?: string; hostname?: string } | undefined;

export function beforeSendEvent<E extends Event>(event: E, now: number = Date.now(), loc: PageLocation = pageLocation()): E | null {
  if (isHipaaTelemetryOff() || isLocalDevelopmentOrigin(loc)) return null;
  const e = telemetryHooks.maskEvent(event);
  for (const ex of e.exception?.values ?? []) if (typeof ex.value === 'string') ex.value = scrubPII(ex.value);
  if (typeof e.message === 'string') e.message = scrubPII(e.message);
  if (e.request) {
    const masked = telemetryHooks.maskRequest(e.request);
    if (masked == null) delete e.request;
    else e.request = scrubObject(masked) as E['request'];
  }
  if (e.extra) e.extra = scrubObject(e.extra) as E['extra'];
  if (e.contexts) e.contexts = scrubObject(e.contexts) as E['contexts'];
  if (e.tags) e.tags = scrubEventTags(e.tags);
  if (e.user) {
    const user = scrubEventUser(e.user);
    if (user) e.user = user;
    else delete e.user;
  }
  const kind = noisyKindOf(e);
  if (kind === DROP) return null;
  if (kind) {
    const last = lastSent.get(kind);
    if (last !== undefined && now - last < SENTRY_RATE_LIMIT_MS) return null;
    lastSent.set(kind, now);
  }
  return e;
}

export function beforeBreadcrumb(crumb: Breadcrumb): Breadcrumb | null {
  if (isHipaaTelemetryOff()) return null;
  return telemetryHooks.maskBreadcrumb(crumb);
}

export function beforeSendTransaction<E extends Event>(event: E): E | null {
  if (isHipaaTelemetryOff() || isLocalDevelopmentOrigin()) return null;
  return telemetryHooks.maskTransaction(event);
}
