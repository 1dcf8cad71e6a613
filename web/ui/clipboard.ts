// Copying text for the user.
import * as Clipboard from 'expo-clipboard';
import { Platform } from 'react-native';

/** Whether the text reached the clipboard: a copy that was refused answers false, never true. */
export async function copyToClipboard(text: string): Promise<boolean> {
  if (Platform.OS === 'web') return copyOnWeb(text);
  try {
    return (await Clipboard.setStringAsync(text)) !== false;
  } catch {
    return false;
  }
}

// The web's clipboard refuses a page that has not the focus. Expo's own fallback then answers true
// whatever the browser did, so a copy that never happened would be shown as done; here the
// browser's answer is the answer.
async function copyOnWeb(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard) throw new Error('no clipboard interface');
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return copyBySelection(text);
  }
}

/** The editing command's copy (the shell's web view allows it without a press): true only if it copied. */
function copyBySelection(text: string): boolean {
  if (typeof document === 'undefined' || typeof document.execCommand !== 'function') return false;
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  const focused = document.activeElement as HTMLElement | null;
  document.body.appendChild(field);
  field.focus();
  field.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    field.remove();
    // the selection took the focus from the control that was pressed; the keyboard stays there
    focused?.focus?.();
  }
}
