// Coloured text and icons that read in every appearance. The brand, semantic and product colours
// are fills first; as text on the palette's own backgrounds (page, surface, elevated, bars) some fall
// short, so each appearance gets the nearest shade that reads on all of them; text on a colour's own
// tint and white on a colour fill get the nearest shade that reads there.
import { useMemo } from 'react';

import { MIN_LARGE_CONTRAST, MIN_TEXT_CONTRAST, fillUnderWhite, legible, legibleOnAll, over } from './contrast';
import { useColors } from './ThemeProvider';
import { brand, product, semantic, type Palette } from './tokens';

export interface Ink {
  accent: string;
  error: string;
  warning: string;
  success: string;
  vorn: string;
  plorn: string;
}

const readableEverywhere = (color: string, p: Palette) => legibleOnAll(color, [p.bg.page, p.bg.surface, p.bg.elevated, p.bg.nav]);

/**
 * Text in `color` on `fill` (which may be translucent, such as the colour's own tint) wherever the fill
 * sits on the page or a surface of the palette: a badge, a chip, a banner.
 */
export function textOnFill(color: string, fill: string, p: Palette, min = MIN_TEXT_CONTRAST): string {
  return legibleOnAll(color, [over(fill, p.bg.page), over(fill, p.bg.surface)], min);
}

const cache = new WeakMap<Palette, Ink>();

export function inkFor(p: Palette): Ink {
  let ink = cache.get(p);
  if (!ink) {
    ink = {
      accent: readableEverywhere(brand.coral, p),
      error: readableEverywhere(semantic.error, p),
      warning: readableEverywhere(semantic.warning, p),
      success: readableEverywhere(semantic.success, p),
      vorn: readableEverywhere(product.vorn, p),
      plorn: readableEverywhere(product.plorn, p),
    };
    cache.set(p, ink);
  }
  return ink;
}

export function useInk(): Ink {
  const c = useColors();
  return useMemo(() => inkFor(c), [c]);
}

/** An icon's colour on `ground`: `color`, or the nearest shade that stands out at 3:1. */
export function iconOn(color: string, ground: string): string {
  return legible(color, ground, MIN_LARGE_CONTRAST);
}

/** A fill that carries white text (or, with `icon`, a white icon at 3:1). */
export function onWhite(fill: string, { icon = false }: { icon?: boolean } = {}): string {
  return fillUnderWhite(fill, icon ? MIN_LARGE_CONTRAST : MIN_TEXT_CONTRAST);
}
