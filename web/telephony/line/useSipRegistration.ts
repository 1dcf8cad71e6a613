// The registration hook: one SipLine per provider, fed with the session's inputs on every render and with
// the page's visibility, window events and connectivity reports.
import AsyncStorage from '@react-native-async-storage/async-storage';
import { useEffect, useMemo, useRef } from 'react';
import type { Invitation, Session, UserAgent } from 'sip.js';

import {
  authApi,
  buildConfig,
  configuredRuntimeVersion,
  currentAppState,
  describeSipPlatform,
  fetchNetState,
  onAppStateChange,
  onNetStateChange,
  pbxApi,
} from '../frame';
import type { Ref } from './lineReadiness';
import { buildSdpFactory } from '../media/sdpFactory';
import { SipLine } from './sipLine';
import type { LineDeps, LineUser, NetState } from './sipLineRules';
import { isSipMaskSaltLoaded, loadSipMaskSalt, waitForSipMaskSalt } from '../diagnostics/sipMaskSalt';
import type { CallState, SipCredentials, SipIdentityState, SipLog, SipStatus, TurnCredentials } from '../types';

export function sipUserAgentString(): string {
  const version = buildConfig?.version || '0.0.0';
  const runtime = configuredRuntimeVersion() ?? '0.0';
  let platform = 'Unknown';
  try {
    platform = describeSipPlatform();
  } catch {
    // keep the fallback
  }
  return `korvanet-orvik/${version} rt${runtime} (${platform})`;
}

function toNetState(s: { isConnected: boolean | null; type: string; details?: unknown }): NetState {
  const details = s.details as { ipAddress?: string | null } | null | undefined;
  return { isConnected: s.isConnected, type: String(s.type), details: details ? { ipAddress: details.ipAddress ?? null } : null };
}

export function defaultLineDeps(): LineDeps {
  return {
    getSipCredentials: () => pbxApi.getSipCredentials<SipCredentials>(),
    getTurnCredentials: () => pbxApi.getTurnCredentials<TurnCredentials>(),
    refreshToken: () => authApi.refresh(),
    fetchNet: async () => toNetState(await fetchNetState()),
    readStored: (k) => AsyncStorage.getItem(k),
    writeStored: (k, v) => AsyncStorage.setItem(k, v),
    loadMaskSalt: loadSipMaskSalt,
    waitForMaskSalt: waitForSipMaskSalt,
    isMaskSaltLoaded: isSipMaskSaltLoaded,
    userAgentString: sipUserAgentString(),
    // Referenced only when the line starts: the media handler's module loads SIP.js, which a
    // signed-out start never needs.
    buildSdpFactory: () => buildSdpFactory(),
    isPageVisible: () => typeof document === 'undefined' || document.visibilityState !== 'hidden',
  };
}

export type BoundWaitForSipReady = ((timeout?: number, isAborted?: () => boolean) => Promise<boolean>) & {
  canBecomeReady: () => boolean;
};

export interface SipRegistrationArgs {
  uaRef: Ref<UserAgent | null>;
  realmRef: Ref<string>;
  sessionRef: Ref<Session | null>;
  setSipStatus: (s: SipStatus) => void;
  setSipErrorDetail: (d: string | null) => void;
  sipLog: SipLog;
  prefsRef: Ref<{ wifiOnlyCalling?: boolean }>;
  sipIdentityRef: Ref<SipIdentityState>;
  onInvite: (invitation: Invitation) => void;
  user: LineUser | null;
  isAuthenticated: boolean;
  isSwitchingOrg?: boolean;
  hasProduct: (product: string) => boolean;
  isTabLeader?: boolean;
  callState?: CallState;
  mockActive?: boolean;
  sipStatusRef: Ref<SipStatus>;
  /** Test seam. */
  deps?: LineDeps;
}

export function useSipRegistration(a: SipRegistrationArgs): {
  retryConnection: () => Promise<void>;
  wakeConnect: () => void;
  waitForSipReady: BoundWaitForSipReady;
  line: SipLine;
} {
  const onInviteRef = useRef(a.onInvite);
  onInviteRef.current = a.onInvite;
  const lineRef = useRef<SipLine | null>(null);
  if (!lineRef.current) {
    lineRef.current = new SipLine(
      {
        uaRef: a.uaRef,
        realmRef: a.realmRef,
        sessionRef: a.sessionRef,
        sipIdentityRef: a.sipIdentityRef,
        sipStatusRef: a.sipStatusRef,
        setSipStatus: a.setSipStatus,
        setSipErrorDetail: a.setSipErrorDetail,
        sipLog: a.sipLog,
        onInvite: (inv) => onInviteRef.current(inv),
      },
      a.deps ?? defaultLineDeps(),
    );
  }
  const line = lineRef.current;
  const isTabLeader = a.isTabLeader ?? true;
  const productOk = a.hasProduct('vorn');
  line.setInputs({
    user: a.user,
    isAuthenticated: a.isAuthenticated,
    isSwitchingOrg: a.isSwitchingOrg ?? false,
    hasProduct: a.hasProduct,
    isTabLeader,
    callState: a.callState ?? 'idle',
    wifiOnlyCalling: !!a.prefsRef.current?.wifiOnlyCalling,
  });
  const key = line.currentKey;

  // Declared first so a remount revives the line before the identity effect runs.
  useEffect(() => {
    line.activate();
    let last = currentAppState();
    const offApp = onAppStateChange((s) => {
      if (s === last) return;
      last = s;
      line.onAppState(s);
    });
    const offNet = onNetStateChange((s) => line.onNetInfo(toNetState(s)));
    const onPageShow = (e: Event) => line.onWindowEvent((e as PageTransitionEvent).persisted ? 'pageshow.persisted' : 'pageshow');
    const onFocus = () => line.onWindowEvent('focus');
    const onOnline = () => line.onWindowEvent('online');
    const w = typeof window !== 'undefined' && typeof window.addEventListener === 'function' ? window : null;
    w?.addEventListener('pageshow', onPageShow);
    w?.addEventListener('focus', onFocus);
    w?.addEventListener('online', onOnline);
    return () => {
      offApp();
      offNet();
      w?.removeEventListener('pageshow', onPageShow);
      w?.removeEventListener('focus', onFocus);
      w?.removeEventListener('online', onOnline);
      line.dispose();
      void line.stop('unmount');
    };
  }, [line]);

  useEffect(() => {
    line.applyEligibility();
    return () => line.releaseEligibility();
  }, [line, a.isAuthenticated, key, productOk, isTabLeader]);

  useEffect(() => {
    line.onCallState(a.callState ?? 'idle');
  }, [line, a.callState]);

  // Turning Wi-Fi-only calling on or off takes effect at once: the line looks at the network again.
  // A call in progress keeps its line; the change is applied once the call is over.
  const wifiOnly = !!a.prefsRef.current?.wifiOnlyCalling;
  const wifiOnlySeen = useRef(wifiOnly);
  const fetchNet = a.deps?.fetchNet;
  useEffect(() => {
    if (wifiOnlySeen.current === wifiOnly || a.sessionRef.current) return;
    wifiOnlySeen.current = wifiOnly;
    const fetch = fetchNet ?? (async () => toNetState(await fetchNetState()));
    fetch().then(
      (net) => line.onNetInfo(net),
      () => undefined,
    );
  }, [line, wifiOnly, fetchNet, a.sessionRef, a.callState]);

  return useMemo(() => {
    const wait = ((timeout?: number, isAborted?: () => boolean) => line.waitForSipReady(timeout, isAborted)) as BoundWaitForSipReady;
    wait.canBecomeReady = () => line.canBecomeReady();
    return {
      retryConnection: () => line.retryConnection(),
      // Push wakes reach only mobile builds; the desktop line is always kept up by the ladder.
      wakeConnect: () => undefined,
      waitForSipReady: wait,
      line,
    };
  }, [line]);
}
