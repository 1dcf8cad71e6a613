// The top of the message-info and tags sheets: the drag handle, then the title row with its close
// button at the right.
import { X } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import { useColors } from '../../../ui/ThemeProvider';

export function SheetTop({ closeLabel, onClose, children }: { closeLabel: string; onClose: () => void; children?: React.ReactNode }) {
  const c = useColors();
  return (
    <View>
      <View testID="sheet-handle" style={[styles.handle, { backgroundColor: c.border.input }]} />
      <View style={styles.row}>
        <View style={{ flex: 1, minWidth: 0 }}>{children}</View>
        <Pressable accessibilityRole="button" accessibilityLabel={closeLabel} hitSlop={8} onPress={onClose} style={styles.close}>
          <X size={22} color={c.text.helper} />
        </Pressable>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  handle: { alignSelf: 'center', width: 40, height: 4, borderRadius: 2, marginBottom: 8 },
  row: { flexDirection: 'row', alignItems: 'center', marginBottom: 8 },
  close: { width: 44, height: 44, marginRight: -8, alignItems: 'center', justifyContent: 'center' },
});
