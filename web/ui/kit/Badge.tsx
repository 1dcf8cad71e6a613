// A status pill, its label in the shade that reads on the pill's colour.
import React from 'react';
import { StyleProp, View, ViewStyle } from 'react-native';

import { textOnFill } from '../ink';
import { Text } from '../Text';
import { useColors } from '../ThemeProvider';
import { brand, product, radius, semantic, typography } from '../tokens';

export type BadgeVariant = 'default' | 'active' | 'upgrade' | 'coming-soon' | 'error' | 'pending' | 'inactive';

export function Badge({ label, variant = 'default', style }: { label: string; variant?: BadgeVariant; style?: StyleProp<ViewStyle> }) {
  const c = useColors();
  const [bg, tone] = {
    default: [c.bg.elevated, c.text.helper],
    active: [brand.coralTint15, brand.coral],
    upgrade: [`${product.plorn}22`, product.plorn],
    'coming-soon': [`${product.ulvo}22`, product.ulvo],
    error: [`${semantic.error}18`, semantic.error],
    pending: [`${semantic.warning}22`, semantic.warning],
    inactive: [c.bg.elevated, c.text.disabled],
  }[variant];
  // a status label is read, even the inactive one: its colour in the shade that reads on its pill
  const fg = textOnFill(tone, bg, c);
  return (
    <View
      style={[
        { alignSelf: 'flex-start', borderRadius: radius.full, paddingHorizontal: 10, paddingVertical: 3, backgroundColor: bg },
        style,
      ]}
    >
      <Text semibold maxFontSizeMultiplier={1.4} style={{ fontSize: typography.size.xs, color: fg }}>
        {label}
      </Text>
    </View>
  );
}
