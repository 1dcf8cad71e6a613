// Unread counts behind the Calls and Messages badges. The history, voicemail, messaging and fax
// modules lend their count hooks through registerTabBadgeSources; until one is lent its count is 0.

export interface TabBadgeSources {
  useVoicemailUnreadCount: () => number;
  useMissedCallsUnread: () => number;
  /** Sum of unread counts over the conversation pages loaded so far. */
  useConversationsUnread: () => number;
  useFaxUnreadCount: () => number;
}

const zero = () => 0;
const sources: TabBadgeSources = {
  useVoicemailUnreadCount: zero,
  useMissedCallsUnread: zero,
  useConversationsUnread: zero,
  useFaxUnreadCount: zero,
};

/** Call at module load (before the tab bar first renders) so the hook order never changes. */
export function registerTabBadgeSources(next: Partial<TabBadgeSources>): void {
  Object.assign(sources, next);
}

const count = (n: unknown) => (typeof n === 'number' && Number.isFinite(n) && n > 0 ? n : 0);

export function useTabBadgeCounts() {
  const voicemails = count(sources.useVoicemailUnreadCount());
  const missedCalls = count(sources.useMissedCallsUnread());
  const conversations = count(sources.useConversationsUnread());
  const faxes = count(sources.useFaxUnreadCount());
  return { voicemails, missedCalls, calls: voicemails + missedCalls, messages: conversations + faxes };
}

/** Badge text: nothing for 0, "99+" above 99. */
export function badgeText(n: number): string | null {
  if (!n || n <= 0) return null;
  return n > 99 ? '99+' : String(n);
}
