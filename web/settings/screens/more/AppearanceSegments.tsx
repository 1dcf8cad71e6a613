// Theme mode as four equal segments; the selected one is raised with its icon in the brand colour.
import { Monitor, Moon, Smartphone, Sun } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import { Text } from '../../../ui/Text';
import { useColors, useTheme, type ThemeMode } from '../../../ui/ThemeProvider';
import { brand, radius, shadow, spacing } from '../../../ui/tokens';

const SEGMENTS: { mode: ThemeMode; label: string; Icon: typeof Sun }[] = [
  { mode: 'system', label: 'System', Icon: Monitor },
  { mode: 'dark', label: 'Dark', Icon: Moon },
  { mode: 'oled', label: 'OLED', Icon: Smartphone },
  { mode: 'light', label: 'Light', Icon: Sun },
];

export function AppearanceSegments() {
  const c = useColors();
  const { mode, setMode } = useTheme();
  return (
    <View
      role="radiogroup"
      aria-label="Appearance"
      accessibilityLabel="Appearance"
      style={[styles.group, { backgroundColor: c.bg.elevated }]}
    >
      {SEGMENTS.map(({ mode: m, label, Icon }) => {
        const selected = m === mode;
        return (
          <Pressable
            key={m}
            role="radio"
            aria-checked={selected}
            accessibilityLabel={`${label} theme`}
            onPress={() => setMode(m)}
            style={[styles.segment, selected ? [{ backgroundColor: c.bg.surface }, shadow.sm] : null]}
          >
            <Icon size={18} color={selected ? brand.coral : c.text.helper} />
            <Text variant="caption" semibold={selected} color={selected ? c.text.primary : c.text.helper}>
              {label}
            </Text>
          </Pressable>
        );
      })}
    </View>
  );
}

const styles = StyleSheet.create({
  group: { flexDirection: 'row', padding: 4, gap: 4, borderRadius: radius.lg },
  segment: { flex: 1, alignItems: 'center', gap: spacing.xs, paddingVertical: spacing.sm, borderRadius: radius.md },
});
