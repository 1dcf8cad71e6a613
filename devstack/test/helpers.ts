// Shared helpers of the contract tests: HTTPS to the running stack (names under .localhost go to loopback).
import { readFileSync } from 'node:fs';
import { Agent, request } from 'node:https';
import { join } from 'node:path';
import type { LookupFunction } from 'node:net';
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

export interface Answer { status: number; headers: Record<string, string | string[] | undefined>; body: any; raw: Buffer }

export function http(method: string, url: string, opts: { body?: unknown; token?: string; headers?: Record<string, string>; raw?: Buffer } = {}): Promise<Answer> {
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
        try { body = JSON.parse(body); } catch { /* not JSON */ }
        resolve({ status: res.statusCode ?? 0, headers: res.headers, body, raw });
      });
    });
    req.on('error', reject);
    req.end(payload);
  });
}

export const api = (method: string, path: string, opts: Parameters<typeof http>[2] = {}) => http(method, `${cfg.apiOrigin}/v2/portal/${path}`, opts);
export const ctl = (method: string, path: string, body?: unknown) => http(method, `${cfg.apiOrigin}/__devstack/${path}`, { body });

export async function login(email: string): Promise<{ token: string; refreshToken: string; user: any }> {
  const r = await api('POST', 'auth/mobile/login', { body: { email, password: PASSWORD } });
  if (r.status !== 200 || !r.body.data?.token) throw new Error(`login ${email}: ${r.status} ${JSON.stringify(r.body)}`);
  return r.body.data;
}

export async function reset() {
  const r = await ctl('POST', 'reset');
  if (r.status !== 200) throw new Error(`reset: ${r.status}`);
}
