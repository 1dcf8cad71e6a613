// Measurements behind bench/web-bundle.sh.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import os from 'node:os';

import { launchPuppeteer } from '../web/e2e/lib/chromium.mjs';
import { DIST_DIR, serveDist, WEB_DIR } from '../web/e2e/lib/serve.mjs';
import { APP_ORIGIN, shellSkipReason, startShell } from '../web/e2e/lib/shell.mjs';

const args = process.argv.slice(2);
const withModules = args.includes('--modules');
const runs = Math.max(1, Number(args.find((a) => /^\d+$/.test(a))) || 5);

function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? walk(p) : [p];
  });
}

const brotli = (bytes) => zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

// What each file is, for the breakdown: the app's own bundles (entry and split chunks) are the
// front-end scripts; the document viewer's worker files are scripts too but load only in the viewer.
function kindOf(rel) {
  if (rel.startsWith('_expo/static/js/')) return 'scripts';
  if (rel.startsWith('pdfjs-')) return 'pdf.js worker';
  if (/\.(ttf|otf|woff2?)$/.test(rel)) return 'fonts';
  if (/\.(mp3|wav|ogg|m4a)$/.test(rel)) return 'sounds';
  if (/\.(png|jpe?g|gif|svg|ico|webp)$/.test(rel)) return 'images';
  if (rel.endsWith('.wasm')) return 'wasm';
  return 'other';
}

function sizes() {
  const files = walk(DIST_DIR).map((f) => {
    const bytes = fs.readFileSync(f);
    const rel = path.relative(DIST_DIR, f);
    return { rel, kind: kindOf(rel), raw: bytes.length, br: brotli(bytes) };
  });
  const sum = (list, key) => list.reduce((n, f) => n + f[key], 0);
  const kinds = [...new Set(files.map((f) => f.kind))].map((kind) => {
    const of = files.filter((f) => f.kind === kind);
    return { kind, count: of.length, raw: sum(of, 'raw'), br: sum(of, 'br') };
  });
  kinds.sort((a, b) => b.br - a.br);
  const scripts = files.filter((f) => f.kind === 'scripts').sort((a, b) => b.br - a.br);
  return { files, kinds, scripts, raw: sum(files, 'raw'), br: sum(files, 'br'), scriptsBr: sum(scripts, 'br') };
}

// --modules: which packages (and which of the app's folders) make each chunk, from a second export
// with source maps. Metro writes one module per line, so a line is charged to its first source.
function printModules() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-bundle-maps-'));
  try {
    execFileSync('npx', ['expo', 'export', '-p', 'web', '--output-dir', dir, '--source-maps'], {
      cwd: WEB_DIR,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const { SourceMapConsumer } = createRequire(path.join(WEB_DIR, 'package.json'))('source-map');
    const owner = (source) => {
      if (!source) return '(generated)';
      const at = source.lastIndexOf('node_modules/');
      if (at >= 0) {
        const parts = source.slice(at + 'node_modules/'.length).split('/');
        return parts[0].startsWith('@') ? `${parts[0]}/${parts[1]}` : parts[0];
      }
      // the app's own sources are named from the project root ("/telephony/..."), or absolute
      const rel = source.startsWith(WEB_DIR) ? path.relative(WEB_DIR, source) : source.replace(/^\/+/, '');
      return `app ${rel.split('/')[0]}/`;
    };
    const jsDir = path.join(dir, '_expo', 'static', 'js', 'web');
    for (const name of fs.readdirSync(jsDir).filter((n) => n.endsWith('.js'))) {
      const lines = fs.readFileSync(path.join(jsDir, name), 'utf8').split('\n');
      const first = new Map();
      new SourceMapConsumer(JSON.parse(fs.readFileSync(path.join(jsDir, `${name}.map`), 'utf8'))).eachMapping((m) => {
        if (!first.has(m.generatedLine)) first.set(m.generatedLine, m.source);
      });
      const groups = new Map();
      lines.forEach((line, i) => {
        const key = owner(first.get(i + 1));
        groups.set(key, (groups.get(key) || '') + line + '\n');
      });
      const rows = [...groups].map(([key, text]) => ({ key, raw: text.length, br: brotli(Buffer.from(text)) })).sort((a, b) => b.br - a.br);
      if (rows.reduce((n, r) => n + r.raw, 0) < 16 * 1024) continue;
      console.log(`modules of ${name} (raw / Brotli of each group alone):`);
      for (const r of rows.slice(0, 20)) console.log(`    ${r.key.padEnd(40)} ${kib(r.raw).padStart(11)} ${kib(r.br).padStart(10)}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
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
const MIB = 1024 * 1024;
const SCRIPTS_TARGET = 1 * MIB;
const TOTAL_TARGET = 1.5 * MIB;
const against = (value, target) => `${kib(value)} of ${kib(target)} target (${(value / target).toFixed(2)}x)${value <= target ? '' : '  OVER'}`;
const s = sizes();
console.log(`web export (${DIST_DIR}): ${s.files.length} files, ${kib(s.raw)} raw`);
console.log('  by kind (raw / Brotli):');
for (const k of s.kinds) console.log(`    ${k.kind.padEnd(14)} ${String(k.count).padStart(3)} files ${kib(k.raw).padStart(12)} ${kib(k.br).padStart(11)}`);
console.log('  scripts by chunk (raw / Brotli):');
for (const f of s.scripts) console.log(`    ${path.basename(f.rel).padEnd(58)} ${kib(f.raw).padStart(11)} ${kib(f.br).padStart(10)}`);
console.log(`  scripts Brotli ${against(s.scriptsBr, SCRIPTS_TARGET)}`);
console.log(`  total Brotli   ${against(s.br, TOTAL_TARGET)}  (quality 11 per file, as the shell embeds it)`);

const chromium = await chromiumTimes();
const shell = await shellTimes();
const fmt = (xs) => (Array.isArray(xs) ? `median ${median(xs).toFixed(0)} ms  [${xs.map((x) => x.toFixed(0)).join(', ')}]` : `skipped: ${xs.skipped}`);
console.log(`navigation -> first rendered screen, ${runs} loads each (fresh profile per Chromium load, fresh shell per shell load)`);
console.log(`  Chromium ${fmt(chromium)}`);
console.log(`  shell    ${fmt(shell)}`);
if (Array.isArray(chromium) && Array.isArray(shell)) {
  console.log(`  shell / Chromium ${(median(shell) / median(chromium)).toFixed(2)}x`);
}
if (withModules) printModules();
