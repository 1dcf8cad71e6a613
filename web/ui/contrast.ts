// Legible colours: the brand and product colours are kept where they read well and nudged only as
// far as a text or an icon needs against what it is drawn on (4.5:1 for text, 3:1 for large text and
// icons).
export const MIN_TEXT_CONTRAST = 4.5;
export const MIN_LARGE_CONTRAST = 3;
// bold text from this size on counts as large
export const LARGE_BOLD_TEXT_PX = 18.66;

type Rgba = [number, number, number, number];

function parse(hex: string): Rgba {
  const h = hex.replace('#', '');
  const full = h.length === 3 || h.length === 4 ? [...h].map((ch) => ch + ch).join('') : h;
  const n = (i: number) => parseInt(full.slice(i, i + 2), 16);
  return [n(0), n(2), n(4), full.length >= 8 ? n(6) / 255 : 1];
}

const hex2 = (v: number) =>
  Math.round(Math.min(255, Math.max(0, v)))
    .toString(16)
    .padStart(2, '0');
const toHex = ([r, g, b]: Rgba) => `#${hex2(r)}${hex2(g)}${hex2(b)}`.toUpperCase();

function luminance([r, g, b]: Rgba): number {
  const f = (v: number) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
}

/** The colour a translucent colour (#RRGGBBAA) makes over an opaque one. */
export function over(top: string, under: string): string {
  const t = parse(top);
  const u = parse(under);
  const a = t[3];
  return toHex([t[0] * a + u[0] * (1 - a), t[1] * a + u[1] * (1 - a), t[2] * a + u[2] * (1 - a), 1]);
}

export function contrastRatio(a: string, b: string): number {
  const [hi, lo] = [luminance(parse(a)), luminance(parse(b))].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

function toHsl([r, g, b]: Rgba): [number, number, number] {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  const h = max === R ? (G - B) / d + (G < B ? 6 : 0) : max === G ? (B - R) / d + 2 : (R - G) / d + 4;
  return [h / 6, s, l];
}

function fromHsl([h, s, l]: [number, number, number]): Rgba {
  if (s === 0) return [l * 255, l * 255, l * 255, 1];
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const channel = (t: number) => {
    const u = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    if (u < 1 / 6) return p + (q - p) * 6 * u;
    if (u < 1 / 2) return q;
    if (u < 2 / 3) return p + (q - p) * (2 / 3 - u) * 6;
    return p;
  };
  return [channel(h + 1 / 3) * 255, channel(h) * 255, channel(h - 1 / 3) * 255, 1];
}

// the smallest change of lightness (hue and saturation kept) towards black or white that gives the ratio
function nudge(color: string, against: string, min: number, towards: 0 | 255): string {
  const [h, s, l] = toHsl(parse(color));
  for (let i = 1; i <= 100; i++) {
    const next = toHex(fromHsl([h, s, towards === 0 ? l * (1 - i / 100) : l + (1 - l) * (i / 100)]));
    if (contrastRatio(next, against) >= min) return next;
  }
  return towards === 0 ? '#000000' : '#FFFFFF';
}

/**
 * `fg` as drawn on `bg` (both opaque), or the nearest shade of it (darker on a light background,
 * lighter on a dark one) that reaches `min`.
 */
export function legible(fg: string, bg: string, min = MIN_TEXT_CONTRAST): string {
  if (contrastRatio(fg, bg) >= min) return fg;
  return nudge(fg, bg, min, luminance(parse(bg)) > 0.18 ? 0 : 255);
}

/** `fg`, or its nearest shade, that reads on each of `grounds` (a colour drawn on more than one background). */
export function legibleOnAll(fg: string, grounds: string[], min = MIN_TEXT_CONTRAST): string {
  let out = fg;
  for (let round = 0; round < 4; round++) {
    const worst = grounds.reduce((w, g) => (contrastRatio(out, g) < contrastRatio(out, w) ? g : w), grounds[0]);
    if (contrastRatio(out, worst) >= min) break;
    out = legible(out, worst, min);
  }
  return out;
}

/**
 * A fill that light text on it (white unless told; a translucent text colour is taken as drawn over
 * the fill) can be read against: `fill`, darkened only as far as needed.
 */
export function fillUnderWhite(fill: string, min = MIN_TEXT_CONTRAST, text = '#FFFFFF'): string {
  const reads = (f: string) => contrastRatio(over(text, f), f) >= min;
  if (reads(fill)) return fill;
  const [h, s, l] = toHsl(parse(fill));
  for (let i = 1; i <= 100; i++) {
    const next = toHex(fromHsl([h, s, l * (1 - i / 100)]));
    if (reads(next)) return next;
  }
  return '#000000';
}
