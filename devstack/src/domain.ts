// Messaging, blocked numbers, emergency location and the notification read mark.
import { readFileSync } from 'node:fs';
import { extname, join } from 'node:path';
import { DEVSTACK_DIR } from './config.js';
import { ApiError, badRequest, bool, envelope, int, notFound, Router, str, type Ctx } from './http.js';
import { makeWav } from './media.js';
import { emitTo } from './socket.js';
import { storage } from './storage.js';
import { state, type Rec } from './state.js';
import { requireProduct } from './telephony.js';

const BASE = Date.parse('2026-01-05T15:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

/** A contact known only by its number: no name, no tags, neither blocked nor opted out. */
const bareContact = (id: string, orgId: string, phoneNumber: string): Rec => ({
  id,
  orgId,
  phoneNumber,
  firstName: null,
  lastName: null,
  email: null,
  tags: [],
  isBlocked: false,
  isOptedOut: false,
});

/** Builds the conversations and their messages from the fixture's seeds (once per reset). */
function seed(): Rec {
  if (state.data.__seeded) return state.data;
  const d = state.data;
  d.threads = [] as Rec[];
  d.messages = {} as Record<string, Rec[]>;
  const specs = [...d.conversations];
  const extra = d.extraConversations;
  for (let i = 0; i < extra.count; i++) {
    const id = `ct_x${i}`;
    d.contacts.push(bareContact(id, extra.orgId, `+${extra.firstPhone + i}`));
    specs.push({ contactId: id, businessPhoneNumber: extra.businessPhoneNumber, messageCount: 1, unreadCount: 0 });
  }
  specs.forEach((s: Rec, n: number) => {
    const c = contactById(s.contactId);
    const id = `${c.phoneNumber}:${s.businessPhoneNumber}`;
    const msgs: Rec[] = [];
    for (let i = 0; i < s.messageCount; i++) {
      const inbound = i % 2 === 0;
      msgs.push(
        message(
          id,
          c.phoneNumber,
          s.businessPhoneNumber,
          inbound,
          `${inbound ? 'Message' : 'Reply'} ${i + 1}`,
          BASE - n * 3_600_000 - (s.messageCount - i) * 60_000,
          `m_${n}_${i}`,
        ),
      );
    }
    for (const m of s.media ?? []) {
      const target = msgs[m.message];
      if (m.body) target.body = m.body;
      target.media_urls = m.files.map((name: string) => fixtureMediaUrl(target.id, name));
    }
    d.messages[id] = msgs;
    d.threads.push({
      id,
      orgId: c.orgId,
      contactId: c.id,
      businessPhoneNumber: s.businessPhoneNumber,
      unreadCount: s.unreadCount,
      isArchived: false,
      isSpam: false,
      isStarred: !!s.isStarred,
      isMuted: false,
      assignedUserId: null,
      tags: [...(c.tags ?? [])],
    });
  });
  d.idempotency = {} as Record<string, { state: 'pending' | 'done'; messageId?: string }>;
  d.__seeded = true;
  return d;
}

const MEDIA_TYPES: Record<string, string> = { '.png': 'image/png', '.webm': 'video/webm', '.wav': 'audio/wav' };

/** An attachment of a fixture MMS in the media bucket: the voice note is made here, the rest read from fixtures/media. */
function fixtureMediaUrl(messageId: string, name: string): string {
  const key = `fixture/${messageId}/${name}`;
  const data = name.endsWith('.wav') ? makeWav({ seconds: 2, hz: 440 }) : readFileSync(join(DEVSTACK_DIR, 'fixtures', 'media', name));
  storage.put('media', key, data, MEDIA_TYPES[extname(name)] ?? 'application/octet-stream');
  return storage.signedUrl('media', key, 7 * 86400);
}

function message(
  conversationId: string,
  contact: string,
  business: string,
  inbound: boolean,
  body: string,
  at: number,
  id: string,
  user?: Rec,
): Rec {
  return {
    id,
    conversationId,
    direction: inbound ? 'inbound' : 'outbound',
    from: inbound ? contact : business,
    to: inbound ? business : contact,
    fromPhoneNumber: inbound ? contact : business,
    toPhoneNumber: inbound ? business : contact,
    body,
    status: inbound ? 'delivered' : 'delivered',
    createdAt: iso(at),
    readAt: inbound ? null : iso(at),
    media_urls: [],
    isInternalNote: false,
    mentions: [],
    userName: user ? `${user.firstName} ${user.lastName}` : null,
    userAvatar: null,
    sentBy: user ? { id: user.id, firstName: user.firstName } : null,
  };
}

// Numbers in these states cannot send (not yet in service, or leaving it).
const BARRED_STATUSES = new Set(['available', 'reserved', 'grace_period', 'porting_out', 'ported_out', 'disconnected']);
function canSendFrom(b: Rec): boolean {
  return b.messagingEnabled !== false && b.isActive !== false && !BARRED_STATUSES.has(b.status);
}

function thread(ctx: Ctx): Rec {
  const d = seed();
  const t = d.threads.find((x: Rec) => x.id === ctx.params.id && x.orgId === ctx.auth!.orgId && !x.deleted);
  if (!t) throw notFound('Conversation not found', 'CONVERSATION_NOT_FOUND');
  return t;
}

// Contacts by id, rebuilt when the list grows: list pages of a big inbox look up every row's contact.
let contactIndex: { list: Rec[]; size: number; byId: Map<string, Rec> } | undefined;
function contactById(id: string): Rec {
  const list: Rec[] = state.data.contacts;
  if (contactIndex?.list !== list || contactIndex.size !== list.length) {
    const byId = new Map<string, Rec>();
    for (const c of list) if (!byId.has(c.id)) byId.set(c.id, c);
    contactIndex = { list, size: list.length, byId };
  }
  return contactIndex.byId.get(id)!;
}

function contactOf(t: Rec): Rec {
  return contactById(t.contactId);
}

function row(t: Rec): Rec {
  const c = contactOf(t);
  const msgs: Rec[] = state.data.messages[t.id];
  const last = msgs[msgs.length - 1];
  const assignee = t.assignedUserId ? state.userById(t.assignedUserId) : undefined;
  return {
    id: t.id,
    contactPhone: c.phoneNumber,
    contactName: [c.firstName, c.lastName].filter(Boolean).join(' ') || null,
    contactId: c.id,
    contactRecordId: c.id,
    businessPhoneNumber: t.businessPhoneNumber,
    lastMessage: last?.body ?? '',
    lastMessageAt: last?.createdAt ?? null,
    lastActivityAt: last?.createdAt ?? null,
    lastMessageDirection: last?.direction ?? null,
    lastMessageStatus: last?.status ?? null,
    lastMessageIsNote: !!last?.isInternalNote,
    unreadCount: t.unreadCount,
    isOptedOut: !!c.isOptedOut,
    isArchived: t.isArchived,
    isSpam: t.isSpam,
    isStarred: t.isStarred,
    isMuted: t.isMuted,
    isBlocked: !!c.isBlocked,
    assignedUserId: t.assignedUserId,
    assignedUserName: assignee ? `${assignee.firstName} ${assignee.lastName}` : null,
    tags: t.tags,
    callerNameResolved: c.callerNameResolved ?? null,
    callerNameSource: c.callerNameSource ?? null,
    callerGeo: c.callerGeo ?? null,
  };
}

function contactRecord(c: Rec): Rec {
  return {
    id: c.id,
    phoneNumber: c.phoneNumber,
    firstName: c.firstName,
    lastName: c.lastName,
    email: c.email,
    isBlocked: !!c.isBlocked,
    isOptedOut: !!c.isOptedOut,
    createdAt: iso(BASE - 86_400_000 * 30),
    callerNameResolved: c.callerNameResolved ?? null,
    callerNameSource: c.callerNameSource ?? null,
    callerGeo: c.callerGeo ?? null,
    tags: c.tags ?? [],
  };
}

const digitsOf = (s: string) => s.replace(/\D/g, '');

/**
 * A list search matches the name, the number or the last text; a search written as a phone number
 * ("(512) 555-0167", "555-0167", "+1 512 555 0167") is compared by its digits, as the hosted service does.
 */
export function matchesSearch(r: Rec, search: string): boolean {
  if (`${r.contactName ?? ''} ${r.contactPhone} ${r.lastMessage}`.toLowerCase().includes(search)) return true;
  const digits = digitsOf(search);
  return /^[\d\s().+-]+$/.test(search) && digits.length >= 2 && digitsOf(r.contactPhone ?? '').includes(digits);
}

// Lists sort newest activity first; the cursor names the last row of the previous page.
function listConversations(ctx: Ctx) {
  requireProduct(ctx, 'plorn');
  const d = seed();
  const q = ctx.query;
  const limit = int(q, 'limit', 25, 1, 100);
  const archived = q.get('archived');
  const search = q.get('search')?.toLowerCase();
  const phone = q.get('phoneNumber');
  const filter = q.get('filter');
  let rows = d.threads.filter((t: Rec) => t.orgId === ctx.auth!.orgId && !t.deleted).map(row);
  // The "archived" filter is the archive view itself; every other view leaves archived rows out.
  if (filter !== 'archived') rows = rows.filter((r: Rec) => (archived === 'true' ? r.isArchived : !r.isArchived));
  if (phone) rows = rows.filter((r: Rec) => r.businessPhoneNumber === phone);
  if (search) rows = rows.filter((r: Rec) => matchesSearch(r, search));
  if (filter === 'unread') rows = rows.filter((r: Rec) => r.unreadCount > 0);
  else if (filter === 'starred') rows = rows.filter((r: Rec) => r.isStarred);
  else if (filter === 'spam') rows = rows.filter((r: Rec) => r.isSpam);
  else if (filter === 'mine') rows = rows.filter((r: Rec) => r.assignedUserId === ctx.auth!.userId);
  else if (filter === 'unassigned') rows = rows.filter((r: Rec) => !r.assignedUserId);
  else if (filter === 'archived') rows = rows.filter((r: Rec) => r.isArchived);
  else if (filter === 'blocked') rows = rows.filter((r: Rec) => r.isBlocked);
  rows.sort((a: Rec, b: Rec) => (b.lastMessageAt ?? '').localeCompare(a.lastMessageAt ?? '') || b.id.localeCompare(a.id));
  const cursorAt = q.get('cursorAt');
  const cursorId = q.get('cursorId') ?? q.get('cursor');
  if (cursorId) {
    const i = rows.findIndex((r: Rec) => r.id === cursorId && (!cursorAt || r.lastMessageAt === cursorAt));
    rows = i >= 0 ? rows.slice(i + 1) : rows.filter((r: Rec) => cursorAt && r.lastMessageAt < cursorAt);
  }
  return envelope(rows.slice(0, limit));
}

function conversationPage(ctx: Ctx) {
  requireProduct(ctx, 'plorn');
  const t = thread(ctx);
  const q = ctx.query;
  const limit = int(q, 'limit', 50, 1, 200);
  let msgs = [...state.data.messages[t.id]].reverse(); // newest first
  const term = q.get('q')?.trim().toLowerCase();
  if (term) msgs = msgs.filter((m: Rec) => m.body.toLowerCase().includes(term));
  const beforeId = q.get('beforeId');
  const beforeAt = q.get('beforeAt');
  if (beforeAt && Number.isNaN(Date.parse(beforeAt))) throw badRequest('VALIDATION_ERROR', 'beforeAt must be an ISO-8601 time');
  if (beforeId) {
    const i = msgs.findIndex((m: Rec) => m.id === beforeId);
    msgs = i >= 0 ? msgs.slice(i + 1) : msgs.filter((m: Rec) => beforeAt && m.createdAt < new Date(beforeAt).toISOString());
  }
  const r = row(t);
  return envelope({ conversation: r, contact: contactRecord(contactOf(t)), messages: msgs.slice(0, limit), hasMore: msgs.length > limit });
}

async function send(ctx: Ctx) {
  const { user } = requireProduct(ctx, 'plorn');
  const t = thread(ctx);
  const d = state.data;
  const key = ctx.req.headers['idempotency-key'];
  const keyText = typeof key === 'string' && key ? `${ctx.auth!.userId}:${key}` : undefined;
  if (keyText) {
    const prior = d.idempotency[keyText];
    if (prior?.state === 'pending') throw new ApiError(409, 'IDEMPOTENCY_IN_PROGRESS', 'This message is still being sent');
    if (prior?.state === 'done') {
      const m = d.messages[t.id].find((x: Rec) => x.id === prior.messageId);
      return envelope(m);
    }
  }
  const body = str(ctx.input, 'body', { max: 1600 }) ?? str(ctx.input, 'message', { max: 1600 }) ?? '';
  const note = bool(ctx.input, 'isInternalNote') ?? false;
  const mentions = mentionsOf(ctx.input.mentions);
  const files = ctx.body.files.filter((f) => f.field === 'media' || f.field === 'files' || f.field === 'attachments' || f.field === 'file');
  const mediaUrls = Array.isArray(ctx.input.mediaUrls) ? ctx.input.mediaUrls.filter((u): u is string => typeof u === 'string') : [];
  if (!body.trim() && !files.length && !mediaUrls.length) throw badRequest('MESSAGE_EMPTY', 'Message body or media is required');
  const c = contactOf(t);
  if (!note && c.isOptedOut) throw new ApiError(403, 'CONTACT_OPTED_OUT', 'This contact has opted out of text messages.');
  if (!note && c.isBlocked) throw new ApiError(403, 'CONTACT_BLOCKED', 'This contact is blocked.');
  if (keyText) d.idempotency[keyText] = { state: 'pending' };
  const m = message(t.id, c.phoneNumber, t.businessPhoneNumber, false, body, Date.now(), state.nextId('msg'), user);
  m.status = note ? 'delivered' : 'sent';
  m.isInternalNote = note;
  if (note) m.mentions = mentions;
  // uploaded files are kept in the media bucket and answered as signed addresses, as a hosted store does
  m.media_urls = [
    ...mediaUrls,
    ...files.map((f, i) => {
      const key = `${m.id}/${i}-${f.name.replace(/[^\w.-]/g, '_')}`;
      storage.put('media', key, f.data, f.type || 'application/octet-stream');
      return storage.signedUrl('media', key, 7 * 86400);
    }),
  ];
  if (keyText) m.idempotencyKey = key;
  d.messages[t.id].push(m);
  t.isArchived = false;
  if (keyText) d.idempotency[keyText] = { state: 'done', messageId: m.id };
  emitTo({ organizationId: t.orgId }, 'message:sent', { conversationId: t.id, messageId: m.id });
  if (!note) {
    setTimeout(() => {
      m.status = 'delivered';
      emitTo({ organizationId: t.orgId }, 'message:status', { conversationId: t.id, messageId: m.id, status: 'delivered' });
    }, 300);
  }
  return envelope(m);
}

/** Mentions arrive as a JSON list (JSON body) or as its JSON text (multipart). */
function mentionsOf(v: unknown): string[] {
  if (v === undefined || v === null || v === '') return [];
  let list = v;
  if (typeof v === 'string') {
    try {
      list = JSON.parse(v);
    } catch {
      throw badRequest('VALIDATION_ERROR', 'mentions must be a JSON list of user ids');
    }
  }
  if (!Array.isArray(list) || !list.every((x) => typeof x === 'string' && x.length <= 128))
    throw badRequest('VALIDATION_ERROR', 'mentions must be a list of user ids');
  return [...new Set(list as string[])];
}

function flag(field: string, value: boolean | ((t: Rec) => void)) {
  return (ctx: Ctx) => {
    requireProduct(ctx, 'plorn');
    const t = thread(ctx);
    if (typeof value === 'function') value(t);
    else t[field] = field === 'unreadCount' ? (value ? Math.max(1, t.unreadCount) : 0) : value;
    return envelope(row(t));
  };
}

const oneLine = (a: Rec) => [a.street1, a.street2, a.city, [a.state, a.zip].filter(Boolean).join(' ')].filter(Boolean).join(', ');

/** The line's dispatchable location: whether it needs confirming, the live confirmation, the choices. */
function dispatchable(ctx: Ctx): Rec {
  const uid = ctx.auth!.userId;
  const locs = state.data.dispatchableLocations.filter((x: Rec) => x.orgId === ctx.auth!.orgId).map(({ orgId: _o, ...x }: Rec) => x);
  const chosen = (state.data.chosenLocations ??= {})[uid] ?? null;
  const at = chosen ? (state.data.chosenAt?.[uid] ?? null) : null;
  const loc = locs.find((l: Rec) => l.id === chosen);
  const expiresAt = at ? new Date(Date.parse(at) + (state.data.dispatchable?.confirmationHours ?? 24) * 3_600_000).toISOString() : null;
  return {
    orvikNomadic: (state.data.dispatchable?.nomadicUsers ?? []).includes(uid),
    source: at ? 'orvik_confirmation_location' : 'org_default',
    snapshot: { locationId: loc?.id ?? null, locationName: loc?.name ?? null, expiresAt },
    choices: locs.map((l: Rec) => ({ id: l.id, name: l.name, oneLine: oneLine(l.address ?? {}) })),
    // Earlier field names, still answered.
    locations: locs,
    currentLocationId: chosen,
    confirmedAt: at,
  };
}

/** An inbound text from a contact (test control): stored, unread raised, `message:inbound` to the organisation. */
export function receiveSms(input: Rec): Rec {
  const d = seed();
  const id = typeof input.conversationId === 'string' ? input.conversationId : undefined;
  const t = d.threads.find((x: Rec) => x.id === id && !x.deleted) ?? (id ? undefined : d.threads.find((x: Rec) => !x.deleted));
  if (!t) throw notFound(`No conversation ${id}`, 'CONVERSATION_NOT_FOUND');
  const c = contactOf(t);
  const body = typeof input.body === 'string' ? input.body : 'Inbound message';
  const m = message(t.id, c.phoneNumber, t.businessPhoneNumber, true, body, Date.now(), state.nextId('msg'));
  if (Array.isArray(input.mediaUrls)) m.media_urls = input.mediaUrls.filter((u: unknown) => typeof u === 'string');
  d.messages[t.id].push(m);
  t.unreadCount += 1;
  t.isArchived = false;
  const delivered = emitTo({ organizationId: t.orgId }, 'message:inbound', {
    conversationId: t.id,
    contactPhone: c.phoneNumber,
    to: t.businessPhoneNumber,
    messageId: m.id,
  });
  return { message: m, delivered };
}

/** A delivery-status change of a stored message (test control), with `message:status` to the organisation. */
export function setSmsStatus(input: Rec): Rec {
  const d = seed();
  const id = typeof input.messageId === 'string' ? input.messageId : '';
  for (const t of d.threads) {
    const m = (d.messages[t.id] as Rec[]).find((x) => x.id === id);
    if (!m) continue;
    const status = typeof input.status === 'string' ? input.status : 'delivered';
    m.status = status;
    if (typeof input.errorCode === 'string') m.error_code = input.errorCode;
    const payload: Rec = { conversationId: t.id, messageId: m.id, status };
    if (typeof input.errorCode === 'string') payload.errorCode = input.errorCode;
    return { message: m, delivered: emitTo({ organizationId: t.orgId }, 'message:status', payload) };
  }
  throw notFound(`No message ${id}`, 'MESSAGE_NOT_FOUND');
}

export function registerDomain(r: Router) {
  r.get('messages/conversations', listConversations);
  r.get('messages/conversations/:id', conversationPage);
  r.post('messages/conversations/:id/send', send);
  r.post('messages/conversations/new', (ctx) => {
    requireProduct(ctx, 'plorn');
    const d = seed();
    const to = str(ctx.input, 'toPhoneNumber', { required: true })!;
    const from = str(ctx.input, 'fromPhoneNumber', { required: true })!;
    if (!/^\+\d{8,15}$/.test(to)) throw badRequest('INVALID_PHONE_NUMBER', 'Enter a valid phone number');
    const number = d.businessNumbers.find((b: Rec) => b.orgId === ctx.auth!.orgId && b.phoneNumber === from);
    if (!number || !canSendFrom(number)) throw badRequest('SEND_NUMBER_UNAVAILABLE', 'You cannot send from this number.');
    let c = d.contacts.find((x: Rec) => x.orgId === ctx.auth!.orgId && x.phoneNumber === to);
    if (!c) {
      c = bareContact(state.nextId('ct'), ctx.auth!.orgId, to);
      d.contacts.push(c);
    }
    const id = `${to}:${from}`;
    let t = d.threads.find((x: Rec) => x.id === id && x.orgId === ctx.auth!.orgId);
    if (!t) {
      t = {
        id,
        orgId: ctx.auth!.orgId,
        contactId: c.id,
        businessPhoneNumber: from,
        unreadCount: 0,
        isArchived: false,
        isSpam: false,
        isStarred: false,
        isMuted: false,
        assignedUserId: null,
        tags: [],
      };
      d.threads.push(t);
      d.messages[id] = [];
    }
    t.deleted = false;
    return envelope(row(t));
  });
  r.post('messages/conversations/:id/read', flag('unreadCount', false));
  r.post('messages/conversations/:id/unread', flag('unreadCount', true));
  r.post('messages/conversations/:id/star', (ctx) =>
    flag('isStarred', (t) => {
      t.isStarred = bool(ctx.input, 'starred') ?? bool(ctx.input, 'isStarred') ?? !t.isStarred;
    })(ctx),
  );
  r.post('messages/conversations/:id/archive', (ctx) =>
    flag('isArchived', (t) => {
      t.isArchived = bool(ctx.input, 'archived') ?? bool(ctx.input, 'isArchived') ?? true;
    })(ctx),
  );
  r.post('messages/conversations/:id/spam', (ctx) =>
    flag('isSpam', (t) => {
      t.isSpam = bool(ctx.input, 'spam') ?? bool(ctx.input, 'isSpam') ?? true;
    })(ctx),
  );
  r.post('messages/conversations/:id/mute', flag('isMuted', true));
  r.post('messages/conversations/:id/unmute', flag('isMuted', false));
  r.post('messages/conversations/:id/assign', (ctx) =>
    flag('assignedUserId', (t) => {
      const userId = ctx.input.userId;
      if (userId !== null && typeof userId !== 'string') throw badRequest('VALIDATION_ERROR', 'userId must be a string or null');
      if (userId && !state.users.some((u) => u.id === userId && u.memberships.some((m) => m.orgId === t.orgId)))
        throw notFound('User not found', 'USER_NOT_FOUND');
      t.assignedUserId = userId;
    })(ctx),
  );
  r.post('messages/conversations/:id/claim', (ctx) =>
    flag('assignedUserId', (t) => {
      t.assignedUserId = ctx.auth!.userId;
    })(ctx),
  );
  r.post('messages/conversations/:id/tags', (ctx) =>
    flag('tags', (t) => {
      const tags = ctx.input.tags;
      if (!Array.isArray(tags) || !tags.every((x) => typeof x === 'string'))
        throw badRequest('VALIDATION_ERROR', 'tags must be a list of texts');
      t.tags = [...new Set(tags)];
    })(ctx),
  );
  r.delete('messages/conversations/:id', (ctx) => {
    requireProduct(ctx, 'plorn');
    thread(ctx).deleted = true;
    return envelope({});
  });
  r.get('messages/conversations/:id/messages/:mid/events', (ctx) => {
    requireProduct(ctx, 'plorn');
    const t = thread(ctx);
    const m = state.data.messages[t.id].find((x: Rec) => x.id === ctx.params.mid);
    if (!m) throw notFound('Message not found', 'MESSAGE_NOT_FOUND');
    const at = Date.parse(m.createdAt);
    // DeliveryEvent: type, description, createdAt, errorCode, carrierCode (status/at kept for older readers).
    const ev = (type: string, description: string, ms: number, errorCode: string | null = null) => ({
      type,
      description,
      createdAt: iso(ms),
      errorCode,
      carrierCode: errorCode ? '30007' : null,
      status: type,
      at: iso(ms),
    });
    const failed = m.status === 'failed' || m.status === 'undelivered';
    return envelope(
      m.direction === 'inbound'
        ? [ev('received', 'Message received', at)]
        : [
            ev('queued', 'Queued for sending', at),
            ev('sent', 'Handed to the carrier', at + 500),
            ...(m.status === 'delivered' ? [ev('delivered', 'Delivered to the handset', at + 1500)] : []),
            ...(failed ? [ev(m.status, 'The carrier could not deliver the message', at + 1500, m.error_code ?? '30007')] : []),
          ],
    );
  });
  r.get('messages/users', (ctx) => {
    requireProduct(ctx, 'plorn');
    return envelope(
      state.users
        .filter((u) => !u.deleted && u.memberships.some((m) => m.orgId === ctx.auth!.orgId))
        .map((u) => ({
          id: u.id,
          firstName: u.firstName,
          lastName: u.lastName,
          email: u.email,
          role: state.membership(u, ctx.auth!.orgId)!.role,
        })),
    );
  });
  r.get('messages/contacts/search', (ctx) => {
    requireProduct(ctx, 'plorn');
    const q = (ctx.query.get('q') ?? '').trim().toLowerCase();
    if (q.length < 2) return envelope([]);
    const digits = q.replace(/\D/g, '');
    return envelope(
      seed()
        .contacts.filter(
          (c: Rec) =>
            c.orgId === ctx.auth!.orgId &&
            (`${c.firstName ?? ''} ${c.lastName ?? ''} ${c.email ?? ''}`.toLowerCase().includes(q) ||
              (digits.length >= 2 && c.phoneNumber.includes(digits))),
        )
        .slice(0, 20)
        .map((c: Rec) => ({
          id: c.id,
          firstName: c.firstName,
          lastName: c.lastName,
          phoneNumber: c.phoneNumber,
          email: c.email,
          tags: c.tags ?? [],
        })),
    );
  });
  r.get('templates', (ctx) => {
    requireProduct(ctx, 'plorn');
    return envelope(
      state.data.templates.filter((t: Rec) => t.orgId === ctx.auth!.orgId).map(({ orgId: _o, ...t }: Rec) => ({ category: null, ...t })),
    );
  });
  for (const action of ['block', 'unblock'] as const) {
    r.post(`contacts/:id/${action}`, (ctx) => {
      requireProduct(ctx, 'plorn');
      const c = seed().contacts.find((x: Rec) => x.id === ctx.params.id && x.orgId === ctx.auth!.orgId);
      if (!c) throw notFound('Contact not found', 'CONTACT_NOT_FOUND');
      c.isBlocked = action === 'block';
      return envelope(contactRecord(c));
    });
  }

  // Blocked numbers (stored as digits only)
  const blockEntry = (ctx: Ctx) => {
    requireProduct(ctx, 'vorn');
    let e = state.data.blockedNumbers.find((b: Rec) => b.userId === ctx.auth!.userId && b.orgId === ctx.auth!.orgId);
    if (!e) {
      e = { userId: ctx.auth!.userId, orgId: ctx.auth!.orgId, numbers: [], blockEnabled: true, blockAnonymous: false };
      state.data.blockedNumbers.push(e);
    }
    return e;
  };
  const blockView = (e: Rec) => ({ numbers: [...e.numbers], blockEnabled: e.blockEnabled, blockAnonymous: e.blockAnonymous });
  r.get('vorn/my/blocked-numbers', (ctx) => envelope(blockView(blockEntry(ctx))));
  r.post('vorn/my/blocked-numbers', (ctx) => {
    const e = blockEntry(ctx);
    const digits = (str(ctx.input, 'number', { required: true, max: 32 }) ?? '').replace(/\D/g, '');
    if (digits.length < 3 || digits.length > 15) throw badRequest('INVALID_NUMBER', 'Enter a valid phone number');
    if (!e.numbers.includes(digits)) e.numbers.push(digits);
    return envelope(blockView(e));
  });
  r.delete('vorn/my/blocked-numbers/:number', (ctx) => {
    const e = blockEntry(ctx);
    const digits = ctx.params.number.replace(/\D/g, '');
    if (!e.numbers.includes(digits)) throw notFound('Number is not blocked', 'NUMBER_NOT_BLOCKED');
    e.numbers = e.numbers.filter((n: string) => n !== digits);
    return envelope(blockView(e));
  });
  r.patch('vorn/my/blocked-numbers/settings', (ctx) => {
    const e = blockEntry(ctx);
    const en = bool(ctx.input, 'blockEnabled');
    const an = bool(ctx.input, 'blockAnonymous');
    if (en === undefined && an === undefined) throw badRequest('VALIDATION_ERROR', 'blockEnabled or blockAnonymous is required');
    if (en !== undefined) e.blockEnabled = en;
    if (an !== undefined) e.blockAnonymous = an;
    return envelope(blockView(e));
  });

  // Emergency location
  r.get('account/my-e911', (ctx) =>
    envelope(state.data.e911.filter((x: Rec) => x.orgId === ctx.auth!.orgId).map(({ orgId: _o, ...x }: Rec) => x)),
  );
  r.get('account/orvik/dispatchable-location', (ctx) => envelope(dispatchable(ctx)));
  r.post('account/orvik/dispatchable-location', (ctx) => {
    const id = str(ctx.input, 'locationId', { required: true })!;
    if (!state.data.dispatchableLocations.some((x: Rec) => x.id === id && x.orgId === ctx.auth!.orgId))
      throw notFound('Location not found', 'LOCATION_NOT_FOUND');
    (state.data.chosenLocations ??= {})[ctx.auth!.userId] = id;
    (state.data.chosenAt ??= {})[ctx.auth!.userId] = new Date().toISOString();
    return envelope(dispatchable(ctx));
  });

  // Profile
  r.patch('account/me', (ctx) => {
    const user = state.userById(ctx.auth!.userId)!;
    for (const k of ['firstName', 'lastName', 'phone'] as const) {
      if (!(k in ctx.input)) continue;
      const v = ctx.input[k];
      if (v !== null && typeof v !== 'string') throw badRequest('VALIDATION_ERROR', `${k} must be a string or null`);
      if (typeof v === 'string' && v.length > 100) throw badRequest('VALIDATION_ERROR', `${k} is too long`);
      user[k] = v === null || v.trim() === '' ? null : v.trim();
    }
    return envelope(state.sessionUser(user, ctx.auth!.orgId));
  });

  r.post('notifications/:id/read', (ctx) => {
    (state.data.readNotifications ??= []).push({ userId: ctx.auth!.userId, id: ctx.params.id, at: new Date().toISOString() });
    return envelope({ id: ctx.params.id, read: true });
  });
}
