import React from 'react';
import { Text as RNText, TextProps as RNTextProps } from 'react-native';

import { useColors } from './ThemeProvider';
import { typography } from './tokens';

export type TextVariant = 'heading' | 'body' | 'helper' | 'section' | 'caption';

export interface TextProps extends RNTextProps {
  variant?: TextVariant;
  color?: string;
  /** A key of typography.size, or a size in logical pixels. */
  size?: keyof typeof typography.size | number;
  bold?: boolean;
  semibold?: boolean;
  medium?: boolean;
}

export function Text({ variant = 'body', color, size, bold, semibold, medium, style, ...rest }: TextProps) {
  const c = useColors();
  const base = {
    heading: { color: c.text.primary, fontSize: typography.size['3xl'], fontFamily: typography.family.bold },
    body: { color: c.text.body, fontSize: typography.size.base, fontFamily: typography.family.regular },
    helper: { color: c.text.helper, fontSize: typography.size.sm, fontFamily: typography.family.regular },
    section: { color: c.text.section, fontSize: typography.size.xs, fontFamily: typography.family.semibold },
    caption: { color: c.text.helper, fontSize: typography.size.xs, fontFamily: typography.family.regular },
  }[variant];
  const family = bold
    ? typography.family.bold
    : semibold
      ? typography.family.semibold
      : medium
        ? typography.family.medium
        : base.fontFamily;
  return (
    <RNText
      {...rest}
      style={[
        base,
        { fontFamily: family, includeFontPadding: false },
        color ? { color } : null,
        size ? { fontSize: typeof size === 'number' ? size : typography.size[size] } : null,
        style,
      ]}
    />
  );
}
