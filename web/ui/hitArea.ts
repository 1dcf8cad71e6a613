// The web form of `hitSlop`, which React Native for Web drops: the pressable itself is padded out by
// the slop and pulled back by as much with negative margins, so it takes the clicks around its
// content without taking more room or moving its neighbours. What it draws (a border, a fill) belongs
// on a view inside it, or it would be drawn around the whole area.
import type { ViewStyle } from 'react-native';

export interface Padding {
  top?: number;
  right?: number;
  bottom?: number;
  left?: number;
}

/** A pressable's style that widens its click area by `slop` (on every side, or on the sides given), around its own padding `pad`. */
export function hitArea(slop: number | Padding, pad: Padding = {}): ViewStyle {
  const s = typeof slop === 'number' ? { top: slop, right: slop, bottom: slop, left: slop } : slop;
  const [top, right, bottom, left] = [s.top ?? 0, s.right ?? 0, s.bottom ?? 0, s.left ?? 0];
  return {
    paddingTop: (pad.top ?? 0) + top,
    paddingRight: (pad.right ?? 0) + right,
    paddingBottom: (pad.bottom ?? 0) + bottom,
    paddingLeft: (pad.left ?? 0) + left,
    marginTop: -top,
    marginRight: -right,
    marginBottom: -bottom,
    marginLeft: -left,
  };
}
