// The app lock's gate: covers every screen while the app is locked, except a call screen during a live
// call, and authenticates as soon as the locked app is in front. The desktop has no biometric module,
// so the feature stays off, whatever preference is stored, and the gate renders nothing.
import { useRouter, useSegments } from 'expo-router';
import React, { useCallback, useEffect, useRef, useState } from 'react';

import { currentAppState, onAppStateChange } from '../session/appState';
import { useAuth } from '../session/AuthProvider';
import { usePreferences } from '../src/preferences';
import { addBreadcrumb } from '../src/telemetry';
import { isCallLive, isRouteAllowedWhileLocked, useSipFields } from '../telephony';
import {
  APP_LOCK_COPY,
  appLockFeatureOn,
  authenticateForAppLock,
  decideAppLockCover,
  isAppLockSupported,
  setAppSwitcherPrivacy,
  shouldLockOnResume,
} from './appLock';
import { LockCover, PrivacyCover } from './LockCover';

export function AppLockGate() {
  const { preferences } = usePreferences();
  const { user, logout } = useAuth();
  const { callState, pendingCall } = useSipFields('callState', 'pendingCall');
  const seg0 = (useSegments() as string[])[0];
  const router = useRouter();
  const [supported, setSupported] = useState<boolean | null>(null);
  const [active, setActive] = useState(currentAppState() === 'active');
  const [locked, setLocked] = useState(true);
  const [unavailable, setUnavailable] = useState(false);
  const authenticating = useRef(false);
  const backgroundAt = useRef<number | null>(null);

  useEffect(() => {
    let alive = true;
    void isAppLockSupported().then(
      (ok) => alive && setSupported(ok),
      () => alive && setSupported(false),
    );
    return () => {
      alive = false;
    };
  }, []);

  // A stored preference (from a phone build, or an old profile) never locks a device without biometrics.
  const featureOn = appLockFeatureOn(preferences.appLockEnabled);
  useEffect(() => {
    setAppSwitcherPrivacy(featureOn);
  }, [featureOn]);

  const timeoutSec = preferences.appLockTimeoutSec;
  useEffect(
    () =>
      onAppStateChange((state) => {
        setActive(state === 'active');
        if (state !== 'active') backgroundAt.current ??= Date.now();
        else {
          if (shouldLockOnResume(backgroundAt.current, Date.now(), timeoutSec)) setLocked(true);
          backgroundAt.current = null;
        }
      }),
    [timeoutSec],
  );

  const callLive = isCallLive(callState, !!pendingCall);
  const cover = decideAppLockCover({
    featureOn,
    signedIn: !!user,
    locked,
    callLive,
    onCallRoute: isRouteAllowedWhileLocked(seg0),
    appActive: active,
    privacyWhenInactive: false,
  });

  const authenticate = useCallback(async () => {
    if (authenticating.current) return;
    authenticating.current = true;
    try {
      const result = await authenticateForAppLock();
      if (result === 'success') {
        setLocked(false);
        setUnavailable(false);
      } else if (result === 'unavailable') {
        addBreadcrumb('app-lock', 'auth unavailable — staying locked', undefined, 'warning');
        setUnavailable(true);
      }
    } finally {
      authenticating.current = false;
    }
  }, []);

  useEffect(() => {
    if (cover === 'lock' && active) void authenticate();
  }, [cover, active, authenticate]);

  if (cover === 'privacy') return <PrivacyCover />;
  if (cover !== 'lock') return null;
  const noBiometrics = unavailable || supported === false;
  return (
    <LockCover
      testID="app-lock-cover"
      title={APP_LOCK_COPY.title}
      message={noBiometrics ? APP_LOCK_COPY.unavailableMessage : APP_LOCK_COPY.message}
      actions={[
        {
          label: noBiometrics ? APP_LOCK_COPY.tryAgain : APP_LOCK_COPY.unlock,
          accessibilityLabel: APP_LOCK_COPY.unlockLabel,
          onPress: () => void authenticate(),
        },
        ...(callLive
          ? [{ label: APP_LOCK_COPY.returnToCall, variant: 'secondary' as const, onPress: () => router.replace('/in-call') }]
          : []),
        ...(noBiometrics ? [{ label: APP_LOCK_COPY.signOut, variant: 'ghost' as const, onPress: () => void logout() }] : []),
      ]}
    />
  );
}
