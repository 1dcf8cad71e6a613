// Shared helpers of the contract tests: HTTPS to the running stack (names under .localhost go to loopback).
import { spawn } from 'node:child_process';
import { openSync, readFileSync, writeFileSync } from 'node:fs';
import { Agent, request } from 'node:https';
import { join } from 'node:path';
import type { LookupFunction } from 'node:net';
import { io as connect, type Socket as ClientSocket } from 'socket.io-client';
import { cfg, STATE_DIR } from '../src/config.js';

export const CA = readFileSync(join(STATE_DIR, 'certs', 'ca.pem'));
export const PASSWORD = 'orvik-dev-pass';
export const MFA_CODE = '246810';

const loopback: LookupFunction = (host, opts, cb) => {
  if (host === 'localhost' || host.endsWith('.localhost')) {
    if ((opts as { all?: boolean }).all) (cb as any)(null, [{ address: '127.0.0.1', family: 4 }]);
    else cb(null, '127.0.0.1', 4);
  } else (cb as any)(new Error(`refusing non-loopback host ${host}`));
};
export const agent = new Agent({ ca: CA, lookup: loopback, keepAlive: false });

export interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: any;
  raw: Buffer;
}

export function http(
  method: string,
  url: string,
  opts: { body?: unknown; token?: string; headers?: Record<string, string>; raw?: Buffer } = {},
): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const headers: Record<string, string> = { accept: 'application/json', ...opts.headers };
    let payload: Buffer | undefined = opts.raw;
    if (opts.body !== undefined) {
      payload = Buffer.from(JSON.stringify(opts.body));
      headers['content-type'] = 'application/json';
    }
    if (opts.token) headers.authorization = `Bearer ${opts.token}`;
    const req = request(url, { method, headers, agent }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        let body: any = raw.toString('utf8');
        try {
          body = JSON.parse(body);
        } catch {
          /* not JSON */
        }
        resolve({ status: res.statusCode ?? 0, headers: res.headers, body, raw });
      });
    });
    req.on('error', reject);
    req.end(payload);
  });
}

// DEVSTACK_API_ORIGIN points the tests at a second instance of the service (e.g. while changing it).
export const API_ORIGIN = process.env.DEVSTACK_API_ORIGIN ?? cfg.apiOrigin;
export const api = (method: string, path: string, opts: Parameters<typeof http>[2] = {}) =>
  http(method, `${API_ORIGIN}/v2/portal/${path}`, opts);
export const ctl = (method: string, path: string, body?: unknown) => http(method, `${API_ORIGIN}/__devstack/${path}`, { body });

/** A multipart body as the browser would send it: the bytes and their content type with the boundary. */
export async function multipart(parts: Record<string, string | { data: Buffer; name: string; type: string }>) {
  const fd = new FormData();
  for (const [k, v] of Object.entries(parts)) {
    if (typeof v === 'string') fd.append(k, v);
    else fd.append(k, new Blob([new Uint8Array(v.data)], { type: v.type }), v.name);
  }
  const res = new Response(fd);
  return { raw: Buffer.from(await res.arrayBuffer()), headers: { 'content-type': res.headers.get('content-type')! } };
}

/** Signs in and answers the access token only. */
export const tokenOf = async (email: string) => (await login(email)).token;

/** The data of a successful answer; anything else fails the test with the answer shown. */
export async function ok(p: Promise<Answer>, status = 200): Promise<any> {
  const r = await p;
  if (r.status !== status || (status === 200 && r.body?.success !== true))
    throw new Error(`expected ${status}, got ${r.status} ${JSON.stringify(r.body).slice(0, 500)}`);
  return r.body?.data;
}

/** Asserts a coded error answer. */
export async function fails(p: Promise<Answer>, status: number, code: string): Promise<Answer> {
  const r = await p;
  if (r.status !== status || r.body?.code !== code || r.body?.success !== false || typeof r.body?.message !== 'string') {
    throw new Error(`expected ${status} ${code}, got ${r.status} ${JSON.stringify(r.body).slice(0, 500)}`);
  }
  return r;
}

export async function login(email: string): Promise<{ token: string; refreshToken: string; user: any }> {
  const r = await api('POST', 'auth/mobile/login', { body: { email, password: PASSWORD } });
  if (r.status !== 200 || !r.body.data?.token) throw new Error(`login ${email}: ${r.status} ${JSON.stringify(r.body)}`);
  return r.body.data;
}

export async function reset() {
  const r = await ctl('POST', 'reset');
  if (r.status !== 200) throw new Error(`reset: ${r.status}`);
}

/** Downloads an address the service handed out (storage), on the instance under test. */
export function fetchStored(url: string): Promise<Answer> {
  const u = new URL(url);
  if (process.env.DEVSTACK_API_ORIGIN) u.port = new URL(API_ORIGIN).port;
  return http('GET', u.toString(), { headers: { accept: '*/*' } });
}

export type TestSocket = ClientSocket & { ready: Promise<any>; seen: { event: string; payload: any }[] };
const openSockets: ClientSocket[] = [];

/** A realtime socket that keeps every event it receives (for "reaches the right user only" checks). */
export function openSocket(token: string): TestSocket {
  const s = connect(API_ORIGIN, { transports: ['websocket'], auth: { token }, agent: agent as any, reconnection: false }) as TestSocket;
  s.seen = [];
  s.ready = new Promise((res) => s.once('session:ready', res));
  s.onAny((event, payload) => s.seen.push({ event, payload }));
  openSockets.push(s);
  return s;
}
export const closeSockets = () => {
  while (openSockets.length) openSockets.pop()!.close();
};

/** Waits for an event (already received or still to come) that satisfies the test. */
export async function eventOf(s: TestSocket, event: string, test: (p: any) => boolean = () => true, ms = 5000): Promise<any> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const hit = s.seen.find((e) => e.event === event && test(e.payload));
    if (hit) return hit.payload;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`no ${event} within ${ms} ms (seen: ${s.seen.map((e) => e.event).join(', ')})`);
}

const alive = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/**
 * Restarts the stack's own service the way devstack/stop and devstack/start do it (same process group, log
 * and pid file); answers the times the old one was gone and the new one answered.
 */
export async function restartService(): Promise<{ stoppedAt: number; answeredAt: number }> {
  const pidFile = join(STATE_DIR, 'service.pid');
  const pid = Number(readFileSync(pidFile, 'utf8').trim());
  try {
    process.kill(-pid, 'SIGTERM');
  } catch {
    if (alive(pid)) process.kill(pid, 'SIGTERM');
  }
  for (let i = 0; i < 100 && alive(pid); i++) await new Promise((r) => setTimeout(r, 50));
  if (alive(pid)) throw new Error('the service did not stop within 5 s');
  const stoppedAt = Date.now();
  const log = openSync(join(STATE_DIR, 'logs', 'service.log'), 'a');
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts'], {
    cwd: join(STATE_DIR, '..'),
    detached: true,
    stdio: ['ignore', log, log],
  });
  child.unref();
  writeFileSync(pidFile, `${child.pid}\n`);
  for (let i = 0; i < 400; i++) {
    const r = await http('GET', `${cfg.apiOrigin}/__devstack/health`).catch(() => null);
    if (r?.status === 200) return { stoppedAt, answeredAt: Date.now() };
    await new Promise((res) => setTimeout(res, 50));
  }
  throw new Error('the service did not answer within 20 s of its start');
}
