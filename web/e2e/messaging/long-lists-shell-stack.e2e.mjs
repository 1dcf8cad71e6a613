// The inbox with many pages loaded, in the real shell against the local stack (a generated
// organisation of a few hundred conversations, far smaller than the benchmarks'): a burst of texts
// to conversations all over the loaded inbox shows every text, each conversation at the top with
// its last text, and the loaded rows stay; then a long thread read back page by page, left with
// "Scroll to newest message", follows the next text at once.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  MARIA,
  byTestId,
  control,
  inbound,
  lastSeq,
  openInbox,
  received,
  signInShell,
  threadApiPath,
  threadView,
  waitFor,
  wheelThreadUp,
} from './support.mjs';

const skip = shellSkipReason();
const CONVERSATIONS = 300;
/** Maria's conversation: twelve pages of messages, m_0_0 the oldest. */
const MESSAGES = 600;
let shell;
let page;

/** In the page: the inbox rows from the top down (id and label), scrolling until `want` were seen or the end. */
function inboxRows(want) {
  return new Promise((resolve) => {
    const el = document.querySelector('[data-testid="conversation-list"]');
    const seen = new Map();
    el.scrollTop = 0;
    const step = () => {
      for (const r of el.querySelectorAll('[data-testid^="conversation-row-"]'))
        seen.set(r.getAttribute('data-testid').slice(17), r.getAttribute('aria-label') ?? '');
      if (seen.size >= want || el.scrollTop + el.clientHeight >= el.scrollHeight - 1) {
        el.scrollTop = 0;
        return resolve([...seen.entries()]);
      }
      el.scrollTop += el.clientHeight * 0.8;
      setTimeout(() => requestAnimationFrame(step), 100);
    };
    requestAnimationFrame(step);
  });
}

/**
 * Scrolls the inbox to its end until the service has no further page (`total` rows, the first page
 * perhaps asked for before `since`); answers the pages asked for.
 */
async function loadWholeInbox(since, total) {
  const pages = async () =>
    (await received('/v2/portal/messages/conversations', since)).requests.filter(
      (r) => r.method === 'GET' && r.path === '/v2/portal/messages/conversations',
    ).length;
  let last = -1;
  await waitFor(
    async () => {
      await page.evaluate(() => {
        const el = document.querySelector('[data-testid="conversation-list"]');
        el.scrollTop = el.scrollHeight;
      });
      const n = await pages();
      const done = n === last && !(await page.$('[data-testid="conversation-list"] [role="progressbar"]'));
      last = n;
      return done && n >= Math.ceil(total / 25) - 1;
    },
    { interval: 700, timeout: 90000, what: 'every page of the inbox to load' },
  );
  return last;
}

/** In the page: scrolls the inbox down until the row of `id` is drawn, then brings it into view. */
function showInboxRow(id) {
  return new Promise((resolve) => {
    const el = document.querySelector('[data-testid="conversation-list"]');
    const sel = `[data-testid="conversation-row-${id}"]`;
    el.scrollTop = 0;
    const step = () => {
      const row = el.querySelector(sel);
      if (row) {
        row.scrollIntoView({ block: 'center' });
        return resolve(true);
      }
      if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) return resolve(false);
      el.scrollTop += el.clientHeight * 0.8;
      setTimeout(() => requestAnimationFrame(step), 100);
    };
    requestAnimationFrame(step);
  });
}

/** The lowest index n of the drawn messages m_0_n of Maria's thread. */
const oldestDrawn = async () => Math.min(...(await threadView(page)).ids.filter((i) => /^m_0_\d+$/.test(i)).map((i) => Number(i.slice(4))));

describe('long lists in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    const r = await control('POST', 'fixture', { conversations: CONVERSATIONS, messages: MESSAGES });
    assert.equal(r.status, 200);
    shell = await startShell({ home: makeShellHome() });
    page = await signInShell(shell, 'alice@acme.test');
  });

  after(async () => {
    await shell?.stop();
    await control('POST', 'reset');
  });

  it('shows every text of a burst in an inbox with all its pages loaded, and keeps the loaded rows', async () => {
    await openInbox(page);
    const since = await lastSeq();
    const threads = (await control('GET', 'state/threads')).body.threads.filter((t) => t.orgId === 'org_acme' && !t.deleted);
    const pages = await loadWholeInbox(since, threads.length);
    const before = new Map(await page.evaluate(inboxRows, threads.length + 5));
    assert.ok(before.size >= 0.9 * CONVERSATIONS, `the whole inbox is loaded (${before.size} rows after ${pages} pages)`);
    const rows = [...before.keys()];

    // 120 texts to 40 conversations from all over the list, the last one to each its own
    const targets = Array.from({ length: 40 }, (_, i) => rows[Math.floor(((i + 1) * (rows.length - 1)) / 40)]);
    const last = new Map();
    await Promise.all(
      Array.from({ length: 120 }, (_, i) => {
        const id = targets[i % targets.length];
        last.set(id, `Burst text ${i + 1}`);
        return new Promise((r) => setTimeout(r, i * 8)).then(() => inbound(id, `Burst text ${i + 1}`));
      }),
    );

    let shown;
    await waitFor(
      async () => {
        shown = new Map(await page.evaluate(inboxRows, targets.length));
        return [...last].every(([id, text]) => (shown.get(id) ?? '').includes(text));
      },
      { interval: 500, timeout: 60000, what: 'every text of the burst in the inbox' },
    );
    // the texted conversations are the top of the list, each once
    const top = [...shown.keys()].slice(0, targets.length);
    assert.deepEqual(new Set(top), new Set(targets));
    // and the rows loaded before are all still there, none twice
    const afterRows = await page.evaluate(inboxRows, threads.length + 5);
    assert.equal(new Set(afterRows.map(([id]) => id)).size, afterRows.length, 'no row twice');
    assert.ok(afterRows.length >= before.size, `the loaded rows stay (${afterRows.length} of ${before.size})`);
  });
  it('pages back through a long thread after the burst, returns to the newest with the button and shows the next text at once', async () => {
    const since = await lastSeq();
    assert.ok(await page.evaluate(showInboxRow, MARIA), "Maria's conversation is in the inbox");
    await page.click(byTestId(`conversation-row-${MARIA}`));
    await page.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
    await waitFor(async () => (await threadView(page))?.ids.includes(`m_0_${MESSAGES - 1}`), {
      timeout: 30000,
      what: 'the newest message',
    });

    // read back with the mouse wheel until the third page is drawn: two older pages loaded
    await wheelThreadUp(page, async () => (await oldestDrawn()) < MESSAGES - 100, {
      what: 'older pages to load while scrolling up',
    }).catch(async (e) => {
      const v = await threadView(page);
      throw new Error(`${e.message} (${v.fromBottom} px up, oldest drawn m_0_${await oldestDrawn()})`);
    });
    const older = (await received(threadApiPath(MARIA), since)).requests.filter((r) => r.method === 'GET' && /before/i.test(r.query));
    assert.ok(older.length >= 2, 'older pages asked for');

    await page.click('[aria-label^="Scroll to newest message"]');
    await waitFor(
      async () => {
        const v = await threadView(page);
        return v.fromBottom <= 1 && v.ids.includes(`m_0_${MESSAGES - 1}`);
      },
      { timeout: 30000, what: 'the newest message in view' },
    );

    const text = 'A text after reading back';
    await inbound(MARIA, text);
    await waitFor(
      async () => {
        const v = await threadView(page, text);
        return v.inView && v.fromBottom <= 1;
      },
      { timeout: 30000, what: 'the new text in view' },
    );
  });
});
