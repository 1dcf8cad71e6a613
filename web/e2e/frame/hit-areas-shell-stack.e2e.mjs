// The small controls in the real shell, as a mouse meets them: the password eye, the search field's
// clear button, a sheet's close button and a small icon button take a click anywhere in their
// widened area (hitSlop does nothing on the web), not only on the icon, and take no more room.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { byLabel, byTestId } from '../calls/support.mjs';
import { APP_ORIGIN, makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import { clickText, control, stackCall, signInWithEmail, skipOnboarding, typeInto, waitFor, waitForText, waitSignedIn } from '../session/support.mjs';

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

/** The button's box once it has come to rest (sheets slide in), and the box of what it draws. */
async function restingBox(page, label) {
  const sel = `[role="button"]${byLabel(label)}`;
  let last = null;
  let box = null;
  await waitFor(
    async () => {
      box = await page.$eval(sel, (el) => {
        const r = el.getBoundingClientRect();
        const drawn = (el.querySelector('svg')?.closest('[role="button"] > div') ?? el.querySelector('svg') ?? el).getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, drawn: { width: drawn.width, height: drawn.height } };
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

/** Each of two opposite corners of the area, 3 px in: what the mouse presses there. */
const corners = (box) => [
  [box.x + 3, box.y + 3],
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
      await waitFor(async () => (await page.$eval(byLabel('Search conversations'), (el) => el.value)) === '', { timeout: 5000, what: 'the search to be cleared' });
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
          await page.click('[aria-label^="Tags:"], [aria-label="Add tags"]');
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
      await waitFor(async () => (await page.evaluate(() => document.getElementById('orvik-web-dialog-host')?.textContent ?? '')).includes('Unblock this number?'), {
        timeout: 5000,
        what: 'the unblock confirmation',
      });
      await page.click('#orvik-web-dialog-host button');
      await page.waitForFunction(() => !document.getElementById('orvik-web-dialog-host')?.textContent, { timeout: 5000, polling: 100 });
    }
  });
});
