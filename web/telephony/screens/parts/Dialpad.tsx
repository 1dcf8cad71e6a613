// The twelve-key keypad: used by the dialpad, the in-call keypad and the transfer screen.
import React, { useCallback, useRef } from 'react';
import { Animated, Pressable, StyleSheet, View } from 'react-native';

import { HiddenHint, useHintId } from '../../../ui/HiddenHint';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { useHaptic, useReducedMotion } from '../../../ui/hooks';
import { radius, spacing, typography } from '../../../ui/tokens';
import { dialKeyAccessibilityLabel } from '../../spokenPhrases';
import { useDtmfTone } from './useDtmfTone';

export type DialpadSize = 'lg' | 'md' | 'sm';

export const DIALPAD_ROWS: readonly (readonly string[])[] = [
  ['1', '2', '3'],
  ['4', '5', '6'],
  ['7', '8', '9'],
  ['*', '0', '#'],
];

export const KEY_LETTERS: Record<string, string> = {
  '2': 'ABC',
  '3': 'DEF',
  '4': 'GHI',
  '5': 'JKL',
  '6': 'MNO',
  '7': 'PQRS',
  '8': 'TUV',
  '9': 'WXYZ',
  '0': '+',
};

const SIZES: Record<DialpadSize, { width: number | null; maxWidth?: number; height: number; radius: number; font: number; gap: number }> = {
  lg: { width: 88, height: 72, radius: radius.xl, font: typography.size['2xl'], gap: spacing.md },
  md: { width: 80, height: 64, radius: radius.lg, font: typography.size.xl, gap: spacing.md },
  sm: { width: null, maxWidth: 96, height: 52, radius: radius.lg, font: typography.size.xl, gap: spacing.sm },
};

const LONG_PRESS_MS = 500;

export interface DialpadProps {
  size?: DialpadSize;
  onDigit: (key: string) => void;
  onLongPressZero?: () => void;
  showLetters?: boolean;
  playTone?: boolean;
  testID?: string;
}

interface KeyProps {
  k: string;
  size: DialpadSize;
  onPress: (k: string) => void;
  onLongPress?: () => void;
  showLetters: boolean;
}

// Memoised, as is the pad: typing, a prefill or a route change re-renders the digits above the pad,
// not its twelve keys.
const DialKey = React.memo(function DialKey({ k, size, onPress, onLongPress, showLetters }: KeyProps) {
  const c = useColors();
  const reduced = useReducedMotion();
  const scale = useRef(new Animated.Value(1)).current;
  const dims = SIZES[size];
  // A long press must not also type a digit through the press that ends it.
  const longPressed = useRef(false);
  const animate = (to: number, ms: number) => {
    if (reduced) return;
    Animated.timing(scale, { toValue: to, duration: ms, useNativeDriver: false }).start();
  };
  const zeroPlus = k === '0' && !!onLongPress;
  const hintId = useHintId();
  const letters = showLetters ? KEY_LETTERS[k] : undefined;
  return (
    <Animated.View
      style={[size === 'sm' ? { flex: 1, maxWidth: dims.maxWidth } : { width: dims.width ?? undefined }, { transform: [{ scale }] }]}
    >
      <Pressable
        testID={`dialpad-key-${k}`}
        accessibilityRole="button"
        accessibilityLabel={dialKeyAccessibilityLabel(k, { zeroTypesPlus: zeroPlus })}
        accessibilityHint={zeroPlus ? 'Double-tap and hold, or use actions, to type plus' : undefined}
        aria-describedby={zeroPlus ? hintId : undefined}
        accessibilityActions={zeroPlus ? [{ name: 'longpress', label: 'Type plus' }] : undefined}
        onAccessibilityAction={zeroPlus ? (e) => e.nativeEvent.actionName === 'longpress' && onLongPress?.() : undefined}
        onPressIn={() => {
          longPressed.current = false;
          animate(0.92, 40);
        }}
        onPressOut={() => animate(1, 80)}
        onPress={() => {
          if (longPressed.current) return;
          onPress(k);
        }}
        onLongPress={
          zeroPlus
            ? () => {
                longPressed.current = true;
                onLongPress?.();
              }
            : undefined
        }
        delayLongPress={LONG_PRESS_MS}
        style={{
          height: dims.height,
          borderRadius: dims.radius,
          backgroundColor: c.bg.surface,
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        <Text size={dims.font} color={c.text.primary} medium maxFontSizeMultiplier={1.3}>
          {k}
        </Text>
        {letters ? (
          <Text size={typography.size.xs} color={c.text.helper} maxFontSizeMultiplier={1.3}>
            {letters}
          </Text>
        ) : null}
      </Pressable>
      {zeroPlus ? <HiddenHint id={hintId} text="Press and hold, or type + on the keyboard, for plus" /> : null}
    </Animated.View>
  );
});

export const Dialpad = React.memo(function Dialpad({
  size = 'lg',
  onDigit,
  onLongPressZero,
  showLetters = false,
  playTone = false,
  testID,
}: DialpadProps) {
  const haptic = useHaptic();
  // the tone function, not the object around it: that is new on every render, and a new press
  // would render all twelve keys again
  const tone = useDtmfTone(playTone).playTone;
  const dims = SIZES[size];
  const press = useCallback(
    (k: string) => {
      haptic.dialpad('light');
      if (playTone) tone(k);
      onDigit(k);
    },
    [haptic, playTone, tone, onDigit],
  );
  const longZero = useCallback(() => {
    haptic.dialpad('light');
    onDigit('0');
    onLongPressZero?.();
  }, [haptic, onDigit, onLongPressZero]);
  return (
    <View testID={testID} style={[styles.pad, size === 'sm' && styles.sharedRows, { gap: dims.gap }]}>
      {DIALPAD_ROWS.map((row) => (
        <View key={row.join('')} style={[styles.row, { gap: dims.gap }]}>
          {row.map((k) => (
            <DialKey
              key={k}
              k={k}
              size={size}
              onPress={press}
              onLongPress={onLongPressZero ? longZero : undefined}
              showLetters={showLetters}
            />
          ))}
        </View>
      ))}
    </View>
  );
});

const styles = StyleSheet.create({
  pad: { alignItems: 'stretch', alignSelf: 'center' },
  // small keys share the row's width (up to their maximum), so the rows span the screen
  sharedRows: { alignSelf: 'stretch', paddingHorizontal: spacing.lg },
  row: { flexDirection: 'row', justifyContent: 'center' },
});
