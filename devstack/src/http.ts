// Minimal routing and answer helpers: the portal's envelope, coded errors, body parsing.
import type { IncomingMessage, ServerResponse } from 'node:http';
import { STATUS_CODES } from 'node:http';

export class ApiError extends Error {
  constructor(
    public status: number,
    public code: string,
    message: string,
    public headers: Record<string, string> = {},
  ) {
    super(message);
  }
}

export const badRequest = (code: string, message: string) => new ApiError(400, code, message);
export const notFound = (message = 'Not found', code = 'NOT_FOUND') => new ApiError(404, code, message);
export const forbidden = (code: string, message: string) => new ApiError(403, code, message);

export interface UploadedFile {
  field: string;
  name: string;
  type: string;
  size: number;
  data: Buffer;
}

export interface Body {
  kind: 'none' | 'json' | 'multipart' | 'text';
  json: unknown;
  fields: Record<string, string>;
  files: UploadedFile[];
  raw: Buffer;
}

export interface Ctx {
  req: IncomingMessage;
  res: ServerResponse;
  method: string;
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  body: Body;
  /** The JSON object body, or the multipart text fields. */
  input: Record<string, unknown>;
  auth?: { userId: string; orgId: string; sessionId: string };
}

export type Handler = (ctx: Ctx) => unknown | Promise<unknown>;

interface Route {
  method: string;
  parts: string[];
  handler: Handler;
  open: boolean;
}

export class Router {
  routes: Route[] = [];

  add(method: string, pattern: string, handler: Handler, opts: { open?: boolean } = {}) {
    this.routes.push({ method, parts: pattern.split('/').filter(Boolean), handler, open: !!opts.open });
  }
  get(p: string, h: Handler, o?: { open?: boolean }) {
    this.add('GET', p, h, o);
  }
  post(p: string, h: Handler, o?: { open?: boolean }) {
    this.add('POST', p, h, o);
  }
  put(p: string, h: Handler, o?: { open?: boolean }) {
    this.add('PUT', p, h, o);
  }
  patch(p: string, h: Handler, o?: { open?: boolean }) {
    this.add('PATCH', p, h, o);
  }
  delete(p: string, h: Handler, o?: { open?: boolean }) {
    this.add('DELETE', p, h, o);
  }

  /** Segments arrive percent-decoded; a literal segment matches exactly, ":name" takes any one segment. */
  match(method: string, segments: string[]): { route: Route; params: Record<string, string> } | 'method' | null {
    let pathMatched = false;
    for (const route of this.routes) {
      if (route.parts.length !== segments.length) continue;
      const params: Record<string, string> = {};
      let ok = true;
      for (let i = 0; i < route.parts.length; i++) {
        const p = route.parts[i];
        if (p.startsWith(':')) params[p.slice(1)] = segments[i];
        else if (p !== segments[i]) {
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      pathMatched = true;
      if (route.method === method) return { route, params };
    }
    return pathMatched ? 'method' : null;
  }
}

export function splitPath(pathname: string): string[] {
  return pathname
    .split('/')
    .filter(Boolean)
    .map((s) => {
      try {
        return decodeURIComponent(s);
      } catch {
        throw badRequest('INVALID_PATH', 'The request path is not valid percent-encoding');
      }
    });
}

const MAX_BODY = 32 * 1024 * 1024;

export async function readRaw(req: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > MAX_BODY) throw new ApiError(413, 'PAYLOAD_TOO_LARGE', 'Request body too large');
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

export async function parseBody(req: IncomingMessage, raw: Buffer): Promise<Body> {
  const type = String(req.headers['content-type'] ?? '').toLowerCase();
  const body: Body = { kind: 'none', json: undefined, fields: {}, files: [], raw };
  if (raw.length === 0) return body;
  if (type.startsWith('multipart/form-data')) {
    let form: FormData;
    try {
      form = await new Request('http://body.invalid/', {
        method: 'POST',
        headers: { 'content-type': String(req.headers['content-type']) },
        body: new Uint8Array(raw),
      }).formData();
    } catch {
      throw badRequest('INVALID_MULTIPART', 'The multipart body could not be parsed');
    }
    body.kind = 'multipart';
    for (const [field, value] of form.entries()) {
      if (typeof value === 'string') body.fields[field] = value;
      else {
        const data = Buffer.from(await value.arrayBuffer());
        body.files.push({ field, name: value.name, type: value.type, size: data.length, data });
      }
    }
    return body;
  }
  const text = raw.toString('utf8');
  if (type.includes('json') || /^\s*[{[]/.test(text)) {
    try {
      body.json = JSON.parse(text);
      body.kind = 'json';
      return body;
    } catch {
      throw badRequest('INVALID_JSON', 'The request body is not valid JSON');
    }
  }
  body.kind = 'text';
  return body;
}

export function sendJson(res: ServerResponse, status: number, value: unknown, headers: Record<string, string> = {}) {
  if (res.headersSent) return;
  const text = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text), ...headers });
  res.end(text);
}

export function errorBody(status: number, code: string, message: string) {
  return { success: false, message, code, error: STATUS_CODES[status] ?? 'Error' };
}

export function sendError(res: ServerResponse, err: ApiError) {
  sendJson(res, err.status, errorBody(err.status, err.code, err.message), err.headers);
}

export function envelope(data: unknown, message?: string) {
  return message === undefined ? { success: true, data } : { success: true, data, message };
}

// Field readers for request bodies: a wrong type is a coded 400, never a crash.
export function str(input: Record<string, unknown>, key: string, opts: { required?: boolean; max?: number } = {}): string | undefined {
  const v = input[key];
  if (v === undefined || v === null) {
    if (opts.required) throw badRequest('VALIDATION_ERROR', `${key} is required`);
    return undefined;
  }
  if (typeof v !== 'string') throw badRequest('VALIDATION_ERROR', `${key} must be a string`);
  if (opts.required && v.trim() === '') throw badRequest('VALIDATION_ERROR', `${key} is required`);
  if (opts.max && v.length > opts.max) throw badRequest('VALIDATION_ERROR', `${key} is too long`);
  return v;
}

export function bool(input: Record<string, unknown>, key: string, opts: { required?: boolean } = {}): boolean | undefined {
  const v = input[key];
  if (v === undefined || v === null) {
    if (opts.required) throw badRequest('VALIDATION_ERROR', `${key} is required`);
    return undefined;
  }
  if (typeof v === 'boolean') return v;
  if (v === 'true') return true;
  if (v === 'false') return false;
  throw badRequest('VALIDATION_ERROR', `${key} must be a boolean`);
}

export function int(input: Record<string, unknown> | URLSearchParams, key: string, def: number, min = 0, max = 1000): number {
  const v = input instanceof URLSearchParams ? input.get(key) : input[key];
  if (v === undefined || v === null || v === '') return def;
  const n = typeof v === 'number' ? v : Number(v);
  if (!Number.isInteger(n) || n < min || n > max)
    throw badRequest('VALIDATION_ERROR', `${key} must be an integer between ${min} and ${max}`);
  return n;
}
