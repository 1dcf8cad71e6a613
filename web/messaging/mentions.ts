// @-mentions in internal notes: the trigger before the caret, the names of teammates, and which
// chosen mentions still stand in the text.
import type { OrgUser } from './types';

const MENTION_CHAR = /[\p{L}\p{N}_ .'-]/u;

export function mentionTrigger(text: string, position: number): { query: string; start: number } | null {
  let i = position - 1;
  while (i >= 0 && MENTION_CHAR.test(text[i])) i -= 1;
  if (i < 0 || text[i] !== '@') return null;
  if (i > 0 && !/\s/.test(text[i - 1])) return null;
  const query = text.slice(i + 1, position);
  if (/[\r\n]/.test(query)) return null;
  return { query, start: i };
}

/**
 * Where the caret stood when the text changed. The web reports the selection after the change, so
 * the caret the change itself carries wins; else the remembered selection end when it lies within
 * the new text, else the text's end (also for a remembered 0, the field before any selection).
 */
export function mentionPosition(text: string, caretAtChange: number | null, remembered: number): number {
  if (caretAtChange !== null && caretAtChange >= 0 && caretAtChange <= text.length) return caretAtChange;
  const pos = remembered <= text.length ? remembered : text.length;
  return pos === 0 ? text.length : pos;
}

export function mentionDisplayName(u: OrgUser): string {
  const name = [u.firstName, u.lastName].filter(Boolean).join(' ').trim();
  return name || u.email || 'teammate';
}

export const MAX_MENTION_SUGGESTIONS = 6;

export function mentionSuggestions(users: OrgUser[], query: string): OrgUser[] {
  const q = query.toLowerCase();
  return users
    .filter((u) => mentionDisplayName(u).toLowerCase().includes(q) || u.email.toLowerCase().includes(q))
    .slice(0, MAX_MENTION_SUGGESTIONS);
}

export function insertMention(text: string, start: number, query: string, user: OrgUser): { text: string; caret: number } {
  const inserted = `@${mentionDisplayName(user)} `;
  const next = text.slice(0, start) + inserted + text.slice(start + 1 + query.length);
  return { text: next, caret: start + inserted.length };
}

export function mentionsStillInText(ids: string[], users: OrgUser[], text: string): string[] {
  return ids.filter((id) => {
    const u = users.find((x) => x.id === id);
    return !!u && text.includes(`@${mentionDisplayName(u)}`);
  });
}

export interface TextRun {
  text: string;
  mention: boolean;
}

/** Splits a note's body into runs; names longest first so "Ann Lee" wins over "Ann". */
export function highlightMentions(body: string, names: string[]): TextRun[] {
  if (names.length === 0 || !body.includes('@')) return [{ text: body, mention: false }];
  const runs: TextRun[] = [];
  let plain = '';
  let i = 0;
  while (i < body.length) {
    const ch = body[i];
    if (ch === '@' && (i === 0 || /\s/.test(body[i - 1]))) {
      const rest = body.slice(i + 1).toLowerCase();
      const name = names.find((n) => n && rest.startsWith(n.toLowerCase()));
      if (name) {
        if (plain) runs.push({ text: plain, mention: false });
        plain = '';
        runs.push({ text: body.slice(i, i + 1 + name.length), mention: true });
        i += 1 + name.length;
        continue;
      }
    }
    plain += ch;
    i += 1;
  }
  if (plain) runs.push({ text: plain, mention: false });
  return runs;
}
