// The messaging layer's boundary for unit tests: the real error types and classifiers of the REST
// client, with `request` answered by a test-supplied route, and a socket, auth and preferences
// the test controls.
import { OrvikApiError, TransportFailure, isReportSuppressed, isRequestTimeout } from '../../session/request';

export interface RouteCall {
  method: string;
  path: string;
  body: unknown;
  headers: Record<string, string>;
  /** The caller's abort signal, when it passed one. */
  signal?: AbortSignal;
}

type Route = (call: RouteCall) => unknown | Promise<unknown>;

export const standIn = {
  calls: [] as RouteCall[],
  route: (() => ({ data: null })) as Route,
  socket: null as unknown,
  isConnected: true,
  user: { id: 'u_alice', organizationId: 'org_acme' } as Record<string, unknown> | null,
  blocked: new Set<string>(),
  report: jest.fn(),
  storage: new Map<string, string>(),
};

export function resetStandIn(): void {
  standIn.calls = [];
  standIn.route = () => ({ data: null });
  standIn.socket = null;
  standIn.isConnected = true;
  standIn.user = { id: 'u_alice', organizationId: 'org_acme' };
  standIn.blocked = new Set();
  standIn.report.mockReset();
  standIn.storage = new Map();
}

export const apiError = (status: number, code: string, message = `HTTP ${status}`, expected = false, serverError?: string) =>
  new OrvikApiError(message, status, code, expected, serverError);
export const timeoutError = () => new TransportFailure('timed out', null, true, false);
export const offlineError = () => new TransportFailure('Failed to fetch', new TypeError('Failed to fetch'), false, false);

const digits = (n: string) => n.replace(/\D/g, '');

export function frameStandIn() {
  return {
    OrvikApiError,
    isRequestTimeout,
    isReportSuppressed,
    // like the real one, a request whose signal fires stops at once with the abort
    request: jest.fn(
      async (path: string, o: { method?: string; body?: unknown; headers?: Record<string, string>; signal?: AbortSignal } = {}) => {
        const call: RouteCall = {
          method: (o.method ?? 'GET').toUpperCase(),
          path,
          body: o.body,
          headers: o.headers ?? {},
          ...(o.signal ? { signal: o.signal } : {}),
        };
        standIn.calls.push(call);
        const aborted = () => Object.assign(new Error('The request was aborted.'), { name: 'AbortError' });
        if (o.signal?.aborted) throw aborted();
        return new Promise((resolve, reject) => {
          o.signal?.addEventListener('abort', () => reject(aborted()));
          Promise.resolve()
            .then(() => standIn.route(call))
            .then(resolve, reject);
        });
      },
    ),
    toWebFile: async (m: { name: string; type?: string; file?: Blob }) =>
      new File([m.file ?? new Blob(['x'])], m.name, { type: m.type ?? 'application/octet-stream' }),
    useAuth: () => ({ user: standIn.user, isAuthenticated: !!standIn.user, hasProduct: () => true }),
    useSocket: () => ({ socket: standIn.socket, isConnected: standIn.isConnected }),
    recordSocketEvent: jest.fn(),
    accountScopeOf: (u: { id?: unknown; organizationId?: unknown } | null) => (u?.id ? `${u.id}:${u.organizationId ?? ''}` : null),
    readAccountScoped: async (key: string, scope: string) => standIn.storage.get(`${key}:${scope}`) ?? null,
    writeAccountScoped: async (key: string, scope: string, value: string) => void standIn.storage.set(`${key}:${scope}`, value),
    report: standIn.report,
    breadcrumb: jest.fn(),
    usePreferences: () => ({
      isBlocked: (n: string) => standIn.blocked.has(digits(n)),
      setBlockedNumber: (n: string, on: boolean) => (on ? standIn.blocked.add(digits(n)) : standIn.blocked.delete(digits(n))),
      isFavorite: () => false,
      toggleFavorite: jest.fn(),
      preferences: {},
    }),
    buildQuorvelUrl: (p: string) => `https://portal.test${p}`,
    isDesktopShell: () => false,
    usePopOutClearance: () => 0,
    invokeShell: jest.fn(),
  };
}
