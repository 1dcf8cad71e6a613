// Benchmark driver (run by bench/calls-setup.sh): dial link → dialpad shown, and call set-up
// (press call → 200 OK; → first audio packet received) on loopback through the local Kamailio,
// in Chromium and in the real shell, beside baresip calling baresip through the same edge.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { functionsIn, loadAverage, sourcePosition, startTrace } from '../lib/benchTools.mjs';
import { launchPuppeteer } from '../lib/chromium.mjs';
import { linkHandlerBinary, runSecondInstance, shellSkipReason, startShell } from '../lib/shell.mjs';
import { installAutoAnswer, installDialLinkTrace, installSetupTrace } from './bench-trace.mjs';
import { sineWav } from './tones.mjs';
import { byTestId, control, gotoDialpad, openSignedIn, signInShell, waitCallScreenGone, waitRegistered } from './support.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 5);
// BENCH_PART=calls or dial-link runs only that part (default: both).
const PART = process.env.BENCH_PART || 'all';
const CALLS = PART !== 'dial-link';
const LINKS = PART !== 'calls';
// BENCH_CPU_PROFILE=1: each side's main-thread tasks of the shell's set-up with the functions that ran in
// them, from a sampling profile (named through the export's source maps when it has them: benchTools.mjs).
const PROFILE = process.env.BENCH_CPU_PROFILE === '1';
// BENCH_EACH_RUN=1: each run's own step list besides the medians (steps of one call line up; medians of steps need not).
const EACH_RUN = process.env.BENCH_EACH_RUN === '1';
const eachRun = [];
const CALLEE = '1100'; // a desktop SIP extension, answered at once by baresip
const EDGE = 'sip:127.0.0.1:5060';

function baresipDir(ext, pass, extra = '') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `orvik-bench-baresip-${ext}-`));
  const wav = path.join(dir, 'tone.wav');
  // 30 s of a 440 Hz tone, 8 kHz mono PCM, as the call's audio source.
  fs.writeFileSync(wav, sineWav(440, 8000, 30, 8000));
  fs.writeFileSync(
    path.join(dir, 'config'),
    [
      'poll_method epoll',
      'sip_listen 127.0.0.1:0',
      'net_interface 127.0.0.1',
      'audio_player aufile,/dev/null',
      `audio_source aufile,${wav}`,
      'audio_alert aufile,/dev/null',
      'module_path /usr/lib/baresip/modules',
      'module stdio.so',
      'module g711.so',
      'module aufile.so',
      'module_app account.so',
      'module_app menu.so',
      '',
    ].join('\n'),
  );
  fs.writeFileSync(path.join(dir, 'accounts'), `<sip:${ext}@korvanet.localhost>;auth_pass=${pass};outbound="${EDGE}";regint=600${extra}\n`);
  return dir;
}

function startBaresip(dir) {
  const child = spawn('baresip', ['-f', dir, '-v'], { stdio: ['pipe', 'pipe', 'pipe'] });
  const listeners = new Set();
  let out = '';
  const feed = (d) => {
    const text = d.toString();
    out += text;
    for (const l of listeners) l(text, performance.now());
  };
  child.stdout.on('data', feed);
  child.stderr.on('data', feed);
  const waitLine = (re, timeout = 20000) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        listeners.delete(on);
        reject(new Error(`baresip: no ${re} in ${timeout} ms`));
      }, timeout);
      const on = (text, at) => {
        if (re.test(text)) {
          clearTimeout(timer);
          listeners.delete(on);
          resolve(at);
        }
      };
      listeners.add(on);
    });
  return {
    child,
    waitLine,
    send: (cmd) => child.stdin.write(`${cmd}\n`),
    output: () => out,
    stop: () => {
      try {
        child.stdin.write('/quit\n');
      } catch {
        // gone
      }
      setTimeout(() => child.kill('SIGKILL'), 1000).unref();
    },
    dir,
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};

// In the page: press call, then report when the call is established (the 200 OK) and when the
// first audio packet arrives, both relative to the press, with the set-up steps between.
async function pageCallSetup(page) {
  await page.evaluate(installSetupTrace);
  return page.evaluate(
    async (actionSel, stateSel) => {
      window.__benchTrace.length = 0;
      const t0 = performance.now();
      const at0 = performance.timeOrigin + t0;
      console.timeStamp('bench press');
      document.querySelector(actionSel).click();
      let ok200 = null;
      let rtp = null;
      while (performance.now() - t0 < 20000 && (ok200 === null || rtp === null)) {
        if (ok200 === null && /^\d\d:\d\d$/.test(document.querySelector(stateSel)?.textContent ?? '')) ok200 = performance.now() - t0;
        // A receiver lists a source from its first packet on; getStats answers from a 50 ms cache.
        if (rtp === null) {
          for (const pc of window.__orvikPcs ?? []) {
            if (pc.connectionState === 'closed') continue;
            for (const r of pc.getReceivers()) {
              if (rtp === null && r.track?.kind === 'audio' && r.getSynchronizationSources().length > 0) rtp = performance.now() - t0;
            }
          }
        }
        await new Promise((r) => setTimeout(r, 2));
      }
      for (const pc of window.__orvikPcs ?? []) {
        if (pc.connectionState !== 'connected') continue;
        const stats = await pc.getStats();
        stats.forEach((p) => {
          if (p.type !== 'candidate-pair' || !p.nominated || p.state !== 'succeeded') return;
          const l = stats.get(p.localCandidateId);
          const r = stats.get(p.remoteCandidateId);
          window.__benchTrace.push({
            what: `pair in use: ${l?.candidateType} ${l?.protocol} → ${r?.candidateType} ${r?.protocol}`,
            t: at0 + (rtp ?? 0),
          });
        });
      }
      // First time of each step, relative to the press.
      const steps = {};
      for (const { what, t } of window.__benchTrace) if (!(what in steps)) steps[what] = t - at0;
      return { ok200, rtp, steps, at0 };
    },
    byTestId('dialpad-action'),
    byTestId('in-call-state'),
  );
}

// The callee answers as soon as its in-call screen offers it, from inside its own page.
const autoAnswer = (page) => page.evaluate(installAutoAnswer);

// The callee's own steps of the call just set up, relative to the caller's press.
async function calleeSteps(callee, at0) {
  const trace = await callee.evaluate(() => window.__benchTrace ?? []);
  const steps = {};
  for (const { what, t } of trace) if (!(`callee: ${what}` in steps)) steps[`callee: ${what}`] = t - at0;
  return steps;
}

// name@file:line:column of a profile → the app's own file, line and name where the export has maps.
function original(frame) {
  const m = /^(.*)@([^@:]*):(\d+):(\d+)$/.exec(frame);
  if (!m) return frame;
  const [, name, file, line, column] = m;
  return sourcePosition(file, Number(line) - 1, Number(column) - 1) ?? `${name || '(anon)'} ${file}:${line}`;
}
// React's and the scheduler's own frames, the error tracker's wrappers and the profile's pseudo-frames
const FRAMEWORK = /react-dom\/|scheduler\/|@sentry\/|^\S+ \((root|program|idle)\)|use-sync-external-store/;
const named = (rows) => rows.map((r) => r.replace(/^(\S+) (.*)$/, (_, ms, f) => `${ms} ${original(f)}`));

// A side's trace of one set-up: its tasks from the press until the first audio packet (and a little
// after), each with the functions most on the stack in it; and the whole window's functions.
async function traceSides(sides) {
  const traces = [];
  for (const [label, page] of sides) {
    const cdp = await page.createCDPSession();
    traces.push({ label, cdp, trace: startTrace(cdp) });
  }
  await Promise.all(traces.map((t) => t.trace.ready));
  return async (rtp) => {
    const out = [];
    let press = null;
    for (const { label, cdp, trace } of traces) {
      const t = await trace.stop();
      await cdp.detach().catch(() => undefined);
      press ??= t.stamps.find((s) => s.what === 'bench press')?.at ?? null;
      out.push({ label, t });
    }
    if (press === null) return [];
    const end = press + (rtp ?? 1000) + 50;
    return out.map(({ label, t }) => {
      const tasks = t.tasksAt
        .filter(([at, dur]) => at + dur >= press && at <= end && dur >= 8)
        .map(([at, dur]) => {
          const f = t.profile ? functionsIn(t.profile, at * 1000, (at + dur) * 1000, 300) : null;
          return `${(at - press).toFixed(0).padStart(5)} ms +${dur.toFixed(0).padStart(3)} ms  ${
            f
              ? named(f.total)
                  .filter((x) => !FRAMEWORK.test(x))
                  .slice(0, 8)
                  .join(' | ')
              : ''
          }`;
        });
      const whole = t.profile ? functionsIn(t.profile, press * 1000, end * 1000, 300) : null;
      const kinds = `busy ${t.busy.toFixed(0)} ms: script ${t.script.toFixed(0)}, style ${t.style.toFixed(0)}, layout ${t.layout.toFixed(0)}, paint ${t.paint.toFixed(0)}; ${t.top
        .slice(0, 8)
        .map(([k, v]) => `${k} ${v.toFixed(0)}`)
        .join(', ')}`;
      return { label, tasks, kinds, self: whole ? named(whole.self) : [], total: whole ? named(whole.total) : [] };
    });
  };
}

async function benchPage(label, page, target, results, callee) {
  await callee.evaluate(installSetupTrace);
  const ok = [];
  const rtp = [];
  const steps = {};
  for (let i = 0; i < RUNS; i++) {
    // The in-call screen sits over the dialpad and leaves by itself after each call.
    await page.waitForSelector(byTestId('dialpad-display'), { visible: true, timeout: 20000 });
    await page.keyboard.press('Escape');
    for (const k of target) await page.keyboard.press(k);
    await page.waitForFunction(
      (sel) => document.querySelector(sel)?.getAttribute('aria-disabled') !== 'true',
      {},
      byTestId('dialpad-action'),
    );
    await callee.evaluate(() => (window.__benchTrace.length = 0));
    // Two traces in one browser would cross: the shell's set-up is traced, against its Chromium callee.
    const traced =
      PROFILE && label.startsWith('shell')
        ? await traceSides([
            ['caller', page],
            ['callee', callee],
          ])
        : null;
    const r = await pageCallSetup(page);
    if (traced) profiles.push({ label, run: i + 1, sides: await traced(r.rtp) });
    Object.assign(r.steps, await calleeSteps(callee, r.at0));
    if (r.ok200 !== null) ok.push(r.ok200);
    if (r.rtp !== null) rtp.push(r.rtp);
    for (const [what, t] of Object.entries(r.steps)) (steps[what] ??= []).push(t);
    if (EACH_RUN) eachRun.push({ label, run: i + 1, rtp: r.rtp, steps: r.steps });
    // A run whose call did not come up (counted as missing above) has nothing to end.
    await page.click('[aria-label="End call"]').catch(() => undefined);
    await waitCallScreenGone(page).catch(() => undefined);
    await sleep(1800);
  }
  results.push({ label, ok200: median(ok), rtp: median(rtp), runs: `${ok.length}/${RUNS}`, load: loadAverage(), steps });
}

async function benchBaresip(results) {
  const caller = startBaresip(baresipDir('1009', 'sip-1009-dev'));
  await caller.waitLine(/useragent registered successfully/);
  const ok = [];
  const rtp = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    const established = caller.waitLine(/Call established/);
    const firstRtp = caller.waitLine(/incoming rtp for 'audio' established/);
    caller.send(`/dial sip:${CALLEE}@korvanet.localhost`);
    const [a, b] = await Promise.all([established, firstRtp]).catch(() => [null, null]);
    if (a !== null) ok.push(a - t0);
    if (b !== null) rtp.push(b - t0);
    caller.send('/hangup');
    await sleep(1000);
  }
  caller.stop();
  results.push({ label: 'baresip → baresip', ok200: median(ok), rtp: median(rtp), runs: `${ok.length}/${RUNS}`, load: loadAverage() });
}

// fromTray: the window is closed to the tray before each link, as it sits most of a working day.
async function benchDialLink(label, page, trigger, results, { fromTray = false } = {}) {
  const times = [];
  const steps = {};
  const now = () => performance.timeOrigin + performance.now();
  await page.evaluate(installDialLinkTrace);
  for (let i = 0; i < RUNS; i++) {
    const number = `+1212${fromTray ? 556 : 555}${String(1000 + i)}`;
    // Each link starts from another tab, so the dialpad has to be reached and shown.
    await page.click(byTestId('tab-more'));
    await page.waitForFunction(
      (sel) => {
        const el = document.querySelector(sel);
        return !el || !window.__benchOnTop(el);
      },
      { timeout: 20000 },
      byTestId('dialpad-display'),
    );
    if (fromTray) {
      await page.evaluate(() => window.__ORVIK__.invoke('plugin:window|close', { label: 'main' }));
      await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
      await sleep(500);
    }
    await page.evaluate((want) => {
      for (const k of Object.keys(window.__benchLinkTrace)) delete window.__benchLinkTrace[k];
      window.__benchLinkTrace.want = want;
    }, number);
    const t0 = now();
    const child = await trigger(`tel:${number}`, i + 1);
    const handedOver = now();
    if (child.code !== 0) throw new Error(`the second start ended with ${child.code ?? child.signal}: ${child.output}`);
    await page.waitForFunction(
      (sel, want) => {
        const el = document.querySelector(sel);
        return el?.textContent === want && window.__benchOnTop(el);
      },
      { polling: 5, timeout: 20000 },
      byTestId('dialpad-display'),
      number,
    );
    const polled = now() - t0;
    await page.waitForFunction(() => window.__benchLinkTrace.painted, { timeout: 5000 }).catch(() => undefined);
    const trace = await page.evaluate(() => ({ ...window.__benchLinkTrace }));
    // The page's own mark of the frame that shows the number; the driver's polling comes later.
    times.push(Number.isFinite(trace.painted) ? trace.painted - t0 : polled);
    const add = (what, t) => Number.isFinite(t) && (steps[what] ??= []).push(t - t0);
    add('second start ended (hand-over confirmed)', handedOver);
    add('front end asks for the link', trace.asked);
    add('the route is the dialpad', trace.routed);
    add('the page is visible again', trace.visible);
    if (trace.busy) add(`main thread busy ${Math.round(trace.busy[1])} ms from here`, trace.busy[0]);
    add('front end has the link', trace.taken);
    add('dialpad shows the number', trace.shown);
    add('next frame painted', trace.painted);
    await sleep(300);
  }
  results.push({ label, link: median(times), runs: `${times.length}/${RUNS}`, steps });
}

const results = [];
const links = [];
const profiles = [];
const callee = CALLS ? startBaresip(baresipDir(CALLEE, 'sip-1100-dev', ';answermode=auto')) : null;
let chromium;
let shell;
try {
  let alice;
  if (CALLS) {
    await callee.waitLine(/useragent registered successfully/);
    await control('POST', 'sip/reset');
    await benchBaresip(results);

    chromium = await launchPuppeteer();
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    const bobWeb = await openSignedIn(await chromium.browser.createBrowserContext(), 'bob@acme.test');
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
    await autoAnswer(bobWeb);
    await benchPage('Chromium → Chromium', alice, '1002', results, bobWeb).catch((e) =>
      results.push({ label: `Chromium failed: ${e.message}` }),
    );
    await bobWeb.browserContext().close();
  }
  // Dial links reach the program only through the shell; the hosted web app gets none.

  const skip = shellSkipReason();
  if (skip) {
    results.push({ label: `shell: ${skip}` });
  } else {
    shell = await startShell();
    const bob = await signInShell(shell, 'bob@acme.test');
    await waitRegistered(1002);
    if (CALLS) {
      await autoAnswer(alice);
      await gotoDialpad(bob);
      await benchPage('shell → Chromium', bob, '1001', results, alice).catch((e) =>
        results.push({ label: `shell → Chromium failed: ${e.message}` }),
      );
    }
    if (LINKS) {
      // A link reaches the program as its desktop entry starts it: through the link handler.
      const handler = { bin: linkHandlerBinary() };
      await benchDialLink(
        'shell (link handler, as the desktop entry)',
        bob,
        (link) => runSecondInstance(shell, [link], handler),
        links,
      ).catch((e) => links.push({ label: `shell failed: ${e.message}`, runs: '' }));
      await benchDialLink('shell in the tray (link handler)', bob, (link) => runSecondInstance(shell, [link], handler), links, {
        fromTray: true,
      }).catch((e) => links.push({ label: `shell in the tray failed: ${e.message}`, runs: '' }));
      // The program itself started with the link (a terminal, a script), for comparison.
      await benchDialLink('shell (the program started with the link)', bob, (link) => runSecondInstance(shell, [link]), links).catch((e) =>
        links.push({ label: `shell (the program) failed: ${e.message}`, runs: '' }),
      );
    }
  }
} finally {
  callee?.stop();
  await shell?.stop().catch(() => undefined);
  await chromium?.close().catch(() => undefined);
}

const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : '—');
const ratio = (v, peer) => (Number.isFinite(v) && Number.isFinite(peer) && peer > 0 ? `${(v / peer).toFixed(1)}×` : '—');
const printSteps = (r) => {
  if (!r.steps) return;
  console.log(`  ${r.label}, step by step (median ms after the start, runs that saw it):`);
  const rows = Object.entries(r.steps)
    .map(([what, ts]) => [what, median(ts), ts.length])
    .sort((x, y) => x[1] - y[1]);
  for (const [what, t, n] of rows) console.log(`    ${ms(t).padStart(8)}  ${what}  (${n}/${RUNS})`);
};
const peer = results.find((r) => r.label === 'baresip → baresip');
if (CALLS)
  console.log(
    `\nCall set-up on loopback through the local edge (median of ${RUNS}; callees answer at once; ratio to baresip → baresip; the host's 1-minute load average as each caller's runs ended)`,
  );
if (CALLS) console.log('caller                         press → 200 OK   ratio   press → first audio packet   ratio   runs   load');
for (const r of CALLS ? results : [])
  console.log(
    `${r.label.padEnd(30)} ${ms(r.ok200).padStart(14)}   ${ratio(r.ok200, peer?.ok200).padStart(5)}   ${ms(r.rtp).padStart(26)}   ${ratio(r.rtp, peer?.rtp).padStart(5)}   ${(r.runs ?? '').padEnd(4)}   ${r.load ?? ''}`,
  );
for (const r of CALLS ? results : []) printSteps(r);
for (const r of eachRun) {
  console.log(`\n  ${r.label}, run ${r.run} (first audio packet ${ms(r.rtp)}):`);
  for (const [what, t] of Object.entries(r.steps).sort((x, y) => x[1] - y[1]))
    if (!/held #/.test(what)) console.log(`    ${ms(t).padStart(8)}  ${what}`);
}
const perCall = new Map();
for (const p of profiles) {
  for (const side of p.sides) {
    console.log(
      `\n  ${p.label}, run ${p.run}, ${side.label}: main-thread tasks of 8 ms or more from the press (start, length, functions most on the stack)`,
    );
    for (const line of side.tasks) console.log(`    ${line}`);
    console.log(`    the trace (press to its end): ${side.kinds}`);
    for (const [kind, rows] of [
      ['self', side.self],
      ['on the stack', side.total],
    ]) {
      const key = `${p.label}, ${side.label}, ${kind}`;
      const m = perCall.get(key) ?? new Map();
      perCall.set(key, m);
      for (const row of rows) {
        const [, ms, f] = /^(\S+) (.*)$/.exec(row);
        m.set(f, (m.get(f) ?? 0) + Number(ms) / profiles.length);
      }
    }
  }
}
// Over all the runs: what ran most from the press to the first audio packet, per call (ms).
for (const [key, m] of perCall) {
  console.log(`\n  ${key}, per call over ${profiles.length} runs:`);
  for (const [f, ms] of [...m.entries()]
    .filter(([f]) => !FRAMEWORK.test(`0 ${f}`))
    .sort((a, b) => b[1] - a[1])
    .slice(0, 40))
    console.log(`    ${ms.toFixed(1).padStart(7)}  ${f}`);
}
// No other program on this machine takes a dial link, so the figure stands beside its target.
const LINK_TARGET_MS = 150;
if (LINKS)
  console.log(
    `\nDial link → dialpad painted with the number, from another tab (median of ${RUNS}; ratio to the ${LINK_TARGET_MS} ms target)`,
  );
for (const r of links)
  console.log(`${r.label.padEnd(48)} ${ms(r.link).padStart(10)}   ${ratio(r.link, LINK_TARGET_MS).padStart(5)}   ${r.runs}`);
for (const r of links) printSteps(r);
process.exit(0);
