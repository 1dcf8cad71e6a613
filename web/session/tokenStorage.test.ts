import { fakeShell } from './testing/sessionSupport';

jest.mock('./frame', () => ({ isDesktopShell: jest.fn(() => true), shellInvoke: jest.fn() }));

import { beforeSendEvent } from '../src/telemetry/filter';
import * as frame from './frame';
import * as store from './tokenStorage';
import { isSessionEnded, markSessionEnded } from './sessionFlags';

function useShell(opts: Parameters<typeof fakeShell>[0] = {}) {
  const shell = fakeShell(opts);
  (frame.shellInvoke as jest.Mock).mockImplementation(shell.invoke);
  return shell;
}

beforeEach(() => {
  store.__resetTokenStorageForTests();
  (frame.isDesktopShell as jest.Mock).mockReturnValue(true);
});

describe('keychain-backed tokens', () => {
  it('moves legacy tokens into the keychain once, skipping an empty value, and saves the file once', async () => {
    const shell = useShell({ legacy: { orvik_jwt_token: 'legacy-access', orvik_refresh_token: '' } });
    const [access, refresh] = await Promise.all([store.getToken(), store.getRefreshToken()]);
    expect(access).toBe('legacy-access');
    expect(refresh).toBeNull();
    expect(shell.keychain).toEqual(new Map([['orvik_jwt_token', 'legacy-access']]));
    expect(shell.legacy.size).toBe(0);
    expect(shell.saves()).toBe(1);
    expect(shell.calls.filter((c) => c.cmd === 'plugin:store|load')).toHaveLength(1);
    expect(shell.calls.find((c) => c.cmd === 'plugin:store|load')!.args).toEqual({
      path: 'orvik-auth.json',
      options: { defaults: {}, autoSave: true },
    });
  });

  it('keeps a refused write in memory for the run', async () => {
    const shell = useShell({ refuseWrites: true });
    await store.setToken('a1');
    store.__resetTokenStorageForTests(); // forget the accessor cache, keep nothing else
    useShell({ refuseWrites: true });
    expect(await store.getItem('orvik_jwt_token')).toBeNull();

    store.__resetTokenStorageForTests();
    useShell({ refuseWrites: true });
    await store.setItem('orvik_jwt_token', 'a2');
    expect(await store.getItem('orvik_jwt_token')).toBe('a2');
    expect(shell.keychain.size).toBe(0);
  });

  it('clears both tokens without a later keychain read, and removing absent keys is silent', async () => {
    const shell = useShell();
    await store.setToken('a');
    await store.setRefreshToken('r');
    await store.clearTokens();
    const reads = shell.calls.filter((c) => c.cmd === 'secret_get').length;
    expect(await store.getToken()).toBeNull();
    expect(await store.getRefreshToken()).toBeNull();
    expect(shell.calls.filter((c) => c.cmd === 'secret_get')).toHaveLength(reads);
    expect(shell.keychain.size).toBe(0);
    await expect(store.removeItem('orvik_jwt_token')).resolves.toBeUndefined();
  });

  it('counts writes and generations and clears the session-ended flag on setToken', async () => {
    useShell();
    markSessionEnded();
    await store.setToken('a');
    await store.clearTokens();
    expect(store.getTokenWriteCount()).toBe(1);
    expect(store.getTokenGeneration()).toBe(2);
    expect(isSessionEnded()).toBe(false);
  });

  it('shares one keychain read between concurrent readers', async () => {
    const shell = useShell();
    shell.keychain.set('orvik_jwt_token', 'k');
    const values = await Promise.all([store.getToken(), store.getToken(), store.getToken()]);
    expect(values).toEqual(['k', 'k', 'k']);
    expect(shell.calls.filter((c) => c.cmd === 'secret_get' && c.args?.key === 'orvik_jwt_token')).toHaveLength(1);
  });

  it('reports a stored credential only when one was read', async () => {
    const shell = useShell();
    expect(await store.hasStoredSessionCredential()).toBe(false);
    store.__resetTokenStorageForTests();
    shell.keychain.set('orvik_refresh_token', 'r');
    expect(await store.hasStoredSessionCredential()).toBe(true);
  });
});

describe('in a browser', () => {
  it('keeps tokens in memory and never touches the shell', async () => {
    (frame.isDesktopShell as jest.Mock).mockReturnValue(false);
    const shell = useShell();
    await store.setToken('t');
    expect(await store.getToken()).toBe('t');
    expect(await store.hasStoredSessionCredential()).toBe(true);
    await store.clearTokens();
    expect(await store.getToken()).toBeNull();
    expect(shell.calls).toHaveLength(0);
  });
});

describe('locked-keychain recognisers', () => {
  it.each([
    [new Error('User interaction is not allowed.'), true],
    [{ message: 'x', cause: { code: 'errSecInteractionNotAllowed' } }, true],
    [{ message: 'failed', cause: 'OSStatus error -25308' }, true],
    [{ message: 'OSStatus -253080' }, false],
    [
      {
        message: 'a',
        cause: {
          message: 'b',
          cause: { message: 'c', cause: { message: 'd', cause: { message: 'e', cause: 'user interaction is not allowed' } } },
        },
      },
      false,
    ],
  ])('%p → %p', (error, locked) => {
    expect(store.isKeychainLockedError(error)).toBe(locked);
  });

  it('needs both a secure-store operation and the locked text', () => {
    expect(store.isSecureStoreLockedEvent(['Error: getValueWithKeyAsync', 'User interaction is not allowed'])).toBe(true);
    expect(store.isSecureStoreLockedEvent(['User interaction is not allowed'])).toBe(false);
  });

  it('are lent to the telemetry filter: a locked keychain is reported once a minute', () => {
    const locked = () => ({
      exception: { values: [{ type: 'Error', value: "Calling 'getValueWithKeyAsync' failed: User interaction is not allowed." }] },
    });
    const shell = { protocol: 'orvik:', hostname: 'localhost' };
    expect([0, 30_000, 60_000].map((at) => beforeSendEvent(locked(), at, shell) !== null)).toEqual([true, false, true]);
  });
});
