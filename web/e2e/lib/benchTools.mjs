// Measuring tools of the benchmarks that drive the real shell (bench/lists.sh, bench/messaging-*.sh): the
// renderer main thread's tasks from DevTools tracing, frame intervals while a list scrolls, the page's own
// requests, and the scroller of the inbox and of a thread.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

import { control } from '../session/support.mjs';
import { DIST_DIR, WEB_DIR } from './serve.mjs';

/** BENCH_CPU_PROFILE=1: a sampling CPU profile beside each trace, its functions in the longest tasks. */
const PROFILE = process.env.BENCH_CPU_PROFILE === '1';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const loadAverage = () => os.loadavg()[0].toFixed(1);

export const pct = (xs, p) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
export const median = (xs) => pct(xs, 50);
export const FRAME_MS = 1000 / 60;
/** Fills every history list, the directory and the inbox with `size` records through the stack's fixture. */
export async function loadFixture(size) {
  const r = await control('POST', 'fixture', {
    directory: size,
    calls: size,
    voicemail: size,
    faxes: size,
    followUps: size,
    conversations: size,
  });
  if (r.status !== 200) throw new Error(`fixture ${size}: ${r.status} ${JSON.stringify(r.body)}`);
}

export const droppedFrames = (frames) => frames.reduce((n, d) => n + Math.max(0, Math.round(d / FRAME_MS) - 1), 0);

const KINDS = [
  [
    'script',
    /^(FunctionCall|EvaluateScript|v8\.compile|v8\.run|TimerFire|FireAnimationFrame|EventDispatch|RunMicrotasks|V8\.GC|MinorGC|MajorGC|v8\.)/,
  ],
  ['style', /^(UpdateLayoutTree|RecalculateStyles|ParseAuthorStyleSheet)/],
  ['layout', /^(Layout|UpdateLayerTree|IntersectionObserverController|ResizeObserver)/],
  ['paint', /^(Paint|PaintImage|CompositeLayers|RasterTask|Decode|PrePaint|Layerize|Commit)/],
];

/**
 * Records the renderer main thread from DevTools tracing until stop(): every top-level task's
 * duration, self time by kind (script, style, layout, paint), the trace events with the most self
 * time (`top`, [name, ms]) and the five longest tasks with their biggest parts (`longestParts`, lines).
 */
export function startTrace(cdp) {
  const events = [];
  const onData = (e) => events.push(...e.value);
  cdp.on('Tracing.dataCollected', onData);
  const started = cdp.send('Tracing.start', { categories: 'devtools.timeline,toplevel,v8', transferMode: 'ReportEvents' });
  const sampling = PROFILE
    ? cdp
        .send('Profiler.enable')
        .then(() => cdp.send('Profiler.setSamplingInterval', { interval: 200 }))
        .then(() => cdp.send('Profiler.start'))
    : null;
  return {
    // settles once tracing (and the profile) record
    ready: Promise.all([started, sampling]),
    async stop() {
      await started;
      const profile = sampling ? await sampling.then(() => cdp.send('Profiler.stop')).then((r) => r.profile) : null;
      const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
      await cdp.send('Tracing.end');
      await done;
      cdp.off('Tracing.dataCollected', onData);
      const main = events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
      // the page's renderer: the one with the most work
      let best = null;
      for (const m of main) {
        const n = events.filter((e) => e.pid === m.pid && e.tid === m.tid && e.ph === 'X').length;
        if (!best || n > best.n) best = { pid: m.pid, tid: m.tid, n };
      }
      const mine = best
        ? events
            .filter((e) => e.pid === best.pid && e.tid === best.tid && e.ph === 'X' && e.dur > 0)
            .sort((a, b) => a.ts - b.ts || b.dur - a.dur)
        : [];
      const taskEvents = mine.filter((e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask');
      const tasks = taskEvents.map((e) => e.dur / 1000);
      const self = new Map();
      const stack = [];
      for (const e of mine) {
        while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
        const parent = stack.at(-1);
        if (parent) self.set(parent.name, (self.get(parent.name) ?? 0) - e.dur / 1000);
        self.set(e.name, (self.get(e.name) ?? 0) + e.dur / 1000);
        stack.push(e);
      }
      const kinds = { script: 0, style: 0, layout: 0, paint: 0 };
      for (const [name, ms] of self) {
        const k = KINDS.find(([, re]) => re.test(name));
        if (k) kinds[k[0]] += ms;
      }
      const longestParts = [...taskEvents]
        .sort((a, b) => b.dur - a.dur)
        .slice(0, 5)
        .map((t) => {
          const parts = new Map();
          for (const e of mine)
            if (e !== t && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur && e.name !== t.name)
              parts.set(e.name, (parts.get(e.name) ?? 0) + e.dur / 1000);
          const biggest = [...parts.entries()].sort((a, b) => b[1] - a[1]).slice(0, 6);
          return `${(t.dur / 1000).toFixed(0)} ms: ${biggest.map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ')}`;
        });
      // console.timeStamp(text) marks of the page, on the trace's clock (ms), to place its tasks in time.
      const stamps = events
        .filter((e) => e.name === 'TimeStamp' && e.pid === best?.pid)
        .map((e) => ({ what: e.args?.data?.message, at: e.ts / 1000 }));
      const longestFunctions = profile
        ? [...taskEvents]
            .sort((a, b) => b.dur - a.dur)
            .slice(0, 3)
            .map((t) => functionsIn(profile, t.ts, t.ts + t.dur))
        : [];
      return {
        longestFunctions,
        profile,
        stamps,
        // every task: its start on the trace's clock and its length, in ms
        tasksAt: taskEvents.map((e) => [e.ts / 1000, e.dur / 1000]),
        top: [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12),
        longestParts,
        longest: tasks.length ? Math.max(...tasks) : 0,
        over50: tasks.filter((d) => d > 50).length,
        over100: tasks.filter((d) => d > 100).length,
        busy: tasks.reduce((a, b) => a + b, 0),
        ...kinds,
      };
    },
  };
}

/**
 * The functions with the most samples of a CPU profile between two trace times (the profile's clock
 * is the trace's): self time and time on the stack, in ms, each as name@url:line:column.
 */
export function functionsIn(profile, from, to, limit = 25) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const self = new Map();
  const total = new Map();
  let t = profile.startTime;
  profile.samples.forEach((id, i) => {
    t += profile.timeDeltas[i];
    if (t < from || t > to) return;
    const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const name = (n) =>
      `${n.callFrame.functionName || '(anon)'}@${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber + 1}:${n.callFrame.columnNumber + 1}`;
    const leaf = byId.get(id);
    self.set(name(leaf), (self.get(name(leaf)) ?? 0) + ms);
    const onStack = new Set();
    for (let n = leaf; n; n = byId.get(parent.get(n.id))) onStack.add(name(n));
    for (const k of onStack) total.set(k, (total.get(k) ?? 0) + ms);
  });
  const topOf = (m) =>
    [...m.entries()]
      .sort((a, b) => b[1] - a[1])
      .slice(0, limit)
      .map(([k, v]) => `${v.toFixed(1)} ${k}`);
  return { task: (to - from) / 1000, self: topOf(self), total: topOf(total) };
}

// Source maps of the export (npm run export -- --source-maps, or BENCH_SOURCE_MAPS=<another export of
// the same build with maps>), when there are any: profile entries then name the app's own files and
// lines instead of the minified bundle's.
const MAPS_DIR = process.env.BENCH_SOURCE_MAPS || DIST_DIR;
const require = createRequire(import.meta.url);
const maps = new Map();

/** The app's own file and line (and name) of a bundle's position (0-based line and column), or null. */
export function sourcePosition(file, line, column) {
  if (!maps.has(file)) {
    let consumer = null;
    try {
      const { SourceMapConsumer } = require('source-map');
      consumer = new SourceMapConsumer(JSON.parse(fs.readFileSync(path.join(MAPS_DIR, '_expo/static/js/web', `${file}.map`), 'utf8')));
    } catch {
      // no map for this file
    }
    maps.set(file, consumer);
  }
  const pos = line >= 0 ? maps.get(file)?.originalPositionFor({ line: line + 1, column }) : null;
  return pos?.source ? `${pos.source.replace(/^.*?(node_modules\/|web\/)/, '')}:${pos.line}${pos.name ? ` ${pos.name}` : ''}` : null;
}

/** In the page: counts the page's own requests to the service by path, from now on (until a reload). */
export function installRequestCounter() {
  if (window.__benchRequests) return;
  const counts = (window.__benchRequests = { started: 0, settled: 0, aborted: 0, lists: 0, threads: 0, reads: 0, inFlight: 0, lastAt: 0 });
  const own = window.fetch;
  window.fetch = function (input, init) {
    const url = String(typeof input === 'string' ? input : (input?.url ?? ''));
    const api = url.includes('/v2/portal/');
    if (api) {
      counts.started += 1;
      counts.inFlight += 1;
      counts.lastAt = performance.now();
      const path = url.replace(/^.*\/v2\/portal\//, '').split('?')[0];
      if (path === 'messages/conversations') counts.lists += 1;
      else if (/^messages\/conversations\/[^/]+$/.test(path)) counts.threads += 1;
      else if (/\/read$/.test(path)) counts.reads += 1;
    }
    const p = own.call(this, input, init);
    if (!api) return p;
    const done = (aborted) => {
      counts.inFlight -= 1;
      counts.settled += 1;
      if (aborted) counts.aborted += 1;
      counts.lastAt = performance.now();
    };
    p.then(
      () => done(false),
      (e) => done(e?.name === 'AbortError'),
    );
    return p;
  };
}

export const requestCounts = (page) => page.evaluate(() => ({ ...window.__benchRequests }));

export async function heapMiB(cdp) {
  await cdp.send('HeapProfiler.collectGarbage').catch(() => undefined);
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  return usedSize / 1048576;
}

/** In the page: the scroll container of the inbox or of the open thread. */
export function scrollerOf(testId) {
  const box = document.querySelector(`[data-testid="${testId}"]`);
  if (!box) return null;
  let el = box;
  while (el && !(/(auto|scroll)/.test(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight)) el = el.firstElementChild;
  return el;
}

/**
 * In the page: scrolls a list's scroller back and forth over `stretch` px, one step per frame at a
 * steady speed, and answers the frame intervals and long tasks meanwhile. `fromTop` offsets are the
 * distance from the list's top (its oldest message for a bottom-up thread, whose scrollTop is the
 * negative distance above its end).
 */
export function scrollStretch(testId, ms, stretch, speed, bottomUp) {
  return new Promise((resolve, reject) => {
    const box = document.querySelector(`[data-testid="${testId}"]`);
    let el = box;
    while (el && !(/(auto|scroll)/.test(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight)) el = el.firstElementChild;
    if (!el) return reject(new Error(`no scroller in ${testId}`));
    const range = () => el.scrollHeight - el.clientHeight;
    const put = (fromTop) => {
      el.scrollTop = bottomUp ? -(range() - fromTop) : fromTop;
    };
    const span = Math.min(stretch, range() - 400);
    put(0);
    const longTasks = [];
    const obs = new PerformanceObserver((l) => {
      for (const e of l.getEntries()) longTasks.push(e.duration);
    });
    obs.observe({ entryTypes: ['longtask'] });
    const frames = [];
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
      if (pos >= span) {
        pos = span;
        dir = -1;
      }
      if (pos <= 0) {
        pos = 0;
        dir = 1;
      }
      put(pos);
      if (now - t0 < ms) return requestAnimationFrame(step);
      setTimeout(() => {
        obs.disconnect();
        resolve({ frames, longTasks, span, rows: el.querySelectorAll('[data-testid^="msg-"], [data-testid^="conversation-row-"]').length });
      }, 200);
    };
    requestAnimationFrame(step);
  });
}

const MEMORY_SH = path.resolve(WEB_DIR, '..', 'bench', 'memory.sh');

/** The proportional set size of a process tree once it has been quiet (bench/memory.sh), by kind, in MiB. */
export function quietTreePss(pid, quietSeconds) {
  const line = execFileSync('bash', ['-c', `. "${MEMORY_SH}"; bench_quiet_tree_pss ${pid} ${quietSeconds}`], { encoding: 'utf8' });
  return Object.fromEntries(
    line
      .trim()
      .split(' ')
      .map((kv) => kv.split('='))
      .map(([k, v]) => [k, Number(v)]),
  );
}
