// Measurements behind bench/web-bundle.sh.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launchPuppeteer } from '../web/e2e/lib/chromium.mjs';
import { DIST_DIR, serveDist } from '../web/e2e/lib/serve.mjs';
import { APP_ORIGIN, shellSkipReason, startShell } from '../web/e2e/lib/shell.mjs';

const runs = Math.max(1, Number(process.argv[2]) || 5);

function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? walk(p) : [p];
  });
}

function sizes() {
  let raw = 0;
  let br = 0;
  let js = 0;
  const files = walk(DIST_DIR);
  for (const f of files) {
    const bytes = fs.readFileSync(f);
    raw += bytes.length;
    if (f.endsWith('.js')) js += bytes.length;
    br += zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { files: files.length, raw, br, js };
}

// Marks the first frame in which the page shows text of its own.
const PROBE = `(() => {
  const check = () => {
    const root = document.getElementById('root');
    if (root && root.innerText && root.innerText.trim().length > 0) {
      window.__firstScreenMs = performance.now();
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
})();`;

async function measure(page, url) {
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => typeof window.__firstScreenMs === 'number', { timeout: 30000 });
  return page.evaluate(() => window.__firstScreenMs);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function chromiumTimes() {
  const server = await serveDist();
  const out = [];
  try {
    for (let i = 0; i < runs; i++) {
      const { browser, close } = await launchPuppeteer();
      try {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(PROBE);
        out.push(await measure(page, `${server.origin}/`));
      } finally {
        await close();
      }
    }
  } finally {
    await server.close();
  }
  return out;
}

async function shellTimes() {
  const reason = shellSkipReason();
  if (reason) return { skipped: reason };
  const out = [];
  for (let i = 0; i < runs; i++) {
    const shell = await startShell();
    try {
      await shell.page.evaluateOnNewDocument(PROBE);
      out.push(await measure(shell.page, `${APP_ORIGIN}/index.html`));
    } finally {
      await shell.stop();
    }
  }
  return out;
}

const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
const s = sizes();
console.log(`web export (${DIST_DIR}): ${s.files} files`);
console.log(`  total raw    ${kib(s.raw)}  (scripts ${kib(s.js)})`);
console.log(`  total Brotli ${kib(s.br)}  (quality 11, per file)`);

const chromium = await chromiumTimes();
const shell = await shellTimes();
const fmt = (xs) => (Array.isArray(xs) ? `median ${median(xs).toFixed(0)} ms  [${xs.map((x) => x.toFixed(0)).join(', ')}]` : `skipped: ${xs.skipped}`);
console.log(`navigation -> first rendered screen, ${runs} loads each (fresh profile per Chromium load, fresh shell per shell load)`);
console.log(`  Chromium ${fmt(chromium)}`);
console.log(`  shell    ${fmt(shell)}`);
