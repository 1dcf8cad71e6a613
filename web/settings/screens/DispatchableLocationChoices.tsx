// The validated locations a line can be confirmed at, as one radio group. Used by the 911 prompt
// and by the More screen's emergency-location sheet.
import React from 'react';
import { Pressable, ScrollView, StyleSheet, View } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { radius, spacing } from '../../ui/tokens';
import type { LocationChoice } from '../queries/e911';

export function DispatchableLocationChoices({
  choices,
  selectedId,
  onSelect,
  disabled = false,
}: {
  choices: LocationChoice[];
  selectedId: string | null;
  onSelect: (id: string) => void;
  disabled?: boolean;
}) {
  const c = useColors();
  return (
    <ScrollView style={styles.list} contentContainerStyle={{ gap: spacing.sm }}>
      <View role="radiogroup" aria-label="Locations" style={{ gap: spacing.sm }}>
        {choices.map((choice) => {
          const selected = choice.id === selectedId;
          return (
            <Pressable
              key={choice.id}
              role="radio"
              aria-checked={selected}
              aria-disabled={disabled}
              accessibilityLabel={choice.oneLine ? `${choice.name}, ${choice.oneLine}` : choice.name}
              disabled={disabled}
              onPress={() => {
                if (!disabled) onSelect(choice.id);
              }}
              style={[
                styles.choice,
                selected ? { borderWidth: 2, borderColor: c.text.primary } : { borderWidth: 1, borderColor: c.border.default },
              ]}
            >
              <Text bold color={c.text.primary}>
                {choice.name}
              </Text>
              {choice.oneLine ? <Text variant="helper">{choice.oneLine}</Text> : null}
            </Pressable>
          );
        })}
      </View>
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  list: { maxHeight: 260, flexGrow: 0 },
  choice: { minHeight: 44, borderRadius: radius.md, paddingHorizontal: 14, paddingVertical: 10, justifyContent: 'center', gap: 2 },
});
