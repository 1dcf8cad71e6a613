// A small messaging service for tests of the live refresh: conversations ordered newest first and
// paged by the composite cursor, each with its messages paged newest first by beforeId, texts that
// arrive, and read and unread marks; answered through the stand-in's route, after an optional delay.
import type { RouteCall } from './frameStandIn';
import type { Conversation, SmsMessage } from '../types';

const BASE = Date.parse('2026-01-01T12:00:00.000Z');

export class FakeInbox {
  rows: Conversation[] = [];
  messages = new Map<string, SmsMessage[]>();
  private clock = 0;
  /** Requests answered, as "GET list first", "GET list next", "GET thread <id>", "POST read <id>", "POST unread <id>". */
  served: string[] = [];
  delayMs = 0;

  constructor(conversations: number, messagesOfFirst = 0) {
    for (let i = 0; i < conversations; i++) {
      const id = `+1512555${String(i).padStart(4, '0')}:+15125550100`;
      this.rows.push({
        id,
        contactPhone: `+1512555${String(i).padStart(4, '0')}`,
        contactName: `Contact ${i}`,
        businessPhoneNumber: '+15125550100',
        lastMessage: `Hello from ${i}`,
        lastMessageAt: new Date(BASE - i * 60000).toISOString(),
        lastMessageDirection: 'inbound',
        unreadCount: 0,
      } as Conversation);
      this.messages.set(id, []);
    }
    const first = this.rows[0]?.id;
    if (first) for (let i = 0; i < messagesOfFirst; i++) this.addMessage(first, `Message ${i + 1}`, BASE - (messagesOfFirst - i) * 1000);
  }

  private addMessage(id: string, body: string, at: number): SmsMessage {
    const list = this.messages.get(id)!;
    const m = {
      id: `m${list.length}_${id.slice(8, 12)}`,
      conversationId: id,
      direction: 'inbound',
      body,
      status: 'delivered',
      createdAt: new Date(at).toISOString(),
      media_urls: [],
    } as unknown as SmsMessage;
    list.push(m);
    return m;
  }

  /** A text from the contact of `id`: a new newest message and row, one more unread. */
  text(id: string, body: string): SmsMessage {
    this.clock += 1;
    const at = BASE + this.clock * 1000;
    const m = this.addMessage(id, body, at);
    const i = this.rows.findIndex((r) => r.id === id);
    this.rows[i] = {
      ...this.rows[i],
      lastMessage: body,
      lastMessageAt: new Date(at).toISOString(),
      unreadCount: (this.rows[i].unreadCount ?? 0) + 1,
    };
    return m;
  }

  /** A delivery status of a stored message. */
  setStatus(id: string, messageId: string, status: string): void {
    const list = this.messages.get(id)!;
    const i = list.findIndex((m) => m.id === messageId);
    list[i] = { ...list[i], status } as SmsMessage;
  }

  /** The list as the service orders it. */
  ordered(): Conversation[] {
    return [...this.rows].sort((a, b) => (b.lastMessageAt ?? '').localeCompare(a.lastMessageAt ?? '') || b.id.localeCompare(a.id));
  }

  /** A thread's messages newest first. */
  newestFirst(id: string): SmsMessage[] {
    return [...this.messages.get(id)!].reverse();
  }

  async route(call: RouteCall): Promise<unknown> {
    if (this.delayMs) await new Promise((r) => setTimeout(r, this.delayMs));
    const url = new URL(call.path, 'https://api.test');
    const q = url.searchParams;
    const parts = url.pathname.split('/').map(decodeURIComponent);
    const id = parts[5];
    if (call.method === 'GET' && url.pathname === '/v2/portal/messages/conversations') {
      const after = q.get('cursorId');
      this.served.push(after ? 'GET list next' : 'GET list first');
      let rows = this.ordered();
      if (after) rows = rows.slice(rows.findIndex((r) => r.id === after) + 1);
      return { data: rows.slice(0, Number(q.get('limit') ?? 25)).map((r) => ({ ...r })) };
    }
    if (call.method === 'GET' && parts.length === 6) {
      this.served.push(`GET thread ${id}`);
      let msgs = this.newestFirst(id);
      const before = q.get('beforeId');
      if (before) msgs = msgs.slice(msgs.findIndex((m) => m.id === before) + 1);
      const row = this.rows.find((r) => r.id === id)!;
      return {
        data: {
          conversation: { unreadCount: row.unreadCount },
          contact: { phoneNumber: row.contactPhone },
          messages: msgs.slice(0, Number(q.get('limit') ?? 50)).map((m) => ({ ...m })),
        },
      };
    }
    if (call.method === 'POST' && parts[6] === 'read') {
      this.served.push(`POST read ${id}`);
      const i = this.rows.findIndex((r) => r.id === id);
      this.rows[i] = { ...this.rows[i], unreadCount: 0 };
      return { data: null };
    }
    if (call.method === 'POST' && parts[6] === 'unread') {
      this.served.push(`POST unread ${id}`);
      const i = this.rows.findIndex((r) => r.id === id);
      this.rows[i] = { ...this.rows[i], unreadCount: Math.max(this.rows[i].unreadCount ?? 0, 1) };
      return { data: null };
    }
    throw new Error(`no route ${call.method} ${call.path}`);
  }

  count(prefix: string): number {
    return this.served.filter((s) => s.startsWith(prefix)).length;
  }
}
