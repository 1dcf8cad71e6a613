jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));
jest.mock('expo-router', () => ({ Stack: { Screen: () => null } }));

import React, { act } from 'react';

import { TransportFailure } from '../../session/request';
import { DIALOG_HOST_ID } from '../../ui/alerts';
import { renderDom, type Rendered } from '../../telephony/testing/screenSupport';
import { apiError, fakeService, settle, type FakeService } from '../testing/fakeService';

let mockService: FakeService;
jest.mock('../frame', () => ({ ...jest.requireActual('../frame'), request: (...args: unknown[]) => mockService.request(...args) }));

import { BlockedNumbersScreen } from './BlockedNumbersScreen';

const LIST = '/v2/portal/vorn/my/blocked-numbers';
let record: { numbers: string[]; blockEnabled: boolean; blockAnonymous: boolean };
let view: Rendered | null = null;

const text = () => document.body.textContent ?? '';
const dialog = () => document.getElementById(DIALOG_HOST_ID)?.textContent ?? '';
const switchInput = (label: string) => document.querySelector<HTMLInputElement>(`input[role="switch"][aria-label="${label}"]`)!;
const control = (label: string) =>
  [...document.querySelectorAll<HTMLElement>('[role="button"]')].find(
    (el) => el.textContent?.trim() === label || el.getAttribute('aria-label') === label,
  )!;

async function mount() {
  view = await renderDom(<BlockedNumbersScreen />);
  await settle();
}
async function type(value: string) {
  const input = document.querySelector<HTMLInputElement>('input[placeholder="(647) 555-1234"]')!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const press = async (el: HTMLElement) => {
  await act(async () => el.click());
  await settle();
};

beforeEach(() => {
  record = { numbers: ['16475550000'], blockEnabled: true, blockAnonymous: false };
  mockService = fakeService();
  mockService.on(`GET ${LIST}`, () => ({ success: true, data: { ...record, numbers: [...record.numbers] } }));
  mockService.on(`POST ${LIST}`, (b) => {
    record.numbers.push((b as { number: string }).number);
    return { success: true, data: record };
  });
  mockService.on(`PATCH ${LIST}/settings`, (b) => {
    Object.assign(record, b);
    return { success: true, data: record };
  });
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  document.getElementById(DIALOG_HOST_ID)?.remove();
});

describe('loading', () => {
  it.each<[string, Error, string, boolean]>([
    [
      'the service explains why (403, own code)',
      apiError(403, 'Call blocking is not part of your plan.', 'PLAN_FEATURE'),
      'Call blocking is not part of your plan.',
      false,
    ],
    ['a plain refusal (403 FORBIDDEN)', apiError(403, 'Forbidden', 'FORBIDDEN'), "Couldn't load your blocked numbers.", true],
    ['a server failure', apiError(500, 'HTTP 500'), "Couldn't load your blocked numbers.", true],
    ['no answer', new TransportFailure('TypeError: Failed to fetch', null, false, false), "Couldn't load your blocked numbers.", true],
  ])('%s', async (_name, error, banner, retry) => {
    mockService.on(`GET ${LIST}`, () => {
      throw error;
    });
    await mount();
    expect(document.querySelector('[data-testid="blocked-numbers-error"]')?.textContent).toContain(banner);
    expect(!!control('Retry loading blocked numbers')).toBe(retry);
    if (retry) {
      mockService.on(`GET ${LIST}`, () => ({ success: true, data: record }));
      await press(control('Retry loading blocked numbers'));
      expect(text()).toContain('+1 (647) 555-0000');
    }
  });

  it('warns while call blocking is off', async () => {
    record.blockEnabled = false;
    await mount();
    expect(text()).toContain('Blocking is turned off');
    expect(text()).toContain('Rejects calls that arrive with no caller ID. Takes effect once call blocking is on.');
    expect(text()).toContain('Off — your list is stored but never checked.');
  });
});

describe('adding', () => {
  it.each<[string, string, string | null]>([
    ['six digits', '555-123', 'Enter a full phone number, including the area code.'],
    ['sixteen digits', '1234567890123456', 'Enter a full phone number, including the area code.'],
    ['a number already listed, typed another way', '(647) 555-0000', 'That number is already on your list.'],
  ])('refuses %s without sending it', async (_name, typed, error) => {
    await mount();
    await type(typed);
    await press(control('Block Number'));
    expect(text()).toContain(error);
    expect(mockService.callsOf(`POST ${LIST}`)).toEqual([]);
  });

  it.each<[string, Error, string]>([
    ['a refusal with a message', apiError(400, 'Enter a valid phone number', 'INVALID_NUMBER'), 'Enter a valid phone number'],
    [
      'no answer',
      new TransportFailure('TypeError: Failed to fetch @ POST x', null, false, false),
      'Could not reach the server. Check your internet connection and try again.',
    ],
  ])('a failed addition (%s) alerts and keeps the list and the typed text', async (_name, error, message) => {
    mockService.on(`POST ${LIST}`, () => {
      throw error;
    });
    await mount();
    await type('647 555 1234');
    await press(control('Block Number'));
    expect(dialog()).toContain("Couldn't Block Number");
    expect(dialog()).toContain(message);
    expect(document.querySelector<HTMLInputElement>('input[placeholder="(647) 555-1234"]')!.value).toBe('647 555 1234');
    expect(text()).not.toContain('+1 (647) 555-1234');
  });
});

describe('the switches', () => {
  it('shows a slow change at once and puts it back with an alert when it fails', async () => {
    await mount();
    const release = mockService.hold(`PATCH ${LIST}/settings`);
    mockService.on(`PATCH ${LIST}/settings`, () => {
      throw apiError(500, 'HTTP 500');
    });
    await press(switchInput('Block anonymous callers'));
    expect(switchInput('Block anonymous callers').checked).toBe(true);
    expect(switchInput('Call blocking').disabled).toBe(true);
    release();
    await settle();
    expect(switchInput('Block anonymous callers').checked).toBe(false);
    expect(dialog()).toContain("Couldn't Save Setting");
    expect(mockService.callsOf(`PATCH ${LIST}/settings`)).toEqual([{ blockAnonymous: true }]);
  });
});

describe('removing', () => {
  it('once the number is unblocked, the field no longer says it is on the list, and blocking it again sends it', async () => {
    mockService.on(`DELETE ${LIST}/16475550000`, () => {
      record.numbers = [];
      return { success: true, data: record };
    });
    await mount();
    await type('(647) 555-0000');
    await press(control('Block Number'));
    expect(text()).toContain('That number is already on your list.');
    await press(control('Unblock +1 (647) 555-0000'));
    await press([...document.querySelectorAll<HTMLElement>(`#${DIALOG_HOST_ID} button`)].find((b) => b.textContent === 'Unblock')!);
    expect(text()).toContain('No blocked numbers');
    expect(text()).not.toContain('That number is already on your list.');
    expect(document.querySelector('[role="alert"]')).toBeNull();
    await press(control('Block Number'));
    expect(mockService.callsOf(`POST ${LIST}`)).toEqual([{ number: '16475550000' }]);
  });

  it('asks first and alerts when the removal fails', async () => {
    mockService.on(`DELETE ${LIST}/16475550000`, () => {
      throw apiError(404, 'Number is not blocked', 'NUMBER_NOT_BLOCKED');
    });
    await mount();
    await press(control('Unblock +1 (647) 555-0000'));
    expect(dialog()).toContain('+1 (647) 555-0000 will be removed from your block list.');
    const confirm = [...document.querySelectorAll<HTMLElement>(`#${DIALOG_HOST_ID} button`)].find((b) => b.textContent === 'Unblock')!;
    await press(confirm);
    expect(dialog()).toContain("Couldn't Unblock Number");
    expect(dialog()).toContain('Number is not blocked');
  });
});
