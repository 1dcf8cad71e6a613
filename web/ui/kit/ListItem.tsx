// A row of a list: icon, label, right slot and chevron; a button (or the given role) when pressable.
import { ChevronRight } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleProp, View, ViewStyle } from 'react-native';

import { useHint } from '../HiddenHint';
import { useHaptic } from '../hooks';
import { Text } from '../Text';
import { useColors } from '../ThemeProvider';
import { spacing } from '../tokens';

export interface ListItemProps {
  label: string;
  icon?: React.ReactNode;
  right?: React.ReactNode;
  showChevron?: boolean;
  onPress?: () => void;
  style?: StyleProp<ViewStyle>;
  bottomBorder?: boolean;
  accessibilityRole?: 'button' | 'link' | 'menuitem' | 'radio' | 'checkbox' | 'switch' | 'tab';
  accessibilityLabel?: string;
  accessibilityHint?: string;
  selected?: boolean;
  checked?: boolean;
  disabled?: boolean;
  testID?: string;
}

export function ListItem({
  label,
  icon,
  right,
  showChevron = true,
  onPress,
  style,
  bottomBorder = true,
  accessibilityRole,
  accessibilityLabel,
  accessibilityHint,
  selected,
  checked,
  disabled,
  testID,
}: ListItemProps) {
  const c = useColors();
  const haptic = useHaptic();
  const hint = useHint(onPress ? accessibilityHint : undefined);
  const row: ViewStyle = {
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: 16,
    paddingVertical: 14,
    gap: spacing.md,
    ...(bottomBorder ? { borderBottomWidth: 1, borderBottomColor: c.border.default } : null),
  };
  const content = (
    <>
      <View style={{ width: 22, alignItems: 'center' }}>{icon}</View>
      <Text variant="body" style={{ flex: 1 }}>
        {label}
      </Text>
      {right ? <View style={{ alignItems: 'flex-end' }}>{right}</View> : null}
      {showChevron && onPress ? <ChevronRight size={18} color={c.text.disabled} /> : null}
    </>
  );
  if (!onPress) {
    return (
      <View testID={testID} style={[row, style]}>
        {content}
      </View>
    );
  }
  return (
    <>
      <Pressable
        testID={testID}
        disabled={disabled}
        accessibilityRole={accessibilityRole ?? 'button'}
        accessibilityLabel={accessibilityLabel ?? label}
        {...hint.props}
        aria-selected={selected}
        aria-checked={checked}
        aria-disabled={disabled}
        onPress={() => {
          haptic.ui();
          onPress();
        }}
        style={({ pressed }) => [row, { opacity: pressed ? 0.7 : 1 }, style]}
      >
        {content}
      </Pressable>
      {hint.element}
    </>
  );
}
