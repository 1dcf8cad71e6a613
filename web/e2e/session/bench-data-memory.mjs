// Benchmark driver (run by bench/data-memory.sh): idle memory of the real shell signed in with nothing
// opened, at two sizes of the generated fixture (every kind of record: directory, calls, voicemail,
// faxes, follow-ups, conversations), taking turns run by run in one run of the bench. Each run is a
// fresh shell with a fresh profile, signed in at the first screen (Home); once the page has asked
// for nothing for 2 s, DevTools lets go of it, and BENCH_IDLE_S seconds later (default 20) it reads
// the PSS of the shell's processes per kind (bench/memory.sh), then, attached again, the renderer's
// script heap (as the engine had it, and after a collection) and the service's answer bytes the
// page read. The bigger size's
// figures are printed as ratios to the smaller's.
//   BENCH_SIZES=100,50000  BENCH_RUNS=3

import { loadAverage, loadFixture, median, quietTreePss, sleep } from '../lib/benchTools.mjs';
import { startShell } from '../lib/shell.mjs';
import { control, signInShell } from '../calls/support.mjs';

const SIZES = (process.env.BENCH_SIZES || '100,50000').split(',').map(Number);
const RUNS = Number(process.env.BENCH_RUNS || 3);
const IDLE_MS = Number(process.env.BENCH_IDLE_S || 20) * 1000;

const pss = (pid) => quietTreePss(pid, 60);

/** In the page, before its scripts: counts the service's answers, their bytes by path and the requests in flight. */
function countAnswers() {
  const seen = (window.__benchAnswers = { inFlight: 0, lastAt: 0, count: 0, bytes: 0, byPath: {} });
  const own = window.fetch;
  window.fetch = function (input, init) {
    const url = String(typeof input === 'string' ? input : (input?.url ?? ''));
    const p = own.call(this, input, init);
    if (!url.includes('/v2/portal/')) return p;
    const path = url.replace(/^.*\/v2\/portal\//, '').split('?')[0];
    seen.inFlight += 1;
    seen.lastAt = performance.now();
    const done = (r) => {
      seen.inFlight -= 1;
      seen.lastAt = performance.now();
      const n = Number(r?.headers?.get('content-length') ?? 0);
      seen.count += 1;
      seen.bytes += n;
      seen.byPath[path] = (seen.byPath[path] ?? 0) + n;
    };
    p.then(done, () => done(null));
    return p;
  };
}

async function attach(port) {
  const puppeteer = (await import('puppeteer-core')).default;
  const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  const page = (await browser.pages()).find((p) => p.url().startsWith('orvik://'));
  return { browser, page };
}

async function oneRun(size) {
  await loadFixture(size);
  const shell = await startShell();
  try {
    await shell.page.evaluateOnNewDocument(countAnswers);
    const page = await signInShell(shell, 'alice@acme.test');
    // signed in once the page has asked for nothing for 2 s
    const end = Date.now() + 120000;
    for (;;) {
      const quiet = await page.evaluate(() => {
        const c = window.__benchAnswers;
        return c && c.inFlight === 0 && c.count > 0 && performance.now() - c.lastAt > 2000;
      });
      if (quiet) break;
      if (Date.now() > end) throw new Error('the page did not go quiet after signing in');
      await sleep(250);
    }
    const answers = await page.evaluate(() => window.__benchAnswers);
    // DevTools keeps the answers' bodies while it watches the page's network: read the memory with
    // no DevTools client attached, as a user's program runs
    await shell.browser.disconnect();
    await sleep(IDLE_MS);
    const memory = pss(shell.child.pid);
    const again = await attach(shell.port);
    shell.browser = again.browser;
    shell.page = again.page;
    const cdp = await again.page.target().createCDPSession();
    const before = await cdp.send('Runtime.getHeapUsage');
    await cdp.send('HeapProfiler.collectGarbage');
    const after = await cdp.send('Runtime.getHeapUsage');
    await cdp.detach();
    const biggest = Object.entries(answers.byPath)
      .sort((a, b) => b[1] - a[1])
      .slice(0, 4);
    return {
      ...memory,
      heapTotal: before.totalSize / 1024,
      heapBefore: before.usedSize / 1024,
      heapUsed: after.usedSize / 1024,
      answers: answers.count,
      answerKiB: answers.bytes / 1024,
      biggest,
    };
  } finally {
    await shell.stop().catch(() => undefined);
  }
}

const runs = Object.fromEntries(SIZES.map((s) => [s, []]));
const loads = [];
try {
  for (let i = 0; i < RUNS; i++) {
    for (const size of i % 2 === 0 ? SIZES : [...SIZES].reverse()) {
      loads.push(loadAverage());
      const r = await oneRun(size);
      runs[size].push(r);
      process.stderr.write(`${size}: ${JSON.stringify(r)}\n`);
    }
  }
} finally {
  await control('POST', 'reset').catch(() => undefined);
}

const [small, big] = [SIZES[0], SIZES.at(-1)];
const mib = (kib) => (Number.isFinite(kib) ? (kib / 1024).toFixed(1) : '—');
const fig = (size, key) => median(runs[size].map((r) => r[key] ?? 0));
const ratio = (a, b) => (a > 0 && b > 0 ? `${(a / b).toFixed(2)}×` : '—');
const kinds = [...new Set(runs[big].flatMap((r) => Object.keys(r)))]
  .filter(
    (k) =>
      /^[a-z-]+$/.test(k) &&
      !['total', 'heapTotal', 'heapBefore', 'heapUsed', 'answers', 'answerKiB', 'biggest'].includes(k) &&
      !k.startsWith('foreign'),
  )
  .sort();
console.log(`\nIdle memory signed in, nothing opened, fresh profile each run: medians of ${RUNS} runs per size, the sizes taking turns`);
console.log(`generated fixture of ${small} and ${big} records of each kind; load average (1 min) at each run: ${loads.join(' ')}`);
console.log(`target: the bigger size within 1.2× of the smaller`);
console.log(`  ${'figure (MiB)'.padEnd(44)} ${String(small).padStart(9)} ${String(big).padStart(9)}   ratio`);
const row = (label, key) =>
  console.log(
    `  ${label.padEnd(44)} ${mib(fig(small, key)).padStart(9)} ${mib(fig(big, key)).padStart(9)}   ${ratio(fig(big, key), fig(small, key))}`,
  );
row('PSS, all processes', 'total');
for (const k of kinds) {
  row(`  ${k} (anonymous / file-backed below)`, k);
  row('    anonymous', `${k}.anon`);
  row('    file-backed', `${k}.file`);
}
row('script heap committed', 'heapTotal');
row('script heap used', 'heapBefore');
row('script heap used after a collection', 'heapUsed');
row('service answers read', 'answerKiB');
console.log(`  biggest answers at ${big}: ${runs[big][0]?.biggest.map(([p, b]) => `${p} ${mib(b / 1024)}`).join(', ')}`);
const foreign = Math.max(...SIZES.flatMap((s) => runs[s].map((r) => r['foreign-qtwebengine'] ?? 0)));
console.log(`other web engines on the machine while the memory was read (most at any reading): ${foreign} QtWebEngineProcess`);
process.exit(0);
