// A search field with its icon and, while it has text, a button that clears it.
import { Search } from 'lucide-react-native';
import React from 'react';
import { TextInput, View } from 'react-native';

import { useColors } from '../ThemeProvider';
import { brand, radius, spacing, typography } from '../tokens';
import { ClearSearchButton } from './ClearSearchButton';
import { kitStyles } from './kitStyles';

export function SearchBar({
  value,
  onChangeText,
  placeholder = 'Search…',
  accessibilityLabel,
}: {
  value: string;
  onChangeText: (text: string) => void;
  placeholder?: string;
  accessibilityLabel?: string;
}) {
  const c = useColors();
  return (
    <View
      style={[
        kitStyles.row,
        {
          borderWidth: 1,
          borderColor: c.border.input,
          borderRadius: radius.md,
          paddingHorizontal: 12,
          paddingVertical: 10,
          gap: spacing.sm,
          marginBottom: 8,
          backgroundColor: c.bg.surface,
        },
      ]}
    >
      <Search size={16} color={c.text.disabled} />
      <TextInput
        value={value}
        onChangeText={onChangeText}
        placeholder={placeholder}
        placeholderTextColor={c.text.disabled}
        selectionColor={brand.coral}
        returnKeyType="search"
        accessibilityLabel={accessibilityLabel}
        autoCorrect={false}
        autoCapitalize="none"
        style={{ flex: 1, padding: 0, fontSize: typography.size.base, fontFamily: typography.family.regular, color: c.text.primary }}
      />
      {value ? <ClearSearchButton onPress={() => onChangeText('')} /> : null}
    </View>
  );
}
