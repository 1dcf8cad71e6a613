import { useFocusEffect } from 'expo-router';
import { useCallback, useRef } from 'react';

import { isDialogOpen, isInsideDialog } from '../../../ui/alerts';
import { isFocusedByPointer, watchFocusOrigin } from './focusOrigin';

export interface DialpadKeyboardHandlers {
  onDigit: (key: string) => void;
  onBackspace?: () => void;
  onClearAll?: () => void;
  onLongPressZero?: () => void;
  onSubmit?: () => void;
  enabled?: boolean;
}

function isEditableTarget(target: EventTarget | null): boolean {
  const el = target as (HTMLElement & { isContentEditable?: boolean }) | null;
  if (!el || typeof el !== 'object') return false;
  const tag = typeof el.tagName === 'string' ? el.tagName.toUpperCase() : '';
  return tag === 'INPUT' || tag === 'TEXTAREA' || !!el.isContentEditable;
}

const ACTIVATABLE_TAGS = new Set(['BUTTON', 'A', 'SELECT', 'SUMMARY']);
const ACTIVATABLE_ROLES = new Set(['button', 'link', 'tab', 'menuitem', 'checkbox', 'radio', 'switch', 'option']);

// A control the keyboard put the focus on (Tab), which Enter (or Space) activates on its own: a key,
// the call button, a chip. A control that took the focus from a click is not, also once digits were
// typed after the click: Enter after clicking keys or a mode with the mouse still places the call.
function isKeyboardFocusedControl(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el !== 'object' || typeof el.getAttribute !== 'function') return false;
  if (isFocusedByPointer(el)) return false;
  const tag = typeof el.tagName === 'string' ? el.tagName.toUpperCase() : '';
  if (!ACTIVATABLE_TAGS.has(tag) && !ACTIVATABLE_ROLES.has(el.getAttribute('role') ?? '')) return false;
  try {
    return el.matches(':focus-visible');
  } catch {
    return el === el.ownerDocument?.activeElement;
  }
}

// Decides what a key-down on the window means for a dialpad; null leaves the event alone. The
// rules are about the number being typed: Enter on a control focused with the keyboard is that
// control's own press (a focused key types itself), never a call.
export function dialpadKeyAction(
  e: Pick<KeyboardEvent, 'key' | 'metaKey' | 'ctrlKey' | 'altKey' | 'target'>,
  hasPlus: boolean,
): { kind: 'digit'; key: string } | { kind: 'plus' | 'backspace' | 'clear' | 'submit' } | null {
  // an open dialog owns the keyboard: Enter on its OK must not place a call behind it
  if (isDialogOpen() || isInsideDialog(e.target)) return null;
  if (isEditableTarget(e.target)) return null;
  if (e.metaKey || e.ctrlKey || e.altKey) return null;
  if (/^[0-9*#]$/.test(e.key)) return { kind: 'digit', key: e.key };
  if (e.key === '+' && hasPlus) return { kind: 'plus' };
  if (e.key === 'Backspace') return { kind: 'backspace' };
  if (e.key === 'Escape') return { kind: 'clear' };
  if (e.key === 'Enter') return isKeyboardFocusedControl(e.target) ? null : { kind: 'submit' };
  return null;
}

// Typing on the computer keyboard while the screen is focused.
export function useDialpadKeyboard(handlers: DialpadKeyboardHandlers): void {
  const ref = useRef(handlers);
  ref.current = handlers;
  const enabled = handlers.enabled ?? true;
  useFocusEffect(
    useCallback(() => {
      if (!enabled || typeof window === 'undefined' || typeof window.addEventListener !== 'function') return undefined;
      watchFocusOrigin();
      const onKeyDown = (e: KeyboardEvent) => {
        const h = ref.current;
        const action = dialpadKeyAction(e, !!h.onLongPressZero);
        if (!action) return;
        let handled = true;
        switch (action.kind) {
          case 'digit':
            h.onDigit(action.key);
            break;
          case 'plus':
            h.onDigit('0');
            h.onLongPressZero?.();
            break;
          case 'backspace':
            if (h.onBackspace) h.onBackspace();
            else handled = false;
            break;
          case 'clear':
            if (h.onClearAll) h.onClearAll();
            else handled = false;
            break;
          case 'submit':
            if (h.onSubmit) h.onSubmit();
            else handled = false;
            break;
        }
        if (handled) {
          e.preventDefault();
          e.stopPropagation();
        }
      };
      // Capture phase: a focused key or button must not also act on the same Enter or digit.
      window.addEventListener('keydown', onKeyDown, true);
      return () => window.removeEventListener('keydown', onKeyDown, true);
    }, [enabled]),
  );
}
