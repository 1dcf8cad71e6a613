import { Redirect, Stack } from 'expo-router';
import React, { useEffect } from 'react';

import { useAuth } from '../../session/AuthProvider';
import { releaseSignInHold, useSignInHoldState } from '../../session/signInHold';

export default function AuthLayout() {
  const { isAuthenticated } = useAuth();
  const hold = useSignInHoldState();
  // backup codes of a session that ended meanwhile have nothing left to hold
  useEffect(() => {
    if (!isAuthenticated && hold.codes) releaseSignInHold();
  }, [isAuthenticated, hold.codes]);
  if (isAuthenticated && !hold.held) return <Redirect href="/(tabs)" />;
  return (
    <Stack screenOptions={{ headerShown: false }}>
      <Stack.Screen name="login" />
    </Stack>
  );
}
