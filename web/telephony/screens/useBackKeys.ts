// The web form of the platform's back gesture on a screen: Escape and Alt+Left (and a keyboard's own
// Back key) go back, while the screen is focused and nothing else owns the key (a dialog, a text field).
import { useFocusEffect } from 'expo-router';
import { useCallback, useRef } from 'react';

import { isDialogOpen, isInsideDialog } from '../../ui/alerts';

type KeyLike = Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'target' | 'defaultPrevented'>;

function isEditable(target: EventTarget | null): boolean {
  const el = target as (HTMLElement & { isContentEditable?: boolean }) | null;
  const tag = el && typeof el.tagName === 'string' ? el.tagName.toUpperCase() : '';
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || !!el?.isContentEditable;
}

/** Whether a key press is the back gesture. */
export function isBackKey(e: KeyLike): boolean {
  if (e.defaultPrevented || isDialogOpen() || isInsideDialog(e.target) || isEditable(e.target)) return false;
  if (e.key === 'BrowserBack' || e.key === 'GoBack') return true;
  if (e.key === 'Escape') return !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey;
  return e.key === 'ArrowLeft' && e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey;
}

export function useBackKeys(onBack: () => void, enabled: boolean): void {
  const ref = useRef(onBack);
  ref.current = onBack;
  useFocusEffect(
    useCallback(() => {
      if (!enabled || typeof window === 'undefined' || typeof window.addEventListener !== 'function') return undefined;
      const onKeyDown = (e: KeyboardEvent) => {
        if (!isBackKey(e)) return;
        e.preventDefault();
        ref.current();
      };
      window.addEventListener('keydown', onKeyDown);
      return () => window.removeEventListener('keydown', onKeyDown);
    }, [enabled]),
  );
}
