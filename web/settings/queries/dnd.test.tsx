import AsyncStorage from '@react-native-async-storage/async-storage';
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
import React, { act } from 'react';

import { apiError, fakeService, settle as settleAnswers, type FakeService } from '../testing/fakeService';

let mockService: FakeService;
const mockUser = { id: 'usr_a', organizationId: 'org_acme' };
jest.mock('../frame', () => ({
  ...jest.requireActual('../frame'),
  request: (...args: unknown[]) => mockService.request(...args),
  getToken: async () => mockToken,
  useAuth: () => ({ user: mockUser }),
  onAppStateChange: (l: (s: string) => void) => {
    mockAppState.push(l);
    return () => undefined;
  },
}));
const mockAppState: ((s: string) => void)[] = [];
let mockToken: string | null = null;

import { DIALOG_HOST_ID } from '../../ui/alerts';
import { flush, renderDom, type Rendered } from '../../telephony/testing/screenSupport';
import { usePreferences } from '../../src/preferences';
import { __waitForPreferenceWrites } from '../../src/preferences/PreferencesProvider';
import { DND_LOCAL_ONLY_NOTICE, useServerDnd, useServerDndSync, type ServerDndState } from './dnd';

const EXT = '/v2/portal/vorn/my/extension';
const PATCH = 'PATCH /v2/portal/vorn/extensions/ext_1001/features';
const FLAG = '@orvik_dnd_migrated:ext_1001';

let state: ServerDndState;
let local: boolean | undefined;
function Probe() {
  state = useServerDnd();
  local = usePreferences().preferences.doNotDisturb;
  return null;
}

let server: boolean;
let view: Rendered | null = null;
const extension = () => ({ success: true, data: { id: 'ext_1001', userFeatures: { dndEnabled: server } } });
const dialog = () => document.getElementById(DIALOG_HOST_ID)?.textContent ?? '';

async function mount(): Promise<Rendered> {
  view = await renderDom(<Probe />);
  await settle();
  return view;
}
async function settle() {
  await settleAnswers();
  await act(async () => {
    await __waitForPreferenceWrites();
  });
  await flush();
}
async function storedPrefs(doc: Record<string, unknown>) {
  await AsyncStorage.setItem('@orvik_preferences', JSON.stringify(doc));
}

beforeEach(async () => {
  mockToken = null;
  // the listeners of hooks mounted by earlier tests
  mockAppState.length = 0;
  await AsyncStorage.clear();
  mockService = fakeService();
  server = false;
  mockService.on(`GET ${EXT}`, extension);
  mockService.on(PATCH, (body) => {
    server = (body as { dndEnabled: boolean }).dndEnabled;
    return { success: true, data: {} };
  });
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  document.getElementById(DIALOG_HOST_ID)?.remove();
});

describe('reconciliation on mount', () => {
  it('server on, local off, first run: the device follows the server without writing to it', async () => {
    server = true;
    await mount();
    expect(local).toBe(true);
    expect(state).toMatchObject({ enabled: true, serverBacked: true });
    expect(await AsyncStorage.getItem(FLAG)).toBe('1');
    expect(mockService.callsOf(PATCH)).toEqual([]);
  });

  it('local on, server off, no flag: pushes "on" up once and stores the flag', async () => {
    await storedPrefs({ doNotDisturb: true });
    await mount();
    expect(mockService.callsOf(PATCH)).toEqual([{ dndEnabled: true }]);
    expect(await AsyncStorage.getItem(FLAG)).toBe('1');
    expect(state.enabled).toBe(true);
    expect(local).toBe(true);
  });

  it('a failed migration keeps this device quiet, tells the user once and tries again on the next mount', async () => {
    await storedPrefs({ doNotDisturb: true });
    mockService.on(PATCH, () => {
      throw apiError(500, 'HTTP 500');
    });
    await mount();
    expect(local).toBe(true);
    expect(state).toMatchObject({ enabled: true, serverBacked: false });
    expect(dialog()).toContain(DND_LOCAL_ONLY_NOTICE);
    expect(await AsyncStorage.getItem(FLAG)).toBeNull();
    await view!.unmount();
    view = null;
    await mount();
    expect(mockService.callsOf(PATCH)).toHaveLength(2);
  });

  it('local on, server off, flag stored: the server wins', async () => {
    await storedPrefs({ doNotDisturb: true });
    await AsyncStorage.setItem(FLAG, '1');
    await mount();
    expect(local).toBe(false);
    expect(mockService.callsOf(PATCH)).toEqual([]);
  });

  it('leaves the server alone while the preferences hold another account', async () => {
    await storedPrefs({ doNotDisturb: true, accountScopeKey: 'usr_b:org_acme' });
    await mount();
    expect(mockService.callsOf(PATCH)).toEqual([]);
    expect(state.serverBacked).toBe(false);
    expect(local).toBe(true);
  });
});

describe('toggling', () => {
  it('a toggle made while the extension loads is applied when it arrives', async () => {
    const release = mockService.hold(`GET ${EXT}`);
    await mount();
    await act(async () => state.setEnabled(true));
    await settle();
    expect(local).toBe(true);
    release();
    await settle();
    expect(mockService.callsOf(PATCH)).toEqual([{ dndEnabled: true }]);
    expect(state).toMatchObject({ enabled: true, serverBacked: true });
  });

  it.each([
    [
      'the service refuses with its own text',
      apiError(403, 'Do Not Disturb is managed by your administrator', 'DND_LOCKED'),
      'Do Not Disturb is managed by your administrator',
    ],
    ['a bare 500', apiError(500, 'HTTP 500'), 'Please try again.'],
    [
      'no answer at all',
      new (jest.requireActual('../../session/request').TransportFailure)('TypeError: Failed to fetch @ PATCH x', null, false, false),
      'Could not reach the server. Check your internet connection and try again.',
    ],
  ])('a failed toggle (%s) alerts and returns to the value before it', async (_name, error, message) => {
    await mount();
    expect(state).toMatchObject({ enabled: false, serverBacked: true });
    mockService.on(PATCH, () => {
      throw error;
    });
    await act(async () => state.setEnabled(true));
    await settle();
    expect(dialog()).toContain("Couldn't change Do Not Disturb");
    expect(dialog()).toContain(message);
    expect(state.enabled).toBe(false);
    expect(local).toBe(false);
  });

  it('a failed write of the value already shown leaves it as it was, not its opposite', async () => {
    server = true;
    await mount();
    mockService.on(PATCH, () => {
      throw apiError(503, 'HTTP 503');
    });
    await act(async () => state.setEnabled(true));
    await settle();
    expect(dialog()).toContain('Please try again.');
    expect(state.enabled).toBe(true);
    expect(local).toBe(true);
  });

  it('a successful toggle writes the server and the device', async () => {
    await mount();
    await act(async () => state.setEnabled(true));
    await settle();
    expect(mockService.callsOf(PATCH)).toEqual([{ dndEnabled: true }]);
    expect(state.enabled).toBe(true);
    expect(local).toBe(true);
    expect(dialog()).toBe('');
  });
});

describe('the tab frame and the More screen, each with its hook', () => {
  let more: ServerDndState | null = null;
  function TabFrame({ withMore }: { withMore: boolean }) {
    useServerDndSync();
    local = usePreferences().preferences.doNotDisturb;
    return withMore ? <More /> : null;
  }
  function More() {
    more = useServerDnd();
    return null;
  }
  beforeEach(() => {
    more = null;
  });

  it('migrate once between them; More shows do-not-disturb on while the migration runs and after it failed, as the line refuses calls', async () => {
    await storedPrefs({ doNotDisturb: true });
    const release = mockService.hold(PATCH);
    mockService.on(PATCH, () => {
      throw apiError(503, 'HTTP 503');
    });
    view = await renderDom(<TabFrame withMore={false} />);
    await settle();
    expect(mockService.callsOf(PATCH)).toHaveLength(1);
    // More opened while the tab frame's migration is in flight
    await view.rerender(<TabFrame withMore />);
    await settle();
    expect(more).toMatchObject({ enabled: true, serverBacked: false, isSaving: true });
    expect(mockService.callsOf(PATCH)).toHaveLength(1);

    release();
    await settle();
    expect(more).toMatchObject({ enabled: true, serverBacked: false, isSaving: false });
    expect(local).toBe(true);
    expect(dialog()).toContain(DND_LOCAL_ONLY_NOTICE);
    document.getElementById(DIALOG_HOST_ID)?.remove();

    // leaving More and opening it again in the same session: no second migration, no second notice
    await view.rerender(<TabFrame withMore={false} />);
    await settle();
    await view.rerender(<TabFrame withMore />);
    await settle();
    expect(more).toMatchObject({ enabled: true, serverBacked: false });
    expect(mockService.callsOf(PATCH)).toHaveLength(1);
    expect(dialog()).toBe('');
  });

  it('a toggle on More while the migration runs reaches the server once the migration went through', async () => {
    await storedPrefs({ doNotDisturb: true });
    const release = mockService.hold(PATCH);
    view = await renderDom(<TabFrame withMore />);
    await settle();
    expect(more).toMatchObject({ enabled: true, serverBacked: false });
    await act(async () => more!.setEnabled(false));
    await settle();
    // the device goes quiet no more at once
    expect(local).toBe(false);
    expect(more!.enabled).toBe(false);
    release();
    await settle();
    expect(mockService.callsOf(PATCH)).toEqual([{ dndEnabled: true }, { dndEnabled: false }]);
    expect(more).toMatchObject({ enabled: false, serverBacked: true });
    expect(local).toBe(false);
    expect(server).toBe(false);
  });
});

describe('useServerDndSync', () => {
  function Sync() {
    useServerDndSync();
    local = usePreferences().preferences.doNotDisturb;
    return null;
  }

  it('reconciles while mounted and reads the server flag again on every return to the app', async () => {
    view = await renderDom(<Sync />);
    await settle();
    expect(mockService.callsOf(`GET ${EXT}`)).toHaveLength(1);
    // Another phone of the user turns do-not-disturb on.
    server = true;
    await act(async () => mockAppState.forEach((l) => l('background')));
    await settle();
    expect(mockService.callsOf(`GET ${EXT}`)).toHaveLength(1);
    await act(async () => mockAppState.forEach((l) => l('active')));
    await settle();
    expect(mockService.callsOf(`GET ${EXT}`)).toHaveLength(2);
    expect(local).toBe(true);
  });

  it("discards a record fetched with another organisation's token and keeps the last one", async () => {
    const b64 = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, '');
    function Both() {
      useServerDndSync();
      state = useServerDnd();
      return null;
    }
    server = true;
    view = await renderDom(<Both />);
    await settle();
    expect(state).toMatchObject({ enabled: true, serverBacked: true });
    // Mid organisation switch: the token already names the other organisation.
    mockToken = `${b64({ alg: 'HS256' })}.${b64({ sub: 'usr_a', orgId: 'org_birch' })}.sig`;
    server = false;
    await act(async () => mockAppState.forEach((l) => l('active')));
    await settle();
    expect(mockService.callsOf(`GET ${EXT}`).length).toBeGreaterThan(1);
    expect(state).toMatchObject({ enabled: true, serverBacked: true });
  });
});
