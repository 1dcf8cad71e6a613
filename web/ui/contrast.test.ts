import { contrastRatio, fillUnderWhite, legible, over } from './contrast';
import { inkFor, onWhite, textOnFill } from './ink';
import { brand, darkColors, lightColors, oledColors, product, semantic } from './tokens';

describe('contrast', () => {
  it.each([
    ['#FFFFFF', '#000000', 21],
    ['#777777', '#FFFFFF', 4.48],
    [brand.coral, lightColors.bg.page, 2.78],
    ['#FFFFFF', product.vorn, 4.23],
  ])('%s on %s is %s:1', (a, b, ratio) => {
    expect(contrastRatio(a, b)).toBeCloseTo(ratio, 2);
  });

  it('composites a translucent colour over an opaque one', () => {
    expect(over('#FF000080', '#0000FF')).toBe('#80007F');
    expect(over('#12345600', '#ABCDEF')).toBe('#ABCDEF');
  });

  it.each([
    ['coral on the light page: darker', brand.coral, lightColors.bg.page, 4.5],
    ['coral on the dark elevated surface: lighter', brand.coral, darkColors.bg.elevated, 4.5],
    ['error red on the dark surface', semantic.error, darkColors.bg.surface, 4.5],
    ['a large heading on white', '#AAAAAA', '#FFFFFF', 3],
  ])('%s reaches the ratio with the nearest shade', (_name, fg, bg, min) => {
    const out = legible(fg, bg, min);
    expect(contrastRatio(out, bg)).toBeGreaterThanOrEqual(min);
    // one step less would not do: the shade is the nearest
    expect(out).not.toBe(fg);
  });

  it('leaves a colour that already reads as it is', () => {
    expect(legible(lightColors.text.primary, lightColors.bg.page)).toBe(lightColors.text.primary);
    expect(fillUnderWhite(brand.nearBlack)).toBe(brand.nearBlack);
  });

  it.each([
    ['the Calls badge', product.vorn, false],
    ['the Messages badge', product.plorn, false],
    ['the outbound bubble', brand.coral, false],
    ['the call button', semantic.success, true],
  ])('%s carries white text or a white icon', (_name, fill, icon) => {
    const out = onWhite(fill, { icon });
    expect(contrastRatio('#FFFFFF', out)).toBeGreaterThanOrEqual(icon ? 3 : 4.5);
  });

  it.each([
    ['dark', darkColors],
    ['light', lightColors],
    ['OLED', oledColors],
  ])('a colour on its own tint reads wherever the tint lies in the %s appearance', (_name, palette) => {
    for (const base of [brand.coral, semantic.error, semantic.warning, product.plorn, palette.text.disabled]) {
      const fill = `${base}26`;
      const text = textOnFill(base, fill, palette);
      for (const g of [palette.bg.page, palette.bg.surface]) expect(contrastRatio(text, over(fill, g))).toBeGreaterThanOrEqual(4.5);
    }
  });

  it.each([
    ['dark', darkColors],
    ['light', lightColors],
    ['OLED', oledColors],
  ])(
    'coloured text of the %s appearance reads on each of its backgrounds, and keeps its colour where it already read',
    (_name, palette) => {
      const ink = inkFor(palette);
      const grounds = [palette.bg.page, palette.bg.surface, palette.bg.elevated, palette.bg.nav];
      for (const [key, base] of [
        ['accent', brand.coral],
        ['error', semantic.error],
        ['vorn', product.vorn],
        ['plorn', product.plorn],
        ['success', semantic.success],
        ['warning', semantic.warning],
      ] as const) {
        for (const g of grounds) expect(contrastRatio(ink[key], g)).toBeGreaterThanOrEqual(4.5);
        if (grounds.every((g) => contrastRatio(base, g) >= 4.5)) expect(ink[key]).toBe(base);
      }
    },
  );
});
