import fs from 'fs';
import path from 'path';

import { fontFaces } from './fonts';
import { readWoff2 } from './testing/woff2';
import { typography } from './tokens';

const FONT_DIR = path.join(__dirname, '..', 'assets', 'fonts');

describe('font faces', () => {
  const families = Object.values(typography.family);

  it('loads exactly the faces the type scale names', () => {
    expect(Object.keys(fontFaces).sort()).toEqual([...families].sort());
    for (const family of families) expect(fontFaces[family]).toBeDefined();
  });

  // InterTight_600SemiBold → weight 600: a file swapped between families would set the wrong weight
  it.each(families)('%s is an Inter Tight WOFF2 of its own weight, with its layout tables', (family) => {
    const face = readWoff2(fs.readFileSync(path.join(FONT_DIR, `${family}.woff2`)));
    expect(face.family).toMatch(/^Inter Tight\b/);
    expect(face.weight).toBe(Number(/_(\d{3})/.exec(family)![1]));
    expect(face.tables).toEqual(expect.arrayContaining(['cmap', 'glyf', 'GPOS', 'GSUB']));
  });

  it('ships no font file that nothing loads', () => {
    expect(fs.readdirSync(FONT_DIR).sort()).toEqual(families.map((f) => `${f}.woff2`).sort());
  });
});
