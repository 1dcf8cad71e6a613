// Which stack a session belongs on: the redirect the session gate makes, or none.
import { FULL_SCREEN_ROUTES } from '../ui/frame/callSurface';

export interface SessionRedirectInput {
  hasUser: boolean;
  isLoading: boolean;
  sessionOffline: boolean;
  segments: readonly string[];
}

export type SessionRedirect = null | { replace: '/(auth)/login' | '/(tabs)'; breadcrumb: string };

export function sessionRedirect({ hasUser, isLoading, sessionOffline, segments }: SessionRedirectInput): SessionRedirect {
  if (isLoading) return null;
  const seg0 = segments[0];
  const where = seg0 || 'root';
  if (!hasUser) {
    if (sessionOffline) return null;
    if (seg0 === '(auth)') return null;
    return { replace: '/(auth)/login', breadcrumb: `redirect → login (seg0=${where})` };
  }
  if (seg0 !== '(tabs)' && !FULL_SCREEN_ROUTES.includes(seg0 ?? '')) {
    return { replace: '/(tabs)', breadcrumb: `redirect → tabs (seg0=${where})` };
  }
  return null;
}
