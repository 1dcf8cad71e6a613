// Names that arrive from the network (SIP display names, carrier caller names, SMS senders) made
// safe to show: control characters and direction marks/overrides/isolates become spaces (so a name
// cannot flip what follows it), zero-width characters go, white space collapses and the result is
// cut to 120.

export const MAX_DISPLAY_TEXT_LENGTH = 120;

// Control characters plus the bidi marks/embeddings/overrides/isolates that can spoof direction.
// eslint-disable-next-line no-control-regex -- control characters are what it finds
const UNSAFE_CHARS = /[\u0000-\u001F\u007F-\u009F\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;
// Invisible characters that make two names look alike.
const ZERO_WIDTH = /[\u200B-\u200D\u2060\uFEFF\u00AD]/g;

export function cleanDisplayText(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = value.replace(ZERO_WIDTH, '').replace(UNSAFE_CHARS, ' ').replace(/\s+/g, ' ').trim();
  if (!text) return null;
  const lower = text.toLowerCase();
  if (lower === 'null' || lower === 'undefined') return null;
  if (text.length <= MAX_DISPLAY_TEXT_LENGTH) return text;
  // cut by code points, never through a surrogate pair
  return Array.from(text).slice(0, MAX_DISPLAY_TEXT_LENGTH).join('');
}
