// The maker's mark: ten small diamonds in two offset columns.
import React from 'react';
import Svg, { Path } from 'react-native-svg';

import { brand } from '../tokens';

const DIAMONDS = [0, 1, 2, 3, 4];

export function KorvanetIcon({ size = 24, variant = 'dark' }: { size?: number; variant?: 'dark' | 'light' }) {
  const fill = variant === 'dark' ? brand.nearBlack : brand.nearWhite;
  const diamond = (cx: number, cy: number) => `M${cx} ${cy - 2}L${cx + 2} ${cy}L${cx} ${cy + 2}L${cx - 2} ${cy}Z`;
  return (
    <Svg width={size} height={size} viewBox="0 0 24 24">
      {DIAMONDS.map((i) => (
        <Path key={`l${i}`} d={diamond(9, 3 + i * 4.5)} fill={fill} transform="translate(12 12) scale(1.1) translate(-12 -12)" />
      ))}
      {DIAMONDS.map((i) => (
        <Path
          key={`r${i}`}
          d={diamond(15, 5.25 + i * 4.5 - 2.25)}
          fill={fill}
          fillOpacity={0.6}
          transform="translate(12 12) scale(1.1) translate(-12 -12)"
        />
      ))}
    </Svg>
  );
}
