// SIP and TURN credentials, the directory, queues and the user's extension.
import { createHmac } from 'node:crypto';
import { cfg } from './config.js';
import { ApiError, badRequest, bool, envelope, forbidden, notFound, Router, type Ctx } from './http.js';
import { edgeDnd } from './sip.js';
import { secrets, state, type Rec } from './state.js';

export function requireProduct(ctx: Ctx, product: 'vorn' | 'plorn') {
  const user = state.userById(ctx.auth!.userId)!;
  const m = state.membership(user, ctx.auth!.orgId)!;
  if (m.role !== 'super' && !m.products.includes(product)) {
    throw forbidden(
      'PRODUCT_NOT_ENABLED',
      product === 'vorn' ? 'Calling is not enabled for your account' : 'Messaging is not enabled for your account',
    );
  }
  return { user, membership: m };
}

export function myExtension(ctx: Ctx): Rec {
  const { membership } = requireProduct(ctx, 'vorn');
  const ext = state.extension(membership.extensionId);
  if (!ext) throw new ApiError(404, 'VORN_NO_EXTENSION', 'No extension assigned to your account');
  return ext;
}

export const sipWsUri = () => `wss://${cfg.sipHost}:${cfg.sipWssPort}`;

/** coturn's shared-secret scheme: user name "<expiry>:<user>", password base64(HMAC-SHA1(secret, user name)). */
export function turnCredentials(userId: string, ttl = 3600) {
  const username = `${Math.floor(Date.now() / 1000) + ttl}:${userId}`;
  const credential = createHmac('sha1', secrets.turnSecret).update(username).digest('base64');
  const host = `turn.${cfg.domain}`;
  return {
    iceServers: [
      { urls: [`stun:${host}:${cfg.turnPort}`] },
      { urls: [`turn:${host}:${cfg.turnPort}?transport=udp`, `turn:${host}:${cfg.turnPort}?transport=tcp`], username, credential },
    ],
    ttl,
  };
}

export const turnSwitch = { unconfigured: false };

function extensionEntry(e: Rec) {
  const out: Rec = { id: e.id, extension: e.extension, displayName: e.displayName };
  if (e.email) out.email = e.email;
  if (e.userId) out.userId = e.userId;
  return out;
}

/** The user's own extension with its feature flags (do-not-disturb, recording). */
function myExtensionRecord(ext: Rec): Rec {
  const out: Rec = {
    ...extensionEntry(ext),
    userFeatures: { dndEnabled: !!ext.dndEnabled, recordEnabled: ext.recordEnabled === true, recordOnDemand: ext.recordOnDemand === true },
    voicemailEnabled: ext.voicemailEnabled !== false,
  };
  if (typeof ext.canRecordOnDemand === 'boolean') out.canRecordOnDemand = ext.canRecordOnDemand;
  return out;
}

export function registerTelephony(r: Router) {
  r.get('vorn/my/sip-credentials', (ctx) => {
    const ext = myExtension(ctx);
    return envelope({
      wsUri: sipWsUri(),
      realm: cfg.sipRealm,
      authUsername: ext.extension,
      authPassword: ext.sipPassword,
      displayName: ext.displayName,
      extensionId: ext.id,
      extensionNumber: ext.extension,
      capabilities: { decline603: true },
    });
  });

  r.get('vorn/my/turn-credentials', (ctx) => {
    requireProduct(ctx, 'vorn');
    if (turnSwitch.unconfigured) throw new ApiError(503, 'TURN_NOT_CONFIGURED', 'TURN service is not configured on this server');
    return envelope(turnCredentials(ctx.auth!.userId));
  });

  r.get('vorn/extensions', (ctx) => {
    requireProduct(ctx, 'vorn');
    return envelope(state.data.extensions.filter((e: Rec) => e.orgId === ctx.auth!.orgId).map(extensionEntry));
  });

  r.get('vorn/queues', (ctx) => {
    requireProduct(ctx, 'vorn');
    return envelope(
      state.data.queues.filter((q: Rec) => q.orgId === ctx.auth!.orgId).map((q: Rec) => ({ name: q.name, displayName: q.displayName })),
    );
  });

  r.get('vorn/my/extension', (ctx) => {
    const ext = myExtension(ctx);
    return envelope(myExtensionRecord(ext));
  });

  r.patch('vorn/extensions/:id/features', async (ctx) => {
    requireProduct(ctx, 'vorn');
    const ext = state.extension(ctx.params.id);
    if (!ext || ext.orgId !== ctx.auth!.orgId) throw notFound('Extension not found');
    if (ext.userId !== ctx.auth!.userId) throw forbidden('EXTENSION_NOT_YOURS', 'You can only change your own extension');
    const dnd = bool(ctx.input, 'dndEnabled');
    if (dnd === undefined) throw badRequest('VALIDATION_ERROR', 'dndEnabled is required');
    // The edge first: a flag the edge did not take is not reported as set.
    await edgeDnd.set(String(ext.extension), dnd);
    ext.dndEnabled = dnd;
    return envelope(myExtensionRecord(ext));
  });
}
