jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('expo-router', () => ({ Stack: { Screen: () => null } }));

import React, { act } from 'react';

import { DIALOG_HOST_ID } from '../../ui/alerts';
import { renderDom, type Rendered } from '../../telephony/testing/screenSupport';
import { apiError, fakeService, settle, type FakeService } from '../testing/fakeService';

let mockService: FakeService;
let mockUser: Record<string, unknown> | null;
jest.mock('../frame', () => ({
  ...jest.requireActual('../frame'),
  request: (...args: unknown[]) => mockService.request(...args),
  useAuth: () => ({ user: mockUser }),
}));

import { NotificationPrefsScreen } from './NotificationPrefsScreen';

const GET = 'GET /v2/portal/account/me/notification-prefs/effective';
const PUT = 'PUT /v2/portal/account/me/notification-prefs';
const cell = (enabled: boolean, push: boolean) => ({ enabled, channels: { qv_desktop: true, orvik_push: push, email: true } });
let answer: Record<string, unknown>;
let view: Rendered | null = null;

const text = () => document.body.textContent ?? '';
const dialog = () => document.getElementById(DIALOG_HOST_ID)?.textContent ?? '';
const push = (label: string) => document.querySelector<HTMLInputElement>(`input[role="switch"][aria-label="${label} push notifications"]`)!;

async function mount() {
  view = await renderDom(<NotificationPrefsScreen />);
  await settle();
}
const press = async (el: HTMLElement) => {
  await act(async () => el.click());
  await settle();
};

beforeEach(() => {
  mockUser = { id: 'usr_b', role: 'member', orgPermissions: [] };
  answer = {
    effective: {
      'vorn.missed_call': cell(false, true),
      'vorn.voicemail_received': cell(true, true),
      'vorn.fax_sent': cell(true, false),
      'billing.invoice_paid': cell(true, true),
    },
    userOverride: { 'vorn.missed_call': { enabled: false }, 'vorn.fax_sent': { channels: { orvik_push: false } } },
    orgDefaults: {},
    eligibility: {},
  };
  mockService = fakeService();
  mockService.on(GET, () => ({ success: true, data: answer }));
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  document.getElementById(DIALOG_HOST_ID)?.remove();
});

it('offers a retry when the preferences cannot be loaded', async () => {
  mockService.on(GET, () => {
    throw apiError(500, 'HTTP 500');
  });
  await mount();
  expect(document.querySelector('[data-testid="notification-prefs-error"]')?.textContent).toContain("Couldn't load preferences.");
  mockService.on(GET, () => ({ success: true, data: answer }));
  await press(document.querySelector<HTMLElement>('[aria-label="Retry loading notification preferences"]')!);
  expect(text()).toContain('VORN (VOICE)');
});

it.each<[string, Record<string, unknown>, boolean]>([
  ['a member without billing access', { role: 'member', orgPermissions: [] }, false],
  ['a member with billing access', { role: 'member', orgPermissions: ['access_billing'] }, true],
  ['an owner', { role: 'owner' }, true],
])('billing types for %s', async (_name, user, billing: boolean) => {
  mockUser = { id: 'usr_b', ...user };
  await mount();
  expect(text().includes('BILLING')).toBe(billing);
  expect(!!push('Invoice paid')).toBe(billing);
});

it('shows a type that is off altogether as off and not operable; a switch writes only its push channel, with every earlier override', async () => {
  mockService.on(PUT, (body) => ({ success: true, data: { ...answer, userOverride: body } }));
  await mount();
  const missed = push('Missed call');
  expect([missed.checked, missed.disabled]).toEqual([false, true]);
  // a press on it does nothing: no write, no change
  await press(missed);
  expect(mockService.callsOf(PUT)).toEqual([]);
  expect(push('Missed call').checked).toBe(false);

  expect([push('New voicemail').checked, push('New voicemail').disabled]).toEqual([true, false]);
  expect([push('Fax delivered').checked, push('Fax delivered').disabled]).toEqual([false, false]);
  await press(push('New voicemail'));
  await press(push('Fax delivered'));
  // never the type's enabled, which the service reads for its e-mail and desktop alerts too
  const earlier = { 'vorn.missed_call': { enabled: false }, 'vorn.fax_sent': { channels: { orvik_push: false } } };
  expect(mockService.callsOf(PUT)).toEqual([
    { ...earlier, 'vorn.voicemail_received': { channels: { orvik_push: false } } },
    { ...earlier, 'vorn.fax_sent': { channels: { orvik_push: true } } },
  ]);
});

it.each<[string, Error, string]>([
  ['with the service message', apiError(503, 'Preferences are being migrated.', 'MIGRATING'), 'Preferences are being migrated.'],
  ['without one', new Error(''), 'Could not save preference.'],
])('a failed save (%s) puts the switch back and alerts', async (_name, error, message) => {
  const release = mockService.hold(PUT);
  mockService.on(PUT, () => {
    throw error;
  });
  await mount();
  await press(push('New voicemail'));
  expect(push('New voicemail').checked).toBe(false);
  // every switch waits for the save
  expect(push('Fax delivered').disabled).toBe(true);
  release();
  await settle();
  expect(push('New voicemail').checked).toBe(true);
  expect(push('Fax delivered').disabled).toBe(false);
  expect(dialog()).toContain('Save Failed');
  expect(dialog()).toContain(message);
});
