// The More screen's building blocks: a titled section card and a switch row.
import React from 'react';
import { StyleSheet, View } from 'react-native';

import { ThemedSwitch } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius, spacing } from '../../../ui/tokens';

export function Section({ title, children }: { title: string; children: React.ReactNode }) {
  const c = useColors();
  return (
    <View style={{ gap: spacing.sm }}>
      <Text variant="section" style={styles.sectionTitle}>
        {title}
      </Text>
      <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>{children}</View>
    </View>
  );
}

export type RowIcon = React.ComponentType<{ size?: number; color?: string }>;

export function SwitchRow({
  label,
  hint,
  value,
  onChange,
  Icon,
  disabled,
  last,
}: {
  label: string;
  hint?: string;
  value: boolean;
  onChange: (next: boolean) => void;
  Icon: RowIcon;
  disabled?: boolean;
  last?: boolean;
}) {
  const c = useColors();
  return (
    <View style={[styles.row, !last ? { borderBottomWidth: 1, borderBottomColor: c.border.default } : null]}>
      <View style={styles.icon}>
        <Icon size={20} color={value ? brand.coral : c.text.helper} />
      </View>
      <View style={{ flex: 1, gap: 2 }}>
        <Text variant="body">{label}</Text>
        {hint ? <Text variant="caption">{hint}</Text> : null}
      </View>
      <ThemedSwitch
        value={value}
        disabled={disabled}
        onValueChange={onChange}
        accessibilityLabel={label}
        aria-label={label}
        accessibilityHint={hint}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  sectionTitle: { letterSpacing: 1, paddingHorizontal: 4 },
  card: { borderRadius: radius.lg, borderWidth: 1, overflow: 'hidden' },
  row: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 16, paddingVertical: 12, gap: spacing.md },
  icon: { width: 22, alignItems: 'center' },
});
