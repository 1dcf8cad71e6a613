// Tests on the navigation state around call screens, shared by the root layout and the call
// screens.

export interface NavRoute {
  key?: string;
  name: string;
  state?: NavState;
}

export interface NavState {
  key?: string;
  index?: number;
  routes?: NavRoute[];
}

export const IN_CALL_FAMILY: readonly string[] = ['in-call', 'transfer'];

/** First path segments the session gate leaves alone for a signed-in user. */
export const FULL_SCREEN_ROUTES: readonly string[] = [
  'in-call',
  'incoming-call',
  'sms',
  'fax',
  'new-message',
  'send-fax',
  'delete-account',
  'profile-edit',
  'calls',
  'transfer',
  'notification-prefs',
  'audio-devices',
  'diagnostics',
  'onboarding',
  'blocked-numbers',
  'voicemail-pin',
];

const isFamily = (name: string) => IN_CALL_FAMILY.includes(name);

export function collectRouteNames(state: NavState | null | undefined): string[] {
  const names: string[] = [];
  const walk = (s: NavState | null | undefined) => {
    for (const r of s?.routes ?? []) {
      names.push(r.name);
      walk(r.state);
    }
  };
  walk(state);
  return names;
}

export function isOnCallSurface(segment: string | undefined, state: NavState | null | undefined): boolean {
  if (segment && isFamily(segment)) return true;
  return collectRouteNames(state).includes('in-call');
}

export function isCallEpisodeOver(callState: string, hasPendingCall: boolean): boolean {
  return callState === 'idle' && !hasPendingCall;
}

export function staleInCallPop(state: NavState | null | undefined): { targetKey: string; count: number } | null {
  if (!state) return null;
  const routes = state.routes ?? [];
  if (routes.length > 0) {
    const i = routes.findIndex((r) => isFamily(r.name));
    if (i > 0 && state.key) return { targetKey: state.key, count: routes.length - i };
  }
  for (const r of routes) {
    const found = staleInCallPop(r.state);
    if (found) return found;
  }
  return null;
}

export type CallEndedExit = null | { kind: 'tabs' } | { kind: 'pop'; targetKey: string; count: number };

export function callEndedExit(state: NavState | null | undefined): CallEndedExit {
  const find = (s: NavState | null | undefined): NavState | null => {
    if (!s) return null;
    if ((s.routes ?? []).some((r) => isFamily(r.name))) return s;
    for (const r of s.routes ?? []) {
      const f = find(r.state);
      if (f) return f;
    }
    return null;
  };
  const level = find(state);
  if (!level) return null;
  const routes = level.routes ?? [];
  let trailing = 0;
  for (let i = routes.length - 1; i >= 0 && isFamily(routes[i].name); i--) trailing++;
  if (trailing === 0) return null;
  if (trailing === routes.length) return { kind: 'tabs' };
  return { kind: 'pop', targetKey: level.key ?? '', count: trailing };
}

export function iosPostRingingNeedsInCall(args: {
  ringing: boolean;
  callKitWasVisible: boolean;
  callState: string;
  onCallSurface: boolean;
}): boolean {
  return !args.ringing && args.callKitWasVisible && args.callState !== 'idle' && !args.onCallSurface;
}
