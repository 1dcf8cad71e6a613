// The one owner of telephony state. The root layout mounts SipProvider once; screens read useSip, or
// useSipSelector for a part of it.
import React, { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Registerer, Session, UserAgent } from 'sip.js';

import { callStartedAtOf, currentCallSlot, onCallClockChange } from './calls/callClock';
import { prepareCallMedia } from './media/sdpFactory';
import { useCallControls } from './useCallControls';
import { useCallSession } from './useCallSession';
import {
  closeNotification,
  focusMainWindow,
  getInboundEndRejectOptions,
  infoAlert,
  isDesktopShell,
  notify,
  registerCallActiveCheck,
  resolveSipAuthInputs,
  useAuth,
  usePreferences,
} from './frame';
import { createSipLog, isSipLineHonestlyRegistered, onSipLineHealthChange, type Ref } from './line/lineReadiness';
import { noteSipRegistered } from './calls/wake/preInvite';
import { installSipTelemetryMasking } from './diagnostics/telemetryMasking';
import { useSipTabLeader } from './line/tabLeader';
import { useSipState } from './sipState';
import type { SipContextValue, SipIdentityState, SipLogEntry, SipStatus } from './types';
import { useSipRegistration, type BoundWaitForSipReady, type SipRegistrationArgs } from './line/useSipRegistration';
import { createValueStore, useStoreSelector, type ValueStore } from './valueStore';

installSipTelemetryMasking();

// How long a call just placed waits for the edge's first answer before its screen is drawn: on a fast
// link the challenge and the second INVITE go first; on a slow one the screen waits no longer than this.
const CALL_HEARD_WAIT_MS = 60;

export const SipContext = createContext<SipContextValue | null>(null);
// The same value for readers of a part of it (useSipSelector).
const SipStoreContext = createContext<ValueStore<SipContextValue> | null>(null);

interface SessionUserLike {
  id?: string | null;
  organizationId?: string | null;
  extensionId?: string | null;
  extensionNumber?: string | null;
}

export interface SipProviderProps {
  children?: React.ReactNode;
  /** Test seam: replaces the line's outside dependencies (credentials, transport, storage). */
  lineDeps?: SipRegistrationArgs['deps'];
}

function useRefOf<T>(initial: T): Ref<T> {
  return useRef(initial) as Ref<T>;
}

export function SipProvider({ children, lineDeps }: SipProviderProps) {
  const auth = useAuth() as unknown as {
    user: SessionUserLike | null;
    isAuthenticated: boolean;
    isSwitchingOrg: boolean;
    hasProduct: (p: string) => boolean;
    sipBootIdentity?: unknown;
  };
  const resolved = resolveSipAuthInputs({
    user: auth.user,
    isAuthenticated: auth.isAuthenticated,
    isSwitchingOrg: !!auth.isSwitchingOrg,
    hasProduct: auth.hasProduct,
    sipBootIdentity: (auth.sipBootIdentity ?? null) as never,
  });
  const { preferences } = usePreferences();

  const { state, dispatch, latest } = useSipState();

  const uaRef = useRefOf<UserAgent | null>(null);
  const registererRef = useRefOf<Registerer | null>(null);
  // The current call: every switch (a new call, swap, promotion) tells the timer whose length to show.
  const [sessionRef] = useState(() =>
    currentCallSlot<Session>((s) => dispatch({ type: 'callClockChanged', startedAt: callStartedAtOf(s) })),
  );
  useEffect(
    () => onCallClockChange(() => dispatch({ type: 'callClockChanged', startedAt: callStartedAtOf(sessionRef.current) })),
    [sessionRef, dispatch],
  );
  const consultSessionRef = useRefOf<Session | null>(null);
  const heldSessionRef = useRefOf<Session | null>(null);
  const localStreamRef = useRefOf<{ getTracks: () => MediaStreamTrack[] } | null>(null);
  const realmRef = useRefOf('');
  const sipIdentityRef = useRefOf<SipIdentityState>({ desired: null, active: null });
  const waitForSipReadyRef = useRefOf<BoundWaitForSipReady | null>(null);
  const sipStatusRef = useRefOf<SipStatus>('idle');
  const prefsRef = useRefOf(preferences);
  prefsRef.current = preferences;
  const eventsRef = useRefOf<SipLogEntry[]>([]);
  const logRef = useRef<ReturnType<typeof createSipLog> | null>(null);
  if (!logRef.current) logRef.current = createSipLog(eventsRef);
  const sipLog = logRef.current;

  const calls = useCallSession(
    {
      uaRef,
      sessionRef,
      heldSessionRef,
      consultSessionRef,
      localStreamRef,
      realmRef,
      sipIdentityRef,
      waitForSipReadyRef,
      prefsRef,
      stateRef: latest,
    },
    dispatch,
    sipLog,
    { infoAlert, notify, closeNotification, focusMainWindow, isDesktopShell, getInboundEndRejectOptions },
  );

  const leader = useSipTabLeader();
  const leadsForRegistration = leader.isLeader || state.callState !== 'idle';
  const setSipStatus = useCallback((status: SipStatus) => dispatch({ type: 'lineStatusChanged', status }), [dispatch]);
  const setSipErrorDetail = useCallback((detail: string | null) => dispatch({ type: 'lineErrorChanged', detail }), [dispatch]);
  const isOtherTabActive = leader.isFollower && auth.isAuthenticated && !!auth.hasProduct?.('vorn');

  const registration = useSipRegistration({
    uaRef,
    realmRef,
    sessionRef,
    setSipStatus,
    setSipErrorDetail,
    sipLog,
    prefsRef,
    sipIdentityRef,
    onInvite: calls.handleInvite,
    user: resolved.user as SessionUserLike | null,
    isAuthenticated: resolved.isAuthenticated,
    isSwitchingOrg: !!auth.isSwitchingOrg,
    hasProduct: resolved.hasProduct,
    isTabLeader: leadsForRegistration,
    callState: state.callState,
    mockActive: false,
    sipStatusRef,
    deps: lineDeps,
  });
  waitForSipReadyRef.current = registration.waitForSipReady;
  void registererRef;

  // Push-wake bookkeeping hears whether the line is honestly registered.
  useEffect(() => {
    const report = () => noteSipRegistered(state.sipStatus === 'registered' && isSipLineHonestlyRegistered());
    report();
    const off = onSipLineHealthChange(report);
    return () => {
      off();
    };
  }, [state.sipStatus]);
  useEffect(() => () => noteSipRegistered(false), []);

  useEffect(() => {
    registerCallActiveCheck(() => !!(sessionRef.current || heldSessionRef.current || consultSessionRef.current));
    return () => registerCallActiveCheck(null);
  }, [sessionRef, heldSessionRef, consultSessionRef]);

  const { makeCall, hangup, declineInbound, answer, declinePending, whenOutboundHeard } = calls;
  const prepareCall = useCallback(() => prepareCallMedia(uaRef.current), [uaRef]);
  const waitCallHeard = useCallback(() => whenOutboundHeard(CALL_HEARD_WAIT_MS), [whenOutboundHeard]);
  const controls = useCallControls(
    {
      uaRef,
      sessionRef,
      heldSessionRef,
      consultSessionRef,
      realmRef,
      stateRef: latest,
    },
    dispatch,
    sipLog,
    { infoAlert },
  );
  const sipEvents = eventsRef.current;

  const value = useMemo<SipContextValue>(() => {
    const { sipStatus, awaitingLine, ...published } = state;
    return {
      ...published,
      sipStatus: awaitingLine && (sipStatus === 'idle' || sipStatus === 'error') ? 'connecting' : sipStatus,
      sipEvents,
      makeCall,
      prepareCall,
      waitCallHeard,
      hangup,
      declineInbound,
      answer,
      ...controls,
      retryConnection: registration.retryConnection,
      wakeConnect: registration.wakeConnect,
      clearPendingPreInviteLatches: calls.clearPendingPreInviteLatches,
      disarmTeardownInFlight: calls.disarmTeardownInFlight,
      isLocalAcceptInFlight: calls.isLocalAcceptInFlight,
      endRingingInboundLocally: calls.endRingingInboundLocally,
      hasOutboundSession: calls.hasOutboundSession,
      getCallSessionIds: calls.getCallSessionIds,
      endHeldCall: calls.endHeldCall,
      keepHeldCallOnActiveEnd: calls.keepHeldCallOnActiveEnd,
      acceptPendingEndActive: calls.acceptPendingEndActive,
      declinePending,
      acceptPendingHoldActive: calls.acceptPendingHoldActive,
      isOtherTabActive,
      takeOverRegistration: leader.takeover,
    };
  }, [
    state,
    sipEvents,
    makeCall,
    prepareCall,
    waitCallHeard,
    hangup,
    declineInbound,
    answer,
    controls,
    registration,
    calls,
    declinePending,
    isOtherTabActive,
    leader.takeover,
  ]);

  const [store] = useState(() => createValueStore(value));
  useLayoutEffect(() => store.set(value), [store, value]);

  return (
    <SipStoreContext.Provider value={store}>
      <SipContext.Provider value={value}>{children}</SipContext.Provider>
    </SipStoreContext.Provider>
  );
}

export function useSip(): SipContextValue {
  const value = useContext(SipContext);
  if (!value) throw new Error('useSip must be used within SipProvider');
  return value;
}

// A part of the line's state, re-rendering its reader only when that part changes (compared key by
// key). Every step of a call renews the whole state; the screens beneath the call screen, which need
// only the line's status or its functions, then stay as they are instead of rendering again while the
// call is set up.
export function useSipSelector<S>(select: (sip: SipContextValue) => S): S {
  const store = useContext(SipStoreContext);
  if (!store) throw new Error('useSipSelector must be used within SipProvider');
  return useStoreSelector(store, select);
}

/** The named fields of the line's state, re-rendering only when one of them changes. */
export function useSipFields<K extends keyof SipContextValue>(...keys: K[]): Pick<SipContextValue, K> {
  return useSipSelector((s) => {
    const picked = {} as Pick<SipContextValue, K>;
    for (const k of keys) picked[k] = s[k];
    return picked;
  });
}
