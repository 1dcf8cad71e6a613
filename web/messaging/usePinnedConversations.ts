// The signed-in user's pinned conversations, kept per account in web storage.
import { useCallback, useEffect, useRef, useState } from 'react';

import { accountScopeOf, readAccountScoped, useAuth, writeAccountScoped } from './frame';

export const PINNED_KEY = 'sms:pinned_conversations';

function parseIds(text: string): string[] {
  const v = JSON.parse(text);
  return Array.isArray(v) ? v.map(String) : [];
}

export function usePinnedConversations(): { pinnedIds: Set<string>; togglePin: (id: string) => void } {
  const { user } = useAuth();
  const scope = accountScopeOf(user);
  const [pinnedIds, setPinned] = useState<Set<string>>(() => new Set());
  // Toggles made before the stored list has loaded, merged into it when it arrives.
  const pending = useRef<Map<string, boolean>>(new Map());
  const loaded = useRef(false);

  useEffect(() => {
    setPinned(new Set());
    pending.current = new Map();
    loaded.current = false;
    if (!scope) return;
    let live = true;
    readAccountScoped(PINNED_KEY, scope)
      .then((text) => {
        if (!live) return;
        let stored: string[] = [];
        try {
          stored = text ? parseIds(text) : [];
        } catch {
          stored = [];
        }
        const merged = new Set(stored);
        for (const [id, on] of pending.current) {
          if (on) merged.add(id);
          else merged.delete(id);
        }
        loaded.current = true;
        if (pending.current.size > 0) void writeAccountScoped(PINNED_KEY, scope, JSON.stringify([...merged]));
        pending.current = new Map();
        setPinned(merged);
      })
      .catch(() => {
        if (live) loaded.current = true;
      });
    return () => {
      live = false;
    };
  }, [scope]);

  const togglePin = useCallback(
    (id: string) => {
      setPinned((prev) => {
        const next = new Set(prev);
        const on = !next.has(id);
        if (on) next.add(id);
        else next.delete(id);
        if (scope) {
          if (loaded.current) void writeAccountScoped(PINNED_KEY, scope, JSON.stringify([...next]));
          else pending.current.set(id, on);
        }
        return next;
      });
    },
    [scope],
  );

  return { pinnedIds, togglePin };
}
