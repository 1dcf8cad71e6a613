// The in-call navigator: opens the in-call screen while a call rings (once per ringing episode,
// again on app activation) and pops stale call screens 800 ms after a call ends.
import { isCallEpisodeOver, isOnCallSurface, NavState, staleInCallPop } from './callSurface';

export const IN_CALL_POP_DELAY_MS = 800;

export interface InCallNavigatorDeps {
  read: () => {
    segment: string | undefined;
    rootState: NavState | null | undefined;
    callState: string;
    hasPendingCall: boolean;
    nativeCallActive: boolean;
  };
  navigate: (path: '/in-call') => void;
  pop: (targetKey: string, count: number) => void;
  replaceTabs: () => void;
  breadcrumb: (message: string, level?: 'info' | 'warning') => void;
}

// The router applies a navigation only after its next render, and a call's first ringing opens its
// screen too: a call placed opens it only when it is neither shown nor on its way, or a second one
// would stack on top.
let openRequested = false;
let inCallShown = false;

/** Opens the in-call screen unless it is shown or an opening is already on its way. */
export function openInCallScreenOnce(open: () => void): void {
  if (openRequested || inCallShown) return;
  openRequested = true;
  open();
}

export function createInCallNavigator(deps: InCallNavigatorDeps) {
  let armed = false;
  let popTimer: ReturnType<typeof setTimeout> | null = null;

  const cancelPop = () => {
    if (popTimer) clearTimeout(popTimer);
    popTimer = null;
  };

  function evaluate(reason: string): void {
    const s = deps.read();
    const onCall = isOnCallSurface(s.segment, s.rootState);
    inCallShown = onCall;
    const ringing = s.callState === 'ringing' || s.hasPendingCall;
    deps.breadcrumb(`${reason}: ringing=${ringing} onInCall=${onCall} seg0=${s.segment || 'root'} callKit=${s.nativeCallActive}`);
    if (onCall || (s.callState === 'idle' && !s.hasPendingCall)) openRequested = false;
    if (ringing && !onCall) {
      if (openRequested && reason !== 'appstate-active') {
        deps.breadcrumb(`${reason}: navigate already requested — suppressed (loop guard)`);
        return;
      }
      deps.breadcrumb(`${reason}: navigate→/in-call`);
      openRequested = true;
      deps.navigate('/in-call');
    }
  }

  function callStateChanged(): void {
    const s = deps.read();
    if (!isCallEpisodeOver(s.callState, s.hasPendingCall)) {
      armed = true;
      cancelPop();
      return;
    }
    if (!armed) return;
    armed = false;
    cancelPop();
    popTimer = setTimeout(() => {
      popTimer = null;
      const now = deps.read();
      if (!isCallEpisodeOver(now.callState, now.hasPendingCall)) return;
      const stale = staleInCallPop(now.rootState);
      if (!stale) return;
      deps.breadcrumb(`call ended: popping ${stale.count} stale in-call route(s)`, 'warning');
      try {
        deps.pop(stale.targetKey, stale.count);
      } catch {
        deps.replaceTabs();
      }
    }, IN_CALL_POP_DELAY_MS);
  }

  return { evaluate, callStateChanged, dispose: cancelPop };
}
