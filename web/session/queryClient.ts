import { MutationCache, QueryClient, type Mutation } from '@tanstack/react-query';

import { infoAlert } from './frame';
import { OrvikApiError, SESSION_ENDED_CODE, shouldRetryQuery } from './request';
import { breadcrumb } from './telemetry';

export const DEFAULT_ERROR_MESSAGE = "Couldn't save your change — try again";
export const ERROR_ALERT_COALESCE_MS = 4000;
export const SESSION_OFFLINE_MESSAGE = "You're offline. Calls will resume when you reconnect.";
export const QUERY_STALE_TIME_MS = 30000;

export interface MutationMeta {
  errorMessage?: unknown;
  suppressGlobalError?: unknown;
}

export function mutationErrorCopy(error: unknown, meta: MutationMeta | undefined | null): { title: string; message?: string } | null {
  if (meta?.suppressGlobalError === true) return null;
  if (error instanceof OrvikApiError && (error.statusCode === 401 || error.errorCode === SESSION_ENDED_CODE)) {
    return null;
  }
  const title = typeof meta?.errorMessage === 'string' && meta.errorMessage.length > 0 ? meta.errorMessage : DEFAULT_ERROR_MESSAGE;
  if (error instanceof OrvikApiError && error.expected) {
    const serverText = error.serverError || error.message;
    if (serverText && !/^HTTP \d/.test(serverText)) return { title, message: serverText };
  }
  return { title };
}

export function createOrvikMutationCache(
  opts: { alert?: (title: string, message?: string) => void; now?: () => number } = {},
): MutationCache {
  const alert = opts.alert ?? ((title: string, message?: string) => infoAlert(title, message));
  const now = opts.now ?? Date.now;
  let lastShownAt: number | null = null;
  return new MutationCache({
    onError: (error, _variables, _context, mutation: Mutation<unknown, unknown, unknown, unknown>) => {
      const copy = mutationErrorCopy(error, mutation.options.meta as MutationMeta | undefined);
      if (!copy) return;
      const t = now();
      if (lastShownAt !== null && t - lastShownAt < ERROR_ALERT_COALESCE_MS) return;
      lastShownAt = t;
      breadcrumb('mutation', `write failed: ${copy.title}`, undefined, 'warning');
      alert(copy.title, copy.message);
    },
  });
}

/** The server-state cache the root layout provides. */
export function createOrvikQueryClient(): QueryClient {
  return new QueryClient({
    mutationCache: createOrvikMutationCache(),
    defaultOptions: { queries: { retry: shouldRetryQuery, staleTime: QUERY_STALE_TIME_MS } },
  });
}
