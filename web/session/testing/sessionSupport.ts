// Shared fakes for the session unit tests: a scripted fetch and a fake shell
// (keychain + legacy store file) behind the frame boundary.

export interface FakeAnswer {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  /** never answer; reject when the request is aborted (timeout) */
  hang?: boolean;
  /** reject like a dropped connection */
  networkError?: boolean;
}

export interface SeenRequest {
  url: string;
  path: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  at: number;
}

export function fakeResponse(status: number, body?: unknown, headers: Record<string, string> = {}) {
  const lower = Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v]));
  return {
    ok: status >= 200 && status < 300,
    status,
    headers: { get: (name: string) => lower[name.toLowerCase()] ?? null },
    json: async () => {
      if (body === undefined) throw new SyntaxError('Unexpected end of JSON input');
      return body;
    },
  };
}

/** Installs a fetch whose answers come from `route` (called per request). */
export function installFetch(route: (req: SeenRequest) => FakeAnswer | Promise<FakeAnswer>) {
  const seen: SeenRequest[] = [];
  const fetchMock = jest.fn(async (url: string, init: RequestInit = {}) => {
    const u = new URL(url);
    const req: SeenRequest = {
      url,
      path: u.pathname + u.search,
      method: (init.method ?? 'GET').toUpperCase(),
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
      at: Date.now(),
    };
    seen.push(req);
    const answer = await route(req);
    if (answer.networkError) throw new TypeError('Failed to fetch');
    if (answer.hang) {
      return new Promise((_, reject) => {
        init.signal?.addEventListener('abort', () => {
          const e = new Error('The operation was aborted.');
          e.name = 'AbortError';
          reject(e);
        });
      });
    }
    return fakeResponse(answer.status ?? 200, answer.body, answer.headers);
  });
  (globalThis as { fetch: unknown }).fetch = fetchMock;
  return { seen, fetchMock, paths: () => seen.map((r) => `${r.method} ${r.path}`) };
}

/** A fake keychain and legacy store file answering the shell's commands. */
export function fakeShell(opts: { refuseWrites?: boolean; legacy?: Record<string, unknown> } = {}) {
  const keychain = new Map<string, string>();
  const legacy = new Map<string, unknown>(Object.entries(opts.legacy ?? {}));
  const calls: Array<{ cmd: string; args?: Record<string, unknown> }> = [];
  let saves = 0;
  const invoke = jest.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    const key = args.key as string;
    switch (cmd) {
      case 'secret_get':
        return keychain.get(key) ?? null;
      case 'secret_set':
        if (opts.refuseWrites) throw 'Platform secure storage failure: refused';
        keychain.set(key, args.value as string);
        return null;
      case 'secret_delete':
        keychain.delete(key);
        return null;
      case 'plugin:store|load':
        return 7;
      case 'plugin:store|get':
        return legacy.has(key) ? [legacy.get(key), true] : [null, false];
      case 'plugin:store|delete':
        return legacy.delete(key);
      case 'plugin:store|save':
        saves += 1;
        return null;
      default:
        throw `Command ${cmd} not found`;
    }
  });
  return { keychain, legacy, calls, invoke, saves: () => saves };
}

/** A JWT-shaped token carrying the given claims (unsigned; the client never verifies). */
export function jwt(claims: Record<string, unknown>): string {
  const b64 = (s: string) => Buffer.from(s).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return `${b64('{"alg":"HS256"}')}.${b64(JSON.stringify(claims))}.sig`;
}
