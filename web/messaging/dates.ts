// Times as the messaging service writes them (with or without zone, space or "T"), and the day
// groups of a conversation.
import type { SmsMessage } from './types';

const SMS_DATE = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(\.\d+)?(Z|[+-]\d{2}(?::?\d{2})?)?$/;

/** A strict ISO-8601 text, or null when the text is not a time of the service's forms. */
export function normalizeSmsDateString(value: string): string | null {
  const m = SMS_DATE.exec(String(value ?? '').trim());
  if (!m) return null;
  const [, date, rawTime, rawFraction, rawZone] = m;
  const time = rawTime.length === 5 ? `${rawTime}:00` : rawTime;
  const fraction = rawFraction ? `.${rawFraction.slice(1, 4).padEnd(3, '0')}` : '';
  let zone = '';
  if (rawZone === 'Z') zone = 'Z';
  else if (rawZone) {
    const digits = rawZone.slice(1).replace(':', '');
    zone = `${rawZone[0]}${digits.slice(0, 2)}:${digits.slice(2, 4).padEnd(2, '0')}`;
  }
  return `${date}T${time}${fraction}${zone}`;
}

export function parseSmsDate(value: string | null | undefined): Date | null {
  if (!value) return null;
  const normalized = normalizeSmsDateString(value);
  if (normalized) {
    const d = new Date(normalized);
    if (!Number.isNaN(d.getTime())) return d;
  }
  const d = new Date(value);
  return Number.isNaN(d.getTime()) ? null : d;
}

// Making an Intl formatter costs far more than using one, and every bubble and day separator of a
// thread formats a time: each kind is made once, in the default locale, as Date's own methods are.
function lazyFormat(options: Intl.DateTimeFormatOptions): (d: Date) => string {
  let f: Intl.DateTimeFormat | null = null;
  return (d) => (f ??= new Intl.DateTimeFormat(undefined, options)).format(d);
}

/** A bubble's time of day (hours and minutes), as `toLocaleTimeString` with those fields writes it. */
export const formatTimeOfDay = lazyFormat({ hour: '2-digit', minute: '2-digit' });
const formatDayLabel = lazyFormat({ weekday: 'short', month: 'short', day: 'numeric' });

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;

export function formatDateSeparator(date: Date, now: Date = new Date()): string {
  if (dayKey(date) === dayKey(now)) return 'Today';
  // calendar arithmetic, not 24 h, so a daylight-saving change does not shift "Yesterday"
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (dayKey(date) === dayKey(yesterday)) return 'Yesterday';
  return formatDayLabel(date);
}

export interface DayGroup {
  key: string;
  label: string;
  messages: SmsMessage[];
}

export type MessageListItem = { type: 'date'; label: string; key: string } | { type: 'message'; data: SmsMessage };

export function sortMessages(messages: SmsMessage[]): SmsMessage[] {
  const timed = messages.map((m) => ({ m, t: parseSmsDate(m.createdAt)?.getTime() ?? null }));
  timed.sort((a, b) => {
    if (a.t === null || b.t === null) return a.t === null ? (b.t === null ? 0 : 1) : -1;
    return a.t - b.t || String(a.m.id).localeCompare(String(b.m.id));
  });
  return timed.map((x) => x.m);
}

export function groupMessagesByDay(messages: SmsMessage[], now: Date = new Date()): DayGroup[] {
  const groups: DayGroup[] = [];
  for (const m of sortMessages(messages)) {
    const d = parseSmsDate(m.createdAt);
    const current = groups[groups.length - 1];
    if (!d) {
      if (current) current.messages.push(m);
      else groups.push({ key: 'unknown', label: '', messages: [m] });
      continue;
    }
    const key = dayKey(d);
    if (current && current.key === key) current.messages.push(m);
    else groups.push({ key, label: formatDateSeparator(d, now), messages: [m] });
  }
  return groups;
}

export function buildMessageListWithSeparators(messages: SmsMessage[], now: Date = new Date()): MessageListItem[] {
  const items: MessageListItem[] = [];
  for (const g of groupMessagesByDay(messages, now)) {
    if (g.label) items.push({ type: 'date', label: g.label, key: `date-${g.key}` });
    for (const m of g.messages) items.push({ type: 'message', data: m });
  }
  return items;
}
