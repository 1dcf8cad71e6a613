// The top of the message-info and tags sheets: the drag handle, then the title row with its close
// button at the right.
import React from 'react';
import { StyleSheet, View } from 'react-native';

import { SheetCloseButton } from '../../../ui/kit';
import { useColors } from '../../../ui/ThemeProvider';

export function SheetTop({ closeLabel, onClose, children }: { closeLabel: string; onClose: () => void; children?: React.ReactNode }) {
  const c = useColors();
  return (
    <View>
      <View testID="sheet-handle" style={[styles.handle, { backgroundColor: c.border.input }]} />
      <View style={styles.row}>
        <View style={{ flex: 1, minWidth: 0 }}>{children}</View>
        <SheetCloseButton label={closeLabel} onPress={onClose} />
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  handle: { alignSelf: 'center', width: 40, height: 4, borderRadius: 2, marginBottom: 8 },
  row: { flexDirection: 'row', alignItems: 'center', marginBottom: 8 },
});
