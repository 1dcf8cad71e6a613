// The kit's round icon button, whose click area is never smaller than 44 × 44.
import React from 'react';
import { Pressable, StyleProp, View, ViewStyle } from 'react-native';

import { hitArea } from '../hitArea';
import { useHaptic } from '../hooks';
import { useColors } from '../ThemeProvider';

export interface IconButtonProps {
  icon: React.ReactNode;
  onPress?: () => void;
  size?: number;
  bg?: string;
  style?: StyleProp<ViewStyle>;
  accessibilityLabel?: string;
  disabled?: boolean;
  testID?: string;
}

/** Extra touch area on each side so that a small icon button still offers 44 × 44. */
export function iconButtonSlop(size: number): number {
  return size < 44 ? Math.ceil((44 - size) / 2) : 0;
}

export function IconButton({ icon, onPress, size = 44, bg, style, accessibilityLabel, disabled, testID }: IconButtonProps) {
  const c = useColors();
  const haptic = useHaptic();
  const slop = iconButtonSlop(size);
  // the pressable is the circle widened to 44 around it; the circle is what shows
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={accessibilityLabel}
      aria-disabled={disabled}
      disabled={disabled}
      onPress={() => {
        haptic.ui();
        onPress?.();
      }}
      style={hitArea(slop)}
    >
      {({ pressed }) => (
        <View
          style={[
            {
              width: size,
              height: size,
              borderRadius: size / 2,
              borderWidth: 1,
              borderColor: c.border.default,
              backgroundColor: bg ?? c.bg.surface,
              alignItems: 'center',
              justifyContent: 'center',
              opacity: pressed ? 0.75 : 1,
            },
            style,
          ]}
        >
          {icon}
        </View>
      )}
    </Pressable>
  );
}
