// Text from the service made safe to show: names cleaned as the line cleans callers' names, message
// text, previews and tags drawn with direction isolation, and tags cut by characters (never inside
// a surrogate pair).
import { cleanDisplayText } from '../ui/displayText';

/** A display name as every name from the network is shown: invisible and direction-changing characters gone. */
export const cleanName = (value: unknown): string => cleanDisplayText(value) ?? '';

/** The first `max` characters (code points), so no surrogate pair is split. */
export function cutChars(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max).join('') : text;
}

// Embeddings and overrides become the isolate of the same direction; the pop closes an isolate.
const TO_ISOLATE: Record<string, string> = {
  '\u202A': '\u2066',
  '\u202D': '\u2066',
  '\u202B': '\u2067',
  '\u202E': '\u2067',
  '\u202C': '\u2069',
};
const BIDI_CONTROL = /[\u202A-\u202E\u2066-\u2069]/;

/**
 * Text written by people (a message, a preview, a tag) drawn as it was typed but with direction
 * isolation: an embedding or override becomes an isolate, which gives its run a direction without
 * reversing the characters in it ("\u202Egnp.exe" reads "gnp.exe", not "exe.png"), and whatever the
 * text leaves open is closed at its end, so nothing reaches past the run. Text without direction
 * controls is returned as it is.
 */
export function isolateBidi(text: string): string {
  if (!BIDI_CONTROL.test(text)) return text;
  let open = 0;
  let out = '';
  for (const ch of text) {
    const c = TO_ISOLATE[ch] ?? ch;
    if (c === '\u2066' || c === '\u2067' || c === '\u2068') open += 1;
    else if (c === '\u2069') {
      if (open === 0) continue;
      open -= 1;
    }
    out += c;
  }
  return out + '\u2069'.repeat(open);
}
