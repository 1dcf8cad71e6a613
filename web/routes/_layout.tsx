// Root layout: the composition root. Holds the first paint until fonts and pinning settle,
// nests the providers in their fixed order and declares how each full-screen route is presented.
import '../app-frame/entry';
// Lends the missed-call count to the tab bar's badge before the tab bar first renders.
import '../history/badges';

import { QueryClientProvider } from '@tanstack/react-query';
import { useFonts } from 'expo-font';
import { Stack, useNavigationContainerRef } from 'expo-router';
import * as SplashScreen from 'expo-splash-screen';
import { StatusBar } from 'expo-status-bar';
import React, { useEffect } from 'react';
// The gesture package's root view alone: its index sets up every gesture handler and wraps the
// scroll views when it loads, and no screen uses a gesture handler.
import GestureHandlerRootView from 'react-native-gesture-handler/lib/module/components/GestureHandlerRootView';
import { SafeAreaProvider } from 'react-native-safe-area-context';

import { DesktopChrome } from '../desktop/DesktopChrome';
import { DesktopAutoUpdate } from '../settings/DesktopAutoUpdate';
import { DesktopShell } from '../app-frame/DesktopShell';
import { CallKitProvider } from '../mobile/CallKitProvider';
import { AppLockGate, KeyguardGate } from '../mobile/gates';
import { setNotificationPresentationRule } from '../mobile/notifications';
// Listens for the engine's pre-INVITE answer from load on.
import '../mobile/pushSignals';
import { UserStartupPrompts, useRootStartup } from '../mobile/startup';
import { AuthProvider } from '../session/AuthProvider';
import { createOrvikQueryClient } from '../session/queryClient';
import { SocketProvider } from '../session/SocketProvider';
import { PreferencesProvider } from '../src/preferences';
import { initSslPinning } from '../src/security/sslPinning';
import { ErrorBoundary, navigationIntegration } from '../src/telemetry/sdk';
import { OtherTabActiveBanner } from '../telephony/screens/OtherTabActiveBanner';
import { ActiveCallBanner } from '../telephony/screens/ActiveCallBanner';
import { SipProvider } from '../telephony/SipProvider';
import { DialLinkOpener, ErrorFallback, InCallNavigator } from '../app-frame/RootFrame';
import { fontFaces } from '../ui/fonts';
import { NavigationTheme } from '../app-frame/navigationTheme';
import { ScreenArea } from '../ui/frame/screenArea';
import { screenFocusLayout } from '../ui/frame/screenFocus';
import { SessionGate } from '../app-frame/SessionGate';
import { markReactMounted, useStartGate } from '../app-frame/startGate';
import { OfflineBanner } from '../ui/OfflineBanner';
import { ThemeProvider, useTheme } from '../ui/ThemeProvider';

markReactMounted();
void initSslPinning().catch(() => undefined);
setNotificationPresentationRule();
SplashScreen.preventAutoHideAsync().catch(() => undefined);
const queryClient = createOrvikQueryClient();

function ThemedStatusBar() {
  const { resolvedScheme } = useTheme();
  return <StatusBar style={resolvedScheme === 'light' ? 'dark' : 'light'} />;
}

const card = { presentation: 'card' } as const;
const fullModal = { presentation: 'fullScreenModal' } as const;
const fullModalNoSwipe = { presentation: 'fullScreenModal', gestureEnabled: false } as const;
const formSheet = { presentation: 'formSheet' } as const;

function RootStack() {
  const { colors } = useTheme();
  return (
    <Stack screenOptions={{ headerShown: false, contentStyle: { backgroundColor: colors.bg.page } }} screenLayout={screenFocusLayout}>
      <Stack.Screen name="(tabs)" />
      <Stack.Screen name="(auth)" />
      <Stack.Screen name="in-call" options={fullModalNoSwipe} />
      <Stack.Screen name="incoming-call" options={fullModalNoSwipe} />
      <Stack.Screen name="sms/[conversationId]" options={card} />
      <Stack.Screen name="new-message" options={fullModal} />
      <Stack.Screen name="fax/[id]" options={card} />
      <Stack.Screen name="send-fax" options={fullModal} />
      <Stack.Screen name="delete-account" options={fullModal} />
      <Stack.Screen name="profile-edit" options={card} />
      <Stack.Screen name="calls/[id]" options={card} />
      <Stack.Screen name="transfer" options={formSheet} />
      <Stack.Screen name="notification-prefs" options={card} />
      <Stack.Screen name="audio-devices" options={card} />
      <Stack.Screen name="diagnostics" options={card} />
      <Stack.Screen name="blocked-numbers" options={card} />
      <Stack.Screen name="voicemail-pin" options={card} />
      <Stack.Screen name="onboarding" options={fullModalNoSwipe} />
    </Stack>
  );
}

export default function RootLayout() {
  const [fontsLoaded, fontError] = useFonts(fontFaces);
  const ready = useStartGate(fontsLoaded || !!fontError, initSslPinning);
  const navRef = useNavigationContainerRef();
  useRootStartup();

  useEffect(() => {
    try {
      navigationIntegration.registerNavigationContainer(navRef);
    } catch {
      // telemetry is optional
    }
  }, [navRef]);

  useEffect(() => {
    if (ready) SplashScreen.hideAsync().catch(() => undefined);
  }, [ready]);

  if (!ready) return null;

  return (
    <ErrorBoundary fallback={<ErrorFallback />}>
      <SafeAreaProvider>
        <GestureHandlerRootView style={{ flex: 1 }}>
          <ThemeProvider>
            <PreferencesProvider>
              <QueryClientProvider client={queryClient}>
                <AuthProvider>
                  <SessionGate>
                    <UserStartupPrompts />
                    <SocketProvider>
                      <SipProvider>
                        <CallKitProvider>
                          <DesktopChrome autoUpdate={<DesktopAutoUpdate />}>
                            <InCallNavigator />
                            <DialLinkOpener />
                            <ThemedStatusBar />
                            <OfflineBanner />
                            <OtherTabActiveBanner />
                            <ScreenArea bar={<ActiveCallBanner />}>
                              <DesktopShell>
                                <NavigationTheme>
                                  <RootStack />
                                </NavigationTheme>
                              </DesktopShell>
                            </ScreenArea>
                            <AppLockGate />
                            <KeyguardGate />
                          </DesktopChrome>
                        </CallKitProvider>
                      </SipProvider>
                    </SocketProvider>
                  </SessionGate>
                </AuthProvider>
              </QueryClientProvider>
            </PreferencesProvider>
          </ThemeProvider>
        </GestureHandlerRootView>
      </SafeAreaProvider>
    </ErrorBoundary>
  );
}
