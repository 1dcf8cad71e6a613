// The dialpad body: display, favourites strip, keypad and one round action button.
// Also the in-call keypad (with onClose and without cursor or backspace).
import { Delete, X } from 'lucide-react-native';
import React, { useEffect, useRef } from 'react';
import { Animated, Platform, Pressable, ScrollView, StyleSheet, View, useWindowDimensions } from 'react-native';

import { isTabletViewport } from '../../ui/frame';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { useFittedFontSize } from '../../ui/fitText';
import { HiddenHint, useHintId } from '../../ui/HiddenHint';
import { useHaptic, useReducedMotion } from '../../ui/hooks';
import { brand, shadow, spacing, typography } from '../../ui/tokens';
import { dialDisplayAccessibilityLabel } from '../spokenPhrases';
import { Dialpad, type DialpadSize } from './parts/Dialpad';
import { FavoriteChip } from './parts/FavoriteChip';

export interface DialpadAction {
  icon: React.ReactNode;
  backgroundColor: string;
  onPress: () => void;
  disabled?: boolean;
  opacity?: number;
  accessibilityLabel: string;
  statusText?: React.ReactNode;
}

export interface DialpadScreenProps {
  digits?: string;
  showCursor?: boolean;
  onBackspace?: () => void;
  onClearAll?: () => void;
  favorites?: string[];
  onFavoritePress?: (number: string) => void;
  onFavoriteLongPress?: (number: string) => void;
  onDigit: (key: string) => void;
  onLongPressZero?: () => void;
  showLetters?: boolean;
  playTone?: boolean;
  size?: DialpadSize;
  action: DialpadAction;
  onClose?: () => void;
}

// The caret after the digits: 500 ms out, 500 ms back in. On the web it blinks as a CSS animation
// (blinkOnWeb), so no script runs per frame while a number waits on the dialpad.
function Cursor() {
  const reduced = useReducedMotion();
  const opacity = useRef(new Animated.Value(1)).current;
  useEffect(() => {
    if (reduced || Platform.OS === 'web') {
      opacity.setValue(1);
      return undefined;
    }
    const loop = Animated.loop(
      Animated.sequence([
        Animated.timing(opacity, { toValue: 0, duration: 500, useNativeDriver: false }),
        Animated.timing(opacity, { toValue: 1, duration: 500, useNativeDriver: false }),
      ]),
    );
    loop.start();
    return () => loop.stop();
  }, [reduced, opacity]);
  return <Animated.Text style={[styles.cursor, Platform.OS === 'web' ? !reduced && styles.blinkOnWeb : { opacity }]}>|</Animated.Text>;
}

export function DialpadScreen({
  digits,
  showCursor = false,
  onBackspace,
  onClearAll,
  favorites,
  onFavoritePress,
  onFavoriteLongPress,
  onDigit,
  onLongPressZero,
  showLetters,
  playTone,
  size = 'md',
  action,
  onClose,
}: DialpadScreenProps) {
  const c = useColors();
  const haptic = useHaptic();
  const { width, height } = useWindowDimensions();
  const tablet = isTabletViewport(width, height);
  // long numbers shrink to stay on one line (adjustsFontSizeToFit does nothing on the web)
  const clearHintId = useHintId();
  const fitted = useFittedFontSize(digits || '\u2014', typography.size['3xl'], 4);
  // on a window too short for the whole pad the screen scrolls rather than cutting off the call button
  return (
    <ScrollView style={styles.scroller} contentContainerStyle={styles.root} showsVerticalScrollIndicator={false}>
      {onClose ? (
        <View style={styles.closeRow}>
          <Pressable
            testID="dialpad-close"
            accessibilityRole="button"
            accessibilityLabel="Close keypad"
            onPress={() => {
              haptic.callControl('light');
              onClose();
            }}
            style={styles.iconSlot}
          >
            <X size={22} color={c.text.helper} />
          </Pressable>
        </View>
      ) : null}
      {digits !== undefined ? (
        <View style={styles.displayRow}>
          <View style={styles.iconSlot} />
          <View
            accessible
            accessibilityLabel={dialDisplayAccessibilityLabel(digits)}
            accessibilityLiveRegion="polite"
            aria-live="polite"
            style={styles.display}
            onLayout={fitted.onLayout}
          >
            <Text
              testID="dialpad-display"
              numberOfLines={1}
              maxFontSizeMultiplier={1.4}
              size={fitted.fontSize}
              color={c.text.primary}
              style={{ fontFamily: typography.family.thin, letterSpacing: 4, textAlign: 'center' }}
            >
              {digits || '\u2014'}
            </Text>
            {showCursor && digits ? <Cursor /> : null}
          </View>
          <View style={styles.iconSlot}>
            {digits && onBackspace ? (
              <Pressable
                testID="dialpad-backspace"
                accessibilityRole="button"
                accessibilityLabel="Backspace"
                accessibilityHint={onClearAll ? 'Double-tap and hold, or use actions, to clear the number' : undefined}
                accessibilityActions={onClearAll ? [{ name: 'clear', label: 'Clear number' }] : undefined}
                aria-describedby={onClearAll ? clearHintId : undefined}
                onAccessibilityAction={(e) => e.nativeEvent.actionName === 'clear' && onClearAll?.()}
                onPress={onBackspace}
                onLongPress={onClearAll}
                delayLongPress={500}
                style={styles.iconSlot}
              >
                <Delete size={24} color={c.text.helper} />
              </Pressable>
            ) : null}
            {digits && onBackspace && onClearAll ? (
              <HiddenHint id={clearHintId} text="Press and hold, or press Escape on the keyboard, to clear the number" />
            ) : null}
          </View>
        </View>
      ) : null}
      {favorites && favorites.length > 0 && onFavoritePress ? (
        <ScrollView
          testID="dialpad-favorites"
          horizontal
          showsHorizontalScrollIndicator={false}
          style={styles.favoritesStrip}
          contentContainerStyle={styles.favorites}
        >
          {favorites.map((n) => (
            <FavoriteChip key={n} number={n} onPress={() => onFavoritePress(n)} onLongPress={() => onFavoriteLongPress?.(n)} />
          ))}
        </ScrollView>
      ) : null}
      <View style={{ flex: 1 }} />
      <Dialpad size={size} onDigit={onDigit} onLongPressZero={onLongPressZero} showLetters={showLetters} playTone={playTone} />
      <View style={styles.actionArea}>
        <Pressable
          testID="dialpad-action"
          accessibilityRole="button"
          accessibilityLabel={action.accessibilityLabel}
          aria-disabled={!!action.disabled}
          disabled={action.disabled}
          onPress={action.onPress}
          style={[
            styles.action,
            shadow.md,
            { backgroundColor: action.backgroundColor, opacity: action.opacity ?? (action.disabled ? 0.45 : 1) },
          ]}
        >
          {action.icon}
        </Pressable>
        <View accessibilityLiveRegion="polite" aria-live="polite" style={styles.status}>
          {typeof action.statusText === 'string' ? (
            <Text testID="dialpad-status" variant="helper" style={{ textAlign: 'center' }}>
              {action.statusText}
            </Text>
          ) : (
            (action.statusText ?? null)
          )}
        </View>
      </View>
      {tablet ? <View style={{ flex: 1 }} /> : null}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  cursor: { color: brand.coral, fontSize: typography.size['3xl'], fontFamily: typography.family.thin },
  blinkOnWeb: {
    animationKeyframes: [{ '0%': { opacity: 1 }, '100%': { opacity: 0 } }],
    animationDuration: '500ms',
    animationDirection: 'alternate',
    animationIterationCount: 'infinite',
    animationTimingFunction: 'ease-in-out',
  } as object,
  scroller: { flex: 1 },
  root: { flexGrow: 1, paddingVertical: spacing.lg },
  closeRow: { flexDirection: 'row', justifyContent: 'flex-end', paddingHorizontal: spacing.lg },
  displayRow: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: spacing.lg, minHeight: 56 },
  display: { flex: 1, flexDirection: 'row', alignItems: 'center', justifyContent: 'center' },
  iconSlot: { width: 48, height: 48, alignItems: 'center', justifyContent: 'center' },
  // the strip is as tall as its chips: a scroll view grows into free space on the web, and its
  // content would stretch the chips with it
  favoritesStrip: { flexGrow: 0 },
  favorites: { gap: spacing.sm, paddingHorizontal: spacing.lg, paddingVertical: spacing.sm, alignItems: 'center' },
  actionArea: { alignItems: 'center', marginTop: spacing.xl, gap: spacing.sm },
  action: { width: 72, height: 72, borderRadius: 36, alignItems: 'center', justifyContent: 'center' },
  status: { minHeight: 20, paddingHorizontal: spacing.lg },
});
