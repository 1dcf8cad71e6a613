import fs from 'fs';
import os from 'os';
import path from 'path';

const { fontAddresses, withFontPreloads } = require('./preloadFonts');

const PAGE = '<html><head><title>Orvik Phone</title></head><body><div id="root"></div></body></html>';
const A = '/assets/assets/fonts/InterTight_400Regular.6a9d.woff2';
const B = '/assets/assets/fonts/InterTight_700Bold.781a.woff2';

describe('font preloads of the exported page', () => {
  it('puts one link per font into the head, as a font fetch the @font-face rule can take over', () => {
    const html = withFontPreloads(PAGE, [A, B]);
    expect(html).toBe(
      `<html><head><title>Orvik Phone</title><link rel="preload" href="${A}" as="font" type="font/woff2" crossorigin />` +
        `<link rel="preload" href="${B}" as="font" type="font/woff2" crossorigin /></head><body><div id="root"></div></body></html>`,
    );
    expect(withFontPreloads(html, [A, B])).toBe(html); // a second run adds nothing
  });

  it('refuses a page without a head rather than leaving the fonts out silently', () => {
    expect(() => withFontPreloads('<body></body>', [A])).toThrow(/no <\/head>/);
  });

  it('lists every WOFF2 file of the export by its address', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-fonts-'));
    fs.mkdirSync(path.join(dir, 'assets', 'assets', 'fonts'), { recursive: true });
    for (const name of ['b.woff2', 'a.woff2', 'readme.txt']) fs.writeFileSync(path.join(dir, 'assets', 'assets', 'fonts', name), '');
    expect(fontAddresses(dir)).toEqual(['/assets/assets/fonts/a.woff2', '/assets/assets/fonts/b.woff2']);
    fs.rmSync(dir, { recursive: true, force: true });
  });
});
