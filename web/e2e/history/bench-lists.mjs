// Benchmark driver (run by bench/lists.sh): long lists in the real shell at two sizes of a generated
// fixture, in one run. For each list: open → first row shown, then scrolling up and down the same
// stretch at both sizes, with frame times, long tasks, where the main thread's time went (script,
// style, layout, by the engine's own counters) and how often the page read an element's box (the
// list library measuring its rows). Each figure at the bigger size is printed as a ratio to the smaller.
//   BENCH_SIZES=100,10000   BENCH_SCROLL_MS=5000   BENCH_LISTS=directory,recents,…
//   BENCH_OPEN_RUNS=3: the open figure is the median of that many opens, each after a reload of the
//   page (nothing of the list cached)
//   BENCH_PROFILE=1: the functions that took the most time (named through the export's source maps
//   when it has them); BENCH_TRACE=1: the renderer's main-thread work by kind (paint, layout, …)
import { droppedFrames, loadAverage, loadFixture, median, pct, sleep, sourcePosition, startTrace } from '../lib/benchTools.mjs';
import { startShell } from '../lib/shell.mjs';
import { byTestId, control, signInShell, waitSignedIn } from '../calls/support.mjs';

const SIZES = (process.env.BENCH_SIZES || '100,10000').split(',').map(Number);
const SCROLL_MS = Number(process.env.BENCH_SCROLL_MS || 5000);
const PROFILE = process.env.BENCH_PROFILE === '1';
const TRACE = process.env.BENCH_TRACE === '1';
const OPEN_RUNS = Number(process.env.BENCH_OPEN_RUNS || 3);
// The stretch scrolled at every size, so both sizes draw the same rows and only the list's size differs.
const STRETCH_PX = 5000;
const SPEED_PX_PER_MS = 3;

const topTab = (title) => `[role="tab"][aria-label="${title}"]`;
const ALL_LISTS = [
  { name: 'directory', tab: 'calls', top: 'Contacts', row: '[data-testid^="contact-call-"]' },
  { name: 'recents', tab: 'calls', top: 'Recents', row: '[data-testid^="recent-"]' },
  { name: 'voicemail', tab: 'calls', top: 'Voicemail', row: '[data-testid^="voicemail-row-"]' },
  // Opening the fax list marks its unread faxes read: how often the list is read back for that.
  {
    name: 'fax list',
    tab: 'messages',
    top: 'Fax',
    row: '[data-testid^="fax-row-"]',
    reads: '/v2/portal/vorn/fax/list',
    marks: /^\/v2\/portal\/vorn\/fax\/[^/]+\/read$/,
  },
  { name: 'follow-ups', tab: 'tasks', row: '[data-testid^="my-follow-up-"]' },
  { name: 'inbox', tab: 'messages', top: 'SMS', row: '[data-testid^="conversation-row-"]' },
];
const wanted = process.env.BENCH_LISTS?.split(',').map((s) => s.trim());
const LISTS = wanted ? ALL_LISTS.filter((l) => wanted.includes(l.name)) : ALL_LISTS;

// In the page, before each list: counts reads of element boxes (how a list measures its rows).
function installLayoutReads() {
  if (window.__benchReads) return;
  window.__benchReads = { n: 0 };
  for (const [proto, name] of [
    [Element.prototype, 'getBoundingClientRect'],
    [HTMLElement.prototype, 'offsetHeight'],
    [HTMLElement.prototype, 'offsetWidth'],
  ]) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (d.value) {
      const f = d.value;
      proto[name] = function (...a) {
        window.__benchReads.n += 1;
        return f.apply(this, a);
      };
    } else {
      Object.defineProperty(proto, name, {
        ...d,
        get() {
          window.__benchReads.n += 1;
          return d.get.call(this);
        },
      });
    }
  }
}

// In the page: scrolls the row's scroll container down and up the same stretch, one step per frame at
// a steady speed, and answers the frame intervals, long tasks and box reads while it ran.
function scrollInPage(rowSel, ms, stretch, speed) {
  return new Promise((resolve, reject) => {
    const row = document.querySelector(rowSel);
    let el = row?.parentElement;
    while (el && !(el.scrollHeight > el.clientHeight + 1 && /(auto|scroll)/.test(getComputedStyle(el).overflowY))) el = el.parentElement;
    if (!el) return reject(new Error(`no scroll container above ${rowSel}`));
    el.scrollTop = 0;
    const range = Math.min(stretch, el.scrollHeight - el.clientHeight);
    const longTasks = [];
    const obs = new PerformanceObserver((l) => {
      for (const e of l.getEntries()) longTasks.push(e.duration);
    });
    obs.observe({ entryTypes: ['longtask'] });
    const frames = [];
    const reads0 = window.__benchReads.n;
    let pos = 0;
    let dir = 1;
    let last;
    let t0;
    const step = (now) => {
      if (t0 === undefined) {
        t0 = now;
        last = now;
      } else {
        frames.push(now - last);
        pos += dir * speed * (now - last);
        last = now;
      }
      // the range may grow while a list measures rows it had only estimated
      const top = Math.min(stretch, el.scrollHeight - el.clientHeight);
      if (pos >= top) {
        pos = top;
        dir = -1;
      }
      if (pos <= 0) {
        pos = 0;
        dir = 1;
      }
      el.scrollTop = pos;
      if (now - t0 < ms) return requestAnimationFrame(step);
      // long tasks are reported a little after they end
      setTimeout(() => {
        obs.disconnect();
        resolve({ frames, longTasks, reads: window.__benchReads.n - reads0, range, rows: document.querySelectorAll(rowSel).length });
      }, 200);
    };
    requestAnimationFrame(step);
  });
}

const METRICS = ['TaskDuration', 'ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration', 'LayoutCount', 'RecalcStyleCount'];
async function metrics(cdp) {
  const { metrics: m } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(m.filter((x) => METRICS.includes(x.name)).map((x) => [x.name, x.value]));
}

function topFunctions(profile, n = 15) {
  const self = new Map();
  const byId = new Map(profile.nodes.map((x) => [x.id, x]));
  const dt = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const file = f.url.split('/').pop() || '(engine)';
    const key = sourcePosition(file, f.lineNumber, f.columnNumber) ?? `${f.functionName || '(anonymous)'} ${file}:${f.lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
  });
  // and by package (or the app's own folder)
  const byPackage = new Map();
  for (const [key, ms] of self) {
    const m = /^(@[^/]+\/[^/]+|[^/ ]+)\//.exec(key.startsWith('/') ? key.slice(1) : key);
    const pkg = key.startsWith('(') ? null : `package ${m ? m[1] : key.split(' ')[0]}`;
    if (pkg) byPackage.set(pkg, (byPackage.get(pkg) ?? 0) + ms);
  }
  return [
    ...[...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, n),
    ...[...byPackage.entries()].sort((a, b) => b[1] - a[1]).slice(0, 8),
  ];
}

async function openList(page, list) {
  await page.evaluate(installLayoutReads);
  const t0 = await page.evaluate(() => performance.now());
  await page.click(byTestId(`tab-${list.tab}`));
  if (list.top) {
    await page.waitForSelector(topTab(list.top), { visible: true, timeout: 20000 });
    await page.click(topTab(list.top));
  }
  await page.waitForFunction(
    (sel) => {
      const el = document.querySelector(sel);
      if (!el) return false;
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.top < innerHeight && r.bottom > 0;
    },
    { polling: 'raf', timeout: 60000 },
    list.row,
  );
  return (await page.evaluate(() => performance.now())) - t0;
}

/** Opens the list OPEN_RUNS times, each after a reload at the first screen; answers the median and each. */
async function coldOpens(page, list) {
  const runs = [];
  for (let i = 0; i < OPEN_RUNS; i++) {
    await page.evaluate(() => history.replaceState(null, '', '/'));
    await page.reload();
    await waitSignedIn(page, 30000);
    await sleep(1500);
    runs.push(await openList(page, list));
  }
  return { open: median(runs), opens: runs.map(Math.round).join(' / ') };
}

async function benchList(page, cdp, list) {
  const { open, opens } = await coldOpens(page, list);
  const seq = (await control('GET', 'requests?path=__none__')).body?.lastSeq ?? 0;
  await sleep(1500); // the first batches and the queries' follow-ups settle
  const before = await metrics(cdp);
  if (PROFILE) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const tracing = TRACE ? startTrace(cdp) : null;
  const r = await page.evaluate(scrollInPage, list.row, SCROLL_MS, STRETCH_PX, SPEED_PX_PER_MS);
  const profile = PROFILE ? (await cdp.send('Profiler.stop')).profile : null;
  const trace = tracing ? await tracing.stop() : null;
  const after = await metrics(cdp);
  const secs = SCROLL_MS / 1000;
  let listReads;
  let marks;
  if (list.reads) {
    const got = (await control('GET', `requests?since=${seq}`)).body?.requests ?? [];
    listReads = got.filter((q) => q.path === list.reads).length;
    marks = got.filter((q) => q.method === 'PATCH' && list.marks.test(q.path)).length;
  }
  const per = (k) => ((after[k] - before[k]) * 1000) / secs; // ms of main thread per second scrolled
  return {
    open,
    opens,
    dropped: droppedFrames(r.frames),
    p95: pct(r.frames, 95),
    longTasks: r.longTasks.length,
    longest: r.longTasks.length ? Math.max(...r.longTasks) : 0,
    busy: per('TaskDuration'),
    script: per('ScriptDuration'),
    style: per('RecalcStyleDuration'),
    layout: per('LayoutDuration'),
    layouts: (after.LayoutCount - before.LayoutCount) / secs,
    reads: r.reads / secs,
    rows: r.rows,
    range: r.range,
    listReads,
    marks,
    top: profile ? topFunctions(profile) : null,
    trace,
  };
}

const results = {}; // results[size][list]
const loads = {};
let shell;
try {
  shell = await startShell();
  for (const size of SIZES) {
    await loadFixture(size);
    const page = await signInShell(shell, 'alice@acme.test');
    const cdp = await page.target().createCDPSession();
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    results[size] = {};
    loads[size] = loadAverage();
    for (const list of LISTS) {
      results[size][list.name] = await benchList(page, cdp, list).catch((e) => ({ error: e.message }));
      process.stderr.write(`${size} ${list.name}: ${JSON.stringify({ ...results[size][list.name], top: undefined })}\n`);
    }
    await cdp.detach();
  }
} finally {
  await shell?.stop().catch(() => undefined);
  await control('POST', 'reset').catch(() => undefined);
}

const [small, big] = [SIZES[0], SIZES.at(-1)];
const fmt = (v, d = 0) => (Number.isFinite(v) ? v.toFixed(d) : '—');
const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}×` : '—');
const FIGURES = [
  [`open → first row shown (ms, median of ${OPEN_RUNS})`, 'open'],
  ['dropped frames', 'dropped'],
  ['p95 frame (ms)', 'p95', 1],
  ['long tasks (> 50 ms)', 'longTasks'],
  ['longest task (ms)', 'longest'],
  ['main thread busy (ms per s scrolled)', 'busy'],
  ['  script', 'script'],
  ['  style', 'style'],
  ['  layout', 'layout'],
  ['layouts per s', 'layouts'],
  ['element box reads per s (row measuring)', 'reads'],
  ['rows in the page at the end', 'rows'],
  ['unread marked read on opening', 'marks'],
  ['list reads from opening to the end', 'listReads'],
];
console.log(
  `\nLong lists in the real shell: ${SCROLL_MS / 1000} s of scrolling the same ${STRETCH_PX} px stretch at ${SPEED_PX_PER_MS * 1000} px/s`,
);
console.log(`generated fixture sizes ${SIZES.join(' and ')}; load average (1 min) at each size: ${SIZES.map((s) => loads[s]).join(' / ')}`);
console.log('targets at the bigger size: p95 frame ≤ 33 ms, no long task over 100 ms, each figure within 1.2× of the smaller size');
for (const list of LISTS) {
  const a = results[small]?.[list.name] ?? {};
  const b = results[big]?.[list.name] ?? {};
  console.log(`\n${list.name}${a.error || b.error ? `  (failed: ${a.error ?? b.error})` : ''}`);
  console.log(`  ${'figure'.padEnd(42)} ${String(small).padStart(9)} ${String(big).padStart(9)}   ratio`);
  for (const [label, key, d] of FIGURES)
    if (a[key] !== undefined || b[key] !== undefined)
      console.log(`  ${label.padEnd(42)} ${fmt(a[key], d).padStart(9)} ${fmt(b[key], d).padStart(9)}   ${ratio(b[key], a[key])}`);
  console.log(`  opens (ms): ${small}: ${a.opens ?? '—'}; ${big}: ${b.opens ?? '—'}`);
  for (const [size, r] of [
    [small, a],
    [big, b],
  ]) {
    if (r.top) {
      console.log(`  top functions while scrolling at ${size} (self ms over ${SCROLL_MS / 1000} s):`);
      for (const [f, ms] of r.top) console.log(`    ${ms.toFixed(0).padStart(6)}  ${f}`);
    }
    if (r.trace) {
      console.log(`  main-thread work while scrolling at ${size} (self ms over ${SCROLL_MS / 1000} s, wall clock):`);
      for (const [f, ms] of r.trace.top) console.log(`    ${ms.toFixed(0).padStart(6)}  ${f}`);
      for (const line of r.trace.longestParts) console.log(`    longest tasks: ${line}`);
    }
  }
}
process.exit(0);
