// The session gate and the dial-link opener together, over a stand-in router that keeps a plain
// stack (push adds a route, replace swaps the top one): a link held while signed out must still be
// on top once the gate has put the user where the session says.
import React, { useSyncExternalStore } from 'react';
import { act } from 'react';

import { renderDom } from '../ui/testing/testDom';

type Route = string | { pathname: string; params: Record<string, string> };

const mockNav = (() => {
  let stack: Route[] = ['/'];
  const listeners = new Set<() => void>();
  const emit = () => listeners.forEach((l) => l());
  const path = (r: Route) => (typeof r === 'string' ? r : `${r.pathname}?to=${r.params.to}&n=${r.params.n}`);
  let segments: string[] = [];
  const refresh = () => {
    const top = path(stack[stack.length - 1]).split('?')[0];
    segments = top.split('/').filter(Boolean);
  };
  refresh();
  return {
    reset(start: string) {
      stack = [start];
      refresh();
    },
    top: () => path(stack[stack.length - 1]),
    router: {
      push: (r: Route) => {
        stack = [...stack, r];
        refresh();
        emit();
      },
      replace: (r: Route) => {
        stack = [...stack.slice(0, -1), r];
        refresh();
        emit();
      },
    },
    subscribe: (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    segments: () => segments,
  };
})();

let mockAuth = { user: null as null | { id: string }, isLoading: true, sessionOffline: false };
const mockAuthListeners = new Set<() => void>();
function setAuth(next: Partial<typeof mockAuth>) {
  mockAuth = { ...mockAuth, ...next };
  mockAuthListeners.forEach((l) => l());
}

jest.mock('expo-router', () => ({
  useSegments: () => require('react').useSyncExternalStore(mockNav.subscribe, mockNav.segments),
  useRouter: () => mockNav.router,
  useRootNavigationState: () => ({ key: 'root' }),
}));
jest.mock('../session/AuthProvider', () => ({
  useAuth: () =>
    require('react').useSyncExternalStore(
      (l: () => void) => {
        mockAuthListeners.add(l);
        return () => mockAuthListeners.delete(l);
      },
      () => mockAuth,
    ),
}));
// The frame reaches telephony through its index, which brings in the network view: the library's jest stand-in.
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../src/telemetry/breadcrumbs', () => ({ addBreadcrumb: jest.fn() }));

import { holdSignIn, releaseSignInHold } from '../session/signInHold';
import { frameDialLinks } from './dialLinkOpener';
import { SessionGate } from './SessionGate';

function Frame() {
  // the dial-link opener's open: push the link's dialpad
  useSyncExternalStore(mockNav.subscribe, mockNav.segments);
  return <SessionGate />;
}

const ALICE = { id: 'u1' };
const link = (counterText: string, to: string) => `/(tabs)/calls/dialpad?to=${to}&n=${counterText}`;

beforeAll(() =>
  frameDialLinks.setOpen((l, n) => mockNav.router.push({ pathname: '/(tabs)/calls/dialpad', params: { to: l, n: String(n) } })),
);

describe('a held dial link wins over the session gate', () => {
  it('opens the link held while signed out once the user signs in', async () => {
    mockNav.reset('/');
    setAuth({ user: null, isLoading: true });
    const view = await renderDom(<Frame />);
    await act(async () => setAuth({ isLoading: false }));
    expect(mockNav.top()).toBe('/(auth)/login');
    frameDialLinks.onLink('tel:+15551234567');
    expect(mockNav.top()).toBe('/(auth)/login');
    await act(async () => setAuth({ user: ALICE }));
    expect(mockNav.top()).toBe(link('1', 'tel:+15551234567'));
    // signed in and in place: the next link opens at once, with the next counter
    await act(async () => frameDialLinks.onLink('tel:555'));
    expect(mockNav.top()).toBe(link('2', 'tel:555'));
    await act(async () => setAuth({ user: null }));
    expect(mockNav.top()).toBe('/(auth)/login');
    view.unmount();
  });

  it('opens a link that arrived before the stored session was restored', async () => {
    mockNav.reset('/');
    setAuth({ user: null, isLoading: true });
    const view = await renderDom(<Frame />);
    frameDialLinks.onLink('sip:bob@acme.test');
    await act(async () => setAuth({ user: ALICE, isLoading: false }));
    expect(mockNav.top()).toBe(link('3', 'sip:bob@acme.test'));
    view.unmount();
  });

  it('keeps the link while the new MFA set-up shows its backup codes', async () => {
    mockNav.reset('/(auth)/login');
    setAuth({ user: null, isLoading: false });
    const view = await renderDom(<Frame />);
    frameDialLinks.onLink('tel:777');
    holdSignIn(['code-1']);
    await act(async () => setAuth({ user: ALICE }));
    expect(mockNav.top()).toBe('/(auth)/login');
    await act(async () => releaseSignInHold());
    expect(mockNav.top()).toBe(link('4', 'tel:777'));
    view.unmount();
  });
});
