// The organisation directory (extensions and queues): one cached list shared by every
// screen, and the number → colleague name lookup built on it.
import { useQuery } from '@tanstack/react-query';
import { useCallback } from 'react';
import { request } from '../../session/request';

export interface DirectoryExtension {
  id: string;
  extension: string;
  displayName?: string;
  email?: string;
}

export interface DirectoryQueue {
  name: string;
  displayName?: string;
}

export const DIRECTORY_EXTENSIONS_KEY = ['directory', 'extensions'] as const;
export const DIRECTORY_QUEUES_KEY = ['directory', 'queues'] as const;
export const DIRECTORY_STALE_MS = 300000;

function listData<T>(answer: unknown): T[] {
  const data = (answer as { data?: unknown } | null | undefined)?.data;
  return Array.isArray(data) ? (data as T[]) : [];
}

export async function listExtensions(): Promise<DirectoryExtension[]> {
  return listData<DirectoryExtension>(await request('/v2/portal/vorn/extensions', { method: 'GET', expectedStatuses: [404] }));
}

export async function listQueues(): Promise<DirectoryQueue[]> {
  return listData<DirectoryQueue>(await request('/v2/portal/vorn/queues', { method: 'GET', expectedStatuses: [404] }));
}

export function useOrgDirectory() {
  return useQuery({
    queryKey: DIRECTORY_EXTENSIONS_KEY,
    queryFn: listExtensions,
    staleTime: DIRECTORY_STALE_MS,
    retry: false,
  });
}

// The digits a long number is matched on: "+1 (555) 010-0204" → "5550100204".
function matchKey(number: string): string {
  const digits = number.replace(/\D/g, '');
  return digits.length === 11 && digits.startsWith('1') ? digits.slice(1) : digits;
}

// Per directory list: each extension number's first entry, so a lookup costs a few map reads
// instead of a scan of a big organisation's list (list order still decides every match).
interface DirectoryIndex {
  firstByExtension: Map<string, { at: number; entry: DirectoryExtension }>;
}
const indexes = new WeakMap<readonly DirectoryExtension[], DirectoryIndex>();
function indexOf(extensions: readonly DirectoryExtension[]): DirectoryIndex {
  let index = indexes.get(extensions);
  if (!index) {
    const firstByExtension = new Map<string, { at: number; entry: DirectoryExtension }>();
    extensions.forEach((entry, at) => {
      if (!firstByExtension.has(entry.extension)) firstByExtension.set(entry.extension, { at, entry });
    });
    index = { firstByExtension };
    indexes.set(extensions, index);
  }
  return index;
}

export function findContactName(
  extensions: readonly DirectoryExtension[] | undefined,
  number: string | null | undefined,
): string | undefined {
  if (!number || !extensions) return undefined;
  const trimmed = number.trim();
  if (!trimmed) return undefined;
  const { firstByExtension } = indexOf(extensions);
  const exact = firstByExtension.get(trimmed);
  if (exact) return exact.entry.displayName || undefined;
  const key = matchKey(trimmed);
  if (trimmed.startsWith('+') || key.length >= 10) {
    // A short extension matches any long number ending in its digits; list order decides. The
    // extensions that can end the key are its suffixes.
    let hit: { at: number; entry: DirectoryExtension } | undefined;
    for (let i = 0; i < key.length; i++) {
      const candidate = firstByExtension.get(key.slice(i));
      if (candidate && (!hit || candidate.at < hit.at)) hit = candidate;
    }
    return hit?.entry.displayName || undefined;
  }
  return undefined;
}

/** One subscription to the directory for a whole list, and the lookup its rows share. */
export function useContactLookup(): (number: string | null | undefined) => string | undefined {
  const { data } = useOrgDirectory();
  return useCallback((number: string | null | undefined) => findContactName(data, number), [data]);
}

export function useContactName(number: string | null | undefined): { name: string | undefined } {
  const { data } = useOrgDirectory();
  return { name: findContactName(data, number) };
}
