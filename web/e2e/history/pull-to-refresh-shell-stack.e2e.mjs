// Pull-to-refresh in its desktop form, on the Recents list (every list shares the component): a
// wheel pull past the top and the reload shortcut inside the list re-read the history, show the
// refresh indicator while they run, and the shortcut never reloads the page. In Debian's Chromium
// and in the real shell, against the local stack: the service's "degraded" switch makes the
// re-read visible as the list's notice.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { openSignedIn, signInShell } from '../calls/support.mjs';
import { launchPuppeteer } from '../lib/chromium.mjs';
import { reloadShortcutInList, wheelPull } from '../lib/pullToRefresh.mjs';
import { shellSkipReason, startShell } from '../lib/shell.mjs';
import { control, received, waitFor } from '../session/support.mjs';
import { openRecents } from './support.mjs';

const NOTICE = "Showing cached call history \u2014 we can't reach your phone system right now.";
const ROW = '[data-testid^="recent-cdr_"]';
const HISTORY = '/v2/portal/vorn/my/cdrs';

/** Notes in the page whether the refresh indicator was ever shown on screen, with its label. */
function watchIndicator() {
  window.__orvikRefreshSeen = [];
  new MutationObserver(() => {
    const el = document.querySelector('[data-testid="pull-to-refresh-indicator"][aria-label="Refreshing"]');
    const box = el?.getBoundingClientRect();
    if (box && box.width > 0 && box.height > 0 && !window.__orvikRefreshSeen.length) window.__orvikRefreshSeen.push(box.width);
  }).observe(document.body, { subtree: true, childList: true, attributes: true });
}

const noticeShown = (page) => page.evaluate((t) => document.body.innerText.includes(t), NOTICE);
const historyReads = async (since) => (await received(HISTORY, since)).requests.filter((r) => r.method === 'GET').length;

/** One refresh, made visible: the history is answered late and degraded, so the notice appears. */
async function refreshShowsNotice(page, refresh) {
  await control('POST', 'cdrs', { degraded: true });
  await control('POST', 'delays', { path: 'vorn/my/cdrs', method: 'GET', ms: 1200 });
  await page.evaluate(watchIndicator);
  const since = (await received('__none__')).lastSeq;
  assert.equal(await noticeShown(page), false);
  const leftToBrowser = await refresh();
  await waitFor(() => noticeShown(page), { what: 'the degraded notice after the refresh' });
  assert.equal(await historyReads(since), 1, 'one re-read of the history');
  assert.deepEqual(await page.evaluate(() => window.__orvikRefreshSeen.length), 1, 'the refresh indicator was on screen');
  await control('POST', 'cdrs', { degraded: false });
  return leftToBrowser;
}

async function checkList(page, name) {
  await page.evaluate(() => {
    window.__orvikSamePage = true;
  });
  await refreshShowsNotice(page, () => wheelPull(page, ROW));
  // Back to the plain list for the next refresh.
  await wheelPull(page, ROW);
  await waitFor(async () => !(await noticeShown(page)), { what: 'the notice gone after a plain refresh' });

  const leftToBrowser = await refreshShowsNotice(page, () => reloadShortcutInList(page, ROW, 'F5'));
  assert.equal(leftToBrowser, false, `${name}: F5 inside the list is the list's, not a page reload`);
  assert.equal(await reloadShortcutInList(page, ROW, 'r', 'Control'), false, `${name}: Ctrl+R inside the list is the list's too`);
  await waitFor(async () => !(await noticeShown(page)), { what: 'the notice gone after Ctrl+R' });
  assert.equal(await page.evaluate(() => window.__orvikSamePage), true, `${name}: the page was never reloaded`);
}

let chromium;
let shell;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
});

after(async () => {
  await control('POST', 'cdrs', { degraded: false }).catch(() => undefined);
  await control('DELETE', 'faults').catch(() => undefined);
  await shell?.stop();
  await chromium?.close();
});

describe('pull-to-refresh in Chromium', () => {
  it('a wheel pull and the reload shortcut inside Recents re-read it with the indicator up; the page stays', async () => {
    chromium = await launchPuppeteer();
    const page = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    await openRecents(page);
    await checkList(page, 'Chromium');
  });
});

describe('pull-to-refresh in the shell', { skip: shellSkipReason() ?? false }, () => {
  it("the same with the shell's mouse wheel and keyboard", async () => {
    shell = await startShell();
    const page = await signInShell(shell, 'alice@acme.test');
    await openRecents(page);
    await checkList(page, 'shell');
  });
});
