// Text from the service made safe to show: names cleaned as the line cleans callers' names,
// and tags cut by characters (never inside a surrogate pair).
import { cleanDisplayText } from '../ui/displayText';

/** A display name as every name from the network is shown: invisible and direction-changing characters gone. */
export const cleanName = (value: unknown): string => cleanDisplayText(value) ?? '';

/** The first `max` characters (code points), so no surrogate pair is split. */
export function cutChars(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max).join('') : text;
}
