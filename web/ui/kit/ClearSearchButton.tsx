// The cross at the end of a search field that empties it: the inbox's and the conversation's.
import { X } from 'lucide-react-native';
import React from 'react';
import { Pressable } from 'react-native';

import { hitArea } from '../hitArea';
import { useColors } from '../ThemeProvider';

/** A 16 px cross, its click area 8 wider on every side. */
export function ClearSearchButton({ onPress }: { onPress: () => void }) {
  const c = useColors();
  return (
    <Pressable accessibilityRole="button" accessibilityLabel="Clear search" onPress={onPress} style={hitArea(8)}>
      <X size={16} color={c.text.disabled} />
    </Pressable>
  );
}
