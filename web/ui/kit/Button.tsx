// The kit's button: four looks, three sizes, and the busy and disabled states that refuse the press.
import React from 'react';
import { ActivityIndicator, Pressable, StyleProp, TextStyle, ViewStyle } from 'react-native';

import { useHint } from '../HiddenHint';
import { textOnFill } from '../ink';
import { useHaptic } from '../hooks';
import { Text } from '../Text';
import { useColors } from '../ThemeProvider';
import { brand, radius, semantic, spacing, typography } from '../tokens';
import { DISABLED_OPACITY, kitStyles } from './kitStyles';

type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'ghost';
type ButtonSize = 'sm' | 'md' | 'lg';

export interface ButtonProps {
  label: string;
  onPress?: () => void;
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
  disabled?: boolean;
  icon?: React.ReactNode;
  style?: StyleProp<ViewStyle>;
  textStyle?: StyleProp<TextStyle>;
  accessibilityLabel?: string;
  accessibilityHint?: string;
  testID?: string;
}

const BUTTON_SIZES: Record<ButtonSize, { py: number; px: number; font: number }> = {
  sm: { py: 8, px: 14, font: typography.size.sm },
  md: { py: 13, px: 20, font: typography.size.base },
  lg: { py: 16, px: 24, font: typography.size.base },
};

export function Button({
  label,
  onPress,
  variant = 'primary',
  size = 'md',
  loading = false,
  disabled = false,
  icon,
  style,
  textStyle,
  accessibilityLabel,
  accessibilityHint,
  testID,
}: ButtonProps) {
  const c = useColors();
  const haptic = useHaptic();
  const look = {
    primary: { bg: brand.nearBlack, fg: brand.nearWhite, border: undefined as string | undefined },
    secondary: { bg: c.bg.surface, fg: c.text.primary, border: c.border.default },
    danger: { bg: `${semantic.error}18`, fg: textOnFill(semantic.error, `${semantic.error}18`, c), border: `${semantic.error}44` },
    ghost: { bg: 'transparent', fg: c.text.body, border: undefined },
  }[variant];
  const s = BUTTON_SIZES[size];
  const inactive = disabled || loading;
  const hint = useHint(accessibilityHint);
  return (
    <>
      <Pressable
        testID={testID}
        accessibilityRole="button"
        accessibilityLabel={accessibilityLabel ?? label}
        {...hint.props}
        aria-busy={loading}
        aria-disabled={inactive}
        disabled={inactive}
        onPress={() => {
          if (inactive) return;
          haptic.ui();
          onPress?.();
        }}
        style={({ pressed }) => [
          kitStyles.row,
          {
            borderRadius: radius.lg,
            gap: spacing.sm,
            backgroundColor: look.bg,
            paddingVertical: s.py,
            paddingHorizontal: s.px,
            opacity: inactive ? DISABLED_OPACITY : pressed ? 0.78 : 1,
          },
          look.border ? { borderWidth: 1, borderColor: look.border } : null,
          style,
        ]}
      >
        {loading ? (
          <ActivityIndicator size="small" color={look.fg} />
        ) : (
          <>
            {icon}
            <Text semibold style={[{ color: look.fg, fontSize: s.font }, textStyle]}>
              {label}
            </Text>
          </>
        )}
      </Pressable>
      {hint.element}
    </>
  );
}
