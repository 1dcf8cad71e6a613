// The transfer screen's hold lifecycle, target checks and consult view, against a scripted telephony context.
import React, { act } from 'react';

import { infoAlert } from '../../ui/alerts';
import { click, flush, key, renderDom } from '../testing/screenSupport';
import type { ConsultState } from '../types';
import { filterDirectory, TransferScreen } from './TransferScreen';

jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
const mockRouter = { back: jest.fn(), canGoBack: jest.fn(() => true) };
jest.mock('expo-router', () => {
  const { useEffect } = jest.requireActual('react');
  return {
    get router() {
      return mockRouter;
    },
    useFocusEffect: (cb: () => void | (() => void)) => useEffect(cb, [cb]),
  };
});
const mockSip = {
  callState: 'established',
  pendingCall: null,
  isOnHold: true,
  consultState: 'idle' as ConsultState,
  consultRemoteParty: '',
  beginTransferHold: jest.fn(async () => undefined),
  endTransferHold: jest.fn(async () => undefined),
  blindTransfer: jest.fn(async (_t: string) => undefined),
  startConsult: jest.fn(async (_t: string) => undefined),
  cancelConsult: jest.fn(async () => undefined),
  completeAttendedTransfer: jest.fn(async () => true),
};
jest.mock('../SipProvider', () => ({ useSip: () => mockSip }));
jest.mock('../../session/request', () => ({
  request: jest.fn(async () => ({
    data: [
      { id: 'a', extension: '1002', displayName: 'Bob Stone', email: 'bob@acme.test' },
      { id: 'b', extension: '12' },
    ],
  })),
}));
jest.mock('../../ui/alerts', () => ({ ...jest.requireActual('../../ui/alerts'), infoAlert: jest.fn(), confirmAlert: jest.fn() }));

const zeroTimer = () => act(async () => void (await new Promise((r) => setTimeout(r, 5))));

beforeEach(async () => {
  await zeroTimer();
  jest.clearAllMocks();
  Object.assign(mockSip, { consultState: 'idle', consultRemoteParty: '', callState: 'established', isOnHold: true });
});

describe('transfer screen', () => {
  it('holds the caller once on opening and takes them off hold once on closing', async () => {
    const r = await renderDom(<TransferScreen />);
    expect(mockSip.beginTransferHold).toHaveBeenCalledTimes(1);
    expect(r.text()).toContain('Caller is on hold');
    await click(r.byLabel('Cancel transfer'));
    expect(mockRouter.back).toHaveBeenCalledTimes(1);
    await click(r.byLabel('Cancel transfer'));
    expect(mockRouter.back).toHaveBeenCalledTimes(1);
    await r.unmount();
    await zeroTimer();
    expect(mockSip.endTransferHold).toHaveBeenCalledTimes(1);
    expect(mockSip.cancelConsult).not.toHaveBeenCalled();
  });

  it.each([
    [['5', '5', '+'], '55+'],
    [['+', '4', '4'], '+44'],
    [['0', '+'], '0+'],
    [['+', '+'], '++'],
  ])('typing %j on the keyboard shows %p: "+" takes the place of the 0 the keypad types with it', async (keys, shown) => {
    const r = await renderDom(<TransferScreen />);
    for (const k of keys) await key(k);
    expect(r.byTestId('transfer-target')?.textContent).toBe(shown);
    await r.unmount();
  });

  it('holding the 0 key types "+" in place of the 0', async () => {
    const r = await renderDom(<TransferScreen />);
    await key('5');
    const zero = r.byTestId('dialpad-key-0')!;
    // the key's own long-press delay runs on the fake clock
    jest.useFakeTimers();
    try {
      // a mouse held down on the key past the long-press delay, then let go
      const mouse = (type: string) =>
        new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, buttons: type === 'mousedown' ? 1 : 0 });
      await act(async () => {
        zero.dispatchEvent(mouse('mousedown'));
        jest.advanceTimersByTime(900);
        zero.dispatchEvent(mouse('mouseup'));
      });
      expect(r.byTestId('transfer-target')?.textContent).toBe('5+');
    } finally {
      jest.useRealTimers();
      await r.unmount();
    }
  });

  it('refuses a target of fewer than three digits, typed or picked from the directory', async () => {
    const r = await renderDom(<TransferScreen />);
    await key('1');
    await key('2');
    expect(r.byTestId('transfer-target')?.textContent).toBe('12');
    expect(r.byLabel('Transfer call')?.getAttribute('aria-disabled')).toBe('true');
    await click(r.byLabel('Choose from directory'));
    await flush();
    await click(r.byLabel('Transfer 12, extension 12'));
    expect(infoAlert).toHaveBeenCalledWith('Invalid Target', 'Enter at least a 3-digit extension or phone number.');
    expect(mockSip.blindTransfer).not.toHaveBeenCalled();
    await r.unmount();
  });

  it('a blind transfer by Enter commits, leaves and does not release the hold afterwards', async () => {
    const r = await renderDom(<TransferScreen />);
    for (const k of ['1', '0', '0', '3']) await key(k);
    await key('Enter');
    await flush();
    expect(mockSip.blindTransfer).toHaveBeenCalledWith('1003');
    expect(mockRouter.back).toHaveBeenCalledTimes(1);
    await r.unmount();
    await zeroTimer();
    expect(mockSip.endTransferHold).not.toHaveBeenCalled();
  });

  it('shows a blind-transfer failure and stays with the caller held', async () => {
    mockSip.blindTransfer.mockRejectedValueOnce(new Error('Invalid transfer target'));
    const r = await renderDom(<TransferScreen />);
    for (const k of ['1', '0', '0', '3']) await key(k);
    await click(r.byLabel('Transfer call'));
    await flush();
    expect(infoAlert).toHaveBeenCalledWith('Transfer failed', 'Invalid transfer target');
    expect(mockRouter.back).not.toHaveBeenCalled();
    await r.unmount();
  });

  it('consults a directory pick, shows the consult view and leaves when the consult ends', async () => {
    const r = await renderDom(<TransferScreen />);
    await click(r.byLabel('Attended (warm) transfer'));
    await click(r.byLabel('Choose from directory'));
    await flush();
    await click(r.byLabel('Consult Bob Stone, extension 1002'));
    expect(mockSip.startConsult).toHaveBeenCalledWith('1002');
    Object.assign(mockSip, { consultState: 'ringing', consultRemoteParty: '1002' });
    await r.rerender(<TransferScreen />);
    expect(r.byTestId('consult-state')?.textContent).toBe('Ringing\u2026');
    expect(r.byLabel('Complete transfer')?.getAttribute('aria-disabled')).toBe('true');
    await click(r.byLabel('Cancel consult, return to primary call'));
    expect(mockSip.cancelConsult).toHaveBeenCalledTimes(1);
    Object.assign(mockSip, { consultState: 'idle', consultRemoteParty: '' });
    await r.rerender(<TransferScreen />);
    expect(mockRouter.back).toHaveBeenCalledTimes(1);
    await r.unmount();
  });

  it('a failed completion with the consult still up stays on the consult view', async () => {
    Object.assign(mockSip, { consultState: 'established', consultRemoteParty: '1002' });
    mockSip.completeAttendedTransfer.mockResolvedValueOnce(false);
    const r = await renderDom(<TransferScreen />);
    await click(r.byLabel('Complete transfer'));
    await flush();
    expect(mockRouter.back).not.toHaveBeenCalled();
    expect(r.text()).toContain('Attended Transfer');
    await r.unmount();
    await zeroTimer();
    expect(mockSip.cancelConsult).toHaveBeenCalledTimes(1);
  });

  it('a quick remount keeps the hold: the old screen releases nothing', async () => {
    const r = await renderDom(<TransferScreen key="first" />);
    // A new screen in the same commit (the route remounted) takes over the hold.
    await r.rerender(<TransferScreen key="second" />);
    await zeroTimer();
    expect(mockSip.endTransferHold).toHaveBeenCalledTimes(0);
    await r.unmount();
    await zeroTimer();
    expect(mockSip.endTransferHold).toHaveBeenCalledTimes(1);
  });
});

describe('directory filter', () => {
  const list = [
    { id: '1', extension: '1002', displayName: 'Bob Stone', email: 'bob@acme.test' },
    { id: '2', extension: '1010', displayName: 'Dana Ruiz' },
  ];
  it.each([
    ['', ['1002', '1010']],
    ['  ', ['1002', '1010']],
    ['bob', ['1002']],
    ['RUIZ', ['1010']],
    ['acme', ['1002']],
    ['10', ['1002', '1010']],
    [' bob', []],
  ])('%p → %p', (search, out) => {
    expect(filterDirectory(list, search).map((e) => e.extension)).toEqual(out);
  });
});
