// Text from the service made safe to show: names cleaned as the line cleans callers' names,
// tags cut by characters (never inside a surrogate pair), and notification text escaped and cut.
import { cleanDisplayText } from '../ui/displayText';

/** A display name as every name from the network is shown: invisible and direction-changing characters gone. */
export const cleanName = (value: unknown): string => cleanDisplayText(value) ?? '';

/** The first `max` characters (code points), so no surrogate pair is split. */
export function cutChars(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max).join('') : text;
}

export const charCount = (text: string) => Array.from(text).length;

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** For a system notification: one line, markup escaped (some notification servers render it), cut. */
export function notificationText(value: unknown, max = 120): string {
  const flat = cleanName(value).replace(/[\r\n\t]+/g, ' ');
  const cut = charCount(flat) > max ? `${cutChars(flat, max - 1)}…` : flat;
  return cut.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}
