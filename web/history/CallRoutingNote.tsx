// One muted line saying how a call reached the user (transfer or forwarding); nothing without a note.
import { PhoneForwarded } from 'lucide-react-native';
import React from 'react';
import { StyleProp, View, ViewStyle } from 'react-native';

import { Text } from '../ui/Text';
import { useColors } from '../ui/ThemeProvider';

export function CallRoutingNote({ note, size = 'row', style }: { note: string | null | undefined; size?: 'row' | 'hero'; style?: StyleProp<ViewStyle> }) {
  const c = useColors();
  if (!note) return null;
  const hero = size === 'hero';
  return (
    <View style={[{ flexDirection: 'row', alignItems: 'center', gap: 4 }, style]}>
      <PhoneForwarded size={hero ? 13 : 11} color={c.text.helper} />
      <Text numberOfLines={1} ellipsizeMode="tail" color={c.text.helper} size={hero ? 'sm' : 'xs'} style={hero ? undefined : { lineHeight: 15 }}>
        {note}
      </Text>
    </View>
  );
}
