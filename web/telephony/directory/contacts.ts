// Pure parts of the contacts screen: filtering and initials.
import type { DirectoryExtension } from './directory';

export type ContactsTab = 'directory' | 'favorites';

export function filterContacts(
  entries: readonly DirectoryExtension[],
  tab: ContactsTab,
  search: string,
  isFavorite: (n: string) => boolean,
): DirectoryExtension[] {
  const q = search.trim().toLowerCase();
  return entries.filter((e) => {
    if (tab === 'favorites' && !isFavorite(e.extension)) return false;
    if (!q) return true;
    return (e.displayName ?? '').toLowerCase().includes(q) || e.extension.toLowerCase().includes(q);
  });
}

export function contactInitials(entry: DirectoryExtension): string {
  const words = (entry.displayName ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0][0] + words[words.length - 1][0]).toUpperCase();
  if (words.length === 1) return words[0].slice(0, 2).toUpperCase();
  return entry.extension.slice(0, 2).toUpperCase();
}

export function contactName(entry: DirectoryExtension): string {
  return entry.displayName || `Extension ${entry.extension}`;
}
