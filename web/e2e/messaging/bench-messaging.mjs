// Benchmark driver of the messaging screens in the real shell (bench/messaging-lists.sh and
// bench/messaging-burst.sh), each figure beside its smaller size or its quieter case, in one run.
//   BENCH_PART=lists: scrolling the inbox and a thread with every page loaded, at BENCH_SIZES
//     (default 100,10000) conversations and messages; opening a conversation of 60 (the fixture's)
//     and of 1,000 messages, newest message shown.
//   BENCH_PART=burst: 500 inbound texts over the socket in 0.5 s and in 10 s with a conversation
//     open, and 500 in 10 s at the inbox with 9,500 rows (380 pages) loaded beside the same with its
//     first page only: texts lost, the page's requests, longest main-thread task, settled after the last.
// Main-thread figures come from DevTools tracing of the renderer; the load average is printed with
// each size because the machine may be shared.
import { byLabel, byTestId, control, signInShell } from './support.mjs';
import { startShell } from '../lib/shell.mjs';
import {
  droppedFrames,
  heapMiB,
  installRequestCounter,
  loadAverage,
  median,
  pct,
  requestCounts,
  scrollStretch,
  sleep,
  startTrace,
} from '../lib/benchTools.mjs';

const PART = process.env.BENCH_PART || 'lists';
const SIZES = (process.env.BENCH_SIZES || '100,10000').split(',').map(Number);
const SCROLL_MS = Number(process.env.BENCH_SCROLL_MS || 5000);
const PRELOAD_MS = Number(process.env.BENCH_PRELOAD_MS || 240000);
const OPEN_RUNS = Number(process.env.BENCH_OPEN_RUNS || 3);
const BURST = Number(process.env.BENCH_BURST || 500);
const STRETCH_PX = 3000;
const SPEED_PX_PER_MS = 3;
const MARIA = '+15125550123:+15125550100';
const ORG = 'org_acme';

const fmt = (v, d = 0) => (Number.isFinite(v) ? v.toFixed(d) : '—');
const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}×` : '—');
const log = (s) => process.stderr.write(`${s}\n`);

/** The longest tasks' biggest parts (and, profiled, their functions), to stderr. */
function logLongest(what, t) {
  log(`${what}: longest tasks: ${t.longestParts.join(' | ')}`);
  for (const f of t.longestFunctions ?? [])
    log(`${what}: ${f.task.toFixed(0)} ms task\n  self: ${f.self.join('\n        ')}\n  total: ${f.total.join('\n         ')}`);
}

async function fixture(sizes) {
  const r = await control('POST', 'fixture', sizes);
  if (r.status !== 200) throw new Error(`fixture ${JSON.stringify(sizes)}: ${r.status} ${JSON.stringify(r.body)}`);
}

async function signedIn(shell) {
  // a reload at a conversation's own route would show that screen without the tabs
  await shell.page.evaluate(() => history.replaceState(null, '', '/')).catch(() => undefined);
  const page = await signInShell(shell, 'alice@acme.test');
  const cdp = await page.target().createCDPSession();
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  await page.evaluate(installRequestCounter);
  return { page, cdp };
}

async function openInbox(page) {
  await page.click(byTestId('tab-messages'));
  await page.waitForSelector('[role="tab"][aria-label="SMS"]', { visible: true, timeout: 20000 }).catch(() => undefined);
  if (await page.$('[role="tab"][aria-label="SMS"]')) await page.click('[role="tab"][aria-label="SMS"]');
  await page.waitForSelector(byTestId('conversation-list'), { visible: true, timeout: 60000 });
}

async function openThread(page, id) {
  await page.waitForSelector(byTestId(`conversation-row-${id}`), { visible: true, timeout: 30000 });
  await page.click(byTestId(`conversation-row-${id}`));
  await page.waitForSelector(byTestId('message-list'), { visible: true, timeout: 30000 });
}

async function backToInbox(page) {
  while (await page.$(byTestId('message-composer'))) {
    await page.click(byLabel('Go back'));
    await sleep(300);
  }
  await page.waitForSelector(byTestId('conversation-list'), { visible: true, timeout: 20000 });
}

/**
 * Loads every page of a list by scrolling to its far end (the bottom of the inbox, the top of a
 * thread) until no further page comes for 3 s; answers the pages the page asked for.
 */
async function loadAllPages(page, testId, bottomUp, kind) {
  const end = Date.now() + PRELOAD_MS;
  const before = (await requestCounts(page))[kind];
  let lastGrowth = Date.now();
  let lastHeight = 0;
  while (Date.now() < end && Date.now() - lastGrowth < 3000) {
    const h = await page.evaluate(
      (id, up) => {
        const box = document.querySelector(`[data-testid="${id}"]`);
        let el = box;
        while (el && !(/(auto|scroll)/.test(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight))
          el = el.firstElementChild;
        if (!el) return 0;
        // a small move away first, so the list sees the reader move towards its end
        el.scrollTop = up ? -(el.scrollHeight - el.clientHeight) + 200 : el.scrollHeight - el.clientHeight - 200;
        return new Promise((resolve) =>
          requestAnimationFrame(() => {
            el.scrollTop = up ? -(el.scrollHeight - el.clientHeight) : el.scrollHeight;
            resolve(el.scrollHeight);
          }),
        );
      },
      testId,
      bottomUp,
    );
    if (h > lastHeight + 1) {
      lastHeight = h;
      lastGrowth = Date.now();
    }
    await sleep(150);
  }
  return (await requestCounts(page))[kind] - before;
}

async function scrollFigures(page, cdp, testId, bottomUp) {
  const trace = startTrace(cdp);
  const r = await page.evaluate(scrollStretch, testId, SCROLL_MS, STRETCH_PX, SPEED_PX_PER_MS, bottomUp);
  const t = await trace.stop();
  logLongest(testId, t);
  const secs = SCROLL_MS / 1000;
  return {
    dropped: droppedFrames(r.frames),
    p95: pct(r.frames, 95),
    longTasks: r.longTasks.length,
    longest: t.longest,
    over100: t.over100,
    busy: t.busy / secs,
    script: t.script / secs,
    style: t.style / secs,
    layout: t.layout / secs,
    paint: t.paint / secs,
    rows: r.rows,
    span: r.span,
  };
}

/** Clicks a row and waits until the newest message's bubble is wholly in the thread's view. */
async function timeOpen(page, cdp, newestId) {
  const trace = startTrace(cdp);
  const t0 = await page.evaluate(() => performance.now());
  await page.click(byTestId(`conversation-row-${MARIA}`));
  await page.waitForFunction(
    (id) => {
      const list = document.querySelector('[data-testid="message-list"]');
      const b = document.querySelector(`[data-testid="msg-${id}"]`);
      if (!list || !b) return false;
      const r = list.getBoundingClientRect();
      const x = b.getBoundingClientRect();
      const style = getComputedStyle(list);
      return x.height > 0 && x.top >= r.top - 1 && x.bottom <= r.bottom + 1 && style.opacity !== '0' && style.visibility !== 'hidden';
    },
    { polling: 'raf', timeout: 60000 },
    newestId,
  );
  const ms = (await page.evaluate(() => performance.now())) - t0;
  await sleep(500);
  const t = await trace.stop();
  logLongest(`open ${newestId}`, t);
  return { ms, longest: t.longest, script: t.script, layout: t.layout + t.style, paint: t.paint };
}

async function partLists(shell) {
  const res = { inbox: {}, thread: {}, open: {}, loads: {} };
  for (const size of process.env.BENCH_OPEN_ONLY === '1' ? [] : SIZES) {
    await fixture({ conversations: size, messages: size });
    const { page, cdp } = await signedIn(shell);
    res.loads[size] = loadAverage();
    await openInbox(page);
    await sleep(1500);
    const listPages = 1 + (await loadAllPages(page, 'conversation-list', false, 'lists'));
    await sleep(1500);
    res.inbox[size] = { ...(await scrollFigures(page, cdp, 'conversation-list', false)), pages: listPages };
    log(`inbox ${size}: ${JSON.stringify(res.inbox[size])}`);
    await page.evaluate(() => {
      const el = document.querySelector('[data-testid="conversation-list"]');
      if (el) el.scrollTop = 0;
    });
    await sleep(500);
    await openThread(page, MARIA);
    await sleep(1500);
    const threadPages = 1 + (await loadAllPages(page, 'message-list', true, 'threads'));
    await sleep(1500);
    res.thread[size] = { ...(await scrollFigures(page, cdp, 'message-list', true)), pages: threadPages };
    log(`thread ${size}: ${JSON.stringify(res.thread[size])}`);
    await cdp.detach();
  }
  // Opening: a cold start of the page each time (nothing of the thread cached).
  for (const n of [60, 1000]) {
    await fixture({ messages: n });
    const { page, cdp } = await signedIn(shell);
    const runs = [];
    for (let i = 0; i < OPEN_RUNS; i++) {
      if (i > 0) {
        await page.evaluate(() => history.replaceState(null, '', '/'));
        await page.reload();
        await page.waitForSelector(byTestId('tab-messages'), { visible: true, timeout: 30000 });
      }
      await openInbox(page);
      await page.waitForSelector(byTestId(`conversation-row-${MARIA}`), { visible: true, timeout: 30000 });
      await sleep(1000);
      runs.push(await timeOpen(page, cdp, `m_0_${n - 1}`));
    }
    res.open[n] = {
      ms: median(runs.map((r) => r.ms)),
      runs: runs.map((r) => Math.round(r.ms)).join(' / '),
      longest: Math.max(...runs.map((r) => r.longest)),
      script: median(runs.map((r) => r.script)),
      layout: median(runs.map((r) => r.layout)),
    };
    res.loads[`open ${n}`] = loadAverage();
    log(`open ${n}: ${JSON.stringify(res.open[n])}`);
    await cdp.detach();
  }
  return res;
}

function printLists(res) {
  const [small, big] = [SIZES[0], SIZES.at(-1)];
  console.log(
    `\nMessaging lists in the real shell: ${SCROLL_MS / 1000} s of scrolling the same ${STRETCH_PX} px stretch at ${SPEED_PX_PER_MS * 1000} px/s, every page loaded first`,
  );
  console.log(
    `load average (1 min) at each size: ${Object.entries(res.loads)
      .map(([k, v]) => `${k}: ${v}`)
      .join(', ')}`,
  );
  console.log('targets at the bigger size: p95 frame ≤ 33 ms, no long task over 100 ms, each within 1.2× of the smaller size');
  const FIG = [
    ['pages loaded', 'pages'],
    ['dropped frames', 'dropped'],
    ['p95 frame (ms)', 'p95', 1],
    ['long tasks (> 50 ms)', 'longTasks'],
    ['longest main-thread task (ms)', 'longest'],
    ['tasks over 100 ms', 'over100'],
    ['main thread busy (ms per s)', 'busy'],
    ['  script', 'script'],
    ['  style', 'style'],
    ['  layout', 'layout'],
    ['  paint', 'paint'],
    ['rows in the page at the end', 'rows'],
  ];
  for (const [name, key] of [
    ['inbox', 'inbox'],
    ['thread', 'thread'],
  ]) {
    const a = res[key][small] ?? {};
    const b = res[key][big] ?? {};
    console.log(`\n${name} (${small} and ${big} ${key === 'inbox' ? 'conversations' : 'messages'})`);
    console.log(`  ${'figure'.padEnd(36)} ${String(small).padStart(9)} ${String(big).padStart(9)}   ratio`);
    for (const [label, k, d] of FIG)
      console.log(`  ${label.padEnd(36)} ${fmt(a[k], d).padStart(9)} ${fmt(b[k], d).padStart(9)}   ${ratio(b[k], a[k])}`);
  }
  const a = res.open[60] ?? {};
  const b = res.open[1000] ?? {};
  console.log(
    `\nopen a conversation → newest message shown (median of ${OPEN_RUNS} cold opens; target ≤ 300 ms at 1,000, within 1.2× of the small one)`,
  );
  console.log(`  ${'figure'.padEnd(36)} ${'60'.padStart(9)} ${'1000'.padStart(9)}   ratio`);
  for (const [label, k] of [
    ['newest shown (ms)', 'ms'],
    ['longest task (ms)', 'longest'],
    ['script (ms)', 'script'],
    ['style and layout (ms)', 'layout'],
  ]) {
    console.log(`  ${label.padEnd(36)} ${fmt(a[k]).padStart(9)} ${fmt(b[k]).padStart(9)}   ${ratio(b[k], a[k])}`);
  }
  console.log(`  runs (ms): 60: ${a.runs ?? '—'}; 1000: ${b.runs ?? '—'}`);
}

// ---------------------------------------------------------------------------
// Bursts

/** Sends `n` inbound texts over `ms`, text i to targets[i % targets.length]; answers when the last was sent. */
async function burst(targets, n, ms, tag) {
  const started = Date.now();
  const pending = [];
  for (let i = 0; i < n; i++) {
    const due = started + (ms * i) / n;
    const wait = due - Date.now();
    if (wait > 2) await sleep(wait);
    pending.push(control('POST', 'sms/inbound', { conversationId: targets[i % targets.length], body: `${tag} ${i + 1}` }));
  }
  const answers = await Promise.all(pending);
  const failed = answers.filter((a) => a.status !== 200).length;
  if (failed) throw new Error(`${failed} texts were not taken by the stack`);
  return Date.now();
}

/** The last text each target got, by target. */
function lastTexts(targets, n, tag) {
  const out = new Map();
  for (let i = 0; i < n; i++) out.set(targets[i % targets.length], `${tag} ${i + 1}`);
  return out;
}

/**
 * In the page: the inbox rows from its top, scrolling down until `want` rows were seen, or the end
 * stayed the end for 3 s (the next pages load there).
 */
function inboxRowsFromTop(want) {
  return new Promise((resolve) => {
    const el = document.querySelector('[data-testid="conversation-list"]');
    if (!el) return resolve([]);
    const seen = new Map();
    let atEndSince = null;
    let height = 0;
    el.scrollTop = 0;
    const step = () => {
      for (const r of el.querySelectorAll('[data-testid^="conversation-row-"]'))
        seen.set(r.getAttribute('data-testid').slice(17), r.getAttribute('aria-label') ?? '');
      const atEnd = el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
      if (!atEnd || el.scrollHeight !== height) atEndSince = null;
      else atEndSince ??= performance.now();
      height = el.scrollHeight;
      if (seen.size >= want || (atEndSince !== null && performance.now() - atEndSince > 3000)) {
        el.scrollTop = 0;
        return resolve([...seen.entries()]);
      }
      el.scrollTop += el.clientHeight * 0.8;
      setTimeout(() => requestAnimationFrame(step), 120);
    };
    requestAnimationFrame(step);
  });
}

/**
 * In the page: the texts of the open thread's bubbles, scrolling up from the newest until `want`
 * were seen, or the top stayed the top for 3 s (older pages that the texts pushed back load there).
 */
function threadTextsFromNewest(want, tag) {
  return new Promise((resolve) => {
    const el = document.querySelector('[data-testid="message-list"]');
    if (!el) return resolve([]);
    const seen = new Set();
    let atTopSince = null;
    let height = 0;
    el.scrollTop = 0;
    const step = () => {
      for (const b of el.querySelectorAll('[data-testid^="msg-"]')) {
        const m = b.innerText.match(new RegExp(`${tag} \\d+`));
        if (m) seen.add(m[0]);
      }
      const top = el.scrollHeight - el.clientHeight;
      const atTop = -el.scrollTop >= top - 1;
      if (!atTop || el.scrollHeight !== height) atTopSince = null;
      else atTopSince ??= performance.now();
      height = el.scrollHeight;
      if (seen.size >= want || (atTopSince !== null && performance.now() - atTopSince > 3000)) {
        el.scrollTop = 0;
        return resolve([...seen]);
      }
      el.scrollTop -= el.clientHeight * 0.8;
      setTimeout(() => requestAnimationFrame(step), 150);
    };
    requestAnimationFrame(step);
  });
}

async function targetsOf(count, skip = 0) {
  const r = await control('GET', 'state/threads');
  const ids = (r.body?.threads ?? []).filter((t) => t.orgId === ORG && !t.deleted).map((t) => t.id);
  return ids.slice(skip, skip + count);
}

/**
 * One burst: n texts over ms, to `targets`, with the thread of `open` on screen (or the inbox).
 * Settled: the screen shows the last text of the burst's last target, the thread its last text,
 * and the page has had no request in flight for 500 ms.
 */
async function runBurst(page, cdp, { targets, n, ms, tag, open }) {
  const last = lastTexts(targets, n, tag);
  const before = await requestCounts(page);
  const heap0 = await heapMiB(cdp);
  const trace = startTrace(cdp);
  const t0 = Date.now();
  const sentAt = await burst(targets, n, ms, tag);
  const openLast = open ? last.get(open) : null;
  const finalTarget = targets[(n - 1) % targets.length];
  let settledAt = null;
  const deadline = sentAt + 60000;
  while (Date.now() < deadline) {
    const s = await page.evaluate(
      (openText, lastText) => {
        const c = window.__benchRequests;
        const quiet = c.inFlight === 0 && performance.now() - c.lastAt > 500;
        const thread = document.querySelector('[data-testid="message-list"]');
        const threadOk = !openText || (!!thread && thread.innerText.includes(openText));
        const rowsOk =
          !!lastText &&
          [...document.querySelectorAll('[data-testid^="conversation-row-"]')].some((r) =>
            (r.getAttribute('aria-label') ?? '').includes(lastText),
          );
        return { quiet, threadOk, rowsOk, quietFor: performance.now() - c.lastAt };
      },
      openLast,
      open ? null : last.get(finalTarget),
    );
    if (s.threadOk && (open || s.rowsOk) && s.quiet) {
      settledAt = Date.now() - Math.min(s.quietFor, 500);
      break;
    }
    await sleep(50);
  }
  const t = await trace.stop();
  logLongest(tag, t);
  const after = await requestCounts(page);
  const heap1 = await heapMiB(cdp);
  // what the screens show afterwards: every text of the open thread, every target's last text
  let lostThread = 0;
  if (open) {
    const want = [...Array(n).keys()].filter((i) => targets[i % targets.length] === open).map((i) => `${tag} ${i + 1}`);
    const seen = new Set(await page.evaluate(threadTextsFromNewest, want.length, tag));
    lostThread = want.filter((w) => !seen.has(w)).length;
    await backToInbox(page);
  }
  await sleep(500);
  const rows = new Map(await page.evaluate(inboxRowsFromTop, targets.length + 5));
  let lostRows = 0;
  for (const [id, text] of last) if (!(rows.get(id) ?? '').includes(text)) lostRows += 1;
  return {
    sendMs: sentAt - t0,
    settled: settledAt === null ? NaN : settledAt - sentAt,
    lost: lostThread + lostRows,
    lostThread,
    lostRows,
    requests: after.started - before.started,
    lists: after.lists - before.lists,
    threads: after.threads - before.threads,
    reads: after.reads - before.reads,
    aborted: after.aborted - before.aborted,
    longest: t.longest,
    over100: t.over100,
    heap0,
    heap1,
  };
}

async function partBurst(shell) {
  const res = { runs: {}, loads: {} };
  // A conversation open, a small inbox: 0.5 s and 10 s.
  for (const [name, ms] of [
    ['0.5 s', 500],
    ['10 s', 10000],
  ]) {
    await fixture({ conversations: 200 });
    const { page, cdp } = await signedIn(shell);
    res.loads[name] = loadAverage();
    await openInbox(page);
    await openThread(page, MARIA);
    await sleep(2000);
    const others = (await targetsOf(100)).filter((id) => id !== MARIA);
    // 100 targets, every fifth the open conversation
    const spread = [];
    for (let i = 0; i < 100; i++) spread.push(i % 5 === 0 ? MARIA : others[i % others.length]);
    res.runs[`open, ${name}`] = await runBurst(page, cdp, { targets: spread, n: BURST, ms, tag: `B${ms}`, open: MARIA });
    log(`burst open ${name}: ${JSON.stringify(res.runs[`open, ${name}`])}`);
    await cdp.detach();
  }
  // The inbox with its first page only, then with 380 pages loaded: 500 texts in 10 s to 100
  // conversations spread over the loaded rows.
  for (const [name, pages] of [
    ['first page', 1],
    ['380 pages', 380],
  ]) {
    await fixture({ conversations: 10000 });
    const { page, cdp } = await signedIn(shell);
    res.loads[name] = loadAverage();
    await openInbox(page);
    await sleep(2000);
    let loaded = 1;
    if (pages > 1) {
      const end = Date.now() + PRELOAD_MS;
      while (loaded < pages && Date.now() < end) {
        loaded = (await requestCounts(page)).lists;
        await page.evaluate(() => {
          const el = document.querySelector('[data-testid="conversation-list"]');
          if (el) el.scrollTop = el.scrollHeight;
        });
        await sleep(120);
      }
      loaded = (await requestCounts(page)).lists;
      await page.evaluate(() => {
        const el = document.querySelector('[data-testid="conversation-list"]');
        if (el) el.scrollTop = 0;
      });
      await sleep(3000);
    }
    const all = await targetsOf(9500);
    const targets = [];
    for (let i = 0; i < 100; i++) targets.push(all[Math.floor((i * (Math.min(all.length, loaded * 25) - 1)) / 99)]);
    const r = await runBurst(page, cdp, { targets, n: BURST, ms: 10000, tag: `P${pages}`, open: null });
    res.runs[`inbox, ${name}`] = { ...r, pages: loaded };
    log(`burst inbox ${name}: ${JSON.stringify(res.runs[`inbox, ${name}`])}`);
    await cdp.detach();
  }
  return res;
}

function printBurst(res) {
  console.log(
    `\n${BURST} inbound texts over the socket in the real shell (targets: lost none, longest task ≤ 100 ms, settled ≤ 2 s after the last)`,
  );
  console.log(
    `load average (1 min) at each case: ${Object.entries(res.loads)
      .map(([k, v]) => `${k}: ${v}`)
      .join(', ')}`,
  );
  const names = Object.keys(res.runs);
  const FIG = [
    ['pages loaded in the inbox', 'pages'],
    ['texts lost (thread + inbox rows)', 'lost'],
    ['settled after the last (ms)', 'settled'],
    ['longest main-thread task (ms)', 'longest'],
    ['tasks over 100 ms', 'over100'],
    ['requests by the page', 'requests'],
    ['  list pages', 'lists'],
    ['  thread pages', 'threads'],
    ['  read marks', 'reads'],
    ['  aborted', 'aborted'],
    ['JS heap before (MiB)', 'heap0', 1],
    ['JS heap after (MiB)', 'heap1', 1],
  ];
  console.log(`  ${'figure'.padEnd(34)} ${names.map((n) => n.padStart(18)).join(' ')}`);
  for (const [label, k, d] of FIG) console.log(`  ${label.padEnd(34)} ${names.map((n) => fmt(res.runs[n][k], d).padStart(18)).join(' ')}`);
  const r = (a, b, k) => ratio(res.runs[a]?.[k], res.runs[b]?.[k]);
  console.log(
    `  ratios: 0.5 s to 10 s — settled ${r('open, 0.5 s', 'open, 10 s', 'settled')}, longest task ${r('open, 0.5 s', 'open, 10 s', 'longest')}; 380 pages to the first page — settled ${r('inbox, 380 pages', 'inbox, first page', 'settled')}, longest task ${r('inbox, 380 pages', 'inbox, first page', 'longest')}, requests ${r('inbox, 380 pages', 'inbox, first page', 'requests')}`,
  );
}

let shell;
try {
  shell = await startShell();
  if (PART === 'lists') printLists(await partLists(shell));
  else if (PART === 'burst') printBurst(await partBurst(shell));
  else throw new Error(`BENCH_PART ${PART}?`);
} finally {
  await shell?.stop().catch(() => undefined);
  await control('POST', 'reset').catch(() => undefined);
}
process.exit(0);
