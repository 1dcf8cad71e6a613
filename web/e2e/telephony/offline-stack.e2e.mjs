// The network going away and coming back, in Debian's Chromium against the local stack: the namespace's
// network links are taken down (the web view calls itself offline while the stack on loopback still
// answers) and brought back, three times. The offline banner and the line go together: the line never says
// "connected" under "No internet connection", the edge's binding follows the line, and both come back.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { netFaultSkipReason, takeNetworkDown } from '../lib/netfault.mjs';
import { APP_URL, signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import { control, instanceIdOf, waitBinding, waitFor, waitLineState } from './support.mjs';

const CONNECTED = /phone connected$/;

/** Installed before the app loads: samples what the banner and the Calls tab say together. */
function recordBannerAndLine() {
  window.__orvikStep = [];
  setInterval(() => {
    const banner = !!document.querySelector('[data-testid="offline-banner"]');
    const label = document.querySelector('[data-testid="tab-calls"]')?.getAttribute('aria-label') ?? '';
    window.__orvikStep.push({ at: Date.now(), banner, connected: / phone connected$/.test(label) });
  }, 50);
}

const shows = (page) =>
  page.evaluate(() => {
    const label = document.querySelector('[data-testid="tab-calls"]')?.getAttribute('aria-label') ?? '';
    return { banner: !!document.querySelector('[data-testid="offline-banner"]'), connected: / phone connected$/.test(label) };
  });

/** The longest time the banner and a connected line were both on screen. */
const longestDisagreement = (page) =>
  page.evaluate(() => {
    let longest = 0;
    let since = null;
    for (const s of window.__orvikStep) {
      if (s.banner && s.connected) since ??= s.at;
      else if (since !== null) {
        longest = Math.max(longest, s.at - since);
        since = null;
      }
    }
    return longest;
  });

let chromium;
let down = null;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
});

after(async () => {
  down?.restore();
  await chromium?.close();
});

describe('the network down and back', { skip: netFaultSkipReason() ?? false }, () => {
  it('three times: the banner and the line go down together and come back together, and the edge agrees', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(recordBannerAndLine);
    await page.goto(`${APP_URL}/`);
    await waitForText(page, 'Get started', 30000);
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page, 30000);
    await waitLineState(page, CONNECTED);
    const instance = await instanceIdOf(page);
    await waitBinding(1001, true, 10000, instance);

    for (let round = 1; round <= 3; round++) {
      down = takeNetworkDown();
      try {
        await waitFor(
          async () => {
            const s = await shows(page);
            return s.banner && !s.connected;
          },
          { timeout: 20000, what: `round ${round}: "No internet connection" with the line down` },
        );
        // nothing can reach the line now, and the edge holds no binding that says otherwise
        await waitBinding(1001, false, 5000, instance);
      } finally {
        down.restore();
        down = null;
      }
      await waitFor(
        async () => {
          const s = await shows(page);
          return !s.banner && s.connected;
        },
        { timeout: 30000, what: `round ${round}: the banner gone and the line up again` },
      );
      await waitBinding(1001, true, 5000, instance);
    }
    const longest = await longestDisagreement(page);
    assert.ok(longest < 1000, `the banner and "connected" showed together for ${longest} ms at most`);
    await context.close();
  });
});
