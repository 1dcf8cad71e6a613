import { onNetStateChange } from '../desktop/connectivity';
import { buildConfig, isDesktopShell } from './frame';
import { breadcrumb, report } from './telemetry';
import { currentAppState, onAppStateChange } from './appState';
import { clearTokens, getRefreshToken, getToken, getTokenGeneration, getTokenWriteCount, setRefreshToken, setToken } from './tokenStorage';
import { clearSessionEnded, isSessionEnded, isTerminalRefresh, markSessionEnded, setTerminalRefresh } from './sessionFlags';
import { captureDeclineCapabilityFromCredentials, resetDeclineCapability } from './declineCapability';

export { markSessionEnded, clearSessionEnded };

export const SESSION_ENDED_CODE = 'SESSION_ENDED';
export const AUTH_PATH_PREFIX = '/v2/portal/auth/';
export const RETRYABLE_STATUSES = [429, 502, 503, 504];
export const RETRY_AFTER_CAP_MS = 5000;
export const DEFAULT_ATTEMPT_TIMEOUT_MS = 15000;
export const DEFAULT_RETRY_BACKOFF_MS = [500, 1000, 2000];
export const COLD_SESSION_ATTEMPT_TIMEOUTS_MS = [4000, 8000, 15000];
export const COLD_RETRY_BACKOFF_MS = [250, 250];
export const LOGOUT_TIMEOUT_MS = 4000;
export const CLIENT_HEADER = 'orvik-mobile/0.1';
export const TRANSPORT_FAILURE_USER_MESSAGE = 'Could not reach the server. Check your internet connection and try again.';
export const EXPECTED_ERROR_CODES = [
  'SEND_NUMBER_UNAVAILABLE',
  'us_bound_10dlc_required',
  'CONTACT_OPTED_OUT',
  'CONTACT_BLOCKED',
  'ORVIK_SEAT_REQUIRED',
];

export interface RequestOptions {
  method?: string;
  body?: unknown;
  headers?: Record<string, string>;
  authenticated?: boolean;
  bearerToken?: string;
  timeout?: number;
  attemptTimeoutsMs?: number[];
  retryBackoffMs?: number[];
  retries?: number;
  retryable?: boolean;
  expectedTransportFailure?: boolean;
  expectedStatuses?: number[];
  expectedStatusesExceptCodes?: string[];
  /** The caller's abort (a superseded query): the request stops at once, with no retry and no report. */
  signal?: AbortSignal;
}

type Body = Record<string, unknown>;

export class OrvikApiError extends Error {
  readonly statusCode: number;
  readonly errorCode: string;
  readonly expected: boolean;
  readonly serverError?: string;

  constructor(message: string, statusCode: number, errorCode: string, expected = false, serverError?: string) {
    super(message);
    this.name = 'OrvikApiError';
    this.statusCode = statusCode;
    this.errorCode = errorCode;
    this.expected = expected;
    if (serverError) this.serverError = serverError;
  }

  static fromResponse(status: number, body: Body): OrvikApiError {
    const text = (v: unknown) => (typeof v === 'string' && v.length > 0 ? v : undefined);
    return new OrvikApiError(
      text(body.message) ?? `HTTP ${status}`,
      status,
      text(body.code) ?? text(body.error) ?? 'api_error',
      isExpectedApiFailure(status, body),
      text(body.error),
    );
  }
}

export class TransportFailure extends Error {
  readonly cause: unknown;
  readonly isDiagnostic = true;
  readonly userMessage = TRANSPORT_FAILURE_USER_MESSAGE;
  readonly isTimeout: boolean;
  readonly reportSuppressed: boolean;

  constructor(message: string, cause: unknown, isTimeout: boolean, reportSuppressed: boolean) {
    super(message);
    this.name = 'TransportFailure';
    this.cause = cause;
    this.isTimeout = isTimeout;
    this.reportSuppressed = reportSuppressed;
  }
}

export class RefreshUnavailableError extends Error {
  readonly cause: unknown;
  readonly reportSuppressed = true;
  readonly refreshUnavailable = true;

  constructor(method: string, path: string, cause: unknown) {
    super(`Session refresh unavailable: ${method} ${path} → 401`);
    this.name = 'RefreshUnavailableError';
    this.cause = cause;
  }
}

export type RefreshOutcome = { token: string } | { kind: 'auth' } | { kind: 'transient'; error: unknown };

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- callers that name no answer type still read its fields
export interface ApiEnvelope<T = any> {
  success: boolean;
  data?: T;
  message?: string;
  [key: string]: unknown;
}

// ---------------------------------------------------------------------------
// Classifiers

export function isExpectedApiFailure(status: number, body: unknown): boolean {
  if (status < 400 || status >= 500 || !body || typeof body !== 'object') return false;
  const { code, message } = body as Body;
  return typeof code === 'string' && EXPECTED_ERROR_CODES.includes(code) && typeof message === 'string' && message.trim().length > 0;
}

export function shouldRetryQuery(failureCount: number, error: unknown): boolean {
  if (error instanceof OrvikApiError && error.statusCode === 401) return false;
  if (isAbortedRequest(error)) return false;
  return failureCount < 1;
}

export function userFacingErrorMessage(error: unknown, fallback: string): string {
  if (error instanceof TransportFailure) return error.userMessage || TRANSPORT_FAILURE_USER_MESSAGE;
  if (error instanceof Error && error.message) return error.message;
  return fallback;
}

/** The caller's own abort of a request: not a failure of the service or of the network. */
export function isAbortedRequest(error: unknown): boolean {
  return (
    !!error && typeof error === 'object' && (error as { name?: unknown }).name === 'AbortError' && !(error instanceof TransportFailure)
  );
}

export const isRequestTimeout = (error: unknown): boolean => error instanceof TransportFailure && error.isTimeout;

export const isReportSuppressed = (error: unknown): boolean =>
  !!error && typeof error === 'object' && (error as { reportSuppressed?: unknown }).reportSuppressed === true;

export function isAuthFailure(error: unknown): boolean {
  if (!error || typeof error !== 'object') return false;
  const { statusCode, errorCode } = error as { statusCode?: unknown; errorCode?: unknown };
  return (statusCode === 401 || statusCode === 403) && errorCode !== 'api_error';
}

export const isTransientSessionFailure = (error: unknown): boolean => !isAuthFailure(error);

// ---------------------------------------------------------------------------
// Unit state

let inflightRefresh: Promise<RefreshOutcome> | null = null;
let evictionHandler: (() => unknown) | null = null;
let evicting = false;
let refreshListener: ((token: string) => unknown) | null = null;
let backgroundAt: number | null = null;
let offlineNow = false;
let offlineAt: number | null = null;

export function registerAuthEvictionHandler(handler: (() => unknown) | null): void {
  evictionHandler = handler;
}

export function registerTokenRefreshListener(listener: ((token: string) => unknown) | null): void {
  refreshListener = listener;
}

onAppStateChange((state) => {
  if (state === 'background') backgroundAt = Date.now();
});

onNetStateChange((state) => {
  offlineNow = state.isConnected === false;
  if (offlineNow) offlineAt = Date.now();
});

function evict(): void {
  if (evicting || !evictionHandler) return;
  evicting = true;
  markSessionEnded();
  try {
    Promise.resolve(evictionHandler()).catch(() => undefined);
  } catch {
    // the handler's failure must not keep the latch closed
  }
  setTimeout(() => {
    evicting = false;
  }, 0);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function abortError(signal: AbortSignal): unknown {
  if (signal.reason !== undefined) return signal.reason;
  const e = new Error('The request was aborted.');
  e.name = 'AbortError';
  return e;
}

/** Throws the caller's abort once its signal has fired. */
function throwIfAborted(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw abortError(signal);
}

/** A wait between attempts that the caller's abort cuts short. */
function pause(ms: number, signal: AbortSignal | undefined): Promise<void> {
  if (!signal) return sleep(ms);
  return new Promise<void>((resolve, reject) => {
    const done = () => {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      if (signal.aborted) reject(abortError(signal));
      else resolve();
    };
    const timer = setTimeout(done, ms);
    signal.addEventListener('abort', done);
  });
}
const pick = (list: number[], i: number) => list[Math.min(i, list.length - 1)];

function retryAfterMs(header: string | null): number | null {
  if (header === null) return null;
  const seconds = Number(header.trim());
  // the date form is not read: no wait
  if (!Number.isFinite(seconds) || seconds < 0) return 0;
  return Math.min(seconds * 1000, RETRY_AFTER_CAP_MS);
}

function isMultipart(body: unknown): boolean {
  return typeof FormData !== 'undefined' && body instanceof FormData;
}

async function readBody(response: Response): Promise<Body> {
  try {
    const parsed = await response.json();
    return parsed && typeof parsed === 'object' ? (parsed as Body) : {};
  } catch {
    return {};
  }
}

// ---------------------------------------------------------------------------
// request

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- callers that name no answer type still read its fields
export function request<T = any>(path: string, options: RequestOptions = {}): Promise<T> {
  return send<T>(path, options, false);
}

async function send<T>(path: string, options: RequestOptions, isRepeat: boolean): Promise<T> {
  const method = (options.method ?? 'GET').toUpperCase();
  const authenticated = options.authenticated !== false;
  const isAuthPath = path.startsWith(AUTH_PATH_PREFIX);
  const callerSignal = options.signal;
  throwIfAborted(callerSignal);

  if (authenticated && isSessionEnded() && !isAuthPath) {
    throw new OrvikApiError('Session ended', 401, SESSION_ENDED_CODE, true);
  }

  const headers: Record<string, string> = {
    ...(options.headers ?? {}),
    'Content-Type': 'application/json',
    Accept: 'application/json',
    'X-Client': CLIENT_HEADER,
  };
  if (authenticated) {
    const token = options.bearerToken ?? (await getToken());
    if (token) headers.Authorization = `Bearer ${token}`;
    throwIfAborted(callerSignal);
  }

  const attemptTimeouts = options.attemptTimeoutsMs?.length ? options.attemptTimeoutsMs : null;
  const backoff = options.retryBackoffMs?.length ? options.retryBackoffMs : DEFAULT_RETRY_BACKOFF_MS;
  const retryable = options.retryable ?? method === 'GET';
  const extra = !retryable
    ? 0
    : options.retries !== undefined
      ? Math.max(0, options.retries)
      : attemptTimeouts
        ? attemptTimeouts.length - 1
        : 2;
  const maxAttempts = 1 + extra;

  breadcrumb('api', `${method} ${path}`);

  const url = `${buildConfig.apiOrigin}${path}`;
  const multipart = isMultipart(options.body);
  if (multipart) delete headers['Content-Type'];
  const payload = options.body === undefined ? undefined : multipart ? (options.body as FormData) : JSON.stringify(options.body);

  for (let i = 0; ; i += 1) {
    const limit = attemptTimeouts ? pick(attemptTimeouts, i) : (options.timeout ?? DEFAULT_ATTEMPT_TIMEOUT_MS);
    const controller = new AbortController();
    let abortedByTimer = false;
    const timer = setTimeout(() => {
      abortedByTimer = true;
      controller.abort();
    }, limit);
    const onCallerAbort = () => controller.abort();
    callerSignal?.addEventListener('abort', onCallerAbort);
    const startedAt = Date.now();
    const hasAttemptsLeft = i + 1 < maxAttempts;

    let response: Response;
    try {
      response = await fetch(url, {
        method,
        headers,
        body: payload,
        signal: controller.signal,
        credentials: isDesktopShell() ? 'omit' : 'include',
        // the answers are the query cache's to keep: the engine's HTTP cache would only write them
        // (a directory, a voicemail box of megabytes) to the profile's disk, never to serve them again
        cache: 'no-store',
      });
    } catch (cause) {
      clearTimeout(timer);
      callerSignal?.removeEventListener('abort', onCallerAbort);
      // the caller no longer wants the answer: no further attempt, nothing to report
      throwIfAborted(callerSignal);
      if (hasAttemptsLeft) {
        await pause(pick(backoff, i), callerSignal);
        continue;
      }
      throw transportFailure(cause, {
        method,
        path,
        url,
        attempt: i + 1,
        maxAttempts,
        startedAt,
        limit,
        abortedByTimer,
        expected: options.expectedTransportFailure === true,
      });
    }
    clearTimeout(timer);

    try {
      if (response.ok) {
        if (response.status === 204 || response.status === 205) return undefined as T;
        return (await response.json()) as T;
      }
    } finally {
      callerSignal?.removeEventListener('abort', onCallerAbort);
    }

    const status = response.status;
    let afterRefusedRefresh = false;
    if (status === 401 && authenticated && !options.bearerToken && !path.endsWith('/auth/refresh')) {
      if (!isRepeat) {
        const outcome = await sharedRefresh();
        throwIfAborted(callerSignal);
        if ('token' in outcome) return send<T>(path, options, true);
        if (outcome.kind === 'transient') {
          breadcrumb('api', `${method} ${path} → 401 (refresh unreachable, session kept)`);
          throw new RefreshUnavailableError(method, path, outcome.error);
        }
      }
      afterRefusedRefresh = true;
      evict();
    }

    const body = await readBody(response);
    const error = OrvikApiError.fromResponse(status, body);

    if (RETRYABLE_STATUSES.includes(status) && hasAttemptsLeft) {
      const wait = retryAfterMs(response.headers.get('Retry-After'));
      await pause(wait ?? pick(backoff, i), callerSignal);
      continue;
    }

    classifyAndReport(error, body, {
      method,
      path,
      attempt: i + 1,
      maxAttempts,
      afterRefusedRefresh,
      options,
    });
    throw error;
  }
}

function classifyAndReport(
  error: OrvikApiError,
  body: Body,
  ctx: {
    method: string;
    path: string;
    attempt: number;
    maxAttempts: number;
    afterRefusedRefresh: boolean;
    options: RequestOptions;
  },
): void {
  const { method, path, options } = ctx;
  const status = error.statusCode;
  const message = typeof body.message === 'string' ? body.message : '';
  const code = typeof body.code === 'string' ? body.code : undefined;

  const callerExpects =
    status >= 400 &&
    status < 500 &&
    (options.expectedStatuses ?? []).includes(status) &&
    message.trim().length > 0 &&
    !(code !== undefined && (options.expectedStatusesExceptCodes ?? []).includes(code));
  const nonAuthPath = !path.startsWith(AUTH_PATH_PREFIX);
  const sessionExpired =
    status === 401 &&
    nonAuthPath &&
    ctx.afterRefusedRefresh &&
    (error.errorCode === 'SESSION_EXPIRED' || message === 'Session expired or invalid');
  const authPath401 = status === 401 && path.includes('/auth/');
  const terminalRefreshRefusal = path.endsWith('/auth/refresh') && status === 400 && error.errorCode !== 'api_error';

  const data = { method, path, statusCode: status, errorCode: error.errorCode, errorMessage: error.message };
  if (status < 500) {
    if (error.expected || callerExpects) {
      breadcrumb('api', `${method} ${path} → ${status} (expected, handled by caller)`, data);
      return;
    }
    if (sessionExpired) {
      breadcrumb('api', `${method} ${path} → ${status} (session expired, refresh failed → login)`, data);
      return;
    }
    if (terminalRefreshRefusal) {
      breadcrumb('api', `${method} ${path} → ${status} (terminal refresh, no credential presented)`, data);
      return;
    }
    if (authPath401) return;
    if (status < 400) return;
  }

  const level =
    status === 401 && nonAuthPath && ctx.afterRefusedRefresh && !['TOKEN_INVALID', 'TOKEN_REVOKED'].includes(error.errorCode)
      ? 'warning'
      : 'error';
  report(error, {
    level,
    tags: { feature: 'orvik-api-client', statusCode: status },
    extra: { method, path, statusCode: status, attempt: ctx.attempt, maxAttempts: ctx.maxAttempts },
  });
}

function transportFailure(
  cause: unknown,
  ctx: {
    method: string;
    path: string;
    url: string;
    attempt: number;
    maxAttempts: number;
    startedAt: number;
    limit: number;
    abortedByTimer: boolean;
    expected: boolean;
  },
): TransportFailure {
  const err = (cause && typeof cause === 'object' ? cause : {}) as { name?: unknown; message?: unknown; stack?: unknown };
  const name = typeof err.name === 'string' && err.name ? err.name : 'Error';
  const msg = typeof err.message === 'string' && err.message ? err.message : 'unknown';
  const text = `${name}: ${msg} @ ${ctx.method} ${ctx.path}`;
  console.warn(`[orvik-api] fetch failed: ${text} (attempt ${ctx.attempt}/${ctx.maxAttempts})`);

  const elapsed = Date.now() - ctx.startedAt;
  const suppressed =
    ctx.expected ||
    (ctx.abortedByTimer &&
      ((backgroundAt !== null && backgroundAt >= ctx.startedAt && elapsed > 1.25 * ctx.limit) ||
        elapsed >= Math.max(2 * ctx.limit, 30000))) ||
    (name === 'TypeError' && msg === 'Network request failed' && (offlineNow || (offlineAt !== null && offlineAt >= ctx.startedAt)));

  const failure = new TransportFailure(text, cause, ctx.abortedByTimer, suppressed);
  if (!suppressed) {
    report(failure, {
      level: 'error',
      tags: {
        feature: 'orvik-api-client',
        errorType: 'network',
        appState: currentAppState(),
        ...(ctx.abortedByTimer ? { abortReason: 'timeout' } : {}),
      },
      extra: {
        method: ctx.method,
        path: ctx.path,
        url: ctx.url,
        apiOrigin: buildConfig.apiOrigin,
        errorName: name,
        errorMessage: msg,
        errorStack: typeof err.stack === 'string' ? err.stack : undefined,
        attempt: ctx.attempt,
        maxAttempts: ctx.maxAttempts,
        elapsedMs: elapsed,
        limitMs: ctx.limit,
        abortedByTimer: ctx.abortedByTimer,
      },
    });
  }
  return failure;
}

// ---------------------------------------------------------------------------
// Token refresh

async function runRefresh(): Promise<RefreshOutcome> {
  if (isTerminalRefresh()) return { kind: 'auth' };
  const writes = getTokenWriteCount();
  const generation = getTokenGeneration();

  const refreshToken = await getRefreshToken();
  let body: Body | undefined;
  if (isDesktopShell()) {
    if (!refreshToken) return { kind: 'auth' };
    body = { refreshToken };
  } else if (refreshToken) {
    body = { refreshToken };
  }

  try {
    const answer = await request<Body | undefined>(`${AUTH_PATH_PREFIX}refresh`, {
      method: 'POST',
      body,
      authenticated: false,
      retryable: true,
    });
    const token = answer && typeof answer.token === 'string' ? answer.token : '';
    if (!token) return { kind: 'auth' };
    if (getTokenGeneration() !== generation) {
      breadcrumb('auth', 'refresh result superseded by a newer token write — discarded');
      const current = await getToken();
      return current ? { token: current } : { kind: 'transient', error: new Error('refresh superseded by sign-out') };
    }
    await setToken(token);
    try {
      Promise.resolve(refreshListener?.(token)).catch(() => undefined);
    } catch {
      // ignore
    }
    return { token };
  } catch (error) {
    const terminal = error instanceof OrvikApiError && error.statusCode === 400 && error.errorCode !== 'api_error';
    if (terminal && getTokenWriteCount() === writes) setTerminalRefresh(true);
    return terminal || isAuthFailure(error) ? { kind: 'auth' } : { kind: 'transient', error };
  }
}

function sharedRefresh(): Promise<RefreshOutcome> {
  if (!inflightRefresh) {
    inflightRefresh = runRefresh().finally(() => {
      inflightRefresh = null;
    });
  }
  return inflightRefresh;
}

// ---------------------------------------------------------------------------
// Endpoint groups

// Sign-in answers carry the tokens in data; the MFA answers may nest them
// under data.tokens instead.
async function storeTokens(envelope: ApiEnvelope | undefined): Promise<void> {
  const data = envelope?.data;
  if (!data || typeof data !== 'object') return;
  const nested = data.tokens && typeof data.tokens === 'object' ? (data.tokens as Body) : {};
  const text = (v: unknown) => (typeof v === 'string' && v.length > 0 ? v : undefined);
  const token = text(data.token) ?? text(nested.token) ?? text(nested.accessToken);
  const refreshToken = text(data.refreshToken) ?? text(nested.refreshToken);
  if (token) await setToken(token);
  if (refreshToken) await setRefreshToken(refreshToken);
}

export function tokenFromEnvelope(envelope: ApiEnvelope | undefined): string | null {
  const data = envelope?.data;
  if (!data || typeof data !== 'object') return null;
  const nested = data.tokens && typeof data.tokens === 'object' ? (data.tokens as Body) : {};
  for (const v of [data.token, nested.token, nested.accessToken]) if (typeof v === 'string' && v) return v;
  return null;
}

async function storing(envelope: Promise<ApiEnvelope>): Promise<ApiEnvelope> {
  const answer = await envelope;
  await storeTokens(answer);
  return answer;
}

const open = { authenticated: false } as const;

export const authApi = {
  login: (email: string, password: string) =>
    storing(request(`${AUTH_PATH_PREFIX}mobile/login`, { ...open, method: 'POST', body: { email, password } })),

  refresh: async (): Promise<{ token: string } | null> => {
    const outcome = await runRefresh();
    return 'token' in outcome ? outcome : null;
  },

  refreshWithOutcome: (): Promise<RefreshOutcome> => sharedRefresh(),

  provision: (code: string) =>
    storing(request(`${AUTH_PATH_PREFIX}mobile/provision`, { ...open, method: 'POST', body: { provisionToken: code } })),

  session: async (opts: { coldStart?: boolean; bearerToken?: string } = {}): Promise<ApiEnvelope> => {
    const answer = await request<ApiEnvelope>(`${AUTH_PATH_PREFIX}session`, {
      ...(opts.coldStart ? { attemptTimeoutsMs: COLD_SESSION_ATTEMPT_TIMEOUTS_MS, retryBackoffMs: COLD_RETRY_BACKOFF_MS } : {}),
      ...(opts.bearerToken ? { bearerToken: opts.bearerToken } : {}),
    });
    if (answer?.success && answer.data?.user) clearSessionEnded();
    return answer;
  },

  logout: async (): Promise<void> => {
    try {
      await request(`${AUTH_PATH_PREFIX}logout`, { method: 'POST', timeout: LOGOUT_TIMEOUT_MS });
    } finally {
      await clearTokens();
    }
  },

  deleteAccount: (): Promise<ApiEnvelope> => request(`${AUTH_PATH_PREFIX}mobile/delete-account`, { method: 'POST' }),

  verifyMfaLogin: (tempToken: string, code: string) =>
    storing(request(`${AUTH_PATH_PREFIX}mobile/2fa/verify`, { ...open, method: 'POST', body: { tempToken, code } })),

  mfaSetupInit: (tempToken: string): Promise<ApiEnvelope> =>
    request(`${AUTH_PATH_PREFIX}mobile/2fa/setup-init`, { ...open, method: 'POST', body: { tempToken } }),

  mfaSetupComplete: (tempToken: string, secret: string, code: string) =>
    storing(
      request(`${AUTH_PATH_PREFIX}mobile/2fa/setup-complete`, {
        ...open,
        method: 'POST',
        body: { tempToken, secret, code },
      }),
    ),

  switchOrganization: async (organizationId: string): Promise<{ token: string; availableOrganizations?: unknown[] }> => {
    const answer = await request<ApiEnvelope>(`${AUTH_PATH_PREFIX}switch-organization`, {
      method: 'POST',
      body: { organizationId },
    });
    return (answer?.data ?? {}) as { token: string; availableOrganizations?: unknown[] };
  },
};

export const pbxApi = {
  getSipCredentials: async <T = unknown>(): Promise<T> => {
    try {
      const answer = await request<ApiEnvelope<T>>('/v2/portal/vorn/my/sip-credentials');
      captureDeclineCapabilityFromCredentials(answer?.data);
      return answer?.data as T;
    } catch (error) {
      resetDeclineCapability();
      throw error;
    }
  },
  getTurnCredentials: async <T = unknown>(): Promise<T> => {
    const answer = await request<ApiEnvelope<T>>('/v2/portal/vorn/my/turn-credentials');
    return answer?.data as T;
  },
};

export interface PickedFile {
  uri: string;
  name: string;
  type?: string;
  file?: File | Blob | null;
}

export async function toWebFile(picked: PickedFile): Promise<File> {
  const { uri, name, type, file } = picked;
  if (file) {
    const wantedType = type || file.type;
    if (file instanceof File && file.name === name && file.type === wantedType) return file;
    return new File([file], name, { type: wantedType });
  }
  let response: Response;
  try {
    response = await fetch(uri);
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    throw new Error(`Could not read the selected file "${name}". (${reason})`);
  }
  if (!response.ok) throw new Error(`Could not read the selected file "${name}" (HTTP ${response.status}).`);
  const blob = await response.blob();
  return new File([blob], name, { type: type || blob.type });
}

export const accountApi = {
  updateProfile: (changes: Record<string, unknown>): Promise<ApiEnvelope> =>
    request('/v2/portal/account/me', { method: 'PATCH', body: changes }),
  getMyE911: (): Promise<ApiEnvelope> => request('/v2/portal/account/my-e911'),
  updateAvatar: async (picked: PickedFile): Promise<ApiEnvelope> => {
    const form = new FormData();
    form.append('avatar', await toWebFile(picked));
    return request('/v2/portal/account/avatar', { method: 'POST', body: form });
  },
};

export const plornApi = {
  markUnread: async (conversationId: string): Promise<void> => {
    await request(`/v2/portal/messages/conversations/${encodeURIComponent(conversationId)}/unread`, {
      method: 'POST',
    });
  },
  deleteConversation: async (conversationId: string): Promise<void> => {
    await request(`/v2/portal/messages/conversations/${encodeURIComponent(conversationId)}`, { method: 'DELETE' });
  },
};

export function __resetApiForTests(): void {
  inflightRefresh = null;
  evictionHandler = null;
  evicting = false;
  refreshListener = null;
  backgroundAt = null;
  offlineNow = false;
  offlineAt = null;
  clearSessionEnded();
  setTerminalRefresh(false);
}
