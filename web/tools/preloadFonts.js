// After the export: the page asks for its font files while its scripts are still being read, so the
// start gate that waits for the fonts finds them loaded instead of starting to fetch them only once
// the root layout first renders. Run as `node tools/preloadFonts.js <dist>` (npm run export does).
const fs = require('fs');
const path = require('path');

/** The page with one preload link per font address in its head (links already there are kept once). */
function withFontPreloads(html, hrefs) {
  const links = hrefs
    .filter((href) => !html.includes(`href="${href}"`))
    .map((href) => `<link rel="preload" href="${href}" as="font" type="font/woff2" crossorigin />`);
  if (links.length === 0) return html;
  if (!html.includes('</head>')) throw new Error('the page has no </head> to put the font preloads before');
  return html.replace('</head>', `${links.join('')}</head>`);
}

/** Addresses of the WOFF2 files under dir, as the page's origin serves them, in a stable order. */
function fontAddresses(dir) {
  const out = [];
  const walk = (d) => {
    for (const entry of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, entry.name);
      if (entry.isDirectory()) walk(p);
      else if (entry.name.endsWith('.woff2')) out.push(`/${path.relative(dir, p).split(path.sep).join('/')}`);
    }
  };
  walk(dir);
  return out.sort();
}

if (require.main === module) {
  const dist = path.resolve(process.argv[2] || 'dist');
  const page = path.join(dist, 'index.html');
  fs.writeFileSync(page, withFontPreloads(fs.readFileSync(page, 'utf8'), fontAddresses(dist)));
}

module.exports = { withFontPreloads, fontAddresses };
