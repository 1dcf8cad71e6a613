// The session gate: keeps the user on the sign-in stack or the tab frame, holding back while a new
// MFA set-up shows its backup codes. A dial link held while signed out wins: the redirect of a
// fresh sign-in goes straight to that link's dialpad. Exports: SessionGate.
import { useRootNavigationState, useRouter, useSegments } from 'expo-router';
import React, { useEffect } from 'react';

import { useAuth, useSignInHold } from '../session';
import { addBreadcrumb } from '../src/telemetry/breadcrumbs';
import { dialpadRouteForLink } from '../telephony';
import { frameDialLinks } from './dialLinkOpener';
import { sessionGateDecision } from './sessionGate';

export function SessionGate({ children }: { children?: React.ReactNode }) {
  const { user, isLoading, sessionOffline } = useAuth();
  const segments = useSegments() as string[];
  const router = useRouter();
  const navigationReady = !!useRootNavigationState()?.key;
  const held = useSignInHold();
  const segKey = segments.join('/');

  useEffect(() => {
    if (!navigationReady) return;
    // the backup codes of a new MFA set-up stay on screen until acknowledged
    if (held && user && segments[0] === '(auth)') {
      frameDialLinks.setSignedIn(false);
      return;
    }
    const decision = sessionGateDecision({ hasUser: !!user, isLoading, sessionOffline, segments });
    if (!decision) {
      frameDialLinks.setSignedIn(!!user);
      return;
    }
    // until the redirect has landed, links keep waiting in the held slot
    frameDialLinks.setSignedIn(false);
    addBreadcrumb('auth.gate', decision.breadcrumb, undefined, 'info');
    const link = decision.replace === '/(tabs)' ? frameDialLinks.takeHeld() : null;
    router.replace((link ? dialpadRouteForLink(link.link, link.counter) : decision.replace) as never);
    // segments is read through segKey
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [navigationReady, isLoading, user, sessionOffline, segKey, held, router]);

  return <>{children}</>;
}
