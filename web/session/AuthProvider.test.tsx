import AsyncStorage from '@react-native-async-storage/async-storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook } from '@testing-library/react-native/pure';
import React from 'react';

import { fakeShell, installFetch, jwt, type FakeAnswer, type SeenRequest } from './testing/sessionSupport';

const mockPrefs = { isLoaded: true, setAccountScope: jest.fn(), clearAccountData: jest.fn() };

jest.mock('./frame', () => ({
  isDesktopShell: jest.fn(() => true),
  shellInvoke: jest.fn(),
  buildConfig: { apiOrigin: 'https://api.test' },
  usePreferences: () => mockPrefs,
  identifyForTelemetry: jest.fn(),
  traceLaunch: jest.fn(),
  requestPermission: jest.fn(async () => 'granted'),
}));
jest.mock('./telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), clearTelemetryUser: jest.fn() }));
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));
type AppStateListener = (state: 'active' | 'background') => void;
jest.mock('./appState', () => {
  const listeners = new Set<AppStateListener>();
  return {
    listeners,
    currentAppState: () => 'active',
    onAppStateChange: (l: AppStateListener) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
});
jest.mock('./orgSwitchBridge', () => ({
  isCallActiveNow: jest.fn(() => false),
  registerOrgSwitchBridge: jest.fn(),
}));

import * as frame from './frame';
const mockAppListeners: Set<(s: 'active' | 'background') => void> = require('./appState').listeners;
import * as router from './orgSwitchBridge';
import { AuthProvider, useAuth } from './AuthProvider';
import { __resetApiForTests } from './request';
import { __resetTokenStorageForTests, getToken, setRefreshToken, setToken } from './tokenStorage';

const ALICE = { id: 'u1', organizationId: 'org_acme', email: 'alice@acme.test', subscribedProducts: ['vorn'] };
const session = (user: object = ALICE): FakeAnswer => ({
  body: {
    success: true,
    data: {
      user,
      availableOrganizations: [
        { orgId: 'org_acme', name: 'Acme' },
        { orgId: 'org_birch', name: 'Birch' },
      ],
    },
  },
});

let shell: ReturnType<typeof fakeShell>;
let queryClient: QueryClient;

async function mount() {
  queryClient = new QueryClient();
  const wrapper = ({ children }: { children: React.ReactNode }) => (
    <QueryClientProvider client={queryClient}>
      <AuthProvider>{children}</AuthProvider>
    </QueryClientProvider>
  );
  const hook = renderHook(() => useAuth(), { wrapper });
  await act(async () => {
    await jest.advanceTimersByTimeAsync(0);
  });
  return hook;
}

async function advance(ms: number) {
  await act(async () => {
    await jest.advanceTimersByTimeAsync(ms);
  });
}

async function storeTokens() {
  await setToken('access-1');
  await setRefreshToken('refresh-1');
  __resetTokenStorageForTests(); // as after a restart: the values live in the keychain only
}

beforeEach(async () => {
  jest.useFakeTimers({ now: 0, doNotFake: ['setImmediate', 'nextTick', 'queueMicrotask'] });
  jest.spyOn(console, 'warn').mockImplementation(() => undefined);
  __resetApiForTests();
  __resetTokenStorageForTests();
  shell = fakeShell();
  (frame.shellInvoke as jest.Mock).mockImplementation(shell.invoke);
  mockPrefs.setAccountScope.mockClear();
  mockPrefs.clearAccountData.mockClear();
  (router.isCallActiveNow as jest.Mock).mockReturnValue(false);
  await AsyncStorage.clear();
});

afterEach(async () => {
  jest.useRealTimers();
  await cleanup();
});

describe('restore at start', () => {
  it.each<[string, (req: SeenRequest) => FakeAnswer, { signedIn: boolean; offline: boolean; tokensKept: boolean }]>([
    [
      'a valid session signs in',
      (r) => (r.path.endsWith('/session') ? session() : { status: 404 }),
      { signedIn: true, offline: false, tokensKept: true },
    ],
    [
      'a 401 whose refresh is refused signs out',
      (r) =>
        r.path.endsWith('/refresh') ? { status: 400, body: { code: 'REFRESH_INVALID' } } : { status: 401, body: { code: 'TOKEN_EXPIRED' } },
      { signedIn: false, offline: false, tokensKept: false },
    ],
    ['a 500 with stored tokens waits offline', () => ({ status: 500, body: {} }), { signedIn: false, offline: true, tokensKept: true }],
    ['no network with stored tokens waits offline', () => ({ networkError: true }), { signedIn: false, offline: true, tokensKept: true }],
  ])('%s', async (_name, route, expected) => {
    await storeTokens();
    installFetch(route);
    const { result } = await mount();
    await advance(30000);
    expect(result.current.isLoading).toBe(false);
    expect(result.current.isAuthenticated).toBe(expected.signedIn);
    expect(result.current.sessionOffline).toBe(expected.offline);
    expect(shell.keychain.has('orvik_refresh_token')).toBe(expected.tokensKept);
    if (result.current.isAuthenticated) expect(mockPrefs.setAccountScope).toHaveBeenLastCalledWith('u1:org_acme');
  });

  it('without stored tokens signs out for the run without touching the keychain or the preferences', async () => {
    const net = installFetch(() => ({ networkError: true }));
    const { result } = await mount();
    expect(result.current.isLoading).toBe(false);
    expect(result.current.sessionOffline).toBe(false);
    expect(result.current.isAuthenticated).toBe(false);
    expect(net.seen).toHaveLength(0);
    expect(shell.calls.filter((c) => c.cmd === 'secret_delete')).toHaveLength(0);
    expect(mockPrefs.clearAccountData).not.toHaveBeenCalled();
    expect(mockPrefs.setAccountScope).toHaveBeenLastCalledWith(null);
  });

  it('climbs the offline ladder, also while hidden, and retries at once on return', async () => {
    await storeTokens();
    let online = false;
    const net = installFetch(() => (online ? session() : { networkError: true }));
    const { result } = await mount();
    // each cold restore makes three quick attempts (250 ms apart) before it waits
    const restoreStarts = () =>
      net.seen
        .filter((r) => r.path.endsWith('/session'))
        .filter((_, i) => i % 3 === 0)
        .map((r) => r.at);
    await advance(1000);
    expect(result.current.sessionOffline).toBe(true);
    act(() => mockAppListeners.forEach((l) => l('background')));
    await advance(5500 + 15500 + 30500 + 60500 + 60500);
    const starts = restoreStarts();
    expect(starts.slice(1).map((t, i) => t - starts[i])).toEqual([5500, 15500, 30500, 60500, 60500]);
    expect(result.current.isAuthenticated).toBe(false);

    online = true;
    act(() => mockAppListeners.forEach((l) => l('active')));
    await advance(0);
    expect(result.current.isAuthenticated).toBe(true);
    expect(result.current.sessionOffline).toBe(false);
  });

  it('a sign-out during a running restore wins', async () => {
    await storeTokens();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    installFetch(async (r) => {
      if (r.path.endsWith('/session')) {
        await gate;
        return session();
      }
      return { body: { success: true } };
    });
    const { result } = await mount();
    await act(async () => {
      await result.current.logout();
    });
    release();
    await advance(100);
    expect(result.current.isAuthenticated).toBe(false);
    expect(shell.keychain.size).toBe(0);
  });
});

describe('interactive sign-in', () => {
  it.each([
    ['tokens in data', { token: 'a2', refreshToken: 'r2' }],
    ['tokens nested in data.tokens', { tokens: { token: 'a2', refreshToken: 'r2' } }],
  ])('verifyMfa stores %s', async (_n, tokens) => {
    installFetch((r) =>
      r.path.endsWith('/2fa/verify') ? { body: { success: true, data: { user: ALICE, ...tokens } } } : { networkError: true },
    );
    const { result } = await mount();
    await act(async () => {
      await result.current.verifyMfa('temp', '123456');
    });
    expect(result.current.isAuthenticated).toBe(true);
    expect(shell.keychain.get('orvik_jwt_token')).toBe('a2');
    expect(shell.keychain.get('orvik_refresh_token')).toBe('r2');
  });

  it('refuses a verification answer that carries no token', async () => {
    installFetch(() => ({ body: { success: true, data: { user: ALICE } } }));
    const { result } = await mount();
    await expect(act(() => result.current.verifyMfa('temp', '123456'))).rejects.toThrow('Verification failed');
    expect(result.current.isAuthenticated).toBe(false);
  });

  it('login reports the MFA steps and completeMfaSetup signs in before returning the codes', async () => {
    installFetch((r) => {
      if (r.path.endsWith('/mobile/login')) return { body: { success: true, data: { requiresMfaSetup: true, tempToken: 't1' } } };
      return { body: { success: true, data: { user: ALICE, token: 'a3', refreshToken: 'r3', backupCodes: ['c1', 'c2'] } } };
    });
    const { result } = await mount();
    let outcome: unknown;
    await act(async () => {
      outcome = await result.current.login('alice@acme.test', 'pw');
    });
    expect(outcome).toEqual({ status: 'mfa_setup_required', tempToken: 't1' });
    let codes: string[] = [];
    await act(async () => {
      codes = await result.current.completeMfaSetup('t1', 'SECRET', '123456');
    });
    expect(codes).toEqual(['c1', 'c2']);
    expect(result.current.isAuthenticated).toBe(true);
    expect(await AsyncStorage.getItem('orvik:notification-permission-requested')).toBe('1');
  });
});

describe('organisation switch, sign-out and deletion', () => {
  async function signedIn(route: (r: SeenRequest) => FakeAnswer | undefined = () => undefined) {
    await storeTokens();
    const net = installFetch((r) => route(r) ?? (r.path.endsWith('/session') ? session() : { body: { success: true } }));
    const hook = await mount();
    expect(hook.result.current.isAuthenticated).toBe(true);
    return { ...hook, net };
  }

  it('refuses to switch during a call without any request', async () => {
    const { result, net } = await signedIn();
    const before = net.seen.length;
    (router.isCallActiveNow as jest.Mock).mockReturnValue(true);
    await expect(act(() => result.current.switchOrg('org_birch'))).rejects.toMatchObject({
      name: 'OrgSwitchError',
      code: 'call-active',
      message: 'Finish your call before switching organization.',
    });
    expect(net.seen).toHaveLength(before);
  });

  it('switches: new token stored, user and scope follow, cache cleared', async () => {
    const birchToken = jwt({ sub: 'u1', orgId: 'org_birch' });
    const { result } = await signedIn((r) => {
      if (r.path.endsWith('/switch-organization')) return { body: { success: true, data: { token: birchToken } } };
      if (r.path.endsWith('/session') && r.headers.Authorization === `Bearer ${birchToken}`)
        return session({ ...ALICE, organizationId: 'org_birch' });
      return undefined;
    });
    queryClient.setQueryData(['sms', 'list'], [1]);
    await act(() => result.current.switchOrg('org_birch'));
    expect(result.current.user?.organizationId).toBe('org_birch');
    expect(await getToken()).toBe(birchToken);
    expect(mockPrefs.setAccountScope).toHaveBeenCalledWith('u1:org_birch');
    expect(queryClient.getQueryData(['sms', 'list'])).toBeUndefined();
  });

  it('follows a refreshed token minted for another organisation', async () => {
    const birchToken = jwt({ sub: 'u1', orgId: 'org_birch' });
    let sessionAsked = 0;
    const { result } = await signedIn((r) => {
      if (r.path === '/v2/portal/vorn/x')
        return r.headers.Authorization === `Bearer ${birchToken}` ? { body: {} } : { status: 401, body: {} };
      if (r.path.endsWith('/refresh')) return { body: { token: birchToken } };
      if (r.path.endsWith('/session')) {
        sessionAsked += 1;
        return session(sessionAsked > 1 ? { ...ALICE, organizationId: 'org_birch' } : ALICE);
      }
      return undefined;
    });
    await act(async () => {
      await require('./request').request('/v2/portal/vorn/x');
      await jest.advanceTimersByTimeAsync(10);
    });
    expect(result.current.user?.organizationId).toBe('org_birch');
    expect(result.current.isSwitchingOrg).toBe(false);
  });

  it.each(['logout', 'deleteAccount'] as const)('%s clears tokens, account data, scoped keys and buffered call pushes', async (op) => {
    const { result } = await signedIn();
    await AsyncStorage.setItem('sms:pinned_conversations:u1:org_acme', '["c1"]');
    await AsyncStorage.setItem('@orvik/missed-calls-seen-at:u1:org_acme', '1');
    await AsyncStorage.setItem('orvik:fcm-call:kv1-1736089200.42', '{"receivedAt":1}');
    await act(() => result.current[op]());
    await act(async () => {
      await jest.advanceTimersByTimeAsync(0);
    });
    expect(result.current.isAuthenticated).toBe(false);
    expect(shell.keychain.size).toBe(0);
    expect(mockPrefs.clearAccountData).toHaveBeenCalled();
    expect(await AsyncStorage.getAllKeys()).toEqual([]);
  });

  it('keeps everything when the service refuses the deletion', async () => {
    const { result } = await signedIn((r) =>
      r.path.endsWith('/delete-account') ? { body: { success: false, message: 'Cancel your subscription first' } } : undefined,
    );
    await expect(act(() => result.current.deleteAccount())).rejects.toThrow('Cancel your subscription first');
    expect(result.current.isAuthenticated).toBe(true);
    expect(shell.keychain.size).toBe(2);
  });

  it('hasProduct honours the super role and enabled products', async () => {
    const { result } = await signedIn((r) =>
      r.path.endsWith('/session') ? session({ id: 'root', organizationId: 'org_acme', role: 'super' }) : undefined,
    );
    expect(result.current.hasProduct('vorn')).toBe(true);
    expect(result.current.hasProduct('plorn')).toBe(true);
  });
});
