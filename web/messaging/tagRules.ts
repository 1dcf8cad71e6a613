// Editing a conversation's tags: at most 10, each at most 50 characters, no case-blind duplicates.
import { cutChars } from './displayText';

export const MAX_TAGS = 10;
export const MAX_TAG_CHARS = 50;
export const MAX_TAG_SUGGESTIONS = 12;

export type AddTagResult = { tags: string[]; cleared: boolean; limit: boolean };

export function addTag(tags: string[], text: string): AddTagResult {
  const tag = cutChars(text.trim(), MAX_TAG_CHARS);
  if (!tag) return { tags, cleared: false, limit: false };
  if (tags.length >= MAX_TAGS) return { tags, cleared: false, limit: true };
  const exists = tags.some((t) => t.toLowerCase() === tag.toLowerCase());
  return { tags: exists ? tags : [...tags, tag], cleared: true, limit: false };
}

export function tagsChanged(edited: string[], initial: string[]): boolean {
  return edited.length !== initial.length || edited.some((t, i) => t !== initial[i]);
}

export function visibleSuggestions(suggestions: string[], edited: string[], field: string): string[] {
  const have = new Set(edited.map((t) => t.toLowerCase()));
  const q = field.trim().toLowerCase();
  return suggestions.filter((s) => !have.has(s.toLowerCase()) && (!q || s.toLowerCase().includes(q))).slice(0, MAX_TAG_SUGGESTIONS);
}

export function eventIcon(type: string): 'undelivered' | 'delivered' | 'sent' | 'failed' | 'pending' {
  const t = String(type ?? '').toLowerCase();
  if (t.includes('undeliver')) return 'undelivered';
  if (t.includes('delivered') || t.includes('read')) return 'delivered';
  if (t.includes('sent')) return 'sent';
  if (t.includes('fail') || t.includes('error')) return 'failed';
  return 'pending';
}

export function contactInitials(name: string, phone: string | null | undefined): string {
  const t = name.trim();
  if (!t) {
    const tail = phone ? phone.slice(-2) : '??';
    return tail || '?';
  }
  const words = t.split(/\s+/);
  if (words.length >= 2) return `${Array.from(words[0])[0]}${Array.from(words[words.length - 1])[0]}`.toUpperCase();
  return Array.from(words[0]).slice(0, 2).join('').toUpperCase();
}
