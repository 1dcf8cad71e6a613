import type { ErrorEvent } from '@sentry/core';

import {
  __resetRateLimitForTests,
  beforeBreadcrumb,
  beforeSendEvent,
  isLocalDevelopmentOrigin,
  noisyKindOf,
  SENTRY_RATE_LIMIT_MS,
} from './filter';
import { __resetHipaaForTests, applyHipaaTelemetryMode, HIPAA_TELEMETRY_MARKER, setHipaaCloseHandler } from './hipaa';

const SHELL = { protocol: 'orvik:', hostname: 'localhost' };
const ex = (type: string, value: string, tags: Record<string, unknown> = {}) =>
  ({ exception: { values: [{ type, value }] }, tags }) as unknown as ErrorEvent;

beforeEach(() => {
  __resetRateLimitForTests();
  localStorage.clear();
  __resetHipaaForTests();
});

describe('noisyKindOf', () => {
  it.each([
    [ex('None', 'SIP REGISTER rejected: 403 Forbidden'), 'sip:register:403'],
    [ex('None', 'SIP REGISTER rejected'), 'sip:register:unknown'],
    [ex('Error', 'WebSocket closed wss://sip (code: 1006)'), 'ws:close:1006'],
    [ex('AbortError', 'The user aborted a request.'), 'abort:fetch'],
    [ex('Error', 'AbortError: Aborted by timeout'), 'abort:fetch'],
    [ex('AbortError', 'x', { appState: 'background' }), 'drop'],
    [ex('Error', 'Connect aborted.'), 'sip:connect-aborted'],
    [ex('OrvikApiError', 'bad gateway', { statusCode: 502 }), 'OrvikApiError:502'],
    [ex('Error', 'HTTP 504 from api'), 'Error:network'],
    [ex('TypeError', 'Network request failed'), 'TypeError:network'],
    [ex('Error', 'stale-session terminated late'), 'sip:stale-session-terminated'],
    [ex('Error', 'Failed to check for update', { feature: 'ota-check-onload' }), 'drop'],
    [ex('Error', 'boom', { feature: 'ota-check-onload' }), 'ota:check-unexpected'],
    [ex('Error', 'boom', { feature: 'ota-download-onload' }), 'ota:download-failed'],
    [ex('Error', 'Unknown error: request timed out'), 'ota:check-failed'],
    [ex('OrvikApiError', 'Subscription required', { statusCode: 402 }), 'drop'],
    [ex('Error', "Failed to execute 'importScripts': jsQR.js"), 'drop'],
    [ex('Error', 'plain failure'), null],
  ])('%#', (event, want) => {
    expect(noisyKindOf(event)).toBe(want);
  });
});

describe('beforeSendEvent', () => {
  it('lets one event of a noisy kind through per minute', () => {
    const t0 = 1_000_000;
    const ws = () => ex('Error', 'WebSocket closed (code: 1006)');
    expect(beforeSendEvent(ws(), t0, SHELL)).not.toBeNull();
    expect(beforeSendEvent(ws(), t0 + 30_000, SHELL)).toBeNull();
    expect(beforeSendEvent(ws(), t0 + SENTRY_RATE_LIMIT_MS + 1_000, SHELL)).not.toBeNull();
    expect(beforeSendEvent(ex('Error', 'plain'), t0 + 1, SHELL)).not.toBeNull();
  });

  it('scrubs values, message, tags, user, extra and contexts', () => {
    const event = {
      message: 'for bob@acme.test',
      exception: { values: [{ type: 'Error', value: 'dial 5551234567 failed' }] },
      tags: { feature: 'x', email: 'bob@acme.test', statusCode: 500 },
      user: { id: 'u1', email: 'bob@acme.test' },
      extra: { to: '+15551234567' },
      contexts: { call: { peer: 'alice@acme.test' } },
    } as unknown as ErrorEvent;
    expect(beforeSendEvent(event, 0, SHELL)).toEqual({
      message: 'for [REDACTED_EMAIL]',
      exception: { values: [{ type: 'Error', value: 'dial [REDACTED_PHONE] failed' }] },
      tags: { feature: 'x', statusCode: 500 },
      user: { id: 'u1' },
      extra: { to: '[REDACTED_PHONE]' },
      contexts: { call: { peer: '[REDACTED_EMAIL]' } },
    });
  });

  it('drops everything while the HIPAA opt-out is on, and closes the client once', () => {
    const close = jest.fn();
    setHipaaCloseHandler(close);
    applyHipaaTelemetryMode(true);
    applyHipaaTelemetryMode(true);
    expect(close).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(HIPAA_TELEMETRY_MARKER)).toBe('1');
    expect(beforeSendEvent(ex('Error', 'x'), 0, SHELL)).toBeNull();
    expect(beforeBreadcrumb({ message: 'x' })).toBeNull();
    applyHipaaTelemetryMode('yes');
    expect(localStorage.getItem(HIPAA_TELEMETRY_MARKER)).toBe('1');
    applyHipaaTelemetryMode(false);
    expect(localStorage.getItem(HIPAA_TELEMETRY_MARKER)).toBeNull();
  });

  it('drops on a local development origin', () => {
    expect(beforeSendEvent(ex('Error', 'x'), 0, { protocol: 'http:', hostname: 'localhost' })).toBeNull();
  });

  it('a stored marker starts the next run opted out', () => {
    localStorage.setItem(HIPAA_TELEMETRY_MARKER, '1');
    __resetHipaaForTests();
    expect(beforeSendEvent(ex('Error', 'x'), 0, SHELL)).toBeNull();
  });
});

it.each([
  [{ protocol: 'http:', hostname: 'localhost' }, true],
  [{ protocol: 'https:', hostname: '127.0.0.1' }, true],
  [{ protocol: 'http:', hostname: '[::1]' }, true],
  [{ protocol: 'http:', hostname: '0.0.0.0' }, true],
  [{ protocol: 'orvik:', hostname: 'localhost' }, false],
  [{ protocol: 'https:', hostname: 'app.korvanet.localhost' }, false],
])('isLocalDevelopmentOrigin %p → %p', (loc, want) => {
  expect(isLocalDevelopmentOrigin(loc)).toBe(want);
});
