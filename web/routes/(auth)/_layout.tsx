import { Stack } from 'expo-router';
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
  // a signed-in user leaves through the root session gate alone, which sends a held dial link's
  // dialpad in place of the tabs; a second redirect here would overwrite it with Home
  if (isAuthenticated && !hold.held) return null;
  return (
    <Stack screenOptions={{ headerShown: false }}>
      <Stack.Screen name="login" />
    </Stack>
  );
}
