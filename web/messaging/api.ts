// The messaging REST functions: one thin `request` per endpoint. Every service id that goes into a
// path is percent-encoded (conversation ids hold "+" and ":").
import { request, toWebFile } from './frame';
import type {
  ConversationCursor,
  ConversationFilters,
  ConversationPage,
  Conversation,
  DeliveryEvent,
  MessagePageCursor,
  OrgUser,
  PhoneAccess,
  SendMessageInput,
  SmsContact,
  SmsTemplate,
} from './types';

const M = '/v2/portal/messages';
const seg = (id: string) => encodeURIComponent(String(id));
const conv = (id: string) => `${M}/conversations/${seg(id)}`;

type Envelope<T> = { data?: T };
const data = async <T>(p: Promise<Envelope<T>>): Promise<T> => (await p)?.data as T;

function withQuery(path: string, params: [string, string | number | undefined][]): string {
  const q = new URLSearchParams();
  for (const [k, v] of params) if (v !== undefined) q.append(k, String(v));
  const text = q.toString();
  return text ? `${path}?${text}` : path;
}

export interface ConversationListOptions extends ConversationFilters {
  compositeCursor?: ConversationCursor;
  cursor?: string;
  limit?: number;
}

export function conversationListPath(o: ConversationListOptions = {}): string {
  const c = o.compositeCursor;
  return withQuery(`${M}/conversations`, [
    ['phoneNumber', o.phoneNumber || undefined],
    ['search', o.search || undefined],
    ['archived', o.archived === undefined ? undefined : o.archived ? 'true' : 'false'],
    ['filter', o.filter || undefined],
    ...(c
      ? ([
          ['cursorAt', c.cursorAt],
          ['cursorId', c.cursorId],
          ['cursorUnread', c.cursorUnread],
          ['cursorOpt', c.cursorOpt],
          ['cursorActivityAt', c.cursorActivityAt || undefined],
        ] as [string, string | number | undefined][])
      : ([['cursor', o.cursor || undefined]] as [string, string | undefined][])),
    ['limit', o.limit],
  ]);
}

export interface MessagePageOptions {
  before?: MessagePageCursor;
  q?: string;
  limit?: number;
}

export function conversationPagePath(id: string, o: MessagePageOptions = {}): string {
  const q = o.q?.trim();
  return withQuery(conv(id), [
    ['beforeAt', o.before?.beforeAt],
    ['beforeId', o.before?.beforeId],
    ['q', q ? q : undefined],
    ['limit', o.limit],
  ]);
}

/** A multipart form with media, else a JSON object. */
export async function sendBody(input: SendMessageInput): Promise<FormData | Record<string, unknown>> {
  const body = input.body ?? '';
  const note = input.isInternalNote === true;
  const mentions = note && input.mentions && input.mentions.length > 0 ? input.mentions : undefined;
  if (input.media && input.media.length > 0) {
    const form = new FormData();
    if (body) form.append('message', body);
    if (note) form.append('isInternalNote', 'true');
    if (mentions) form.append('mentions', JSON.stringify(mentions));
    for (const m of input.media) form.append('media', await toWebFile(m));
    return form;
  }
  return { message: body, ...(note ? { isInternalNote: true } : {}), ...(mentions ? { mentions } : {}) };
}

const text = (v: unknown): string => (typeof v === 'string' ? v : v == null ? '' : String(v));
const nameOrNull = (v: unknown): string | null => (typeof v === 'string' && v.length > 0 ? v : null);

export function normalizeOrgUser(raw: Record<string, unknown>): OrgUser {
  return {
    id: text(raw.id),
    firstName: nameOrNull(raw.first_name) ?? nameOrNull(raw.firstName),
    lastName: nameOrNull(raw.last_name) ?? nameOrNull(raw.lastName),
    email: text(raw.email),
    role: text(raw.role),
  };
}

export function normalizeTemplate(raw: Record<string, unknown>): SmsTemplate {
  return {
    id: text(raw.id ?? raw.uuid),
    name: text(raw.name),
    body: text(raw.body),
    category: typeof raw.category === 'string' ? raw.category : null,
  };
}

const pick = (snake: unknown, camel: unknown): string | null =>
  typeof snake === 'string' ? snake : typeof camel === 'string' ? camel : null;

export function normalizeContact(raw: Record<string, unknown>): SmsContact {
  return {
    id: text(raw.id),
    firstName: pick(raw.first_name, raw.firstName),
    lastName: pick(raw.last_name, raw.lastName),
    phoneNumber: pick(raw.phone_number, raw.phoneNumber) ?? '',
    email: typeof raw.email === 'string' ? raw.email : null,
    tags: Array.isArray(raw.tags) ? raw.tags.map(text) : [],
  };
}

const list = <T>(v: unknown, f: (r: Record<string, unknown>) => T): T[] =>
  Array.isArray(v) ? v.map((r) => f((r ?? {}) as Record<string, unknown>)) : [];

const post = (path: string, body?: unknown) => request(path, { method: 'POST', ...(body === undefined ? {} : { body }) });

// Reads take the query's abort signal, so a superseded fetch stops instead of running on.
export const messagingApi = {
  getPhoneAccess: (signal?: AbortSignal) => data<PhoneAccess>(request('/v2/portal/account/me/phone-access', { signal })),
  getConversations: (o: ConversationListOptions = {}, signal?: AbortSignal) =>
    data<Conversation[]>(request(conversationListPath(o), { signal })),
  getConversationMessages: (id: string, o: MessagePageOptions = {}, signal?: AbortSignal) =>
    data<ConversationPage>(request(conversationPagePath(id, o), { signal })),
  async sendMessage(id: string, input: SendMessageInput, idempotencyKey?: string): Promise<void> {
    await request(`${conv(id)}/send`, {
      method: 'POST',
      body: await sendBody(input),
      ...(idempotencyKey ? { headers: { 'Idempotency-Key': idempotencyKey } } : {}),
    });
  },
  startConversation: (toPhoneNumber: string, fromPhoneNumber: string) =>
    data<Conversation>(post(`${M}/conversations/new`, { toPhoneNumber, fromPhoneNumber })),
  markAsRead: (id: string) => request(`${conv(id)}/read`, { method: 'POST', expectedTransportFailure: true }).then(() => undefined),
  markAsUnread: (id: string) => post(`${conv(id)}/unread`).then(() => undefined),
  deleteConversation: (id: string) => request(conv(id), { method: 'DELETE' }).then(() => undefined),
  toggleStar: (id: string) => post(`${conv(id)}/star`).then(() => undefined),
  setConversationArchived: (id: string, archived: boolean) => post(`${conv(id)}/archive`, { archived }).then(() => undefined),
  setConversationSpam: (id: string, spam: boolean) => post(`${conv(id)}/spam`, { spam }).then(() => undefined),
  setConversationMuted: (id: string, muted: boolean) => post(`${conv(id)}/${muted ? 'mute' : 'unmute'}`).then(() => undefined),
  setContactBlocked: (contactId: string, blocked: boolean) =>
    post(`/v2/portal/contacts/${seg(contactId)}/${blocked ? 'block' : 'unblock'}`).then(() => undefined),
  getOrgUsers: async (signal?: AbortSignal) => list(await data<unknown>(request(`${M}/users`, { signal })), normalizeOrgUser),
  assignConversation: (id: string, userId: string | null) => post(`${conv(id)}/assign`, { userId }).then(() => undefined),
  claimConversation: (id: string) => post(`${conv(id)}/claim`).then(() => undefined),
  setConversationTags: (id: string, tags: string[]) => post(`${conv(id)}/tags`, { tags }).then(() => undefined),
  getTemplates: async (signal?: AbortSignal) => list(await data<unknown>(request('/v2/portal/templates', { signal })), normalizeTemplate),
  searchContacts: async (q: string, signal?: AbortSignal) =>
    list(await data<unknown>(request(`${M}/contacts/search?${new URLSearchParams({ q })}`, { signal })), normalizeContact),
  getMessageEvents: async (id: string, mid: string, signal?: AbortSignal) =>
    (await data<DeliveryEvent[]>(request(`${conv(id)}/messages/${seg(mid)}/events`, { signal }))) ?? [],
};
