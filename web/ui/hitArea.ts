// The web form of `hitSlop`, which React Native for Web drops: the pressable itself is padded out by
// the slop on every side and pulled back by as much with negative margins, so it takes the clicks
// around its content without taking more room or moving its neighbours.
import type { ViewStyle } from 'react-native';

export interface Padding {
  top?: number;
  right?: number;
  bottom?: number;
  left?: number;
}

/** A pressable's style that widens its click area by `slop`, around its own padding `pad`. */
export function hitArea(slop: number, pad: Padding = {}): ViewStyle {
  return {
    paddingTop: (pad.top ?? 0) + slop,
    paddingRight: (pad.right ?? 0) + slop,
    paddingBottom: (pad.bottom ?? 0) + slop,
    paddingLeft: (pad.left ?? 0) + slop,
    marginTop: -slop,
    marginRight: -slop,
    marginBottom: -slop,
    marginLeft: -slop,
  };
}
