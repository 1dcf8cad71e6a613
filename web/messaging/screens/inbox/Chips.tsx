// The line chips and filter chips above the inbox.
import React from 'react';
import { Pressable, ScrollView, StyleSheet } from 'react-native';

import { formatPhone } from '../../../ui/format';
import { onWhite } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius, spacing } from '../../../ui/tokens';
import { INBOX_FILTERS, type InboxFilter } from '../../inboxRules';
import type { MessagingPhone } from '../../types';

function Chip({ label, a11y, selected, onPress }: { label: string; a11y: string; selected: boolean; onPress: () => void }) {
  const c = useColors();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={a11y}
      accessibilityState={{ selected }}
      aria-pressed={selected}
      onPress={onPress}
      style={[styles.chip, { backgroundColor: selected ? onWhite(brand.coral) : c.bg.elevated }]}
    >
      <Text size="sm" medium style={{ color: selected ? '#fff' : c.text.body }}>
        {label}
      </Text>
    </Pressable>
  );
}

export function PhoneChipBar({
  phones,
  selected,
  onSelect,
}: {
  phones: MessagingPhone[];
  selected: string | null;
  onSelect: (n: string | null) => void;
}) {
  if (phones.length <= 1) return null;
  return (
    <ScrollView horizontal showsHorizontalScrollIndicator={false} style={styles.scroller} contentContainerStyle={styles.bar}>
      <Chip label="All" a11y="Show all lines" selected={selected === null} onPress={() => onSelect(null)} />
      {phones.map((p) => {
        const label = p.friendlyName || formatPhone(p.number);
        return (
          <Chip key={p.id} label={label} a11y={`Show line ${label}`} selected={selected === p.number} onPress={() => onSelect(p.number)} />
        );
      })}
    </ScrollView>
  );
}

export function FilterChips({ value, onChange }: { value: InboxFilter; onChange: (f: InboxFilter) => void }) {
  return (
    <ScrollView horizontal showsHorizontalScrollIndicator={false} style={styles.scroller} contentContainerStyle={styles.bar}>
      {INBOX_FILTERS.map((f) => (
        <Chip
          key={f.value}
          label={f.label}
          a11y={`Show ${f.label.toLowerCase()} conversations`}
          selected={value === f.value}
          onPress={() => onChange(f.value)}
        />
      ))}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  scroller: { flexGrow: 0, flexShrink: 0 },
  bar: { gap: spacing.sm, paddingHorizontal: spacing.lg, paddingVertical: spacing.xs },
  chip: { paddingHorizontal: 12, paddingVertical: 6, borderRadius: radius.full },
});
