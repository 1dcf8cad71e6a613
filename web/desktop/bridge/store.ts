// Key-value store plug-in: a store is opened by path and addressed by its resource id.
import { invoke } from './core';

export const load = (path: string, options?: { defaults?: Record<string, unknown>; autoSave?: boolean | number }) =>
  invoke<number>('plugin:store|load', options ? { path, options } : { path });
export async function get<T = unknown>(rid: number, key: string): Promise<T | undefined> {
  const answer = await invoke<[T, boolean]>('plugin:store|get', { rid, key });
  return Array.isArray(answer) && answer[1] ? answer[0] : undefined;
}
export const set = (rid: number, key: string, value: unknown) => invoke('plugin:store|set', { rid, key, value });
export const remove = (rid: number, key: string) => invoke<boolean>('plugin:store|delete', { rid, key });
export const save = (rid: number) => invoke('plugin:store|save', { rid });
