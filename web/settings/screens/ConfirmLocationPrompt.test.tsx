jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));

import React, { act } from 'react';

import { apiError, fakeService, type FakeService } from '../testing/fakeService';

let mockService: FakeService;
let mockSip: Record<string, unknown>;
let mockPreInvite = false;
let mockSegments: string[] = ['(tabs)'];
let mockActive: ((s: 'active' | 'background') => void) | null = null;
const mockBreadcrumb = jest.fn();
jest.mock('../frame', () => ({
  ...jest.requireActual('../frame'),
  request: (...args: unknown[]) => mockService.request(...args),
  useSip: () => mockSip,
  useCallKit: () => ({ activeCallUuid: null }),
  isPreInviteAnswered: () => mockPreInvite,
  onAppStateChange: (l: (s: 'active' | 'background') => void) => {
    mockActive = l;
    return () => undefined;
  },
  addBreadcrumb: (...args: unknown[]) => mockBreadcrumb(...args),
}));
jest.mock('expo-router', () => ({ useSegments: () => mockSegments }));

import { renderDom, type Rendered } from '../../telephony/testing/screenSupport';
import { ConfirmLocationPrompt } from './ConfirmLocationPrompt';

const PATH = '/v2/portal/account/orvik/dispatchable-location';
const GET = `GET ${PATH}`;
const POST = `POST ${PATH}`;
const NOW = Date.parse('2026-12-16T12:00:00Z');
const CHOICES = [
  { id: 'loc_1', name: 'Austin office', oneLine: '100 Congress Ave' },
  { id: 'loc_2', name: 'Home office' },
];
const unconfirmed = (o: Record<string, unknown> = {}) => ({
  success: true,
  data: { orvikNomadic: true, source: 'org_default', snapshot: { locationId: null }, choices: CHOICES, ...o },
});

let view: Rendered | null = null;
const prompt = () => document.querySelector('[data-testid="e911-prompt"]');
const shown = () => !!prompt() && (document.body.textContent ?? '').includes('Confirm your location for 911');
const button = (label: string) =>
  [...document.querySelectorAll<HTMLElement>('[data-testid="e911-prompt"] [role="button"]')].find((b) => b.textContent === label)!;

async function tick(ms = 0) {
  await act(async () => {
    jest.advanceTimersByTime(ms);
  });
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      for (let j = 0; j < 20; j++) await Promise.resolve();
    });
  }
}
async function mount() {
  view = await renderDom(<ConfirmLocationPrompt />);
  await tick();
}
const rerender = async () => {
  await view!.rerender(<ConfirmLocationPrompt />);
  await tick();
};
const reads = () => mockService.callsOf(GET).length;

beforeEach(() => {
  jest.useFakeTimers({ now: NOW });
  mockService = fakeService();
  mockService.on(GET, () => unconfirmed());
  mockSip = { callState: 'idle', consultState: 'idle', pendingCall: null, hasHeldCall: false };
  mockPreInvite = false;
  mockSegments = ['(tabs)'];
  mockBreadcrumb.mockReset();
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  jest.useRealTimers();
});

describe('when the prompt shows', () => {
  it('waits until the call surface has been idle for 4 s after mounting', async () => {
    await mount();
    expect(reads()).toBe(1);
    await tick(3999);
    expect(shown()).toBe(false);
    await tick(1);
    expect(shown()).toBe(true);
  });

  it.each<[string, () => void]>([
    ['during a call', () => (mockSip = { ...mockSip, callState: 'established' })],
    ['while ringing', () => (mockSip = { ...mockSip, callState: 'ringing' })],
    ['on the in-call screen', () => (mockSegments = ['in-call'])],
    ['with a held call', () => (mockSip = { ...mockSip, hasHeldCall: true })],
    ['with a waiting call', () => (mockSip = { ...mockSip, pendingCall: { from: '1002' } })],
    ['during a consultation', () => (mockSip = { ...mockSip, consultState: 'established' })],
    ['right after answering before the INVITE arrived', () => (mockPreInvite = true)],
  ])('never %s, and checks again 4 s after it is over', async (_name, makeBusy) => {
    makeBusy();
    await mount();
    await tick(60_000);
    expect(shown()).toBe(false);
    mockSip = { callState: 'idle', consultState: 'idle', pendingCall: null, hasHeldCall: false };
    mockSegments = ['(tabs)'];
    mockPreInvite = false;
    await rerender();
    await tick(3999);
    expect(shown()).toBe(false);
    expect(reads()).toBe(1);
    await tick(1);
    expect(reads()).toBe(2);
    expect(shown()).toBe(true);
  });

  it.each<[string, () => unknown]>([
    ['a line that is not nomadic', () => unconfirmed({ orvikNomadic: false })],
    [
      'a live confirmation',
      () =>
        unconfirmed({
          source: 'orvik_confirmation_freeform',
          snapshot: { locationId: 'loc_1', expiresAt: new Date(NOW + 3_600_000).toISOString() },
        }),
    ],
    [
      'no setup for the line (404)',
      () => {
        throw apiError(404, 'No dispatchable location', 'LOCATION_NOT_FOUND');
      },
    ],
  ])('never for %s', async (_name, answer) => {
    mockService.on(GET, answer);
    await mount();
    await tick(10_000);
    expect(shown()).toBe(false);
  });

  it('a failed read leaves a breadcrumb only', async () => {
    mockService.on(GET, () => {
      throw apiError(404, 'No dispatchable location', 'LOCATION_NOT_FOUND');
    });
    await mount();
    expect(mockBreadcrumb).toHaveBeenCalledWith(
      'e911',
      'dispatchable-location check failed',
      { error: 'No dispatchable location' },
      'info',
    );
  });

  it('checks again a second after a confirmation ends', async () => {
    mockService.on(GET, () =>
      unconfirmed({
        source: 'orvik_confirmation_location',
        snapshot: { locationId: 'loc_1', expiresAt: new Date(NOW + 600_000).toISOString() },
      }),
    );
    await mount();
    await tick(10_000);
    expect(shown()).toBe(false);
    mockService.on(GET, () => unconfirmed({ snapshot: { locationId: 'loc_1' } }));
    await tick(600_000 + 1000 - 10_000 - 1);
    expect(reads()).toBe(1);
    await tick(1);
    expect(reads()).toBe(2);
    expect(shown()).toBe(true);
  });
});

describe('"Not now"', () => {
  it('keeps the prompt away for an hour', async () => {
    await mount();
    await tick(4000);
    await act(async () => button('Not now').click());
    await tick();
    expect(shown()).toBe(false);
    await act(async () => mockActive?.('active'));
    await tick(30 * 60_000);
    expect(reads()).toBe(2);
    expect(shown()).toBe(false);
    await tick(30 * 60_000);
    await act(async () => mockActive?.('active'));
    await tick();
    expect(shown()).toBe(true);
  });
});

describe('confirming', () => {
  it('preselects the current location only when it is one of the choices', async () => {
    mockService.on(GET, () => unconfirmed({ snapshot: { locationId: 'loc_gone', locationName: 'Old office' } }));
    await mount();
    await tick(4000);
    expect(document.body.textContent).toContain('If you don’t confirm, 911 calls use your saved location: Old office.');
    expect(button('I’m here — confirm').getAttribute('aria-disabled')).toBe('true');
    await act(async () => document.querySelector<HTMLElement>('[aria-label="Home office"]')!.click());
    await tick();
    expect(button('I’m here — confirm').getAttribute('aria-disabled')).not.toBe('true');
  });

  it('keeps the sheet open with the error when saving fails, and closes once it succeeds', async () => {
    mockService.on(GET, () => unconfirmed({ snapshot: { locationId: 'loc_1' } }));
    mockService.on(POST, () => {
      throw apiError(502, 'Location service unavailable', 'UPSTREAM');
    });
    await mount();
    await tick(4000);
    expect(document.querySelector('[aria-label="Austin office, 100 Congress Ave"]')?.getAttribute('aria-checked')).toBe('true');
    await act(async () => button('I’m here — confirm').click());
    await tick();
    expect(shown()).toBe(true);
    expect(document.body.textContent).toContain('Couldn’t save your location: Location service unavailable');

    mockService.on(POST, (body) => ({ success: true, data: body }));
    mockService.on(GET, () =>
      unconfirmed({
        source: 'orvik_confirmation_location',
        snapshot: { locationId: 'loc_1', expiresAt: new Date(NOW + 86_400_000).toISOString() },
      }),
    );
    await act(async () => button('I’m here — confirm').click());
    await tick();
    expect(mockService.callsOf(POST)).toEqual([{ locationId: 'loc_1' }, { locationId: 'loc_1' }]);
    expect(shown()).toBe(false);
  });
});
