// Text from the service made safe to show: names without control, bidi or zero-width characters,
// tags cut by characters (never inside a surrogate pair), and notification text escaped and cut.
const CONTROL_AND_FORMAT = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F\u00AD\u061C\u180E\u200B-\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\uFEFF]/g;

/** A display name: invisible and direction-changing characters removed, white space folded. */
export function cleanName(value: unknown): string {
  if (typeof value !== 'string') return '';
  return value.replace(CONTROL_AND_FORMAT, '').replace(/\s+/g, ' ').trim();
}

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
