// Call history, recordings, insights, follow-ups, plan limits and voicemail of the user's extension.
import { badRequest, bool, envelope, forbidden, int, notFound, Router, str, type Ctx } from './http.js';
import { makeWav } from './media.js';
import { state, type Rec } from './state.js';
import { storage } from './storage.js';
import { myExtension, requireProduct } from './telephony.js';

export const historySwitch = { degraded: false };

const strip = ({ extensionId: _e, orgId: _o, ...rest }: Rec) => rest;

// Recordings are stereo (caller and callee on their own channel), voicemail mono, as a PBX stores them.
// Every recording (and every voicemail) shares one file's bytes: a big generated fixture stays small.
const recordingWav = makeWav({ seconds: 6, channels: 2, hz: 330 });
const voicemailWav = makeWav({ seconds: 1, channels: 1, hz: 520 });
state.onReset(() => {
  historySwitch.degraded = false;
  for (const c of state.data.cdrs as Rec[]) {
    if (c.recordingPath && !storage.has('recordings', c.recordingPath))
      storage.put('recordings', c.recordingPath, recordingWav, 'audio/wav');
  }
  for (const v of state.data.voicemail as Rec[]) {
    const key = `voicemail/${v.id}.wav`;
    if (!storage.has('voicemail', key)) storage.put('voicemail', key, voicemailWav, 'audio/wav');
  }
});

function myCdrs(ctx: Ctx): Rec[] {
  const ext = myExtension(ctx);
  return (state.data.cdrs as Rec[])
    .filter((c) => c.extensionId === ext.id && c.orgId === ctx.auth!.orgId)
    .sort((a, b) => String(b.callDate).localeCompare(String(a.callDate)) || String(b.id).localeCompare(String(a.id)));
}

/** A call record by its id: 404 when the organisation has none, 403 when it is another extension's. */
function ownCdr(ctx: Ctx): Rec {
  const ext = myExtension(ctx);
  const c = (state.data.cdrs as Rec[]).find((x) => x.id === ctx.params.uid && x.orgId === ctx.auth!.orgId);
  if (!c) throw notFound('Call not found', 'CDR_NOT_FOUND');
  if (c.extensionId !== ext.id) throw forbidden('CDR_ACCESS_DENIED', "You don't have access to this call");
  return c;
}

function orgFeatures(orgId: string): Rec {
  return state.data.limits?.[orgId]?.features ?? {};
}

function requireAi(ctx: Ctx) {
  if (orgFeatures(ctx.auth!.orgId).aiNlp !== true) throw forbidden('FEATURE_NOT_ENABLED', 'Follow-ups are part of Vorn Ultra');
}

function insightsView(c: Rec, count: boolean): Rec | undefined {
  const ins = state.data.insights?.[c.id];
  if (!ins) return undefined;
  // A transcript "being made" completes after a fixed number of reads, so polling clients see it arrive.
  if ((ins.status === 'processing' || ins.status === 'pending') && ins.completed && count) {
    ins.reads = (ins.reads ?? 0) + 1;
    if (ins.reads > (ins.completesAfterReads ?? 1)) {
      Object.assign(ins, ins.completed, { status: 'completed' });
      delete ins.completed;
    }
  }
  const { completed: _c, completesAfterReads: _n, reads: _r, ...view } = ins;
  return view;
}

function followUpsOf(c: Rec): Rec[] {
  return (state.data.followUps[c.id] ??= []);
}

function voicemailBox(ctx: Ctx): { ext: Rec; messages: Rec[] } {
  const ext = myExtension(ctx);
  return { ext, messages: (state.data.voicemail as Rec[]).filter((v) => v.extensionId === ext.id && !v.deleted) };
}

function voicemailList(ctx: Ctx) {
  const { messages } = voicemailBox(ctx);
  const list = [...messages].sort((a, b) => String(b.recordedAt).localeCompare(String(a.recordedAt)));
  return {
    success: true,
    data: list.map(strip).map(({ deleted: _d, ...m }: Rec) => m),
    meta: { unreadCount: list.filter((m) => !m.isRead).length, total: list.length },
  };
}

function voicemailMessage(ctx: Ctx): Rec {
  const { messages } = voicemailBox(ctx);
  const m = messages.find((x) => x.id === ctx.params.id);
  if (!m) throw notFound('Voicemail not found', 'VOICEMAIL_NOT_FOUND');
  return m;
}

export function registerHistory(r: Router) {
  r.get('vorn/my/cdrs', (ctx) => {
    const limit = int(ctx.query, 'limit', 50, 1, 200);
    return envelope({ records: myCdrs(ctx).slice(0, limit).map(strip), degraded: historySwitch.degraded });
  });

  r.get('vorn/my/cdrs/:id', (ctx) => {
    const c = myCdrs(ctx).find((x) => x.id === ctx.params.id);
    if (!c) throw notFound('Call not found', 'CDR_NOT_FOUND');
    return envelope({ record: strip(c), degraded: historySwitch.degraded });
  });

  r.get('vorn/cdrs/:uid/recording/audio', (ctx) => {
    const c = ownCdr(ctx);
    if (!c.recordingPath || !storage.has('recordings', c.recordingPath))
      throw notFound('This recording is no longer available.', 'RECORDING_NOT_FOUND');
    const ins = state.data.insights?.[c.id];
    return envelope({ url: storage.signedUrl('recordings', c.recordingPath, 900), scope: ins?.scope ?? 'master' });
  });

  r.get('vorn/cdrs/:uid/insights', (ctx) => {
    const c = ownCdr(ctx);
    const view = c.recordingPath ? insightsView(c, true) : undefined;
    if (!view) throw notFound('No insights for this call', 'INSIGHTS_NOT_FOUND');
    return envelope(view);
  });

  r.get('vorn/cdrs/:uid/follow-ups', (ctx) => {
    const c = ownCdr(ctx);
    requireAi(ctx);
    return envelope({ followUps: followUpsOf(c).map((f) => ({ ...f })) });
  });

  r.patch('vorn/cdrs/:uid/follow-ups/:fuId', (ctx) => {
    const c = ownCdr(ctx);
    requireAi(ctx);
    const done = bool(ctx.input, 'done', { required: true })!;
    const fu = followUpsOf(c).find((f) => f.id === ctx.params.fuId);
    if (!fu) throw notFound('Follow-up not found', 'FOLLOW_UP_NOT_FOUND');
    fu.done = done;
    fu.updatedAt = new Date().toISOString();
    return envelope({ followUp: { ...fu } });
  });

  r.get('vorn/limits', (ctx) => {
    requireProduct(ctx, 'vorn');
    const l = state.data.limits?.[ctx.auth!.orgId] ?? { features: {} };
    return envelope(structuredClone(l));
  });

  r.get('vorn/my/follow-ups', (ctx) => {
    requireAi(ctx);
    const rows: Rec[] = [];
    for (const c of myCdrs(ctx)) {
      for (const f of followUpsOf(c)) {
        if (f.done) continue;
        rows.push({
          followUp: { ...f },
          callUniqueid: c.id,
          callCaller: c.src || null,
          callCallee: c.dst || null,
          callRecordedAt: c.recordingPath ? c.callDate : null,
        });
      }
    }
    return envelope({ rows });
  });

  // Voicemail
  r.get('vorn/voicemail/messages', voicemailList);
  r.post('vorn/voicemail/sync', voicemailList);
  r.get('vorn/voicemail/messages/:id/audio', (ctx) => {
    const m = voicemailMessage(ctx);
    return envelope({ url: storage.signedUrl('voicemail', `voicemail/${m.id}.wav`, 900) });
  });
  r.patch('vorn/voicemail/messages/:id', (ctx) => {
    const m = voicemailMessage(ctx);
    const isRead = bool(ctx.input, 'is_read') ?? bool(ctx.input, 'isRead');
    if (isRead === undefined) throw badRequest('VALIDATION_ERROR', 'is_read is required');
    m.isRead = isRead;
    const { deleted: _d, ...rest } = strip(m);
    return envelope(rest);
  });
  r.delete('vorn/voicemail/messages/:id', (ctx) => {
    voicemailMessage(ctx).deleted = true;
    return envelope({ id: ctx.params.id, deleted: true });
  });
  r.put('vorn/voicemail/my-pin', (ctx) => {
    const { membership } = requireProduct(ctx, 'vorn');
    const ext = state.extension(membership.extensionId);
    if (!ext) throw notFound('No extension is assigned to your account.', 'VORN_NO_EXTENSION');
    if (ext.voicemailEnabled === false) throw notFound('Voicemail is not set up for your extension.', 'VOICEMAIL_NOT_CONFIGURED');
    const pin = str(ctx.input, 'pin', { required: true, max: 64 })!;
    if (!/^\d+$/.test(pin)) throw badRequest('VOICEMAIL_PIN_INVALID', 'Your PIN can only contain numbers.');
    if (pin.length < 4 || pin.length > 10) throw badRequest('VOICEMAIL_PIN_INVALID', 'Voicemail PIN must be 4–10 digits.');
    if (pin === ext.extension) throw badRequest('VOICEMAIL_PIN_INVALID', 'Your voicemail PIN can’t be your extension number.');
    ext.voicemailPin = pin;
    return envelope({ updated: true }, 'Voicemail PIN updated');
  });
}
