import { Star } from 'lucide-react-native';
import React from 'react';
import { Pressable, View } from 'react-native';

import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { formatPhone } from '../../../ui/format';
import { product, radius, semantic, spacing, typography, type Palette } from '../../../ui/tokens';
import { useContactName } from '../../directory/directory';
import { HiddenHint, useHintId } from '../../../ui/HiddenHint';
import { textOnFill } from '../../../ui/ink';

export function favoriteChipInitials(name: string | undefined, number: string): string {
  if (name) {
    const words = name.trim().split(/\s+/).filter(Boolean).slice(0, 2);
    const initials = words
      .map((w) => w[0])
      .join('')
      .toUpperCase();
    if (initials) return initials;
  }
  const digits = number.replace(/\D/g, '');
  return digits.length >= 2 ? digits.slice(-2) : number.slice(0, 2);
}

export interface FavoriteChipProps {
  number: string;
  onPress: () => void;
  onLongPress: () => void;
  colors?: Palette;
}

export function FavoriteChip({ number, onPress, onLongPress, colors }: FavoriteChipProps) {
  const themed = useColors();
  const c = colors ?? themed;
  const { name } = useContactName(number);
  const label = name ?? formatPhone(number);
  const hintId = useHintId();
  // the keyboard path for the long press (React Native's types do not know the web's onKeyDown)
  const keyboardRemove = {
    onKeyDown: (e: { key?: string; preventDefault?: () => void }) => {
      if (e.key === 'Delete') {
        e.preventDefault?.();
        onLongPress();
      }
    },
  } as object;
  return (
    <>
      <Pressable
        testID={`favorite-chip-${number}`}
        accessibilityRole="button"
        accessibilityLabel={`Call ${label}`}
        accessibilityHint="Long press to remove from favorites"
        accessibilityActions={[{ name: 'longpress', label: 'Remove from favorites' }]}
        aria-describedby={hintId}
        {...keyboardRemove}
        onAccessibilityAction={(e) => {
          if (e.nativeEvent.actionName === 'longpress') onLongPress();
        }}
        onPress={onPress}
        onLongPress={onLongPress}
        delayLongPress={500}
        style={{
          maxWidth: 140,
          flexDirection: 'row',
          alignItems: 'center',
          gap: 6,
          paddingHorizontal: spacing.md,
          paddingVertical: spacing.sm,
          borderRadius: radius.xl,
          borderWidth: 1,
          borderColor: c.bg.surface,
        }}
      >
        <View
          style={{
            width: 24,
            height: 24,
            borderRadius: 12,
            backgroundColor: `${product.vorn}33`,
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <Text size={typography.size.xs} color={textOnFill(product.vorn, `${product.vorn}33`, c)} semibold>
            {favoriteChipInitials(name, number)}
          </Text>
        </View>
        <Text numberOfLines={1} size={typography.size.sm} color={c.text.primary} style={{ flexShrink: 1 }}>
          {label}
        </Text>
        <Star size={10} color={semantic.favorite} fill={semantic.favorite} />
      </Pressable>
      <HiddenHint id={hintId} text="Press and hold, or press Delete on the keyboard, to remove from favorites" />
    </>
  );
}
