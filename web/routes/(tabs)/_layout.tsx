// The tab frame: five bottom tabs (Follow-ups only with the telephony product), the one-time
// onboarding push, the do-not-disturb sync and the 911 location prompt, and the redirects for a
// session that is not signed in.
import { Redirect, Tabs, useRouter } from 'expo-router';
import React, { useEffect, useRef } from 'react';

import { registerMessagingBadge } from '../../messaging';
import { useAuth } from '../../session/AuthProvider';
import { ConfirmLocationPrompt, onboardingPending, useServerDndSync } from '../../settings';
import { registerProductAccessCheck } from '../../src/services/notificationRouter';
import { screenFocusLayout } from '../../ui/frame/screenFocus';
import { TabBar } from '../../app-frame/TabBar';

// before the tab bar first renders, so its hook order never changes
registerMessagingBadge();

export default function TabLayout() {
  const { isAuthenticated, isLoading, user, sessionOffline, hasProduct } = useAuth();
  const router = useRouter();
  const onboardingChecked = useRef(false);
  const userId = user?.id;
  useServerDndSync();

  // The notification router asks the session which products the user has.
  useEffect(() => {
    registerProductAccessCheck(hasProduct);
  }, [hasProduct]);

  useEffect(() => {
    if (onboardingChecked.current || !isAuthenticated || !userId) return;
    onboardingChecked.current = true;
    void onboardingPending().then((pending) => {
      if (pending) router.push('/onboarding');
    });
  }, [isAuthenticated, userId, router]);

  if (isLoading) return null;
  if (!isAuthenticated) return <Redirect href={sessionOffline ? '/' : '/(auth)/login'} />;

  const telephony = hasProduct('vorn');
  return (
    <>
      <ConfirmLocationPrompt />
      <Tabs screenOptions={{ headerShown: false }} screenLayout={screenFocusLayout} tabBar={(props) => <TabBar {...props} />}>
        <Tabs.Screen name="index" options={{ title: 'Home' }} />
        <Tabs.Screen name="calls" options={{ title: 'Calls' }} />
        <Tabs.Screen name="messages" options={{ title: 'Messages' }} />
        <Tabs.Screen
          name="tasks"
          options={{
            title: 'Follow-ups',
            href: telephony ? undefined : null,
            tabBarItemStyle: telephony ? undefined : { display: 'none' },
          }}
        />
        <Tabs.Screen name="more" options={{ title: 'More' }} />
      </Tabs>
    </>
  );
}
