// The non-API virtual hosts: updates, public pages, the hosted web app, error-tracking ingest, object storage.
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { gunzipSync, gzipSync, inflateSync } from 'node:zlib';
import { cfg, DEVSTACK_DIR, STATE_DIR } from './config.js';
import { control } from './control.js';
import { ApiError, readRaw, sendError, sendJson } from './http.js';
import { storage } from './storage.js';

type Cors = (req: IncomingMessage, res: ServerResponse) => void;

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.wasm': 'application/wasm',
  '.map': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.wav': 'audio/wav',
  '.pdf': 'application/pdf',
  '.gz': 'application/gzip',
  '.mjs.map': 'application/json',
};

/** Resolves a URL path inside root; anything escaping it is refused. */
function safeJoin(root: string, urlPath: string): string | undefined {
  let decoded: string;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return undefined;
  }
  if (decoded.includes('\0')) return undefined;
  const full = normalize(join(root, decoded));
  return full === root || full.startsWith(root + sep) ? full : undefined;
}

function sendFile(res: ServerResponse, file: string, headers: Record<string, string> = {}) {
  const st = statSync(file);
  res.writeHead(200, { 'Content-Type': MIME[extname(file)] ?? 'application/octet-stream', 'Content-Length': st.size, ...headers });
  createReadStream(file).pipe(res);
}

// ---- updates ----------------------------------------------------------------------------------------------

export type UpdateSigner = 'dev' | 'other';

export const updater = {
  version: cfg.version,
  notes: '',
  pubDate: new Date().toISOString(),
  available: true,
  /** A program file packed into the archive as `orvik-phone` (mode 0755); without one the archive holds VERSION only. */
  program: null as string | null,
  /** Whose key signs the archive: the development key the program trusts, or one it does not know. */
  signer: 'dev' as UpdateSigner,
  /** Serve half the archive under the full Content-Length, then drop the connection. */
  truncate: false,
  /** Offer the archive at a plain http address. */
  plainHttp: false,
};

export function resetUpdater() {
  Object.assign(updater, {
    version: cfg.version,
    notes: '',
    available: true,
    program: null,
    signer: 'dev',
    truncate: false,
    plainHttp: false,
  });
}

const updDir = join(STATE_DIR, 'updates');

/** A minisign key the program does not trust, made once per machine. */
function otherKey(): string {
  const key = join(updDir, 'other.key');
  if (!existsSync(key)) {
    mkdirSync(updDir, { recursive: true });
    execFileSync('minisign', ['-G', '-W', '-f', '-p', join(updDir, 'other.pub'), '-s', key], { stdio: ['ignore', 'ignore', 'pipe'] });
  }
  return key;
}

function archiveName(version: string): string {
  return `orvik-phone_${version}_linux-x86_64.tar.gz`;
}

/** Builds the archive of the current offer and its minisign signature, once per contents and signer. */
export function ensureArchive(version: string): { file: string; signature: string } {
  if (!/^\d+\.\d+\.\d+([-+][0-9A-Za-z.-]+)?$/.test(version)) throw new ApiError(400, 'VALIDATION_ERROR', 'version must be semantic');
  const variant = updater.program ? `${updater.signer}-${statSync(updater.program).mtimeMs}` : updater.signer;
  const dir = join(updDir, variant.replace(/[^0-9A-Za-z.-]/g, '_'));
  mkdirSync(dir, { recursive: true });
  const file = join(dir, archiveName(version));
  if (!existsSync(`${file}.minisig`)) {
    const entries = [tarEntry('VERSION', Buffer.from(`${version}\n`), 0o644)];
    if (updater.program) entries.push(tarEntry('orvik-phone', readFileSync(updater.program), 0o755));
    writeFileSync(file, gzipSync(Buffer.concat([...entries, Buffer.alloc(1024)])));
    const key = updater.signer === 'other' ? otherKey() : join(DEVSTACK_DIR, 'keys', 'updater-dev.key');
    execFileSync('minisign', ['-S', '-s', key, '-m', file, '-t', `orvik-phone ${version}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  }
  return { file, signature: readFileSync(`${file}.minisig`).toString('base64') };
}

function tarEntry(name: string, data: Buffer, mode: number): Buffer {
  const h = Buffer.alloc(512);
  h.write(name, 0);
  h.write(mode.toString(8).padStart(7, '0') + '\0', 100);
  h.write('0000000\0', 108);
  h.write('0000000\0', 116);
  h.write(data.length.toString(8).padStart(11, '0') + '\0', 124);
  h.write(
    Math.floor(Date.now() / 1000)
      .toString(8)
      .padStart(11, '0') + '\0',
    136,
  );
  h.write('        ', 148);
  h.write('0', 156);
  h.write('ustar\0', 257);
  h.write('00', 263);
  let sum = 0;
  for (const b of h) sum += b;
  h.write(sum.toString(8).padStart(6, '0') + '\0 ', 148);
  const pad = Buffer.alloc((512 - (data.length % 512)) % 512);
  return Buffer.concat([h, data, pad]);
}

let servedArchive: string | null = null;

export function latestJson() {
  const { file, signature } = ensureArchive(updater.version);
  servedArchive = file;
  const scheme = updater.plainHttp ? 'http' : 'https';
  const url = `${scheme}://${cfg.downloadHost}:${cfg.httpsPort}/orvik/desktop/updater/${archiveName(updater.version)}`;
  const entry = { signature, url };
  return {
    version: updater.version,
    notes: updater.notes,
    pub_date: updater.pubDate,
    platforms: { 'linux-x86_64': entry, 'darwin-aarch64': entry, 'darwin-x86_64': entry },
  };
}

export async function serveDownload(req: IncomingMessage, res: ServerResponse, url: URL) {
  if (url.pathname === cfg.updaterPath) {
    if (!updater.available) return sendError(res, new ApiError(503, 'UPDATES_UNAVAILABLE', 'Update service unavailable'));
    return sendJson(res, 200, latestJson(), { 'Cache-Control': 'no-store' });
  }
  const m = /^\/orvik\/desktop\/updater\/(orvik-phone_[^/]+_linux-x86_64\.tar\.gz)(\.minisig)?$/.exec(url.pathname);
  const file = m && servedArchive && servedArchive.endsWith(`${sep}${m[1]}`) ? `${servedArchive}${m[2] ?? ''}` : null;
  if (file && existsSync(file)) {
    if (!updater.truncate || m?.[2]) return sendFile(res, file);
    const bytes = readFileSync(file);
    res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': bytes.length });
    res.write(bytes.subarray(0, bytes.length >> 1), () => res.destroy());
    return;
  }
  sendError(res, new ApiError(404, 'NOT_FOUND', 'Not found'));
}

// ---- public pages -----------------------------------------------------------------------------------------

const PAGES: Record<string, [string, string]> = {
  '/': ['KORVANET', 'Business phone and texting for teams.'],
  '/support': ['Support', 'Contact KORVANET support.'],
  '/privacy': ['Privacy Policy', 'How KORVANET handles your data.'],
  '/terms': ['Terms of Service', 'The terms that govern KORVANET services.'],
  '/download': ['Download Orvik', 'The latest Orvik Phone for your desktop.'],
};

export function serveWww(_req: IncomingMessage, res: ServerResponse, url: URL) {
  const path = url.pathname.replace(/\/+$/, '') || '/';
  const page = PAGES[path];
  if (!page) return sendError(res, new ApiError(404, 'NOT_FOUND', 'Not found'));
  const html = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${page[0]}</title></head><body><h1>${page[0]}</h1><p>${page[1]}</p></body></html>`;
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end(html);
}

// ---- the hosted web app -----------------------------------------------------------------------------------

export async function serveApp(_req: IncomingMessage, res: ServerResponse, url: URL) {
  const root = cfg.webDist;
  if (!existsSync(join(root, 'index.html'))) {
    res.writeHead(503, { 'Content-Type': 'text/plain; charset=utf-8' });
    return res.end('The web build is missing: run `npm run export` in web/.\n');
  }
  const file = safeJoin(root, url.pathname);
  if (!file) return sendError(res, new ApiError(400, 'INVALID_PATH', 'Invalid path'));
  if (existsSync(file) && statSync(file).isFile()) return sendFile(res, file);
  if (existsSync(`${file}.html`)) return sendFile(res, `${file}.html`);
  // Client-side routes: the single-page app answers them itself.
  sendFile(res, join(root, 'index.html'), { 'Cache-Control': 'no-cache' });
}

// ---- error-tracking ingest --------------------------------------------------------------------------------

function ingestItems(raw: Buffer, path: string): unknown[] {
  const text = raw.toString('utf8');
  if (path.endsWith('/store/')) {
    try {
      return [{ type: 'event', payload: JSON.parse(text) }];
    } catch {
      return [{ type: 'unparsed', payload: text.slice(0, 4096) }];
    }
  }
  // Envelope: a header line, then item header / payload line pairs.
  const lines = text.split('\n');
  const items: unknown[] = [];
  let header: unknown;
  try {
    header = JSON.parse(lines[0]);
  } catch {
    header = lines[0];
  }
  items.push({ type: 'envelope-header', payload: header });
  for (let i = 1; i < lines.length; i += 2) {
    if (!lines[i]) continue;
    let ih: any;
    try {
      ih = JSON.parse(lines[i]);
    } catch {
      items.push({ type: 'unparsed', payload: lines[i] });
      continue;
    }
    const body = lines[i + 1] ?? '';
    let payload: unknown = body;
    try {
      payload = JSON.parse(body);
    } catch {
      /* attachments stay text */
    }
    items.push({ type: ih.type, header: ih, payload });
  }
  return items;
}

export async function serveIngest(req: IncomingMessage, res: ServerResponse, url: URL, cors: Cors) {
  cors(req, res);
  if (req.method === 'OPTIONS') {
    res.writeHead(204, {
      'Access-Control-Allow-Methods': 'POST, OPTIONS',
      'Access-Control-Allow-Headers': String(req.headers['access-control-request-headers'] ?? 'content-type'),
    });
    return res.end();
  }
  if (req.method !== 'POST' || !/^\/api\/\d+\/(envelope|store)\/$/.test(url.pathname))
    return sendError(res, new ApiError(404, 'NOT_FOUND', 'Not found'));
  let raw = await readRaw(req);
  const enc = String(req.headers['content-encoding'] ?? '');
  try {
    if (enc === 'gzip') raw = gunzipSync(raw);
    else if (enc === 'deflate') raw = inflateSync(raw);
  } catch {
    /* keep the raw bytes */
  }
  const headers: Record<string, string> = {};
  for (const k of ['content-type', 'user-agent', 'origin', 'x-sentry-auth']) if (req.headers[k]) headers[k] = String(req.headers[k]);
  control.ingest.push({
    at: new Date().toISOString(),
    path: url.pathname + url.search,
    headers,
    items: ingestItems(raw, url.pathname),
    raw: raw.toString('utf8').slice(0, 65536),
  });
  if (control.ingest.length > 500) control.ingest.shift();
  sendJson(res, 200, { id: cryptoId() });
}

function cryptoId() {
  return [...Array(32)].map(() => Math.floor(Math.random() * 16).toString(16)).join('');
}

// ---- object storage ---------------------------------------------------------------------------------------

export async function serveStorage(req: IncomingMessage, res: ServerResponse, url: URL, bucket: string, cors: Cors) {
  cors(req, res);
  if (req.method !== 'GET' && req.method !== 'HEAD') return sendError(res, new ApiError(405, 'METHOD_NOT_ALLOWED', 'Read-only storage'));
  let key: string;
  try {
    key = decodeURIComponent(url.pathname.slice(1));
  } catch {
    return sendError(res, new ApiError(400, 'INVALID_PATH', 'Invalid path'));
  }
  const obj = storage.get(bucket, key, url.searchParams);
  if (obj === 'expired') return sendError(res, new ApiError(403, 'URL_EXPIRED', 'Request has expired'));
  if (!obj) return sendError(res, new ApiError(404, 'NoSuchKey', 'The specified key does not exist.'));
  const data = obj.data;
  const range = /^bytes=(\d*)-(\d*)$/.exec(String(req.headers.range ?? ''));
  if (range && (range[1] || range[2])) {
    const start = range[1] ? Number(range[1]) : Math.max(0, data.length - Number(range[2]));
    const end = range[1] && range[2] ? Math.min(Number(range[2]), data.length - 1) : data.length - 1;
    if (start >= data.length || start > end) {
      res.writeHead(416, { 'Content-Range': `bytes */${data.length}` });
      return res.end();
    }
    res.writeHead(206, {
      'Content-Type': obj.type,
      'Content-Length': end - start + 1,
      'Content-Range': `bytes ${start}-${end}/${data.length}`,
      'Accept-Ranges': 'bytes',
    });
    return res.end(req.method === 'HEAD' ? undefined : data.subarray(start, end + 1));
  }
  res.writeHead(200, { 'Content-Type': obj.type, 'Content-Length': data.length, 'Accept-Ranges': 'bytes' });
  res.end(req.method === 'HEAD' ? undefined : data);
}
