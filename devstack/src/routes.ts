// The portal's endpoint table and the test-control calls.
import { existsSync, readFileSync } from 'node:fs';
import { registerAuth } from './auth.js';
import { control } from './control.js';
import { badRequest, bool, int, notFound, Router, str } from './http.js';
import { receiveSms, registerDomain, setSmsStatus } from './domain.js';
import { dropUser, emitTo, io, presenceOf, refusedUsers, resetPresence, setControlViewer, socketOutage } from './socket.js';
import { edgeDnd, sipControl } from './sip.js';
import { FIXTURE_PATH, state } from './state.js';
import { FIXTURE_SIZE_KEYS, generateFixture, MAX_FIXTURE_SIZE, type FixtureSizes } from './generate.js';
import { ensureArchive, resetUpdater, updater, type UpdateSigner } from './hosts.js';
import { registerTelephony, turnSwitch } from './telephony.js';
import { historySwitch, registerHistory } from './history.js';
import { planFaxSends, receiveFax, registerFax } from './fax.js';
import { registerAccount } from './account.js';
import { announcePushCall, pushCallState, registerCalls } from './calls.js';

export const portal = new Router();
registerAuth(portal);
registerTelephony(portal);
registerDomain(portal);
registerHistory(portal);
registerFax(portal);
registerAccount(portal);
registerCalls(portal);

export const controlRouter = new Router();
const c = controlRouter;

function userIdOf(input: Record<string, unknown>): string | undefined {
  const email = str(input, 'email');
  const userId = str(input, 'userId');
  if (email) {
    const u = state.users.find((x) => x.email === email.toLowerCase());
    if (!u) throw notFound(`No user ${email}`);
    return u.id;
  }
  return userId;
}

c.get('health', () => ({ ok: true, sockets: io.sockets.sockets.size }));

/** Everything back to a fixture: the file's unless a generated one is given. */
async function resetTo(fixture?: Record<string, unknown>) {
  state.reset(fixture);
  control.reset();
  resetPresence();
  turnSwitch.unconfigured = false;
  resetUpdater();
  for (const s of io.sockets.sockets.values()) s.disconnect(true);
  await sipControl.reset().catch(() => undefined);
  await edgeDnd.sync(state.data.extensions).catch(() => undefined);
}

c.post('reset', async () => {
  await resetTo();
  return { ok: true };
});

// A reset to the base fixture with a big organisation's data added (benchmarks); the next reset
// goes back to the base.
c.post('fixture', async (ctx) => {
  const sizes: FixtureSizes = {};
  for (const key of FIXTURE_SIZE_KEYS) sizes[key] = int(ctx.input, key, 0, 0, MAX_FIXTURE_SIZE);
  await resetTo(generateFixture(JSON.parse(readFileSync(FIXTURE_PATH, 'utf8')), sizes));
  return { ok: true, sizes };
});

c.post('token-ttl', (ctx) => {
  state.accessTtlSeconds = int(ctx.input, 'seconds', 3600, 1, 86400 * 30);
  return { ok: true, seconds: state.accessTtlSeconds };
});

c.post('turn', (ctx) => {
  turnSwitch.unconfigured = ctx.input.configured === false;
  return { ok: true, configured: !turnSwitch.unconfigured };
});

c.post('socket/emit', (ctx) => {
  const event = str(ctx.input, 'event', { required: true })!;
  const organizationId = str(ctx.input, 'organizationId');
  const userId = userIdOf(ctx.input);
  const delivered = emitTo({ userId, organizationId }, event, ctx.input.payload ?? {});
  return { ok: true, delivered };
});

c.post('socket/drop', (ctx) => {
  const userId = userIdOf(ctx.input);
  if (!userId) throw badRequest('VALIDATION_ERROR', 'userId or email is required');
  return { ok: true, dropped: dropUser(userId) };
});

c.post('socket/refuse', (ctx) => {
  const refuse = bool(ctx.input, 'refuse') ?? true;
  const userId = userIdOf(ctx.input);
  // with a count, only the user's next `count` handshakes are refused
  const count = ctx.input.count === undefined ? Infinity : int(ctx.input, 'count', 1, 1, 10000);
  if (!userId) socketOutage.on = refuse;
  else if (refuse) refusedUsers.set(userId, count);
  else refusedUsers.delete(userId);
  return { ok: true, refused: [...refusedUsers.keys()], outage: socketOutage.on };
});

c.get('socket/clients', () => ({
  clients: [...io.sockets.sockets.values()].map((s) => ({
    id: s.id,
    userId: s.data.identity?.userId,
    organizationId: s.data.identity?.orgId,
    rooms: [...s.rooms],
  })),
  // users still refused, and how many more handshakes (null: until set back)
  refusing: [...refusedUsers].map(([userId, left]) => ({ userId, left: Number.isFinite(left) ? left : null })),
}));

c.post('faults', (ctx) => {
  const path = str(ctx.input, 'path', { required: true })!;
  const status = int(ctx.input, 'status', 500, 100, 599);
  const count = int(ctx.input, 'count', 1, 1, 10000);
  const retryAfter = ctx.input.retryAfter === undefined ? undefined : int(ctx.input, 'retryAfter', 0, 0, 86400);
  control.faults.push({
    method: (str(ctx.input, 'method') ?? '*').toUpperCase(),
    path,
    remaining: count,
    status,
    code: ctx.input.code === null ? undefined : (str(ctx.input, 'code') ?? `DEVSTACK_${status}`),
    message: str(ctx.input, 'message') ?? 'Injected failure',
    retryAfter,
  });
  return { ok: true, faults: control.faults };
});
c.delete('faults', () => {
  control.faults = [];
  control.delays = [];
  return { ok: true };
});

c.post('delays', (ctx) => {
  control.delays.push({
    method: (str(ctx.input, 'method') ?? '*').toUpperCase(),
    path: str(ctx.input, 'path', { required: true })!,
    remaining: int(ctx.input, 'count', 1, 1, 10000),
    ms: int(ctx.input, 'ms', 1000, 0, 600000),
  });
  return { ok: true, delays: control.delays };
});

c.get('requests', (ctx) => {
  const path = ctx.query.get('path');
  const method = ctx.query.get('method')?.toUpperCase();
  const since = Number(ctx.query.get('since') ?? 0);
  return {
    requests: control.requests.filter(
      (r) => r.seq > since && (!method || r.method === method) && (!path || r.path === path || r.path.startsWith(path)),
    ),
    lastSeq: control.seq,
  };
});
c.delete('requests', () => {
  control.requests = [];
  return { ok: true };
});

c.get('ingest', () => ({ envelopes: control.ingest }));
c.delete('ingest', () => {
  control.ingest = [];
  return { ok: true };
});

c.get('state/:collection', (ctx) => {
  const value = state.data[ctx.params.collection];
  if (value === undefined) throw notFound(`No collection ${ctx.params.collection}`);
  return { [ctx.params.collection]: value };
});

// SIP edge switches
c.post('sip/reject-register', (ctx) => sipControl.rejectRegister(ctx.input));
c.post('sip/drop-register-refreshes', (ctx) => sipControl.dropRefreshes(ctx.input));
c.post('sip/answer-call', (ctx) => sipControl.answerCall(ctx.input));
c.post('sip/call-context', (ctx) => sipControl.callContext(ctx.input));
c.post('sip/strip-telephone-event', (ctx) => sipControl.stripTelephoneEvent(ctx.input));
c.get('sip/registrations', () => sipControl.registrations());
c.post('sip/reset', () => sipControl.reset());

// Updates: which version latest.json offers (default: the build's own, so no update is found), and the
// faults a test can give the archive.
c.post('updater', (ctx) => {
  const version = str(ctx.input, 'version');
  if (typeof ctx.input.notes === 'string') updater.notes = ctx.input.notes;
  if (typeof ctx.input.available === 'boolean') updater.available = ctx.input.available;
  if (typeof ctx.input.truncate === 'boolean') updater.truncate = ctx.input.truncate;
  if (typeof ctx.input.plainHttp === 'boolean') updater.plainHttp = ctx.input.plainHttp;
  const signer = str(ctx.input, 'signer');
  if (signer !== undefined) {
    if (signer !== 'dev' && signer !== 'other') throw badRequest('VALIDATION_ERROR', 'signer must be "dev" or "other"');
    updater.signer = signer as UpdateSigner;
  }
  if ('program' in ctx.input) {
    const program = ctx.input.program;
    if (program !== null && (typeof program !== 'string' || !existsSync(program)))
      throw badRequest('VALIDATION_ERROR', 'program must name an existing file');
    updater.program = program as string | null;
  }
  if (version) {
    updater.version = version;
    updater.pubDate = new Date().toISOString();
  }
  ensureArchive(updater.version);
  return { ok: true, version: updater.version, available: updater.available };
});

// History, fax, push calls and emergency location: states a test can put the service in.
c.post('cdrs', (ctx) => {
  const degraded = bool(ctx.input, 'degraded');
  if (degraded === undefined) throw badRequest('VALIDATION_ERROR', 'degraded is required');
  historySwitch.degraded = degraded;
  return { ok: true, degraded };
});
// Messaging: an inbound text, a status change, and a teammate's presence in a conversation.
c.post('sms/inbound', (ctx) => ({ ok: true, ...receiveSms(ctx.input) }));
c.post('sms/status', (ctx) => ({ ok: true, ...setSmsStatus(ctx.input) }));
c.post('sms/presence', (ctx) => {
  const conversationId = str(ctx.input, 'conversationId', { required: true })!;
  const userId = userIdOf(ctx.input) ?? 'u_control';
  const u = state.userById(userId);
  const name = str(ctx.input, 'name') ?? ([u?.firstName, u?.lastName].filter(Boolean).join(' ') || userId);
  const delivered = setControlViewer(
    conversationId,
    { userId, name, typing: bool(ctx.input, 'typing') ?? false },
    bool(ctx.input, 'viewing') ?? true,
  );
  return { ok: true, delivered, viewers: presenceOf(conversationId) };
});
c.get('sms/presence', (ctx) => ({ viewers: presenceOf(ctx.query.get('conversationId') ?? '') }));
c.post('fax/inbound', (ctx) => ({ ok: true, fax: receiveFax(ctx.input) }));
c.post('fax/outcome', (ctx) => planFaxSends(ctx.input));
c.post('calls/push', (ctx) => announcePushCall(ctx.input));
c.get('calls/push/:callId', (ctx) => {
  const call = pushCallState(ctx.params.callId);
  if (!call) throw notFound(`No push call ${ctx.params.callId}`);
  return { call };
});
c.post('e911/nomadic', (ctx) => {
  const userId = userIdOf(ctx.input);
  if (!userId) throw badRequest('VALIDATION_ERROR', 'userId or email is required');
  const on = bool(ctx.input, 'nomadic') ?? true;
  const list: string[] = state.data.dispatchable.nomadicUsers;
  state.data.dispatchable.nomadicUsers = on ? [...new Set([...list, userId])] : list.filter((u) => u !== userId);
  if (ctx.input.expire === true) delete state.data.chosenAt?.[userId];
  return { ok: true, nomadicUsers: state.data.dispatchable.nomadicUsers };
});
