// The frame in Debian's Chromium against the local stack, from a brand-new profile with nothing
// seeded: the multi-factor step survives resizes across 480 px (the screen stack is not remounted),
// a code pasted with spaces and dashes is cleaned before it is cut to six digits, the dialpad
// shrinks a long number instead of cutting it, and the tab bar's labels shrink (to 80 % at most) to
// stay whole in a phone-width window zoomed to 200 %.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_URL, clickText, control, signInWithEmail, waitFor, waitForText, waitSignedIn } from '../session/support.mjs';

let chromium;
let page;
const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-frame-'));

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  chromium = await launchPuppeteer({ width: 800, height: 880 });
  const context = await chromium.browser.createBrowserContext();
  page = await context.newPage();
  await page.setViewport({ width: 800, height: 880 });
  await page.goto(`${APP_URL}/`);
  await waitForText(page, 'Get started');
});

after(async () => {
  await chromium?.close();
});

/** Pastes text into the focused field as the clipboard would (the field's maxlength applies). */
const paste = (text) => page.evaluate((t) => document.execCommand('insertText', false, t), text);

describe('the frame in a wide browser window', () => {
  it('keeps the MFA step across resizes and takes a pasted "24 68-10"', async () => {
    await signInWithEmail(page, 'erin@acme.test');
    await waitForText(page, 'Two-Factor Authentication');
    for (const width of [420, 800, 460, 900]) {
      await page.setViewport({ width, height: 880 });
      await new Promise((r) => setTimeout(r, 300));
      assert.ok(
        await page.evaluate(() => document.body.innerText.includes('Two-Factor Authentication')),
        `the MFA step is still shown at ${width} px`,
      );
    }
    const field = await page.waitForSelector('input[placeholder="000000"]', { visible: true });
    await field.click();
    await paste('24 68-10');
    assert.equal(await field.evaluate((el) => el.value), '246810');
    await field.dispose();
    await clickText(page, 'Verify');
    await waitSignedIn(page, 30000);
    await page.screenshot({ path: path.join(shots, 'signed-in.png') });
  });

  it('shrinks a long number on the dialpad instead of cutting it', async () => {
    // the first-run tour of a new profile has its own tests
    await page.evaluate(() => localStorage.setItem('@orvik_onboarding_seen', '1'));
    await page.setViewport({ width: 420, height: 880 });
    await page.goto(`${APP_URL}/calls/dialpad`);
    const display = await page.waitForSelector('[data-testid="dialpad-display"]', { visible: true, timeout: 30000 });
    const sizeOf = () => display.evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    const before = await sizeOf();
    await page.keyboard.type('12125550100999888777');
    await page.waitForFunction(() => document.querySelector('[data-testid="dialpad-display"]').textContent.length === 20);
    const after = await sizeOf();
    assert.ok(after < before, `the font shrinks (${before} → ${after})`);
    const fits = await display.evaluate((el) => el.scrollWidth <= el.clientWidth + 1);
    assert.ok(fits, 'the whole number fits on its line');
    await page.screenshot({ path: path.join(shots, 'dialpad-long.png') });
    await display.dispose();
    console.log(`screenshots in ${shots}`);
  });

  it("shrinks the tab bar's labels, to 80 % at most, to keep them whole in a narrow window", async () => {
    // each tab's label, its font size and whether it is cut
    const labels = () =>
      page.$$eval('[role="tab"][data-testid^="tab-"]', (tabs) =>
        tabs
          .filter((tab) => tab.getClientRects().length > 0)
          .map((tab) => {
            const el = [...tab.querySelectorAll('*')].find((e) => e.childElementCount === 0 && /[A-Za-z]{3}/.test(e.textContent));
            return { label: el.textContent, size: parseFloat(getComputedStyle(el).fontSize), cut: el.scrollWidth > el.clientWidth + 1 };
          }),
      );
    await page.goto(`${APP_URL}/`);
    await waitSignedIn(page, 30000);
    // wide enough: every label at its own size
    await page.setViewport({ width: 480, height: 880 });
    await page.waitForFunction(() => document.querySelectorAll('[role="tab"][data-testid^="tab-"]').length >= 4, { timeout: 20000 });
    await waitFor(async () => (await labels()).every((l) => l.size === 11 && !l.cut), {
      timeout: 10000,
      what: 'the labels at 11 px, whole, at 480 px',
    });
    // a phone-width window zoomed to 200 % (240 CSS px), where "Messages" and "Follow-ups" would be
    // cut at their own size: the longest labels shrink, none below 80 % or cut
    await page.setViewport({ width: 240, height: 880 });
    await waitFor(async () => (await labels()).some((l) => l.size < 11), { timeout: 10000, what: 'a label to shrink at 240 px' });
    const narrow = await labels();
    assert.deepEqual(
      narrow.filter((l) => l.cut || l.size < 8.8),
      [],
      `every label whole and at least 8.8 px (${JSON.stringify(narrow)})`,
    );
    await page.screenshot({ path: path.join(shots, 'tabs-narrow.png') });
  });
});
