// The bar over every screen while a call exists and the in-call screen is not shown. It floats at
// the top of the screen area, which keeps the room it stands in free above the screens.
import { router, useNavigationContainerRef, useSegments } from 'expo-router';
import { Phone } from 'lucide-react-native';
import React, { useState } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { MIN_TEXT_CONTRAST, fillUnderWhite } from '../../ui/contrast';
import { useFittedFontSize } from '../../ui/fitText';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { collectRouteNames, type NavState } from '../../ui/frame/callSurface';
import { useFloatingBarRoom } from '../../ui/frame/screenArea';
import { formatPhone } from '../../ui/format';
import { hitArea } from '../../ui/hitArea';
import { typography } from '../../ui/tokens';
import { useSip } from '../SipProvider';
import { bannerStatus, bannerTone } from './parts/callRules';
import { useCallTimer } from './parts/useCallTimer';

/** The bar's least height below the safe-area inset (the room it takes until it is measured). */
export const CALL_BANNER_HEIGHT = 40;

// the status under the name, in white at 85 %; the bar's colour is deepened as far as that needs
const STATUS_WHITE = '#FFFFFFD9';

// These taps are given regardless of the haptic preferences.
function tap(ms: number): void {
  try {
    (navigator as Navigator & { vibrate?: (ms: number) => boolean }).vibrate?.(ms);
  } catch {
    // no vibration here
  }
}

export function ActiveCallBanner() {
  const insets = useSafeAreaInsets();
  const segments = useSegments() as string[];
  const nav = useNavigationContainerRef();
  const { callState, remoteParty, direction, isOnHold, hangup, callStartedAt } = useSip();
  // The banner's own timer restarts after a hold and when another call comes to the front; the in-call
  // screen's runs for the whole call.
  const timer = useCallTimer(callState === 'established' && !isOnHold, { restartOn: callStartedAt });
  if (callState === 'idle' || segments[0] === 'in-call') return null;
  const status = bannerStatus(callState, isOnHold, direction, timer);
  const tone = bannerTone(callState, isOnHold);
  const name = remoteParty ? formatPhone(remoteParty) : 'Unknown caller';
  const returnToCall = () => {
    // Back to the call screen the user left: screens opened over it (the transfer screen) close, which
    // also ends what they hold; without one below, a new call screen opens.
    let below = false;
    try {
      below = !!nav?.isReady() && collectRouteNames(nav.getRootState() as unknown as NavState).includes('in-call');
    } catch {
      below = false;
    }
    if (below) router.dismissTo('/in-call');
    else router.navigate('/in-call');
  };
  return <BannerBar name={name} status={status} tone={tone} top={insets.top} hangup={hangup} onReturn={returnToCall} />;
}

function BannerBar({
  name,
  status,
  tone,
  top,
  hangup,
  onReturn,
}: {
  name: string;
  status: string | null;
  tone: ReturnType<typeof bannerTone>;
  top: number;
  hangup: () => void;
  onReturn: () => void;
}) {
  const c = useColors();
  // the name shrinks first, then is cut to its one line
  const fitted = useFittedFontSize(name, typography.size.base, 0, 0.8);
  const [height, setHeight] = useState(CALL_BANNER_HEIGHT);
  useFloatingBarRoom(height);
  return (
    <View pointerEvents="box-none" style={[styles.overlay, { top }]}>
      <View
        testID="active-call-banner"
        onLayout={(e) => setHeight(Math.max(CALL_BANNER_HEIGHT, e.nativeEvent.layout.height))}
        style={[styles.bar, { backgroundColor: fillUnderWhite(c.semantic[tone], MIN_TEXT_CONTRAST, STATUS_WHITE) }]}
      >
        <Pressable
          testID="active-call-banner-return"
          accessibilityRole="button"
          accessibilityLabel={`Tap to return to call with ${name}, ${status ?? ''}`}
          onPress={() => {
            tap(40);
            onReturn();
          }}
          style={styles.left}
          onLayout={fitted.onLayout}
        >
          <Phone size={16} color="#FFFFFF" />
          <Text numberOfLines={1} size={fitted.fontSize} semibold color="#FFFFFF" style={{ flexShrink: 1 }}>
            {name}
          </Text>
          {status ? (
            <Text testID="active-call-banner-status" size={typography.size.sm} color={STATUS_WHITE}>
              {status}
            </Text>
          ) : null}
        </Pressable>
        <Pressable
          testID="active-call-banner-end"
          accessibilityRole="button"
          accessibilityLabel={`End call with ${name}`}
          onPress={() => {
            tap(50);
            hangup();
          }}
          style={hitArea(8)}
        >
          <View style={[styles.end, { backgroundColor: c.semantic.error }]}>
            <Phone size={16} color="#FFFFFF" style={{ transform: [{ rotate: '135deg' }] }} />
          </View>
        </Pressable>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  overlay: { position: 'absolute', left: 0, right: 0, zIndex: 1000 },
  bar: { minHeight: CALL_BANNER_HEIGHT, flexDirection: 'row', alignItems: 'center', paddingHorizontal: 12, gap: 12 },
  left: { flex: 1, flexDirection: 'row', alignItems: 'center', gap: 8, minHeight: 40 },
  end: { width: 32, height: 32, borderRadius: 16, alignItems: 'center', justifyContent: 'center' },
});
