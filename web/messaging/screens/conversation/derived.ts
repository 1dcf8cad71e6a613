// What the conversation screen reads out of the cache: the row flags, blocked state, tags and title.
import type { QueryClient } from '@tanstack/react-query';

import type { ListData } from '../../cachePatches';
import { smsKeys } from '../../queries/keys';
import type { Conversation, ConversationContact, ConversationDetail, OrgUser } from '../../types';

/** "muted archived spam blocked" as 1/0, blocked "u" when the row does not say; "000u" without a row. */
export function rowSignature(rows: Conversation[], id: string): string {
  const r = rows.find((x) => x.id === id);
  if (!r) return '000u';
  const b = (v: unknown) => (v ? '1' : '0');
  return `${b(r.isMuted)}${b(r.isArchived)}${b(r.isSpam)}${typeof r.isBlocked === 'boolean' ? b(r.isBlocked) : 'u'}`;
}

export function cachedRows(qc: QueryClient): Conversation[] {
  const out: Conversation[] = [];
  for (const [, data] of qc.getQueriesData<ListData>({ queryKey: smsKeys.lists }))
    for (const page of data?.pages ?? []) if (Array.isArray(page)) out.push(...page.filter(Boolean));
  return out;
}

export function isBlockedNow(
  signature: string,
  contact: ConversationContact | undefined,
  isBlockedNumber: (n: string) => boolean,
): boolean {
  const flag = signature[3];
  if (flag !== 'u') return flag === '1';
  if (typeof contact?.isBlocked === 'boolean') return contact.isBlocked;
  return contact?.phoneNumber ? isBlockedNumber(contact.phoneNumber) : false;
}

export function conversationTags(detail: ConversationDetail | undefined, rows: Conversation[], id: string): string[] {
  if (Array.isArray(detail?.tags)) return detail!.tags;
  return rows.find((r) => r.id === id && Array.isArray(r.tags) && r.tags.length > 0)?.tags ?? [];
}

export function tagSuggestions(tags: string[], rows: Conversation[]): string[] {
  const all = new Set<string>(tags);
  for (const r of rows) for (const t of Array.isArray(r.tags) ? r.tags : []) all.add(t);
  return [...all].sort((a, b) => a.localeCompare(b));
}

export function headerInitials(title: string): string {
  const words = title === '…' ? [] : title.split(/\s+/).filter(Boolean);
  const text = words
    .map((w) => Array.from(w)[0])
    .slice(0, 2)
    .join('')
    .toUpperCase();
  return text || '?';
}

export function assigneeLabel(detail: ConversationDetail | undefined): string | null {
  if (detail?.assignedUserName) return detail.assignedUserName;
  if (detail?.assignedUserId) return 'Assigned';
  return null;
}

export function orgUserLabel(u: OrgUser): string {
  return [u.firstName, u.lastName].filter(Boolean).join(' ').trim() || u.email;
}

/** Teammates' names for mention highlighting, longest first. */
export function teammateNames(users: OrgUser[]): string[] {
  return users
    .map(orgUserLabel)
    .filter(Boolean)
    .sort((a, b) => b.length - a.length);
}
