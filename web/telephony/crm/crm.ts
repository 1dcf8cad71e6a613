// The caller's CRM record during a call: its open follow-ups and recent notes, adding either, and the one
// check every CRM address passes before the user is sent to it.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';

import { OrvikApiError, request } from '../../session/request';

export interface CrmRecordRef {
  connectionId: string;
  recordType: string;
  recordId: string;
}

export interface CrmTask {
  id: string;
  title: string;
  dueAt?: string;
  status?: string;
}

export interface CrmNote {
  id: string;
  body: string;
  author?: string;
  createdAt?: string;
}

export interface CrmActivity {
  tasks: CrmTask[];
  notes: CrmNote[];
}

const BASE = '/v2/portal/integrations/crm';
export const CRM_ACTIVITY_STALE_MS = 30000;
const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

export function crmRecordRef(e: { connectionId?: string; recordType?: string; recordId?: string } | null | undefined): CrmRecordRef | null {
  if (!e || !nonEmpty(e.connectionId) || !nonEmpty(e.recordType) || !nonEmpty(e.recordId)) return null;
  return { connectionId: e.connectionId, recordType: e.recordType, recordId: e.recordId };
}

export const crmActivityKey = (ref: CrmRecordRef | null) =>
  ref ? (['crm', 'activity', ref.connectionId, ref.recordType, ref.recordId] as const) : (['crm', 'activity', 'disabled'] as const);

export async function getCrmActivity(ref: CrmRecordRef): Promise<CrmActivity> {
  const q = new URLSearchParams({ connectionId: ref.connectionId, recordType: ref.recordType, recordId: ref.recordId });
  const answer = await request<unknown>(`${BASE}/activity?${q.toString()}`, { method: 'GET' });
  const data = ((answer as { data?: unknown } | null)?.data ?? answer) as Partial<CrmActivity> | null;
  return { tasks: Array.isArray(data?.tasks) ? data!.tasks : [], notes: Array.isArray(data?.notes) ? data!.notes : [] };
}

export async function createCrmNote(ref: CrmRecordRef, body: string): Promise<void> {
  await request(`${BASE}/note`, { method: 'POST', body: { ...ref, body } });
}

export async function createCrmTask(ref: CrmRecordRef, task: { title: string; dueAt?: string }): Promise<void> {
  await request(`${BASE}/task`, { method: 'POST', body: { ...ref, title: task.title, ...(task.dueAt ? { dueAt: task.dueAt } : {}) } });
}

export function useCrmActivity(enrichment: Parameters<typeof crmRecordRef>[0]) {
  const ref = crmRecordRef(enrichment);
  const query = useQuery({
    queryKey: crmActivityKey(ref),
    queryFn: () => getCrmActivity(ref!),
    enabled: !!ref,
    retry: false,
    staleTime: CRM_ACTIVITY_STALE_MS,
  });
  return { ...query, ref, isNotFound: query.error instanceof OrvikApiError && query.error.statusCode === 404 };
}

function useCrmWrite<V>(ref: CrmRecordRef | null, write: (ref: CrmRecordRef, v: V) => Promise<void>) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (v: V) => (ref ? write(ref, v) : Promise.reject(new Error('No CRM record'))),
    meta: { suppressGlobalError: true },
    onSuccess: () => client.invalidateQueries({ queryKey: crmActivityKey(ref) }),
  });
}

export const useCreateCrmNote = (ref: CrmRecordRef | null) => useCrmWrite<string>(ref, createCrmNote);
export const useCreateCrmTask = (ref: CrmRecordRef | null) => useCrmWrite<{ title: string; dueAt?: string }>(ref, createCrmTask);

const AUTHORITY = /^[a-z0-9](?:[a-z0-9.-]*[a-z0-9])?(?::\d{1,5})?$/i;

/** An https address with a plain host (no user, no bracketed host, no odd characters), else nothing. */
export function safeCrmAccountUrl(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const url = value.trim();
  if (!url || url.length > 2048) return undefined;
  // eslint-disable-next-line no-control-regex -- a link with a control character is refused
  if (/[\s\u0000-\u001f\u007f\\]/.test(url)) return undefined;
  const m = /^https:\/\/([^/?#]*)/i.exec(url);
  if (!m || !AUTHORITY.test(m[1])) return undefined;
  return url;
}
