// A hairline between blocks.
import React from 'react';
import { StyleProp, View, ViewStyle } from 'react-native';

import { useColors } from '../ThemeProvider';

export function Divider({ style }: { style?: StyleProp<ViewStyle> }) {
  const c = useColors();
  return <View style={[{ height: 1, backgroundColor: c.border.default }, style]} />;
}
