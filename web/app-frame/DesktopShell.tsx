// The desktop frame around the screen stack, told the window's width and whether someone is signed in.
import React from 'react';
import { useWindowDimensions } from 'react-native';

import { DesktopShellView } from '../desktop/DesktopShell';
import { useAuth } from '../session';

export function DesktopShell({ children }: { children?: React.ReactNode }) {
  const { width } = useWindowDimensions();
  const { isAuthenticated } = useAuth();
  return (
    <DesktopShellView width={width} isAuthenticated={isAuthenticated}>
      {children}
    </DesktopShellView>
  );
}
