// The web form of React Native's adjustsFontSizeToFit (which does nothing on the web): the font
// size at which one line of `text` fits `width`, never below `minScale` of the given size.
// Widths are estimated from the font size (digits and Latin text run about 0.6 em), which is
// enough to keep a long number on one line.
import { useCallback, useState } from 'react';
import type { LayoutChangeEvent } from 'react-native';

const EM_PER_CHAR = 0.62;

export function fittedFontSize(o: { text: string; fontSize: number; width: number; letterSpacing?: number; minScale?: number }): number {
  const { text, fontSize, width, letterSpacing = 0, minScale = 0.5 } = o;
  const chars = Array.from(text).length;
  if (chars === 0 || !(width > 0)) return fontSize;
  const needed = chars * (fontSize * EM_PER_CHAR + letterSpacing);
  if (needed <= width) return fontSize;
  // solve chars * (s * EM + spacing) = width for s
  const fit = (width / chars - letterSpacing) / EM_PER_CHAR;
  return Math.max(Math.floor(fit), Math.ceil(fontSize * minScale));
}

/** Measures its container through onLayout and answers the fitted size for `text`. */
export function useFittedFontSize(text: string, fontSize: number, letterSpacing = 0, minScale = 0.5) {
  const [width, setWidth] = useState(0);
  const onLayout = useCallback((e: LayoutChangeEvent) => setWidth(e.nativeEvent.layout.width), []);
  return { fontSize: fittedFontSize({ text, fontSize, width, letterSpacing, minScale }), onLayout };
}
