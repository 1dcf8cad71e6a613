// Benchmark driver (run by bench/calls-memory.sh): what calls leave behind in the real shell. The shell
// (bob, 1002) calls a Chromium callee (alice, 1001) through the local edge BENCH_CALLS times in a row
// (default 100): press call, audio both ways, BENCH_AUDIO_S seconds of it (default 5), hang up. After the
// first call and every tenth it reads, 10 s after the hang-up, the PSS of the shell's processes per kind
// (bench/memory.sh), and in the renderer, after a collection: the script heap, the DOM counters (nodes,
// listeners) and the live objects of the kinds a call makes (peer connections, streams, tracks, audio
// elements, audio contexts). BENCH_HEAP=1 adds a heap-snapshot comparison of call 10 and the last (the
// constructors that grew most). The page keeps no peer connection of its own for the bench.
import os from 'node:os';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { shellSkipReason, sleep, startShell } from '../lib/shell.mjs';
import { quietTreePss } from '../lib/benchTools.mjs';
import { installAutoAnswer } from './bench-trace.mjs';
import { audioPackets, byTestId, control, openSignedIn, signInShell, waitAudioBothWays, waitRegistered } from './support.mjs';

const CALLS = Number(process.env.BENCH_CALLS || 100);
const AUDIO_MS = Number(process.env.BENCH_AUDIO_S || 5) * 1000;
const SETTLE_MS = 10000;
const HEAP = process.env.BENCH_HEAP === '1';
// The kinds of objects a call makes in the page, counted live after a collection.
const KINDS = [
  'RTCPeerConnection',
  'MediaStream',
  'MediaStreamTrack',
  'HTMLAudioElement',
  'AudioContext',
  'RTCRtpReceiver',
  'RTCRtpSender',
];

// A snapshot costs the renderer memory of its own: the PSS readings after the first include it.
const HEAP_FROM = Math.min(10, CALLS);
const checkpoints = new Set([1, ...Array.from({ length: Math.floor(CALLS / 10) }, (_, i) => (i + 1) * 10), CALLS]);

const pss = (pid) => quietTreePss(pid, 20);

async function liveObjects(cdp) {
  const counts = {};
  for (const kind of KINDS) {
    const proto = await cdp.send('Runtime.evaluate', {
      expression: `typeof ${kind} === 'function' ? ${kind}.prototype : null`,
      objectGroup: 'bench',
    });
    if (!proto.result.objectId) {
      counts[kind] = null;
      continue;
    }
    const found = await cdp.send('Runtime.queryObjects', { prototypeObjectId: proto.result.objectId, objectGroup: 'bench' });
    const n = await cdp.send('Runtime.callFunctionOn', {
      objectId: found.objects.objectId,
      // prototypes (a subclass's own) are not instances
      functionDeclaration: 'function () { return this.filter((o) => !Object.prototype.hasOwnProperty.call(o, "constructor")).length; }',
      returnByValue: true,
    });
    counts[kind] = n.result.value;
  }
  await cdp.send('Runtime.releaseObjectGroup', { objectGroup: 'bench' });
  return counts;
}

async function rendererReading(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const dom = await cdp.send('Memory.getDOMCounters').catch(() => ({}));
  return { heapUsed: heap.usedSize, nodes: dom.nodes, listeners: dom.jsEventListeners, ...(await liveObjects(cdp)) };
}

// Self size and count per constructor of a heap snapshot.
async function heapByConstructor(cdp) {
  let chunks = '';
  const onChunk = (e) => (chunks += e.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
  const snap = JSON.parse(chunks);
  const fields = snap.snapshot.meta.node_fields;
  const types = snap.snapshot.meta.node_types[0];
  const [iType, iName, iSize] = ['type', 'name', 'self_size'].map((f) => fields.indexOf(f));
  const by = new Map();
  for (let i = 0; i < snap.nodes.length; i += fields.length) {
    const type = types[snap.nodes[i + iType]];
    const name = type === 'object' || type === 'native' || type === 'closure' ? snap.strings[snap.nodes[i + iName]] : `(${type})`;
    const key = `${name.slice(0, 60)}`;
    const e = by.get(key) ?? { count: 0, size: 0 };
    e.count += 1;
    e.size += snap.nodes[i + iSize];
    by.set(key, e);
  }
  return by;
}

// The driver holds no handle to any element of the page: an element handle (puppeteer's click(selector),
// waitForSelector, $) is kept alive by the DevTools protocol until it is disposed, with the detached screen
// around it. The pages answer plain values to short expressions of a helper installed once.
function installProbe() {
  window.__benchProbe = {
    center(sel) {
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r && r.width && r.height ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;
    },
    text: (sel) => document.querySelector(sel)?.textContent ?? null,
    enabled: (sel) => !!document.querySelector(sel) && document.querySelector(sel).getAttribute('aria-disabled') !== 'true',
    present: (sel) => !!document.querySelector(sel),
  };
}

async function until(page, expression, what, timeout = 30000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await page.evaluate(expression)) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A real mouse click at the element's centre, as a person ends a call.
async function clickAt(page, sel) {
  await until(page, `!!window.__benchProbe.center(${JSON.stringify(sel)})`, sel);
  const p = await page.evaluate(`window.__benchProbe.center(${JSON.stringify(sel)})`);
  await page.mouse.click(p.x, p.y);
}

const ACTION = JSON.stringify(byTestId('dialpad-action'));
const STATE = JSON.stringify(byTestId('in-call-state'));

async function placeCall(bob, alice) {
  await until(bob, `window.__benchProbe.present(${JSON.stringify(byTestId('dialpad-display'))})`, 'the dialpad');
  await bob.keyboard.press('Escape');
  for (const k of '1001') await bob.keyboard.press(k);
  await until(bob, `window.__benchProbe.enabled(${ACTION})`, 'the call button');
  await clickAt(bob, byTestId('dialpad-action'));
  await until(bob, `/^\\d\\d:\\d\\d$/.test(window.__benchProbe.text(${STATE}) ?? '')`, 'the call established');
  await waitAudioBothWays(bob, 'the shell');
  await sleep(AUDIO_MS);
  const audio = await audioPackets(bob);
  if (!(audio.received > 0 && audio.sent > 0)) throw new Error(`no audio at the end of the call: ${JSON.stringify(audio)}`);
  await clickAt(bob, '[aria-label="End call"]');
  await until(bob, `!window.__benchProbe.present(${STATE})`, 'the call screen gone');
  await until(alice, `!window.__benchProbe.present(${STATE})`, "the callee's call screen gone");
}

const skip = shellSkipReason();
if (skip) {
  console.log(skip);
  process.exit(0);
}
const load = () =>
  os
    .loadavg()
    .map((x) => x.toFixed(1))
    .join(' ');
const loadAtStart = load();
const rows = [];
let heapFirst = null;
let heapLast = null;
let chromium;
let shell;
let failure = null;
const began = Date.now();
try {
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
  const alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test', { weakPcs: true });
  shell = await startShell();
  const bob = await signInShell(shell, 'bob@acme.test', { weakPcs: true });
  await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  await alice.evaluate(installAutoAnswer);
  await alice.evaluate(installProbe);
  await bob.evaluate(installProbe);
  await clickAt(bob, byTestId('tab-calls'));
  const cdp = await bob.createCDPSession();
  for (let n = 1; n <= CALLS; n++) {
    await placeCall(bob, alice).catch((e) => {
      throw new Error(`call ${n}: ${e.message}`);
    });
    if (!checkpoints.has(n)) {
      await sleep(1000);
      continue;
    }
    await sleep(SETTLE_MS);
    const memory = pss(shell.child.pid);
    const renderer = await rendererReading(cdp);
    rows.push({ n, memory, renderer, load: load() });
    process.stderr.write(
      `call ${n}: PSS ${Math.round(memory.total / 1024)} MiB, renderer ${Math.round((memory.renderer ?? 0) / 1024)} MiB, heap ${(renderer.heapUsed / 1048576).toFixed(1)} MiB, ${renderer.RTCPeerConnection} peer connections\n`,
    );
    if (HEAP && n === HEAP_FROM) heapFirst = await heapByConstructor(cdp);
    if (HEAP && n === CALLS) heapLast = await heapByConstructor(cdp);
  }
} catch (e) {
  failure = e;
} finally {
  await shell?.stop().catch(() => undefined);
  await chromium?.close().catch(() => undefined);
}

const mib = (kib) => (Number.isFinite(kib) ? (kib / 1024).toFixed(0) : '—');
const signed = (kib) => (Number.isFinite(kib) ? `${kib >= 0 ? '+' : ''}${(kib / 1024).toFixed(1)}` : '—');
const kinds = [...new Set(rows.flatMap((r) => Object.keys(r.memory)))].filter(
  (k) => !k.includes('#') && !k.includes('.') && k !== 'total' && !k.startsWith('foreign'),
);
console.log(
  `\nMemory through ${CALLS} calls in a row in the shell (press call, ${AUDIO_MS / 1000} s of audio both ways, hang up; read ${SETTLE_MS / 1000} s after the hang-up)`,
);
console.log(`load average at the start ${loadAtStart}, at the end ${load()}; ${((Date.now() - began) / 60000).toFixed(1)} min`);
console.log(
  `\n${'calls'.padStart(5)} ${'PSS MiB'.padStart(8)} ${kinds.map((k) => k.padStart(Math.max(9, k.length))).join(' ')}  ${'renderer anon'.padStart(13)}  heap MiB  nodes  listeners  ${KINDS.map((k) => k.replace(/^(RTC|HTML|Media)/, '')).join(' ')}  foreign engines`,
);
for (const r of rows) {
  const m = r.memory;
  const o = r.renderer;
  console.log(
    `${String(r.n).padStart(5)} ${mib(m.total).padStart(8)} ${kinds.map((k) => mib(m[k]).padStart(Math.max(9, k.length))).join(' ')}  ${mib(m['renderer.anon']).padStart(13)}  ${(o.heapUsed / 1048576).toFixed(1).padStart(8)}  ${String(o.nodes ?? '—').padStart(5)}  ${String(o.listeners ?? '—').padStart(9)}  ${KINDS.map((k) => String(o[k] ?? '—').padStart(k.replace(/^(RTC|HTML|Media)/, '').length)).join(' ')}  ${m['foreign-qtwebengine']} Qt, ${m['foreign-chromium']} Chromium`,
  );
}
const at = (n) => rows.find((r) => r.n === n);
const first = at(1);
const last = at(CALLS);
const mid = rows.find((r) => r.n >= CALLS / 2);
if (first && last) {
  const TARGET_KIB = 30 * 1024;
  const growth = last.memory.total - first.memory.total;
  console.log(
    `\nPSS after call ${CALLS} vs after call 1: ${signed(growth)} MiB of all processes (${(growth / TARGET_KIB).toFixed(2)}× the +30 MiB allowed); per kind: ${kinds.map((k) => `${k} ${signed((last.memory[k] ?? 0) - (first.memory[k] ?? 0))}`).join(', ')}`,
  );
  console.log(
    `  anonymous pages (heaps; not shared with other engines on the machine): ${signed(
      Object.keys(last.memory)
        .filter((k) => k.endsWith('.anon'))
        .reduce((s, k) => s + last.memory[k] - (first.memory[k] ?? 0), 0),
    )} MiB`,
  );
  if (mid && mid !== last) {
    const span = last.n - mid.n;
    const lastHalf = last.memory.total - mid.memory.total;
    console.log(
      `over the last ${span} calls (${mid.n} → ${last.n}): ${signed(lastHalf)} MiB, ${signed((lastHalf / span) * 10)} MiB per 10 calls; renderer ${signed((last.memory.renderer ?? 0) - (mid.memory.renderer ?? 0))} MiB, script heap ${signed((last.renderer.heapUsed - mid.renderer.heapUsed) / 1024)} MiB`,
    );
  }
  console.log(
    `live in the page after call ${CALLS} (after call 1): ${KINDS.map((k) => `${k} ${last.renderer[k]} (${first.renderer[k]})`).join(', ')}`,
  );
}
const foreign = Math.max(0, ...rows.map((r) => r.memory['foreign-qtwebengine'] ?? 0));
if (foreign > 0)
  console.log(
    `other Qt web engines ran on the machine during readings (most at once: ${foreign}): totals split shared library pages with them; compare the anonymous pages`,
  );
if (heapFirst && heapLast) {
  const grew = [...heapLast.entries()]
    .map(([k, v]) => ({ k, dCount: v.count - (heapFirst.get(k)?.count ?? 0), dSize: v.size - (heapFirst.get(k)?.size ?? 0) }))
    .sort((a, b) => b.dSize - a.dSize)
    .slice(0, 25);
  console.log(
    `\nscript heap, call ${HEAP_FROM} → call ${CALLS}, the constructors that grew most (count, self size; the PSS from call ${HEAP_FROM} on includes the snapshots' own memory):`,
  );
  for (const g of grew) console.log(`  ${g.k.padEnd(60)} ${String(g.dCount).padStart(8)} ${(g.dSize / 1024).toFixed(0).padStart(8)} KiB`);
}
if (failure) {
  console.log(`\nstopped early: ${failure.message}`);
  process.exit(1);
}
process.exit(0);
