import AsyncStorage from '@react-native-async-storage/async-storage';
import React, { act } from 'react';

import { request } from '../../session/request';
import { infoAlert } from '../../ui/alerts';
import type { SipStatus } from '../types';
import { filterContacts, contactInitials } from '../directory/contacts';
import { ContactsScreen } from './ContactsScreen';
import { click, flush, newQueryClient, renderDom } from '../testing/screenSupport';

jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
const mockSip = {
  sipStatus: 'registered' as SipStatus,
  makeCall: jest.fn(async (_n: string) => undefined),
  isOtherTabActive: false,
  takeOverRegistration: jest.fn(),
};
jest.mock('../SipProvider', () => ({
  useSipFields: (...keys: string[]) => Object.fromEntries(keys.map((k) => [k, (mockSip as Record<string, unknown>)[k]])),
}));
jest.mock('../media/callAudio', () => ({ showMicBlockedAlert: jest.fn() }));
jest.mock('../line/tabLeader', () => ({ promptUseHereIfOtherTab: () => false }));
jest.mock('../../session/request', () => ({ request: jest.fn() }));
jest.mock('../../ui/alerts', () => ({ infoAlert: jest.fn(), confirmAlert: jest.fn(), optionsAlert: jest.fn() }));

const DIR = [
  { id: '1', extension: '1001', displayName: 'Alice Mary Smith' },
  { id: '2', extension: '1002', displayName: 'Bob' },
  { id: '3', extension: '2001' },
];

// The query cache notifies on a zero-delay timer: turns of the timer queue, not a span of time, let
// it and the renders it causes run, however slow the machine.
async function settle() {
  for (let turn = 0; turn < 5; turn++)
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  await flush();
}

async function type(input: HTMLInputElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

beforeEach(async () => {
  jest.clearAllMocks();
  await AsyncStorage.clear();
  (request as jest.Mock).mockResolvedValue({ data: DIR });
});

describe('contacts screen', () => {
  it('reads the directory again on pull-to-refresh', async () => {
    const r = await renderDom(<ContactsScreen />);
    await settle();
    const asked = (request as jest.Mock).mock.calls.length;
    const key = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
    act(() => {
      r.byTestId('pull-to-refresh')!.dispatchEvent(key);
    });
    await settle();
    expect(key.defaultPrevented).toBe(true);
    expect((request as jest.Mock).mock.calls.length).toBe(asked + 1);
  });

  it('lists the directory, filters by search, stars and dials an extension', async () => {
    const r = await renderDom(<ContactsScreen />);
    await settle();
    expect(r.text()).toContain('Alice Mary Smith');
    expect(r.text()).toContain('Extension 2001');
    expect(r.text()).toContain('Ext. 1002');
    const search = r.container.querySelector('input[placeholder="Search by name or extension"]') as HTMLInputElement;
    await type(search, 'zzz');
    expect(r.byTestId('contacts-empty')?.textContent).toBe('No results for \u201Czzz\u201D');
    await type(search, '');
    await click(r.byLabel('Add Bob to favorites'));
    expect(r.byLabel('Remove Bob from favorites')?.getAttribute('aria-pressed')).toBe('true');
    expect(r.byLabel('Add Alice Mary Smith to favorites')?.getAttribute('aria-pressed')).toBe('false');
    await click(r.container.querySelectorAll('[role="tab"]')[1]);
    expect(r.text()).not.toContain('Alice Mary Smith');
    await click(r.byLabel('Call Bob'));
    expect(mockSip.makeCall).toHaveBeenCalledWith('1002');
    await r.unmount();
  });

  it('shows the favourites hint when nothing is starred', async () => {
    const r = await renderDom(<ContactsScreen />);
    await settle();
    const tabs = r.container.querySelectorAll('[role="tab"]');
    await click(tabs[1]);
    expect(r.byTestId('contacts-empty')?.textContent).toBe('No favorites yet \u2014 star a contact to add it here.');
    await r.unmount();
  });

  it('offers a retry when the directory cannot load', async () => {
    (request as jest.Mock).mockRejectedValueOnce(new Error('down'));
    const r = await renderDom(<ContactsScreen />);
    await settle();
    expect(r.text()).toContain('Could Not Load Directory');
    expect(r.container.querySelector('input')).toBeNull();
    await click(r.byLabel('Try again'));
    await settle();
    expect(r.text()).toContain('Alice Mary Smith');
    await r.unmount();
  });

  it('keeps the loaded list when a background refetch fails', async () => {
    const client = newQueryClient();
    const r = await renderDom(<ContactsScreen />, client);
    await settle();
    (request as jest.Mock).mockRejectedValueOnce(new Error('down'));
    await act(async () => {
      await client.refetchQueries().catch(() => undefined);
    });
    await settle();
    expect(r.text()).not.toContain('Could Not Load Directory');
    expect(r.text()).toContain('Alice Mary Smith');
    await r.unmount();
  });

  it("two quick presses of a row's call button place one call attempt", async () => {
    let answer: () => void = () => undefined;
    mockSip.makeCall.mockImplementationOnce(() => new Promise<undefined>((resolve) => (answer = () => resolve(undefined))));
    const r = await renderDom(<ContactsScreen />);
    await settle();
    await click(r.byLabel('Call Bob'));
    await click(r.byLabel('Call Bob'));
    await act(async () => answer());
    await flush();
    expect(mockSip.makeCall).toHaveBeenCalledTimes(1);
    // settled: the next press calls again
    await click(r.byLabel('Call Bob'));
    expect(mockSip.makeCall).toHaveBeenCalledTimes(2);
    await r.unmount();
  });

  it('reports a refused call and stays quiet on a cancelled one', async () => {
    const r = await renderDom(<ContactsScreen />);
    await settle();
    mockSip.makeCall.mockRejectedValueOnce(new Error('A call is already active'));
    await click(r.byLabel('Call Bob'));
    expect(infoAlert).toHaveBeenCalledWith('Call failed', 'A call is already active');
    mockSip.makeCall.mockRejectedValueOnce(Object.assign(new Error('Call cancelled'), { dialCancelled: true }));
    await click(r.byLabel('Call Bob'));
    expect(infoAlert).toHaveBeenCalledTimes(1);
    await r.unmount();
  });
});

it('filters and makes initials as the row shows them', () => {
  const fav = (n: string) => n === '2001';
  expect(filterContacts(DIR, 'favorites', '', fav).map((e) => e.id)).toEqual(['3']);
  expect(filterContacts(DIR, 'directory', ' SMITH ', fav).map((e) => e.id)).toEqual(['1']);
  expect(filterContacts(DIR, 'directory', '100', fav).map((e) => e.id)).toEqual(['1', '2']);
  expect(DIR.map(contactInitials)).toEqual(['AS', 'BO', '20']);
});
