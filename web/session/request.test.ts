import { fakeShell, installFetch, type FakeAnswer, type SeenRequest } from './testing/sessionSupport';

jest.mock('./frame', () => ({
  isDesktopShell: jest.fn(() => true),
  shellInvoke: jest.fn(),
  buildConfig: { apiOrigin: 'https://api.test' },
}));
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));
jest.mock('./telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), clearTelemetryUser: jest.fn() }));

import * as frame from './frame';
import * as telemetry from './telemetry';
import {
  __resetApiForTests,
  authApi,
  OrvikApiError,
  RefreshUnavailableError,
  registerAuthEvictionHandler,
  request,
  shouldRetryQuery,
  TransportFailure,
  userFacingErrorMessage,
} from './request';
import { __resetTokenStorageForTests, clearTokens, getToken, setRefreshToken, setToken } from './tokenStorage';

const report = telemetry.report as jest.Mock;

/** A failed call's error, whichever kind it is. */
type Failure = Error & Partial<OrvikApiError> & Partial<TransportFailure>;

async function settle<T>(promise: Promise<T>): Promise<{ value?: T; error?: Failure }> {
  let out: { value?: T; error?: Failure } | undefined;
  promise.then(
    (value) => (out = { value }),
    (error) => (out = { error }),
  );
  for (let i = 0; i < 200 && !out; i += 1) await jest.advanceTimersByTimeAsync(1000);
  if (!out) throw new Error('request never settled');
  return out;
}

beforeEach(async () => {
  jest.useFakeTimers({ now: 0 });
  jest.spyOn(console, 'warn').mockImplementation(() => undefined);
  __resetApiForTests();
  __resetTokenStorageForTests();
  const shell = fakeShell();
  (frame.shellInvoke as jest.Mock).mockImplementation(shell.invoke);
  (frame.isDesktopShell as jest.Mock).mockReturnValue(true);
  report.mockClear();
  await setToken('old-token');
  await setRefreshToken('refresh-1');
});

afterEach(() => {
  jest.useRealTimers();
});

describe('attempts and waits', () => {
  // offsets are the times each attempt started, from the call
  it.each<[string, Parameters<typeof request>[1], FakeAnswer[], number[], 'ok' | 'transport']>([
    ['GET timing out twice then answering', {}, [{ hang: true }, { hang: true }, { body: { ok: 1 } }], [0, 15500, 31500], 'ok'],
    [
      'GET failing to connect three times',
      {},
      [{ networkError: true }, { networkError: true }, { networkError: true }],
      [0, 500, 1500],
      'transport',
    ],
    ['POST failing to connect', { method: 'POST' }, [{ networkError: true }], [0], 'transport'],
    ['POST with retries alone', { method: 'POST', retries: 4 }, [{ networkError: true }], [0], 'transport'],
    [
      'POST marked retryable',
      { method: 'POST', retryable: true },
      [{ networkError: true }, { networkError: true }, { networkError: true }],
      [0, 500, 1500],
      'transport',
    ],
    [
      'GET with per-attempt limits',
      { attemptTimeoutsMs: [4000, 8000, 15000], retryBackoffMs: [250, 250] },
      [{ hang: true }, { hang: true }, { hang: true }],
      [0, 4250, 12500],
      'transport',
    ],
    ['GET with explicit retries', { retries: 1 }, [{ networkError: true }, { networkError: true }], [0, 500], 'transport'],
  ])('%s', async (_name, options, answers, offsets, result) => {
    const queue = [...answers];
    const net = installFetch(() => queue.shift() ?? { networkError: true });
    const out = await settle(request('/v2/portal/vorn/x', options));
    expect(net.seen.map((r) => r.at)).toEqual(offsets);
    if (result === 'ok') expect(out.value).toEqual({ ok: 1 });
    else {
      expect(out.error).toBeInstanceOf(TransportFailure);
      expect(userFacingErrorMessage(out.error, 'x')).toBe('Could not reach the server. Check your internet connection and try again.');
    }
  });

  it('marks a final timeout and names the call in its text', async () => {
    installFetch(() => ({ hang: true }));
    const { error } = await settle(request('/v2/portal/vorn/x', { method: 'POST', timeout: 1000 }));
    expect(error?.isTimeout).toBe(true);
    expect(error?.message).toBe('AbortError: The operation was aborted. @ POST /v2/portal/vorn/x');
    expect(report).toHaveBeenCalledWith(error, expect.objectContaining({ tags: expect.objectContaining({ abortReason: 'timeout' }) }));
  });

  it('does not report a transport failure the caller expects', async () => {
    installFetch(() => ({ networkError: true }));
    const { error } = await settle(request('/v2/portal/x', { method: 'POST', expectedTransportFailure: true }));
    expect(error?.reportSuppressed).toBe(true);
    expect(report).not.toHaveBeenCalled();
  });
});

describe('Retry-After', () => {
  it.each([
    ['30', 5000],
    ['2', 2000],
    [undefined, 500],
    ['Wed, 21 Oct 2026 07:28:00 GMT', 0],
  ])('Retry-After %p waits %p ms', async (header, wait) => {
    const queue: FakeAnswer[] = [{ status: 503, body: {}, headers: header ? { 'Retry-After': header } : {} }, { body: { fine: true } }];
    const net = installFetch(() => queue.shift()!);
    const out = await settle(request('/v2/portal/vorn/x'));
    expect(out.value).toEqual({ fine: true });
    expect(net.seen[1].at - net.seen[0].at).toBe(wait);
  });

  it('reports a 503 on the last attempt at level error', async () => {
    installFetch(() => ({ status: 503, body: { message: 'busy' } }));
    const { error } = await settle(request('/v2/portal/vorn/x'));
    expect(error).toBeInstanceOf(OrvikApiError);
    expect(error?.message).toBe('busy');
    expect(report).toHaveBeenCalledTimes(1);
    expect(report.mock.calls[0][1]).toMatchObject({ level: 'error', extra: { attempt: 3, maxAttempts: 3 } });
  });
});

describe('headers and answers', () => {
  it('sends the fixed headers over the caller’s and the stored bearer token', async () => {
    const net = installFetch(() => ({ body: {} }));
    await settle(request('/v2/portal/x', { headers: { Accept: 'text/plain', 'X-Client': 'me', 'X-Extra': '1' } }));
    expect(net.seen[0].headers).toEqual({
      Accept: 'application/json',
      'Content-Type': 'application/json',
      'X-Client': 'orvik-mobile/0.1',
      'X-Extra': '1',
      Authorization: 'Bearer old-token',
    });
    expect((net.fetchMock.mock.calls[0] as unknown[])[1]).toMatchObject({ credentials: 'omit' });
  });

  it('keeps the answers out of the engine’s HTTP cache', async () => {
    const net = installFetch(() => ({ body: {} }));
    await settle(request('/v2/portal/vorn/voicemail/messages'));
    await settle(request('/v2/portal/x', { method: 'POST', body: { a: 1 } }));
    for (const call of net.fetchMock.mock.calls as unknown[][]) expect(call[1]).toMatchObject({ cache: 'no-store' });
  });

  it('resolves 204 to nothing and passes a broken 2xx body on unretried', async () => {
    const queue: FakeAnswer[] = [{ status: 204 }, { status: 200 }];
    const net = installFetch(() => queue.shift()!);
    expect((await settle(request('/v2/portal/x'))).value).toBeUndefined();
    const { error } = await settle(request('/v2/portal/x'));
    expect(error).toBeInstanceOf(SyntaxError);
    expect(net.seen).toHaveLength(2);
  });

  it.each([
    [{ message: 'Nope', code: 'CONTACT_OPTED_OUT' }, 'Nope', 'CONTACT_OPTED_OUT', true],
    [{ message: '  ', code: 'CONTACT_OPTED_OUT' }, '  ', 'CONTACT_OPTED_OUT', false],
    [{ error: 'bad_thing' }, 'HTTP 422', 'bad_thing', false],
    ['not json', 'HTTP 422', 'api_error', false],
  ])('builds the error from %p', async (body, message, code, expected) => {
    installFetch(() => ({ status: 422, body }));
    const { error } = await settle(request('/v2/portal/x', { method: 'POST' }));
    expect(error).toMatchObject({ name: 'OrvikApiError', message, statusCode: 422, errorCode: code, expected });
  });
});

describe('refresh on 401', () => {
  function serviceWithToken(newToken: string, extra?: (req: SeenRequest) => FakeAnswer | undefined) {
    return installFetch((req) => {
      const special = extra?.(req);
      if (special) return special;
      if (req.path === '/v2/portal/auth/refresh') return { body: { token: newToken } };
      return req.headers.Authorization === `Bearer ${newToken}` ? { body: { path: req.path } } : { status: 401, body: {} };
    });
  }

  it('shares one refresh between concurrent 401s and repeats each call with the new token', async () => {
    const listener = jest.fn();
    require('./request').registerTokenRefreshListener(listener);
    const net = serviceWithToken('new-token');
    const [a, b] = await Promise.all([settle(request('/v2/portal/a')), settle(request('/v2/portal/b'))]);
    expect(a.value).toEqual({ path: '/v2/portal/a' });
    expect(b.value).toEqual({ path: '/v2/portal/b' });
    expect(net.paths().filter((p) => p.endsWith('/auth/refresh'))).toHaveLength(1);
    expect(net.seen.find((r) => r.path.endsWith('/refresh'))!.body).toEqual({ refreshToken: 'refresh-1' });
    expect(await getToken()).toBe('new-token');
    expect(listener).toHaveBeenCalledWith('new-token');
  });

  it('evicts once on a 401 to the repeat and then short-circuits non-auth calls', async () => {
    const evict = jest.fn();
    registerAuthEvictionHandler(evict);
    const net = installFetch((req) =>
      req.path === '/v2/portal/auth/refresh' ? { body: { token: 'new-token' } } : { status: 401, body: { code: 'TOKEN_INVALID' } },
    );
    const [a, b] = await Promise.all([settle(request('/v2/portal/a')), settle(request('/v2/portal/b'))]);
    expect(a.error).toMatchObject({ statusCode: 401 });
    expect(b.error).toMatchObject({ statusCode: 401 });
    expect(evict).toHaveBeenCalledTimes(1);

    const before = net.seen.length;
    const blocked = await settle(request('/v2/portal/vorn/my/sip-credentials'));
    expect(blocked.error).toMatchObject({ message: 'Session ended', statusCode: 401, errorCode: 'SESSION_ENDED', expected: true });
    expect(net.seen).toHaveLength(before);
    await settle(request('/v2/portal/auth/session'));
    expect(net.seen[before].path).toBe('/v2/portal/auth/session');
  });

  it.each([
    ['INVALID_REFRESH', true],
    ['api_error', false],
    [undefined, false],
  ])('a refresh refused with 400 code %p sets the terminal flag: %p', async (code, terminal) => {
    registerAuthEvictionHandler(jest.fn());
    const net = installFetch((req) =>
      req.path === '/v2/portal/auth/refresh' ? { status: 400, body: code ? { code } : {} } : { status: 401, body: {} },
    );
    await settle(request('/v2/portal/auth/session'));
    await settle(request('/v2/portal/auth/session'));
    expect(net.paths().filter((p) => p.endsWith('/auth/refresh'))).toHaveLength(terminal ? 1 : 2);
  });

  it('keeps the session when the refresh cannot reach the service', async () => {
    const evict = jest.fn();
    registerAuthEvictionHandler(evict);
    installFetch((req) => (req.path === '/v2/portal/auth/refresh' ? { networkError: true } : { status: 401, body: {} }));
    const { error } = await settle(request('/v2/portal/a'));
    expect(error).toBeInstanceOf(RefreshUnavailableError);
    expect(error?.message).toBe('Session refresh unavailable: GET /v2/portal/a → 401');
    expect(evict).not.toHaveBeenCalled();
    expect(await getToken()).toBe('old-token');
  });

  it('discards a refresh answer that arrives after a sign-out', async () => {
    let releaseRefresh!: () => void;
    const gate = new Promise<void>((r) => (releaseRefresh = r));
    installFetch(async (req) => {
      if (req.path === '/v2/portal/auth/refresh') {
        await gate;
        return { body: { token: 'late-token' } };
      }
      return { status: 401, body: {} };
    });
    const pending = settle(request('/v2/portal/a'));
    await jest.advanceTimersByTimeAsync(0);
    await clearTokens();
    releaseRefresh();
    const { error } = await pending;
    expect(error).toBeInstanceOf(RefreshUnavailableError);
    expect(await getToken()).toBeNull();
  });

  it('neither refreshes nor evicts for a call with its own bearer token', async () => {
    const evict = jest.fn();
    registerAuthEvictionHandler(evict);
    const net = installFetch(() => ({ status: 401, body: {} }));
    const { error } = await settle(request('/v2/portal/auth/session', { bearerToken: 'other' }));
    expect(error?.statusCode).toBe(401);
    expect(net.paths()).toEqual(['GET /v2/portal/auth/session']);
    expect(net.seen[0].headers.Authorization).toBe('Bearer other');
    expect(evict).not.toHaveBeenCalled();
  });

  it('answers auth without a call when the shell holds no refresh token', async () => {
    __resetTokenStorageForTests();
    (frame.shellInvoke as jest.Mock).mockImplementation(fakeShell().invoke);
    const net = installFetch(() => ({ status: 500 }));
    expect(await authApi.refreshWithOutcome()).toEqual({ kind: 'auth' });
    expect(net.seen).toHaveLength(0);
  });
});

describe('what is reported', () => {
  it.each<[string, FakeAnswer, Parameters<typeof request>[1], string, boolean]>([
    [
      '404 the caller expects, with a message',
      { status: 404, body: { message: 'gone' } },
      { expectedStatuses: [404] },
      '/v2/portal/x',
      false,
    ],
    ['404 the caller expects, empty message', { status: 404, body: { message: '' } }, { expectedStatuses: [404] }, '/v2/portal/x', true],
    [
      'expected 404 whose code is excepted',
      { status: 404, body: { message: 'm', code: 'X' } },
      { expectedStatuses: [404], expectedStatusesExceptCodes: ['X'] },
      '/v2/portal/x',
      true,
    ],
    ['expected error code', { status: 409, body: { message: 'Opted out', code: 'CONTACT_OPTED_OUT' } }, {}, '/v2/portal/x', false],
    ['plain 400', { status: 400, body: {} }, { method: 'POST' }, '/v2/portal/x', true],
    ['500', { status: 500, body: {} }, { method: 'POST' }, '/v2/portal/x', true],
    ['401 on an auth path', { status: 401, body: {} }, { authenticated: false }, '/v2/portal/auth/mobile/login', false],
    [
      'terminal refusal of the refresh itself',
      { status: 400, body: { code: 'INVALID' } },
      { method: 'POST', authenticated: false },
      '/v2/portal/auth/refresh',
      false,
    ],
  ])('%s', async (_name, answer, options, path, reported) => {
    installFetch(() => answer);
    await settle(request(path, options));
    expect(report).toHaveBeenCalledTimes(reported ? 1 : 0);
  });

  it.each([
    [{ code: 'SESSION_EXPIRED' }, 0, undefined],
    [{ message: 'Session expired or invalid' }, 0, undefined],
    [{ code: 'OTHER' }, 1, 'warning'],
    [{ code: 'TOKEN_REVOKED' }, 1, 'error'],
  ])('a 401 after a refused refresh with %p', async (body, count, level) => {
    registerAuthEvictionHandler(jest.fn());
    installFetch((req) =>
      req.path.endsWith('/auth/refresh') ? { status: 400, body: { code: 'REFRESH_INVALID' } } : { status: 401, body },
    );
    await settle(request('/v2/portal/vorn/x'));
    expect(report).toHaveBeenCalledTimes(count);
    if (level) expect(report.mock.calls[0][1].level).toBe(level);
  });
});

describe("the caller's abort", () => {
  const warn = () => console.warn as jest.Mock;
  beforeEach(() => warn().mockClear());

  /** The outcome of `promise` once `ms` of fake time has passed. */
  async function after<T>(promise: Promise<T>, ms: number) {
    let out: { value?: T; error?: Failure } | undefined;
    promise.then(
      (value) => (out = { value }),
      (error) => (out = { error }),
    );
    await jest.advanceTimersByTimeAsync(ms);
    return out;
  }

  it.each<[string, FakeAnswer[], number]>([
    ['while the attempt waits for its answer', [{ hang: true }], 0],
    ['during the wait after a failed connection', [{ networkError: true }], 100],
    ["during a 503's Retry-After wait", [{ status: 503, body: {}, headers: { 'Retry-After': '4' } }], 100],
  ])('%s: stops with the abort, tries no further attempt and reports nothing', async (_n, answers, abortAt) => {
    const queue = [...answers];
    const net = installFetch(() => queue.shift() ?? { body: { ok: 1 } });
    const controller = new AbortController();
    const call = request('/v2/portal/messages/conversations', { signal: controller.signal });
    expect(await after(call, abortAt)).toBeUndefined();
    controller.abort();
    const out = await after(call, 60000);
    expect(out?.error?.name).toBe('AbortError');
    expect(out?.error).not.toBeInstanceOf(TransportFailure);
    expect(net.seen).toHaveLength(1);
    expect(report).not.toHaveBeenCalled();
    expect(warn()).not.toHaveBeenCalled();
  });

  it('sends nothing for a signal that has already fired, and leaves other calls alone', async () => {
    const net = installFetch(() => ({ body: { ok: 1 } }));
    const controller = new AbortController();
    controller.abort();
    expect((await settle(request('/v2/portal/x', { signal: controller.signal }))).error?.name).toBe('AbortError');
    expect(net.seen).toHaveLength(0);
    expect((await settle(request('/v2/portal/x', { signal: new AbortController().signal }))).value).toEqual({ ok: 1 });
  });

  it("a query's superseded refetch is aborted, not retried and not reported, and the next one answers", async () => {
    const { QueryClient } = jest.requireActual('@tanstack/react-query') as typeof import('@tanstack/react-query');
    const qc = new QueryClient({ defaultOptions: { queries: { retry: shouldRetryQuery, retryDelay: 0 } } });
    let n = 0;
    const net = installFetch(() => (++n === 1 ? { hang: true } : { body: { data: n } }));
    const query = qc.getQueryCache().build(qc, { queryKey: ['x'], queryFn: ({ signal }) => request('/v2/portal/x', { signal }) });
    query.setData({ data: 0 });
    void query.fetch().catch(() => undefined);
    await jest.advanceTimersByTimeAsync(10);
    void query.fetch(undefined, { cancelRefetch: true }).catch(() => undefined);
    await jest.advanceTimersByTimeAsync(60000);
    expect(net.seen).toHaveLength(2);
    expect(net.fetchMock.mock.calls[0][1]!.signal!.aborted).toBe(true);
    expect(qc.getQueryData(['x'])).toEqual({ data: 2 });
    expect(report).not.toHaveBeenCalled();
    expect(warn()).not.toHaveBeenCalled();
    expect(shouldRetryQuery(0, Object.assign(new Error('x'), { name: 'AbortError' }))).toBe(false);
  });
});
