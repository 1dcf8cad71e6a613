// Test-control stores: injected faults and delays, the record of received requests and ingest envelopes.
import { cfg } from './config.js';

export interface Fault {
  method: string;
  path: string;
  remaining: number;
  status: number;
  code?: string;
  message: string;
  retryAfter?: number;
}
export interface Delay {
  method: string;
  path: string;
  remaining: number;
  ms: number;
}

export interface ReceivedRequest {
  seq: number;
  at: string;
  host: string;
  method: string;
  path: string;
  query: string;
  headers: Record<string, string>;
  auth?: { sub?: string; orgId?: string };
  bodyKind: string;
  body?: unknown;
  files?: { field: string; name: string; type: string; size: number }[];
  parseError?: string;
  status?: number;
}

export const control = {
  faults: [] as Fault[],
  delays: [] as Delay[],
  requests: [] as ReceivedRequest[],
  ingest: [] as { at: string; path: string; headers: Record<string, string>; items: unknown[]; raw: string }[],
  seq: 0,
  reset() {
    this.faults = [];
    this.delays = [];
    this.requests = [];
    this.ingest = [];
  },
};

const MAX_RECORDS = 2000;

/** Patterns compare segment by segment: "*" or ":name" stands for any one segment, "**" for the rest. */
export function pathMatches(pattern: string, path: string): boolean {
  const p = pattern
    .replace(/^\/?(v2\/portal\/)?/, '')
    .split('/')
    .filter(Boolean);
  const s = path.split('/').filter(Boolean);
  for (let i = 0; i < p.length; i++) {
    if (p[i] === '**') return true;
    if (i >= s.length) return false;
    if (p[i] === '*' || p[i].startsWith(':')) continue;
    if (p[i] !== s[i]) return false;
  }
  return p.length === s.length;
}

const methodMatches = (m: string, method: string) => m === '*' || m.toUpperCase() === method;

export function takeFault(method: string, path: string): Fault | undefined {
  const f = control.faults.find((x) => x.remaining > 0 && methodMatches(x.method, method) && pathMatches(x.path, path));
  if (!f) return undefined;
  f.remaining -= 1;
  control.faults = control.faults.filter((x) => x.remaining > 0);
  return f;
}

export function takeDelay(method: string, path: string): number {
  const d = control.delays.find((x) => x.remaining > 0 && methodMatches(x.method, method) && pathMatches(x.path, path));
  if (!d) return 0;
  d.remaining -= 1;
  control.delays = control.delays.filter((x) => x.remaining > 0);
  return d.ms;
}

export function record(r: Omit<ReceivedRequest, 'seq' | 'at'>): ReceivedRequest {
  const rec = { seq: ++control.seq, at: new Date().toISOString(), ...r };
  control.requests.push(rec);
  if (control.requests.length > MAX_RECORDS) control.requests.splice(0, control.requests.length - MAX_RECORDS);
  return rec;
}

/** Calls the SIP edge's JSON-RPC control (Kamailio jsonrpcs over a loopback HTTP listener). */
export async function kamailioRpc(method: string, params: unknown[] = []): Promise<any> {
  const res = await fetch(cfg.kamailioRpc, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', method, params, id: 1 }),
    signal: AbortSignal.timeout(3000),
  });
  const body: any = await res.json();
  if (body.error) throw new Error(`${method}: ${body.error.message ?? JSON.stringify(body.error)}`);
  return body.result;
}
