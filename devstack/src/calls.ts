// Call signals (on-demand recording, pre-INVITE decline and answer intent, push receipts) and the CRM activity.
import { badRequest, envelope, forbidden, notFound, Router, str, type Ctx } from './http.js';
import { emitTo } from './socket.js';
import { state, type Rec } from './state.js';
import { myExtension, requireProduct } from './telephony.js';

const PUSH_CALL_ID = /^[a-z][a-z0-9]{1,11}-\d{1,12}\.\d{1,9}$/;

/** Calls announced by push (test control): id → who was called, by whom, and what happened since. */
interface PushCall {
  callId: string;
  userId: string;
  orgId: string;
  from: string;
  at: number;
  declined?: boolean;
  answerIntent?: boolean;
  acked?: boolean;
}
export const calls = { push: new Map<string, PushCall>(), recording: new Map<string, boolean>() };

state.onReset(() => {
  calls.push.clear();
  calls.recording.clear();
});

export function canRecordOnDemand(ext: Rec): boolean {
  if (typeof ext.canRecordOnDemand === 'boolean') return ext.canRecordOnDemand;
  return ext.recordEnabled === true && ext.recordOnDemand === true;
}

function callIdOf(ctx: Ctx, pattern?: RegExp): string {
  const id = str(ctx.input, 'callId', { required: true, max: 120 })!;
  if (pattern && !pattern.test(id)) throw badRequest('INVALID_CALL_ID', 'callId is not a call id');
  return id;
}

function pushCallOf(ctx: Ctx, id: string): PushCall {
  const c = calls.push.get(id);
  if (!c || c.userId !== ctx.auth!.userId || c.orgId !== ctx.auth!.orgId) throw notFound('Call not found', 'CALL_NOT_FOUND');
  return c;
}

function deviceIdOf(ctx: Ctx) {
  return str(ctx.input, 'deviceId', { max: 200 });
}

function crmRecord(ctx: Ctx, input: Record<string, unknown> | URLSearchParams): Rec {
  const get = (k: string) => {
    const v = input instanceof URLSearchParams ? (input.get(k) ?? undefined) : str(input, k, { max: 256 });
    if (!v || !v.trim()) throw badRequest('VALIDATION_ERROR', `${k} is required`);
    return v;
  };
  const connectionId = get('connectionId');
  const recordType = get('recordType');
  const recordId = get('recordId');
  const rec = (state.data.crm.records as Rec[]).find(
    (r) => r.connectionId === connectionId && r.recordType === recordType && r.recordId === recordId && r.orgId === ctx.auth!.orgId,
  );
  if (!rec) throw notFound('CRM record not found', 'CRM_RECORD_NOT_FOUND');
  return rec;
}

export function registerCalls(r: Router) {
  r.post('vorn/my/calls/recording', (ctx) => {
    const ext = myExtension(ctx);
    const action = str(ctx.input, 'action', { required: true });
    if (action !== 'start' && action !== 'stop') throw badRequest('VALIDATION_ERROR', "action must be 'start' or 'stop'");
    if (!canRecordOnDemand(ext)) throw forbidden('RECORDING_NOT_ALLOWED', 'Recording on demand is not enabled for your extension');
    calls.recording.set(ext.id, action === 'start');
    return envelope({ recording: action === 'start', action });
  });

  r.post('vorn/my/calls/decline', (ctx) => {
    requireProduct(ctx, 'vorn');
    const c = pushCallOf(ctx, callIdOf(ctx));
    deviceIdOf(ctx);
    const applied = !c.declined && !c.answerIntent;
    if (applied) c.declined = true;
    return envelope({ applied, reason: applied ? 'declined' : c.declined ? 'already_declined' : 'already_answered' });
  });

  r.post('vorn/my/calls/answer-intent', (ctx) => {
    requireProduct(ctx, 'vorn');
    const c = pushCallOf(ctx, callIdOf(ctx, PUSH_CALL_ID));
    deviceIdOf(ctx);
    const applied = !c.declined && !c.answerIntent;
    if (applied) c.answerIntent = true;
    return envelope({ applied, reason: applied ? 'answer_pending' : c.declined ? 'already_declined' : 'already_answered' });
  });

  r.post('vorn/my/calls/push-ack', (ctx) => {
    requireProduct(ctx, 'vorn');
    const c = pushCallOf(ctx, callIdOf(ctx, PUSH_CALL_ID));
    for (const k of ['source', 'platform', 'appVersion']) str(ctx.input, k, { max: 64 });
    deviceIdOf(ctx);
    const recorded = !c.acked;
    c.acked = true;
    return envelope({ recorded, latencyMs: Date.now() - c.at, reason: recorded ? 'recorded' : 'duplicate' });
  });

  r.get('integrations/crm/activity', (ctx) => {
    const rec = crmRecord(ctx, ctx.query);
    return envelope({ tasks: rec.tasks.map((t: Rec) => ({ ...t })), notes: rec.notes.map((n: Rec) => ({ ...n })) });
  });

  r.post('integrations/crm/note', (ctx) => {
    const rec = crmRecord(ctx, ctx.input);
    const body = str(ctx.input, 'body', { required: true, max: 5000 })!.trim();
    const user = state.userById(ctx.auth!.userId)!;
    const note = {
      id: state.nextId('crmn'),
      body,
      author: [user.firstName, user.lastName].filter(Boolean).join(' ') || user.email,
      createdAt: new Date().toISOString(),
    };
    rec.notes.unshift(note);
    return envelope(note);
  });

  r.post('integrations/crm/task', (ctx) => {
    const rec = crmRecord(ctx, ctx.input);
    const title = str(ctx.input, 'title', { required: true, max: 500 })!.trim();
    const dueAt = str(ctx.input, 'dueAt', { max: 64 });
    if (dueAt !== undefined && Number.isNaN(Date.parse(dueAt))) throw badRequest('VALIDATION_ERROR', 'dueAt must be a date-time');
    const task: Rec = { id: state.nextId('crmt'), title, status: 'open' };
    if (dueAt) task.dueAt = new Date(dueAt).toISOString();
    rec.tasks.unshift(task);
    return envelope(task);
  });
}

/**
 * Test control: a call announced by push to a user. The calls signals then know it, and when the caller is a
 * record of the organisation's CRM the user's sockets get `caller:enriched` for it.
 */
export function announcePushCall(input: Record<string, unknown>) {
  const email = str(input, 'email', { required: true })!.toLowerCase();
  const user = state.userByEmail(email);
  if (!user) throw notFound(`No user ${email}`);
  const orgId = str(input, 'organizationId') ?? user.memberships[0].orgId;
  if (!state.membership(user, orgId)) throw badRequest('VALIDATION_ERROR', 'the user is not in that organization');
  const callId =
    str(input, 'callId') ?? `kv${Math.floor(Math.random() * 1e6)}-${Math.floor(Date.now() / 1000)}.${Math.floor(Math.random() * 1000)}`;
  if (!PUSH_CALL_ID.test(callId)) throw badRequest('VALIDATION_ERROR', 'callId must look like "kv1-1736089200.1"');
  const from = str(input, 'from') ?? '';
  calls.push.set(callId, { callId, userId: user.id, orgId, from, at: Date.now() });
  const rec = (state.data.crm.records as Rec[]).find((r) => r.orgId === orgId && from && r.phoneNumber === from);
  let enriched: Rec | null = null;
  if (rec) {
    enriched = { callId };
    for (const k of ['name', 'company', 'recordType', 'photoUrl', 'dealSummary', 'accountUrl', 'connectionId', 'recordId']) {
      if (typeof rec[k] === 'string' && rec[k].trim()) enriched[k] = rec[k];
    }
    emitTo({ userId: user.id, organizationId: orgId }, 'caller:enriched', enriched);
  }
  return { ok: true, callId, enriched };
}

export function pushCallState(callId: string) {
  return calls.push.get(callId) ?? null;
}
