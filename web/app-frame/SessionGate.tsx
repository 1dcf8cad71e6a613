// The session gate: keeps the user on the sign-in stack or the tab frame, holding back while a new
// MFA set-up shows its backup codes. A dial link held while signed out wins: the redirect of a
// fresh sign-in goes straight to that link's dialpad.
import { useRootNavigationState, useRouter, useSegments } from 'expo-router';
import React, { useEffect, useRef } from 'react';

import { useAuth, useSignInHold } from '../session';
import { addBreadcrumb } from '../src/telemetry/breadcrumbs';
import { dialpadRouteForLink } from '../telephony';
import { frameDialLinks } from './dialLinkOpener';
import { sessionRedirect } from './sessionRedirect';

export function SessionGate({ children }: { children?: React.ReactNode }) {
  const { user, isLoading, sessionOffline } = useAuth();
  const segments = useSegments() as string[];
  const router = useRouter();
  const navigationReady = !!useRootNavigationState()?.key;
  const held = useSignInHold();
  // the route is compared by its text, so a new segments array of the same route runs nothing
  const segKey = segments.join('/');
  const segmentsRef = useRef(segments);
  segmentsRef.current = segments;

  useEffect(() => {
    if (!navigationReady) return;
    // the backup codes of a new MFA set-up stay on screen until acknowledged
    const segments = segmentsRef.current;
    if (held && user && segments[0] === '(auth)') {
      frameDialLinks.setSignedIn(false);
      return;
    }
    const decision = sessionRedirect({ hasUser: !!user, isLoading, sessionOffline, segments });
    if (!decision) {
      frameDialLinks.setSignedIn(!!user);
      return;
    }
    // until the redirect has landed, links keep waiting in the held slot
    frameDialLinks.setSignedIn(false);
    addBreadcrumb('auth.gate', decision.breadcrumb, undefined, 'info');
    const link = decision.replace === '/(tabs)' ? frameDialLinks.takeHeld() : null;
    router.replace((link ? dialpadRouteForLink(link.link, link.counter) : decision.replace) as never);
  }, [navigationReady, isLoading, user, sessionOffline, segKey, held, router]);

  return <>{children}</>;
}
