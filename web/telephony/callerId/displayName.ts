// Names that arrive from the network (SIP display names, carrier caller names, SMS senders) made
// safe to show: a quoted-string is unquoted (RFC 3261: backslash escapes one character), control
// characters and direction marks/overrides/isolates become spaces (so a name cannot flip what
// follows it), zero-width characters go, white space collapses and the result is cut to 120.

import { cleanDisplayText, MAX_DISPLAY_TEXT_LENGTH } from '../../ui/displayText';

export { cleanDisplayText, MAX_DISPLAY_TEXT_LENGTH };

/** `"Bob \"Ace\" Smith"` → `Bob "Ace" Smith`; a token display name stays as it is. */
export function unquoteSipDisplayName(raw: string): string {
  let text = raw.trim();
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1);
  return text.replace(/\\([\s\S])/g, '$1');
}

/** A SIP display name as shown anywhere: unquoted, then cleaned; null when nothing is left. */
export function cleanSipDisplayName(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  return cleanDisplayText(unquoteSipDisplayName(value));
}
