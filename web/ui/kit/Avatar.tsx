// A round avatar: the picture until it fails to load, else the initials on a colour they read on.
import React, { useEffect, useState } from 'react';
import { Image, StyleProp, View, ViewStyle } from 'react-native';

import { LARGE_BOLD_TEXT_PX, MIN_LARGE_CONTRAST, MIN_TEXT_CONTRAST, fillUnderWhite } from '../contrast';
import { Text } from '../Text';
import { brand } from '../tokens';

export function Avatar({
  initials,
  size = 48,
  bg = brand.coral,
  style,
  imageUrl,
  accessibilityLabel,
}: {
  initials: string;
  size?: number;
  bg?: string;
  style?: StyleProp<ViewStyle>;
  imageUrl?: string | null;
  accessibilityLabel?: string;
}) {
  const [failed, setFailed] = useState(false);
  useEffect(() => setFailed(false), [imageUrl]);
  const a11y = accessibilityLabel
    ? { accessible: true, accessibilityRole: 'image' as const, accessibilityLabel }
    : { accessibilityElementsHidden: true, importantForAccessibility: 'no-hide-descendants' as const, 'aria-hidden': true };
  return (
    <View
      {...a11y}
      style={[
        {
          width: size,
          height: size,
          borderRadius: size / 2,
          // the initials stay legible on any colour the caller picks
          backgroundColor: fillUnderWhite(bg, size * 0.35 >= LARGE_BOLD_TEXT_PX ? MIN_LARGE_CONTRAST : MIN_TEXT_CONTRAST, brand.nearWhite),
          alignItems: 'center',
          justifyContent: 'center',
          overflow: 'hidden',
        },
        style,
      ]}
    >
      {imageUrl && !failed ? (
        <Image source={{ uri: imageUrl }} style={{ width: size, height: size }} onError={() => setFailed(true)} />
      ) : (
        <Text bold style={{ color: brand.nearWhite, fontSize: size * 0.35 }}>
          {(initials ?? '').slice(0, 2).toUpperCase()}
        </Text>
      )}
    </View>
  );
}
