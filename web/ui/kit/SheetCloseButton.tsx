// The close button of a sheet's header: BottomSheet's, and that of the sheets that draw their own top.
import { X } from 'lucide-react-native';
import React from 'react';
import { Pressable, View } from 'react-native';

import { hitArea } from '../hitArea';
import { useColors } from '../ThemeProvider';

/** 44 × 44 set 8 into the sheet's right padding, its click area 8 wider on every side. */
export function SheetCloseButton({ label, onPress, testID }: { label: string; onPress: () => void; testID?: string }) {
  const c = useColors();
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={label}
      onPress={onPress}
      style={[hitArea(8), { marginRight: -16 }]}
    >
      <View style={{ width: 44, height: 44, alignItems: 'center', justifyContent: 'center' }}>
        <X size={22} color={c.text.helper} />
      </View>
    </Pressable>
  );
}
