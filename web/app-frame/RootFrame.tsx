// Components the root layout mounts inside the title bar: the in-call navigator, the dial-link
// opener and the error fallback.
import { StackActions } from '@react-navigation/native';
import { useNavigationContainerRef, useRootNavigationState, useRouter, useSegments } from 'expo-router';
import React, { useCallback, useEffect, useMemo, useRef } from 'react';
import { AppState, Pressable, StyleSheet, Text, View } from 'react-native';

import { startDesktopDialLinkListener } from '../desktop/dialLinkListener';
import { useCallKit } from '../mobile/CallKitProvider';
import { addBreadcrumb } from '../src/telemetry/breadcrumbs';
import { dialpadRouteForLink, useSip } from '../telephony';
import { dismissOpenDialog, infoAlert } from '../ui/alerts';
import { NavState } from '../ui/frame/callSurface';
import { useCallComesFirst } from './callFirst';
import { frameDialLinks } from './dialLinkOpener';
import { createInCallNavigator } from '../ui/frame/inCallNavigator';

export function InCallNavigator() {
  const sip = useSip() as { callState: string; pendingCall: unknown };
  const { activeCallUuid } = useCallKit();
  const segments = useSegments() as string[];
  const rootState = useRootNavigationState() as unknown as NavState | undefined;
  const router = useRouter();
  const navRef = useNavigationContainerRef();

  const latest = useRef({
    segment: segments[0],
    rootState,
    callState: sip.callState,
    hasPendingCall: !!sip.pendingCall,
    nativeCallActive: !!activeCallUuid,
  });
  latest.current = {
    segment: segments[0],
    rootState,
    callState: sip.callState,
    hasPendingCall: !!sip.pendingCall,
    nativeCallActive: !!activeCallUuid,
  };

  const nav = useMemo(
    () =>
      createInCallNavigator({
        read: () => latest.current,
        navigate: (path) => router.navigate(path),
        pop: (targetKey, count) => navRef.dispatch({ ...StackActions.pop(count), target: targetKey }),
        replaceTabs: () => router.replace('/(tabs)'),
        breadcrumb: (message, level = 'info') => addBreadcrumb('inbound-nav', message, undefined, level),
      }),
    [router, navRef],
  );
  useEffect(() => () => nav.dispose(), [nav]);

  useCallComesFirst(sip.callState === 'ringing' || !!sip.pendingCall);

  const segKey = segments.join('/');
  useEffect(() => {
    nav.evaluate('state-change');
  }, [nav, sip.callState, sip.pendingCall, segKey, activeCallUuid]);

  useEffect(() => {
    nav.callStateChanged();
  }, [nav, sip.callState, sip.pendingCall]);

  useEffect(() => {
    const sub = AppState.addEventListener('change', (s) => {
      if (s === 'active') setTimeout(() => nav.evaluate('appstate-active'), 0);
    });
    return () => sub.remove();
  }, [nav]);

  return null;
}

export function DialLinkOpener() {
  const router = useRouter();
  // a dial link is the user's newest intent: an open dialog does not cover its dialpad
  const open = useCallback(
    (link: string, counter: number) => {
      dismissOpenDialog();
      router.push(dialpadRouteForLink(link, counter) as never);
    },
    [router],
  );

  // whether links open at once or wait is the session gate's call (./SessionGate)
  useEffect(() => {
    frameDialLinks.setOpen(open);
    return startDesktopDialLinkListener((link) => frameDialLinks.onLink(link));
  }, [open]);
  return null;
}

export function ErrorFallback() {
  const reload = () => {
    try {
      window.location.reload();
    } catch {
      infoAlert('Reload failed', 'Please force-close and reopen Orvik.');
    }
  };
  return (
    <View style={styles.page}>
      <Text style={styles.title}>Something went wrong</Text>
      <Text style={styles.body}>Orvik hit an unexpected error. Tap Reload to restart the app.</Text>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Reload app"
        onPress={reload}
        style={({ pressed }) => [styles.button, { backgroundColor: pressed ? '#C15F3C' : '#D97757' }]}
      >
        <Text style={styles.buttonText}>Reload App</Text>
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: '#1A1E26', alignItems: 'center', justifyContent: 'center', padding: 24 },
  title: { color: '#F0EFED', fontSize: 20, fontWeight: '600', marginBottom: 8 },
  body: { color: '#A3A099', fontSize: 14, textAlign: 'center', marginBottom: 24 },
  button: { paddingHorizontal: 24, paddingVertical: 12, borderRadius: 12 },
  buttonText: { color: '#ffffff', fontSize: 15, fontWeight: '600' },
});
