// Failed messages the user has sent again. The service keeps a message that failed; once it has
// been resent, the thread shows its new copy only, for as long as the program runs.
import { useSyncExternalStore } from 'react';

import type { SmsMessage } from './types';

const retired = new Map<string, Set<string>>();
const listeners = new Set<() => void>();
let version = 0;

export function retireMessage(conversationId: string, messageId: string): void {
  const ids = retired.get(conversationId) ?? new Set<string>();
  if (ids.has(messageId)) return;
  ids.add(messageId);
  retired.set(conversationId, ids);
  version += 1;
  listeners.forEach((l) => l());
}

export function withoutRetired(conversationId: string, messages: SmsMessage[]): SmsMessage[] {
  const ids = retired.get(conversationId);
  return ids ? messages.filter((m) => !ids.has(String(m.id))) : messages;
}

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => void listeners.delete(l);
};
const currentVersion = () => version;

/** Changes whenever a message is retired, so a list that filters them is rebuilt. */
export function useRetiredVersion(): number {
  return useSyncExternalStore(subscribe, currentVersion);
}
