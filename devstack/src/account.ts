// Account extras: avatar upload, messaging numbers the user may text from, notification preferences.
import { ApiError, badRequest, envelope, Router, type Ctx } from './http.js';
import { imageTypeOf } from './media.js';
import { state, type Rec } from './state.js';
import { storage } from './storage.js';

export const AVATAR_MAX_BYTES = 5 * 1024 * 1024;
const CHANNELS = ['qv_desktop', 'orvik_push', 'email'] as const;

type Cell = { enabled: boolean; channels: Record<(typeof CHANNELS)[number], boolean> };

/** Checks one partial cell of an override map; anything else is a coded 400, never stored. */
function partialCell(type: string, v: unknown): Rec {
  if (!v || typeof v !== 'object' || Array.isArray(v)) throw badRequest('VALIDATION_ERROR', `${type} must be an object`);
  const out: Rec = {};
  for (const [k, val] of Object.entries(v as Rec)) {
    if (k === 'enabled') {
      if (typeof val !== 'boolean') throw badRequest('VALIDATION_ERROR', `${type}.enabled must be a boolean`);
      out.enabled = val;
    } else if (k === 'channels') {
      if (!val || typeof val !== 'object' || Array.isArray(val)) throw badRequest('VALIDATION_ERROR', `${type}.channels must be an object`);
      out.channels = {};
      for (const [ch, on] of Object.entries(val as Rec)) {
        if (!(CHANNELS as readonly string[]).includes(ch)) throw badRequest('VALIDATION_ERROR', `${type}.channels.${ch} is not a channel`);
        if (typeof on !== 'boolean') throw badRequest('VALIDATION_ERROR', `${type}.channels.${ch} must be a boolean`);
        out.channels[ch] = on;
      }
    } else {
      throw badRequest('VALIDATION_ERROR', `${type}.${k} is not a preference field`);
    }
  }
  return out;
}

function overlay(base: Cell, part: Rec | undefined): Cell {
  if (!part) return base;
  return { enabled: part.enabled ?? base.enabled, channels: { ...base.channels, ...(part.channels ?? {}) } };
}

function overridesEntry(ctx: Ctx): Rec {
  const list = (state.data.notificationOverrides ??= []) as Rec[];
  let e = list.find((x) => x.userId === ctx.auth!.userId && x.orgId === ctx.auth!.orgId);
  if (!e) {
    e = { userId: ctx.auth!.userId, orgId: ctx.auth!.orgId, overrides: {} };
    list.push(e);
  }
  return e;
}

function effectivePrefs(ctx: Ctx): Rec {
  const orgDefaults: Rec = state.data.notificationOrgDefaults?.[ctx.auth!.orgId] ?? {};
  const userOverride: Rec = overridesEntry(ctx).overrides;
  const defaults = state.data.notificationDefaults as Cell;
  const effective: Rec = {};
  for (const type of state.data.notificationTypes as string[]) {
    effective[type] = overlay(overlay(structuredClone(defaults), orgDefaults[type]), userOverride[type]);
  }
  const user = state.userById(ctx.auth!.userId)!;
  const role = state.membership(user, ctx.auth!.orgId)!.role;
  return {
    effective,
    userOverride: structuredClone(userOverride),
    orgDefaults: structuredClone(orgDefaults),
    eligibility: { canManageTenDlc: role === 'admin' || role === 'owner' || role === 'super' },
  };
}

export function registerAccount(r: Router) {
  r.post('account/avatar', (ctx) => {
    if (ctx.body.kind !== 'multipart') throw badRequest('VALIDATION_ERROR', 'Send the avatar as multipart form data');
    const file = ctx.body.files.find((f) => f.field === 'avatar');
    if (!file || file.size === 0) throw badRequest('AVATAR_MISSING', 'avatar is required');
    if (file.size > AVATAR_MAX_BYTES) throw new ApiError(413, 'AVATAR_TOO_LARGE', 'Please choose an image under 5 MB.');
    // The declared type is the client's claim; the bytes decide.
    const type = imageTypeOf(file.data);
    if (!type) throw badRequest('AVATAR_UNSUPPORTED_TYPE', 'Please choose a JPEG or PNG image.');
    const user = state.userById(ctx.auth!.userId)!;
    const key = `${user.id}/${state.nextId('av')}.${type === 'image/png' ? 'png' : 'jpg'}`;
    storage.put('avatars', key, file.data, type);
    user.avatarUrl = storage.signedUrl('avatars', key, 10 * 365 * 86400);
    return envelope({ avatarUrl: user.avatarUrl, user: state.sessionUser(user, ctx.auth!.orgId) }, 'Avatar updated');
  });

  r.get('account/me/phone-access', (ctx) => {
    const user = state.userById(ctx.auth!.userId)!;
    const m = state.membership(user, ctx.auth!.orgId)!;
    const texts = m.role === 'super' || m.products.includes('plorn');
    const phones = texts
      ? (state.data.businessNumbers as Rec[])
          .filter((b) => b.orgId === ctx.auth!.orgId)
          .map((b) => ({
            id: b.id,
            number: b.phoneNumber,
            friendlyName: b.friendlyName ?? '',
            messagingEnabled: b.messagingEnabled !== false,
            isActive: b.isActive !== false,
            status: b.status ?? null,
          }))
      : [];
    return envelope({ phones });
  });

  r.get('account/me/notification-prefs/effective', (ctx) => envelope(effectivePrefs(ctx)));

  r.put('account/me/notification-prefs', (ctx) => {
    // The body is the whole override map: type → partial cell.
    const types = new Set(state.data.notificationTypes as string[]);
    const next: Rec = {};
    for (const [type, cell] of Object.entries(ctx.input)) {
      if (!types.has(type)) throw badRequest('UNKNOWN_NOTIFICATION_TYPE', `Unknown notification type ${type}`);
      next[type] = partialCell(type, cell);
    }
    overridesEntry(ctx).overrides = next;
    return envelope(effectivePrefs(ctx));
  });
}
