// The frame around the screen stack for wide windows: signed out at 480 or wider it is the
// "KORVANET Orvik" page with a centred column; signed in, the screens fill the window.
// The sign-in state is handed in by the app frame and the screens (app-frame/DesktopShell), so this
// layer imports no subsystem.
import React from 'react';
import { Linking, Pressable, StyleSheet, Text, useWindowDimensions, View } from 'react-native';

import { buildConfig } from '../src/config/buildConfig';
import { columnMaxWidth, COMPACT_DESKTOP_PX, PHONE_VIEWPORT_PX } from '../ui/frame/layout';
import { InstallPwaButton, IosAddToHomeNudge, PopOutButton, popOutOffered } from './browserPieces';

/** The width the pinned "Pop out ↗" takes at the top right (12 from the edge, the button, a gap). */
export const POP_OUT_CLEARANCE = 112;

/**
 * The room a header keeps free at its right end for the pinned pop-out button, which is drawn over
 * everything in a signed-in browser tab of 480 or wider; 0 wherever the button is not there.
 */
export function popOutClearance(width: number, isAuthenticated: boolean, offered: boolean = popOutOffered()): number {
  return offered && isAuthenticated && width >= PHONE_VIEWPORT_PX ? POP_OUT_CLEARANCE : 0;
}

export function usePopOutClearance(isAuthenticated: boolean): number {
  const { width } = useWindowDimensions();
  return popOutClearance(width, isAuthenticated);
}

// The children keep one place in the tree whatever the width and sign-in state: only the chrome
// around them changes, so a resize across 480 px or a sign-in never remounts the screen stack.
export function DesktopShellView({
  children,
  width,
  isAuthenticated,
}: {
  children?: React.ReactNode;
  width: number;
  isAuthenticated: boolean;
}) {
  const wide = width >= PHONE_VIEWPORT_PX;
  const framed = wide && !isAuthenticated;
  const openSite = () => {
    Linking.openURL(buildConfig.publicWebOrigin).catch(() => undefined);
  };
  return (
    <View style={framed ? styles.page : styles.fill} testID={framed ? 'desktop-frame' : undefined}>
      {framed ? (
        <View style={styles.topBar}>
          <View style={styles.brand}>
            <Text style={styles.maker}>KORVANET</Text>
            <Text style={styles.product}>Orvik</Text>
          </View>
          {width >= COMPACT_DESKTOP_PX ? (
            <View style={styles.actions}>
              <PopOutButton />
              <InstallPwaButton />
              <Pressable accessibilityRole="link" accessibilityLabel="Get Orvik for iOS or Android" onPress={openSite}>
                {({ pressed }) => <Text style={[styles.link, pressed ? { color: '#ffffff' } : null]}>Get the mobile app ›</Text>}
              </Pressable>
            </View>
          ) : null}
        </View>
      ) : null}
      <View style={framed ? [styles.column, { maxWidth: columnMaxWidth(width) }] : styles.fill}>{children}</View>
      {wide && isAuthenticated ? (
        <View style={styles.popOutPin}>
          <PopOutButton />
        </View>
      ) : null}
      <IosAddToHomeNudge />
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  popOutPin: { position: 'absolute', top: 12, right: 12, zIndex: 1000 },
  page: { flex: 1, backgroundColor: '#0a0a0a' },
  topBar: {
    height: 48,
    backgroundColor: '#171717',
    borderBottomWidth: 1,
    borderBottomColor: '#262626',
    paddingHorizontal: 20,
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'space-between',
  },
  brand: { flexDirection: 'row', alignItems: 'baseline' },
  maker: { color: '#ffffff', fontSize: 13, fontWeight: '700', letterSpacing: 1.4 },
  product: { color: '#737373', fontSize: 13, fontWeight: '400', marginLeft: 6 },
  actions: { flexDirection: 'row', alignItems: 'center', gap: 12 },
  link: { color: '#a3a3a3', fontSize: 13 },
  column: {
    flex: 1,
    width: '100%',
    alignSelf: 'center',
    borderLeftWidth: 1,
    borderRightWidth: 1,
    borderColor: '#1a1a1a',
  },
});
