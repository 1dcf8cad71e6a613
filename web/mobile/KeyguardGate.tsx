// The keyguard's gate: while the phone's own lock screen is up it covers every screen but the call
// screens, brings a live call forward or sends the app back to the lock screen, and after the user
// declines a call returns to the lock screen it came from. The lock probe answers null outside
// Android, so here the gate never covers, navigates or sends the app away: after a decline its
// listener probes once and closes its window.
import { useRouter, useSegments } from 'expo-router';
import React, { useCallback, useEffect, useRef, useState } from 'react';

import { currentAppState, onAppStateChange } from '../session/appState';
import { addBreadcrumb } from '../src/telemetry';
import {
  afterUnlockAttempt,
  COVER_SETTLE_MS,
  decideCoverAction,
  DECLINE_RETURN_WINDOW_MS,
  isCallLive,
  isDeviceLockedNative,
  isPreInviteAnswered,
  moveTaskToBackNative,
  onUserDeclinedInbound,
  requestUnlockNative,
  shouldCover,
  shouldReturnToLockScreenAfterDecline,
  useSipFields,
  type CoverAction,
} from '../telephony';
import { KEYGUARD_COPY } from './appLock';
import { LockCover } from './LockCover';

const LOCKED_RECHECK_MS = 1_000;
type Seg = string | null;

export function KeyguardGate() {
  const seg0: Seg = (useSegments() as string[])[0] ?? null;
  const router = useRouter();
  const { callState, pendingCall } = useSipFields('callState', 'pendingCall');
  const live = isCallLive(callState, !!pendingCall);
  const [locked, setLocked] = useState<boolean | null>(null);

  const now = useRef({ seg0, live, locked });
  now.current = { seg0, live, locked };
  const mounted = useRef(true);
  const unlocking = useRef(false);
  const prevSeg = useRef<Seg>(seg0);
  const backgroundPrev = useRef<Seg | undefined>(undefined);
  const pendingWait = useRef<Seg | undefined>(undefined);
  const settleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const decline = useRef<{ at: number; sawIdle: boolean } | null>(null);
  const lastDeclineAt = useRef(0);

  const probe = useCallback(async (): Promise<boolean | null> => {
    const value = await isDeviceLockedNative().catch(() => null);
    if (mounted.current) setLocked(value);
    now.current.locked = value;
    return value;
  }, []);

  const toBackground = useCallback(() => void moveTaskToBackNative().catch(() => false), []);

  const requestUnlock = useCallback(
    async (trigger: string) => {
      if (unlocking.current) return;
      unlocking.current = true;
      const { seg0: route, live: callLive } = now.current;
      addBreadcrumb('keyguard', 'unlock requested', { trigger, route, callLive, answerInFlight: isPreInviteAnswered() });
      try {
        const next = afterUnlockAttempt(await requestUnlockNative().catch(() => 'failed'), now.current.live);
        if (next === 'show-call') router.replace('/in-call');
        else if (next === 'return-to-lock-screen') toBackground();
      } finally {
        unlocking.current = false;
        void probe();
      }
    },
    [probe, router, toBackground],
  );

  const act = useCallback(
    (action: CoverAction) => {
      if (action === 'request-unlock') void requestUnlock('route-change');
      else if (action === 'return-to-lock-screen') toBackground();
      else if (action === 'show-call') router.replace('/in-call');
    },
    [requestUnlock, router, toBackground],
  );

  const decide = useCallback(
    (prev: Seg, settled: boolean) => {
      pendingWait.current = undefined;
      const action = decideCoverAction({
        prevSeg0: prev,
        callLive: now.current.live,
        settled,
        recentDecline: Date.now() - lastDeclineAt.current < DECLINE_RETURN_WINDOW_MS,
        answerInFlight: isPreInviteAnswered(),
      });
      if (action !== 'wait') return act(action);
      if (settled) {
        pendingWait.current = prev;
        return;
      }
      if (settleTimer.current) clearTimeout(settleTimer.current);
      settleTimer.current = setTimeout(() => {
        settleTimer.current = null;
        if (shouldCover(now.current.locked, now.current.seg0)) decide(prev, true);
      }, COVER_SETTLE_MS);
    },
    [act],
  );

  const checkDeclineReturn = useCallback(async () => {
    const d = decline.current;
    if (!d) return;
    if (Date.now() - d.at >= DECLINE_RETURN_WINDOW_MS) decline.current = null;
    else if (now.current.live) {
      if (d.sawIdle) decline.current = null;
    } else {
      d.sawIdle = true;
      const isLocked = await probe();
      if (decline.current !== d) return;
      if (isLocked !== true) decline.current = null;
      else if (currentAppState() === 'active' && shouldReturnToLockScreenAfterDecline(isLocked, now.current.live)) {
        decline.current = null;
        toBackground();
      }
    }
  }, [probe, toBackground]);

  useEffect(() => {
    mounted.current = true;
    const stopDecline = onUserDeclinedInbound(() => {
      lastDeclineAt.current = Date.now();
      decline.current = { at: lastDeclineAt.current, sawIdle: false };
      setTimeout(() => void checkDeclineReturn(), 0);
    });
    const stopAppState = onAppStateChange((state) => {
      if (state !== 'active') return;
      void probe().then(async (isLocked) => {
        await checkDeclineReturn();
        const prev = backgroundPrev.current;
        backgroundPrev.current = undefined;
        if (prev !== undefined && shouldCover(isLocked, now.current.seg0)) decide(prev, now.current.live);
      });
    });
    return () => {
      mounted.current = false;
      stopDecline();
      stopAppState();
      if (settleTimer.current) clearTimeout(settleTimer.current);
    };
  }, [checkDeclineReturn, decide, probe]);

  // Every route change probes again; a change while the cover is due is decided at once.
  useEffect(() => {
    const prev = prevSeg.current;
    prevSeg.current = seg0;
    void probe().then((isLocked) => {
      if (prev === seg0 || !shouldCover(isLocked, seg0)) return;
      if (currentAppState() !== 'active') backgroundPrev.current = prev;
      else decide(prev, false);
    });
  }, [seg0, probe, decide]);

  useEffect(() => {
    if (locked !== true) return undefined;
    const t = setInterval(() => void probe(), LOCKED_RECHECK_MS);
    return () => clearInterval(t);
  }, [locked, probe]);

  // A settled 'wait' is decided again whenever the call or the waiting call changes; so is the
  // decline window, which closes on the first idle moment after a live call.
  useEffect(() => {
    if (pendingWait.current !== undefined && shouldCover(now.current.locked, now.current.seg0)) decide(pendingWait.current, true);
    void checkDeclineReturn();
  }, [callState, pendingCall, live, decide, checkDeclineReturn]);

  if (!shouldCover(locked, seg0)) return null;
  return (
    <LockCover
      above
      testID="keyguard-cover"
      title={KEYGUARD_COPY.title}
      message={KEYGUARD_COPY.message}
      actions={[
        { label: KEYGUARD_COPY.unlock, accessibilityLabel: KEYGUARD_COPY.unlockLabel, onPress: () => void requestUnlock('unlock-button') },
      ]}
    />
  );
}
