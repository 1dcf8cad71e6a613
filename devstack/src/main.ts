// One HTTPS server on loopback; the Host header picks the virtual host.
import { readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { join } from 'node:path';
import { bearerOf, peekClaims, verifyAccessToken } from './auth.js';
import { cfg, STATE_DIR } from './config.js';
import { control, record, takeDelay, takeFault } from './control.js';
import { ApiError, errorBody, parseBody, readRaw, sendError, sendJson, splitPath, type Body, type Ctx } from './http.js';
import { portal, controlRouter } from './routes.js';
import { edgeDnd } from './sip.js';
import { SESSIONS_FILE, state } from './state.js';
import { attachSocket, io, isAllowedOrigin } from './socket.js';
import { serveApp, serveDownload, serveIngest, serveStorage, serveWww } from './hosts.js';
import { listenForEdgeCalls } from './edgeCalls.js';

function cors(req: IncomingMessage, res: ServerResponse) {
  const origin = req.headers.origin;
  if (origin && isAllowedOrigin(origin)) {
    res.setHeader('Access-Control-Allow-Origin', origin);
    res.setHeader('Access-Control-Allow-Credentials', 'true');
    res.setHeader('Vary', 'Origin');
    res.setHeader('Access-Control-Expose-Headers', 'Retry-After');
  }
}

function preflight(req: IncomingMessage, res: ServerResponse) {
  cors(req, res);
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
  res.setHeader(
    'Access-Control-Allow-Headers',
    String(req.headers['access-control-request-headers'] ?? 'Authorization, Content-Type, Accept, X-Client, Idempotency-Key'),
  );
  res.setHeader('Access-Control-Max-Age', '600');
  res.writeHead(204);
  res.end();
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function headerRecord(req: IncomingMessage): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(req.headers)) {
    if (k === 'authorization' || k === 'cookie') continue; // never keep credentials in the record
    out[k] = Array.isArray(v) ? v.join(', ') : String(v ?? '');
  }
  if (req.headers.authorization) out.authorization = '[present]';
  return out;
}

async function handlePortal(req: IncomingMessage, res: ServerResponse, url: URL, rest: string[]) {
  const method = req.method ?? 'GET';
  const path = rest.join('/');
  const token = bearerOf(req);
  const rec = record({
    host: url.hostname,
    method,
    path: `/v2/portal/${path}`,
    query: url.search,
    headers: headerRecord(req),
    auth: peekClaims(token),
    bodyKind: 'none',
  });
  let status = 500;
  try {
    const raw = await readRaw(req);
    let body: Body;
    try {
      body = await parseBody(req, raw);
    } catch (e) {
      rec.parseError = (e as Error).message;
      rec.body = raw.toString('utf8').slice(0, 4096);
      throw e;
    }
    rec.bodyKind = body.kind;
    rec.body =
      body.kind === 'json'
        ? body.json
        : body.kind === 'multipart'
          ? body.fields
          : body.kind === 'text'
            ? raw.toString('utf8').slice(0, 4096)
            : undefined;
    if (body.files.length) rec.files = body.files.map(({ field, name, type, size }) => ({ field, name, type, size }));

    const delay = takeDelay(method, path);
    if (delay) await sleep(delay);
    const fault = takeFault(method, path);
    if (fault) {
      const headers: Record<string, string> = fault.retryAfter !== undefined ? { 'Retry-After': String(fault.retryAfter) } : {};
      status = fault.status;
      const b = errorBody(fault.status, fault.code ?? '', fault.message);
      if (fault.code === undefined) delete (b as Record<string, unknown>).code;
      sendJson(res, fault.status, b, headers);
      return;
    }

    const m = portal.match(method, rest);
    if (m === null) throw new ApiError(404, 'ROUTE_NOT_FOUND', `No endpoint ${method} /v2/portal/${path}`);
    if (m === 'method') throw new ApiError(405, 'METHOD_NOT_ALLOWED', `Method ${method} not allowed here`);
    const input =
      body.kind === 'json'
        ? body.json && typeof body.json === 'object' && !Array.isArray(body.json)
          ? (body.json as Record<string, unknown>)
          : null
        : body.kind === 'multipart'
          ? body.fields
          : {};
    if (input === null) throw new ApiError(400, 'INVALID_BODY', 'The request body must be a JSON object');
    const ctx: Ctx = { req, res, method, path, params: m.params, query: url.searchParams, body, input };
    if (!m.route.open) ctx.auth = verifyAccessToken(token);
    const out = await m.route.handler(ctx);
    if (res.headersSent) {
      status = res.statusCode;
      return;
    }
    if (out === undefined) {
      status = 204;
      res.writeHead(204);
      res.end();
      return;
    }
    status = 200;
    sendJson(res, 200, out);
  } catch (e) {
    const err = e instanceof ApiError ? e : new ApiError(500, 'INTERNAL_ERROR', 'Internal server error');
    if (!(e instanceof ApiError)) console.error(`[devstack] ${method} ${path}:`, e);
    status = err.status;
    sendError(res, err);
  } finally {
    rec.status = status;
  }
}

async function handleControl(req: IncomingMessage, res: ServerResponse, url: URL, rest: string[]) {
  const method = req.method ?? 'GET';
  try {
    const raw = await readRaw(req);
    const body = await parseBody(req, raw);
    const input = (body.json && typeof body.json === 'object' && !Array.isArray(body.json) ? body.json : {}) as Record<string, unknown>;
    const m = controlRouter.match(method, rest);
    if (m === null || m === 'method') throw new ApiError(404, 'ROUTE_NOT_FOUND', `No control call ${method} /__devstack/${rest.join('/')}`);
    const ctx: Ctx = { req, res, method, path: rest.join('/'), params: m.params, query: url.searchParams, body, input };
    const out = await m.route.handler(ctx);
    if (!res.headersSent) sendJson(res, 200, out ?? { ok: true });
  } catch (e) {
    const err = e instanceof ApiError ? e : new ApiError(500, 'CONTROL_ERROR', (e as Error).message);
    sendError(res, err);
  }
}

async function onRequest(req: IncomingMessage, res: ServerResponse) {
  const host = String(req.headers.host ?? '')
    .replace(/:\d+$/, '')
    .toLowerCase();
  let url: URL;
  try {
    url = new URL(req.url ?? '/', `https://${host || 'invalid'}`);
  } catch {
    return sendError(res, new ApiError(400, 'INVALID_URL', 'Malformed request URL'));
  }
  try {
    if (host === cfg.apiHost) {
      cors(req, res);
      if (req.method === 'OPTIONS') return preflight(req, res);
      const segs = splitPath(url.pathname);
      if (segs[0] === 'v2' && segs[1] === 'portal') return await handlePortal(req, res, url, segs.slice(2));
      if (segs[0] === '__devstack') return await handleControl(req, res, url, segs.slice(1));
      if (url.pathname === '/' || url.pathname === '/health') return sendJson(res, 200, { ok: true });
      return sendError(res, new ApiError(404, 'ROUTE_NOT_FOUND', 'Not found'));
    }
    if (host === cfg.downloadHost) return await serveDownload(req, res, url);
    if (host === cfg.wwwHost) return serveWww(req, res, url);
    if (host === cfg.appHost) return await serveApp(req, res, url);
    if (host === cfg.ingestHost || host.endsWith(`.${cfg.ingestDomain}`)) return await serveIngest(req, res, url, cors);
    if (host.endsWith(`.${cfg.storageDomain}`))
      return await serveStorage(req, res, url, host.slice(0, -cfg.storageDomain.length - 1), cors);
    sendError(res, new ApiError(421, 'UNKNOWN_HOST', `No virtual host ${host}`));
  } catch (e) {
    if (e instanceof ApiError) return sendError(res, e);
    console.error('[devstack]', e);
    if (!res.headersSent) sendError(res, new ApiError(500, 'INTERNAL_ERROR', 'Internal server error'));
    else res.destroy();
  }
}

/** Kamailio may still be starting when the service is: try for a while, then say so. */
async function syncEdgeDnd() {
  for (let i = 0; i < 100; i++) {
    try {
      await edgeDnd.sync(state.data.extensions);
      return;
    } catch {
      await sleep(200);
    }
  }
  console.error('[devstack] could not write the do-not-disturb flags to the SIP edge');
}

export function startServer(port = cfg.httpsPort, host = '127.0.0.1'): Promise<Server> {
  const certDir = join(STATE_DIR, 'certs');
  const server = createServer(
    { key: readFileSync(join(certDir, 'server.key')), cert: readFileSync(join(certDir, 'server.pem')) },
    (req, res) => {
      onRequest(req, res).catch((e) => {
        console.error('[devstack]', e);
        res.destroy();
      });
    },
  );
  attachSocket(server);
  server.on('clientError', (_err, socket) => socket.destroy());
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

process.on('uncaughtException', (e) => console.error('[devstack] uncaught', e));
process.on('unhandledRejection', (e) => console.error('[devstack] unhandled', e));

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split('/').pop()!)) {
  state.keepSessionsIn(SESSIONS_FILE);
  const server = await startServer();
  console.log(`[devstack] service on https://${cfg.apiHost}:${cfg.httpsPort} (127.0.0.1)`);
  const edge = await listenForEdgeCalls();
  console.log(`[devstack] call reports from the SIP edge on udp 127.0.0.1:${edge.address().port}`);
  void control;
  void syncEdgeDnd();
  // Stopping closes every connection at once, the realtime sockets too: clients see the service go away and
  // reconnect to the next instance by themselves, instead of holding sockets to a process that takes no more.
  const stop = () => {
    io.close();
    server.closeAllConnections();
    edge.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
