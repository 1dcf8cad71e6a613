// The small controls in the real shell, as a mouse meets them: the password eye, the search fields'
// clear buttons, a sheet's close button, a small icon button, a contact's star, the back arrow of
// the account deletion and the call banner's end button take a click anywhere in their widened area
// (hitSlop does nothing on the web), not only on what they draw, and take no more room. The other
// tab's "Use here", which only a browser shows, is measured in two tabs of Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { APP_URL, byLabel, byTestId, openSignedIn } from '../calls/support.mjs';
import { launchPuppeteer } from '../lib/chromium.mjs';
import { PCMU_OFFER, rawInvite } from '../lib/rawSip.mjs';
import { APP_ORIGIN, makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  clickText,
  control,
  stackCall,
  signInWithEmail,
  skipOnboarding,
  typeInto,
  waitFor,
  waitForText,
  waitSignedIn,
} from '../session/support.mjs';
import { waitHome } from '../settings/support.mjs';
import { goTo, installRouter } from './screens.mjs';

const skip = shellSkipReason();
const TAGS_CONVERSATION = '+15125550123:+15125550100';
let shell;
let signedInOnce = false;

before(async () => {
  if (skip) return;
  assert.equal((await control('GET', 'health')).status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  shell = await startShell({ home: makeShellHome() });
});
after(async () => {
  await shell?.stop();
  await control('POST', 'reset');
});

/**
 * The button's box once it has come to rest (sheets slide in), the box of what it draws (its first
 * child) and how far that lies inside the button's edges. `label` is the button's label, or a selector.
 */
async function restingBox(page, label) {
  const sel = label.startsWith('[') ? label : `[role="button"]${byLabel(label)}`;
  let last = null;
  let box = null;
  await waitFor(
    async () => {
      box = await page.$$eval(sel, (els) => {
        // the screen on top: screens kept beneath are inert
        const el = els.filter((e) => e.getClientRects().length > 0 && !e.closest('[inert],[aria-hidden="true"]')).pop();
        const r = el.getBoundingClientRect();
        const d = (el.firstElementChild ?? el).getBoundingClientRect();
        return {
          x: r.left,
          y: r.top,
          width: r.width,
          height: r.height,
          drawn: { width: d.width, height: d.height },
          inset: { top: d.top - r.top, right: r.right - d.right, bottom: r.bottom - d.bottom, left: d.left - r.left },
        };
      });
      const still = last !== null && box.x === last.x && box.y === last.y && box.width > 0;
      last = box;
      return still;
    },
    { interval: 150, timeout: 15000, what: `"${label}" to come to rest` },
  );
  return box;
}

const near = (a, b) => Math.abs(a - b) <= 1;

/** The area reaches `slop` beyond what the button draws on each side ({top, right, bottom, left}, or one number). */
function assertSlop(box, slop, what) {
  const want = typeof slop === 'number' ? { top: slop, right: slop, bottom: slop, left: slop } : slop;
  for (const side of ['top', 'right', 'bottom', 'left'])
    assert.ok(near(box.inset[side], want[side]), `${what}: ${want[side]} px beyond its ${side} edge (${JSON.stringify(box)})`);
}

/** The shell's page with bob signed in through the sign-in screen (the first case that needs it). */
async function signedIn() {
  const page = shell.page;
  if (signedInOnce) return page;
  await page.goto(`${APP_ORIGIN}/`);
  await signInWithEmail(page, 'bob@acme.test');
  await waitSignedIn(page, 30000);
  await skipOnboarding(page);
  signedInOnce = true;
  return page;
}

/** Each of two opposite corners of the area, 3 px in (and inside the window): what the mouse presses there. */
const corners = (box) => [
  [box.x + 3, Math.max(box.y, 0) + 3],
  [box.x + box.width - 3, box.y + box.height - 3],
];

describe('small controls take a click in their whole area', { skip: skip ?? false }, () => {
  it('the password eye: 12 px around its padded icon, and a click at its edges shows and hides the password', async () => {
    const page = shell.page;
    await waitForText(page, 'Get started', 30000);
    await clickText(page, 'Sign in with email ›');
    await typeInto(page, 'Your portal password', 'orvik-dev-pass');
    const box = await restingBox(page, 'Show password');
    // 8 + 18 wide and 10 + 18 + 10 high, widened by 12 on every side
    assert.ok(near(box.width, 50) && near(box.height, 62), `the eye's area (${JSON.stringify(box)})`);
    const [[x1, y1], [x2, y2]] = corners(box);
    await page.mouse.click(x1, y1);
    await page.waitForSelector(byLabel('Hide password'), { timeout: 5000 });
    assert.equal(await page.$eval('input[placeholder="Your portal password"]', (el) => el.type), 'text');
    await page.mouse.click(x2, y2);
    await page.waitForSelector(byLabel('Show password'), { timeout: 5000 });
    assert.equal(await page.$eval('input[placeholder="Your portal password"]', (el) => el.type), 'password');
  });

  it("the search field's clear button: 8 px around its 16 px cross", async () => {
    const page = await signedIn();
    await page.goto(`${APP_ORIGIN}/messages/sms`);
    await page.waitForSelector(byLabel('Search conversations'), { visible: true, timeout: 30000 });
    for (const corner of [0, 1]) {
      await page.click(byLabel('Search conversations'));
      await page.keyboard.type('Maria');
      const box = await restingBox(page, 'Clear search');
      assert.ok(near(box.width, 32) && near(box.height, 32), `the clear button's area (${JSON.stringify(box)})`);
      const [x, y] = corners(box)[corner];
      await page.mouse.click(x, y);
      await waitFor(async () => (await page.$eval(byLabel('Search conversations'), (el) => el.value)) === '', {
        timeout: 5000,
        what: 'the search to be cleared',
      });
    }
  });

  it("a sheet's close button: 44 px, 8 px more around it, at the sheet's right", async () => {
    const page = await signedIn();
    for (const [open, label, gone] of [
      [
        async () => {
          await page.goto(`${APP_ORIGIN}/more`);
          await page.waitForSelector(byLabel('Emergency Location (E911)'), { visible: true, timeout: 30000 });
          await page.click(byLabel('Emergency Location (E911)'));
        },
        'Close emergency location',
        () => page.$(byLabel('Close emergency location')),
      ],
      [
        async () => {
          await page.goto(`${APP_ORIGIN}/sms/${encodeURIComponent(TAGS_CONVERSATION)}`);
          await page.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 30000 });
          // the strip reads "Add tags" until the conversation's own tags have loaded
          await page.waitForSelector(byLabel('Tags: patient. Edit tags'), { visible: true, timeout: 30000 });
          await page.click(byLabel('Tags: patient. Edit tags'));
        },
        'Close tags',
        () => page.$(byTestId('tags-sheet')),
      ],
    ]) {
      for (const corner of [0, 1]) {
        await open();
        const box = await restingBox(page, label);
        assert.ok(near(box.width, 60) && near(box.height, 60), `"${label}" (${JSON.stringify(box)})`);
        assert.ok(near(box.drawn.width, 44), `the drawn button stays 44 px (${JSON.stringify(box)})`);
        const [x, y] = corners(box)[corner];
        await page.mouse.click(x, y);
        await waitFor(async () => !(await gone()), { timeout: 10000, what: `"${label}" to close its sheet` });
      }
    }
  });

  it('a 36 px icon button: its circle drawn at 36, its area 44', async () => {
    const page = await signedIn();
    const login = await stackCall('POST', '/v2/portal/auth/mobile/login', { email: 'bob@acme.test', password: 'orvik-dev-pass' });
    const token = login.body.data.token;
    assert.equal((await stackCall('POST', '/v2/portal/vorn/my/blocked-numbers', { number: '16475551234' }, token)).status < 300, true);
    await page.goto(`${APP_ORIGIN}/blocked-numbers`);
    const label = 'Unblock +1 (647) 555-1234';
    await page.waitForSelector(byLabel(label), { visible: true, timeout: 30000 });
    for (const corner of [0, 1]) {
      const box = await restingBox(page, label);
      assert.ok(near(box.width, 44) && near(box.height, 44), `the button's area (${JSON.stringify(box)})`);
      assert.ok(near(box.drawn.width, 36) && near(box.drawn.height, 36), `its circle (${JSON.stringify(box)})`);
      const [x, y] = corners(box)[corner];
      await page.mouse.click(x, y);
      await waitFor(
        async () =>
          (await page.evaluate(() => document.getElementById('orvik-web-dialog-host')?.textContent ?? '')).includes('Unblock this number?'),
        {
          timeout: 5000,
          what: 'the unblock confirmation',
        },
      );
      await page.click('#orvik-web-dialog-host button');
      await page.waitForFunction(() => !document.getElementById('orvik-web-dialog-host')?.textContent, { timeout: 5000, polling: 100 });
    }
  });

  it("the conversation's clear search: 8 px around its 16 px cross", async () => {
    const page = await signedIn();
    await page.goto(`${APP_ORIGIN}/sms/${encodeURIComponent(TAGS_CONVERSATION)}`);
    await page.waitForSelector(byLabel('Search messages'), { visible: true, timeout: 30000 });
    await page.click(byLabel('Search messages'));
    const field = byLabel('Search in conversation');
    await page.waitForSelector(field, { visible: true, timeout: 10000 });
    for (const corner of [0, 1]) {
      await page.click(field);
      await page.keyboard.type('estimate');
      const box = await restingBox(page, 'Clear search');
      assert.ok(near(box.width, 32) && near(box.height, 32), `the clear button's area (${JSON.stringify(box)})`);
      assertSlop(box, 8, 'the clear button');
      const [x, y] = corners(box)[corner];
      await page.mouse.click(x, y);
      await waitFor(async () => (await page.$eval(field, (el) => el.value)) === '', { timeout: 5000, what: 'the search to be cleared' });
    }
  });

  it("a contact's star: 8 px around its 36 px box, and a click at its edges stars and unstars", async () => {
    const page = await signedIn();
    await page.goto(`${APP_ORIGIN}/calls/contacts`);
    const star = byTestId('contact-star-1001');
    await page.waitForSelector(star, { visible: true, timeout: 30000 });
    const pressed = () => page.$eval(star, (el) => el.getAttribute('aria-pressed'));
    for (const corner of [0, 1]) {
      const before = await pressed();
      const box = await restingBox(page, star);
      assert.ok(near(box.width, 52) && near(box.height, 52), `the star's area (${JSON.stringify(box)})`);
      assert.ok(near(box.drawn.width, 36) && near(box.drawn.height, 36), `the star's own box (${JSON.stringify(box)})`);
      assertSlop(box, 8, 'the star');
      const [x, y] = corners(box)[corner];
      await page.mouse.click(x, y);
      await waitFor(async () => (await pressed()) === (before === 'true' ? 'false' : 'true'), { timeout: 5000, what: 'the star to flip' });
    }
  });

  it("the account deletion's back arrow: 8 px around the arrow, and a click at its edges goes back", async () => {
    const page = await signedIn();
    for (const corner of [0, 1]) {
      await page.goto(`${APP_ORIGIN}/more`);
      await waitForText(page, 'Edit Profile', 30000);
      await installRouter(page);
      await page.evaluate(() => window.__screensRouter.navigate('/delete-account'));
      await page.waitForSelector(byTestId('delete-confirmation'), { visible: true, timeout: 20000 });
      const box = await restingBox(page, 'Back');
      assertSlop(box, 8, 'the back arrow');
      assert.ok(box.drawn.width > 0 && box.drawn.height > 0, `the arrow is drawn (${JSON.stringify(box)})`);
      const [x, y] = corners(box)[corner];
      await page.mouse.click(x, y);
      await page.waitForFunction(() => !document.querySelector('[data-testid="delete-confirmation"]'), { timeout: 10000, polling: 100 });
      await waitForText(page, 'Edit Profile', 10000);
    }
  });

  it("the call banner's end button: 8 px around its 32 px circle, and a click at its edges refuses the ringing call", async () => {
    const page = await signedIn();
    const end = byTestId('active-call-banner-end');
    for (const corner of [0, 1]) {
      // each call rings on a freshly loaded program whose line is up
      await page.goto(`${APP_ORIGIN}/`);
      await waitHome(page, 'Bob');
      await installRouter(page);
      // a desk phone calls and is never cancelled: only the program can give the final answer
      const call = rawInvite({ from: '1100', password: 'sip-1100-dev', to: '1002', sdp: PCMU_OFFER, timeout: 30000 });
      call.catch(() => undefined);
      await page.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
      // away from the call screen the banner carries the call
      await goTo(page, '/more');
      await page.waitForSelector(end, { visible: true, timeout: 20000 });
      const box = await restingBox(page, end);
      assert.ok(near(box.width, 48) && near(box.height, 48), `the end button's area (${JSON.stringify(box)})`);
      assert.ok(near(box.drawn.width, 32) && near(box.drawn.height, 32), `its circle (${JSON.stringify(box)})`);
      assertSlop(box, 8, 'the end button');
      const [x, y] = corners(box)[corner];
      await page.mouse.click(x, y);
      const { code, seen } = await call;
      assert.ok([486, 603].includes(code), `the caller is refused by the program (${seen.join(' | ')})`);
      await page.waitForFunction(() => !document.querySelector('[data-testid="active-call-banner"]'), { timeout: 10000, polling: 100 });
    }
  });

  it('"Use here" in a browser tab that does not hold the line: 10 px above and below its button, in two tabs of Chromium', async () => {
    const chromium = await launchPuppeteer();
    try {
      const first = await openSignedIn(chromium.browser, 'bob@acme.test', { path: '/more' });
      // a second tab of the same browser, signed in by its cookie
      const second = await chromium.browser.newPage();
      await second.goto(`${APP_URL}/more`);
      await waitSignedIn(second, 30000);
      const use = `[role="button"]${byLabel('Use Orvik in this tab')}`;
      // the second tab takes the line over with a click at one corner, then the first takes it back at the other
      for (const [tab, other, corner] of [
        [second, first, 0],
        [first, second, 1],
      ]) {
        await tab.bringToFront();
        await tab.waitForSelector(use, { visible: true, timeout: 30000 });
        const box = await restingBox(tab, use);
        assertSlop(box, { top: 10, right: 0, bottom: 10, left: 0 }, '"Use here"');
        const [x, y] = corners(box)[corner];
        await tab.mouse.click(x, y);
        await tab.waitForFunction((sel) => !document.querySelector(sel), { timeout: 15000, polling: 100 }, use);
        await other.waitForSelector(use, { visible: true, timeout: 30000 });
      }
    } finally {
      await chromium.close();
    }
  });
});
