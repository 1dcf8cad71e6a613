// Every screen of the real shell, for a user who signs in on a brand-new installation and works with
// the keyboard, in each appearance (System, Light, Dark, OLED): each text is legible against what it
// is drawn on (4.5:1, 3:1 for large text and for the icon of an icon-only control), Tab only lands on
// what is shown and never scrolls a screen kept beneath, sheets close with Escape, and no text or
// control is cut or drawn over another at the narrowest window (380 × 640), 480 and 1300 wide (each
// appearance goes through every screen at one of those sizes). Users without a product meet their
// notices whole. With a call up (answered from a second user in Chromium) the in-call and transfer
// screens meet the same checks, and every screen stands whole below the call banner.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { PCMU_OFFER, rawInvite } from '../lib/rawSip.mjs';
import { auditScreen, underBar, walkTab } from '../lib/screenAudit.mjs';
import { quitShellForgettingKeychain, runSecondInstance, shellSkipReason, startShell, waitFor } from '../lib/shell.mjs';
import { dial, gotoDialpad, openSignedIn, waitCallScreenGone, waitInCall, waitRegistered } from '../calls/support.mjs';
import { clickText, signInWithEmail, signOutFromMore, waitForText, waitSignedIn } from '../session/support.mjs';
import { freshStack } from '../settings/support.mjs';
import {
  ROUTES,
  closeOpenLayers,
  closeSheetWithEscape,
  describePage,
  goTo,
  installRouter,
  openRoute,
  preferDarkSystem,
  setAppearance,
  settled,
} from './screens.mjs';

const skip = shellSkipReason();
let shell;
let page;
let chromium;
let alice;

const BANNER = '[data-testid="active-call-banner"]';
const CONNECTED = '^\\d\\d:\\d\\d$';

const describeProblems = (list) => list.map((p) => `${p.screen}: ${p.what}`).join('\n');

/** Contrast, layout and (unless told not to) Tab problems of the screen shown, each with the screen's name. */
async function check(screen, { tab = true, contrast = true } = {}) {
  const out = [];
  const audit = await auditScreen(page);
  if (contrast)
    for (const c of audit.contrast)
      out.push({ screen, what: `"${c.text}" ${c.fg} on ${c.bg} is ${c.ratio}:1, needs ${c.need}:1 (${c.where})` });
  for (const l of audit.layout) out.push({ screen, what: `${l.kind}: "${l.text}" (${l.where})` });
  // while the call banner is up, nothing of the screens is drawn under it
  for (const u of await underBar(page, BANNER)) out.push({ screen, what: `the call banner covers the ${u.what} (${u.where})` });
  // a switch that is on shows a white thumb on the coral track, in every appearance
  const thumbs = await page.evaluate(() =>
    [...document.querySelectorAll('input[role="switch"]:checked')]
      .filter((input) => !input.closest('[inert]') && input.getClientRects().length > 0)
      .map((input) => ({ label: input.getAttribute('aria-label'), thumb: getComputedStyle(input.previousElementSibling).backgroundColor }))
      .filter((t) => t.thumb !== 'rgb(255, 255, 255)'),
  );
  for (const t of thumbs) out.push({ screen, what: `the switch "${t.label}" is on with a ${t.thumb} thumb, not white` });
  if (tab) {
    const walk = await walkTab(page, { max: 40 });
    for (const p of walk.problems) out.push({ screen, what: `Tab on "${p.label}" (${p.testId ?? '-'}): ${p.problems.join(', ')}` });
  }
  return out;
}

/**
 * Each route in turn: opened, checked (Tab walked where `tab` says so), its sheet closed with Escape.
 * A route that does not come up is one problem: what is open is closed and the sweep goes on.
 */
async function sweep(label, { tab = () => true } = {}) {
  const out = [];
  for (const route of ROUTES) {
    const screen = `${label} ${route.name}`;
    try {
      await openRoute(page, route);
    } catch (e) {
      out.push({ screen, what: e.message });
      if (!(await closeOpenLayers(page))) out.push({ screen, what: `Escape did not close what stayed open (${await describePage(page)})` });
      continue;
    }
    out.push(...(await check(screen, { tab: tab(route) })));
    if (route.sheet && !(await closeSheetWithEscape(page, route))) {
      out.push({ screen, what: `Escape left the sheet open (${await describePage(page)})` });
      await closeOpenLayers(page);
    }
  }
  return out;
}

/** The calls tab's top-tab bar: where it is, and whether the dialpad's own display shows beneath it. */
const callsFrame = () =>
  page.evaluate(() => {
    const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.includes('Dialpad') && !t.closest('[inert]'));
    const r = tab?.getBoundingClientRect();
    const hit = r && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const display = document.querySelector('[data-testid="dialpad-display"]');
    const d = display?.getBoundingClientRect();
    const shows = d && document.elementFromPoint(d.left + d.width / 2, d.top + d.height / 2);
    return {
      barTop: r ? Math.round(r.top) : null,
      barShown: !!(hit && tab.contains(hit)),
      display: display?.textContent ?? null,
      displayShown: !!(shows && (display.contains(shows) || shows.contains(display))),
    };
  });

/** Clicks `selector` with the mouse once it is what shows at its centre (a sheet may still be fading over it). */
async function clickUncovered(selector) {
  await page.waitForFunction(
    (sel) => {
      const b = document.querySelector(sel);
      const r = b?.getBoundingClientRect();
      const top = r && document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return !!top && b.contains(top);
    },
    { timeout: 20000 },
    selector,
  );
  await page.click(selector);
}

/** Runs one step of a call; a step that fails says which it was and what the shell showed then. */
async function step(what, run) {
  try {
    return await run();
  } catch (e) {
    throw new Error(`${what}: ${e.message} (${await describePage(page)}; call banner ${(await page.$(BANNER)) ? 'up' : 'gone'})`);
  }
}

/**
 * alice calls and the user answers with the mouse: the in-call screen, the transfer screen over it
 * (dialpad and directory) under the banner, back to the call through the banner, out to the tabs with
 * Escape, every screen with the banner up (Tab walked on More and the audio devices), and the call
 * ended from the banner. Answers the problems met on the way.
 */
async function withCallUp(label) {
  const problems = [];
  await goTo(page, '/');
  await gotoDialpad(alice);
  await dial(alice, '1002');
  const answer = await page.waitForSelector('[aria-label="Answer call"]', { visible: true, timeout: 20000 });
  await answer.click();
  await answer.dispose();
  try {
    await step('the answered call', () => waitInCall(page, CONNECTED));
    await settled(page);
    problems.push(...(await check(`${label} In call (answered)`)));

    await step('the transfer screen over the call, the caller held', async () => {
      await page.click('[aria-label="Transfer call"]');
      await page.waitForSelector('[aria-label="Cancel transfer"]', { visible: true, timeout: 20000 });
      await page.waitForSelector(BANNER, { visible: true, timeout: 20000 });
      await waitFor(() => page.evaluate(() => document.body.innerText.includes('Caller is on hold')), { what: 'the transfer hold' });
    });
    await settled(page);
    problems.push(...(await check(`${label} Transfer › Dialpad`)));
    await step("the transfer screen's directory", async () => {
      await page.click('[aria-label="Choose from directory"]');
      await page.waitForSelector('[aria-label="Transfer Alice Archer, extension 1001"]', { visible: true, timeout: 20000 });
    });
    await settled(page);
    problems.push(...(await check(`${label} Transfer › Directory`)));

    // the banner leads back to the call, which the transfer screen lets go of
    await step('back to the call from the banner', async () => {
      await clickUncovered('[data-testid="active-call-banner-return"]');
      await waitInCall(page, CONNECTED);
      await page.waitForFunction((sel) => !document.querySelector(sel), { timeout: 20000 }, BANNER);
    });
    await step('out to the tabs with Escape, the banner up', async () => {
      await page.keyboard.press('Escape');
      await page.waitForSelector(BANNER, { visible: true, timeout: 20000 });
    });

    problems.push(
      ...(await sweep(`${label} under the call banner:`, { tab: (route) => route.name === 'More' || route.name === 'Audio devices' })),
    );

    // the last sheet fades out over the page: the end button takes the click once nothing lies over it
    await step('the call ended from the banner', async () => {
      await clickUncovered('[data-testid="active-call-banner-end"]');
      await page.waitForFunction((sel) => !document.querySelector(sel), { timeout: 20000 }, BANNER);
      await waitCallScreenGone(alice);
    });
  } finally {
    // a check that threw leaves no call up for the next appearance
    if (await alice.$('[aria-label="End call"]')) {
      await alice.$eval('[aria-label="End call"]', (b) => b.click());
      await waitCallScreenGone(alice);
    }
  }
  return problems;
}

/** The page at a window size (the web view's metrics, as the window's resize gives them), or back to the window's own with null. */
async function resize(width, height) {
  const cdp = await page.createCDPSession();
  try {
    if (width === null) await cdp.send('Emulation.clearDeviceMetricsOverride');
    else await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 0, mobile: false });
  } finally {
    await cdp.detach();
  }
  if (width !== null) await page.waitForFunction((w) => innerWidth === w, {}, width);
  await settled(page);
}

/**
 * Home at the window's own size, nothing open over it and no call up: where each case after the
 * first starts, whatever a case that failed half-way left behind. What Escape does not close, a
 * reload of the app ends (the user stays signed in).
 */
async function startFromHome() {
  await resize(null);
  if (await alice.$('[aria-label="End call"]')) {
    await alice.$eval('[aria-label="End call"]', (b) => b.click());
    await waitCallScreenGone(alice);
  }
  const home = ROUTES[0];
  try {
    if (!(await closeOpenLayers(page))) throw new Error(`Escape left something open (${await describePage(page)})`);
    await goTo(page, home.path);
    await home.ready(page);
  } catch (e) {
    console.log(`# the case starts from a reload of the app: ${e.message}`);
    await page.reload();
    await waitSignedIn(page, 30000);
    await installRouter(page);
    await waitRegistered(1002);
    await home.ready(page);
  }
}

describe('every screen in the shell, by keyboard, in every appearance', { skip: skip ?? false }, () => {
  before(async () => {
    await freshStack();
    shell = await startShell();
    page = shell.page;
    await preferDarkSystem(page);
    await waitForText(page, 'Get started', 30000);
    await signInWithEmail(page, 'bob@acme.test');
    await waitSignedIn(page, 30000);
    await page.waitForSelector('[aria-label="Skip onboarding"]', { visible: true, timeout: 20000 });
    await installRouter(page);
    // alice, in Chromium, calls the shell whenever a call has to be up
    chromium = await launchPuppeteer();
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  });

  after(async () => {
    await quitShellForgettingKeychain(shell);
    await chromium?.close();
  });

  let cases = 0;
  beforeEach(async () => {
    if (cases++ > 0) await startFromHome();
  });

  it('first run: onboarding takes the keyboard, then Home does', async () => {
    const problems = await check('Onboarding (first run)');
    await clickText(page, 'Skip');
    await page.waitForFunction(() => !document.querySelector('[aria-label="Skip onboarding"]'), { timeout: 15000 });
    assert.deepEqual(problems, [], describeProblems(problems));
  });

  it('Tab walks the Calls tab without ever scrolling its top tabs away; tab changes, "Open calls" and a tel: link show the dialpad whole', async () => {
    await page.click('[data-testid="tab-calls"]');
    await page.waitForSelector('[data-testid="dialpad-display"]', { visible: true });
    await settled(page);
    const before = await callsFrame();
    assert.equal(before.barShown, true);
    const walk = await walkTab(page, { max: 45 });
    assert.deepEqual(walk.problems, [], JSON.stringify(walk.problems, null, 1));
    assert.ok(walk.stops.includes('Call') || walk.stops.some((s) => /Redial|Call/.test(s)), walk.stops.join(' | '));
    assert.deepEqual(await callsFrame(), before, 'the top tabs stay where they were');

    await page.click('[data-testid="tab-messages"]');
    await page.click('[data-testid="tab-calls"]');
    await settled(page);
    assert.deepEqual(await callsFrame(), before);
    await page.click('[data-testid="tab-index"]');
    await page.click('[aria-label="Open calls"]');
    await page.waitForSelector('[data-testid="dialpad-display"]', { visible: true });
    await settled(page);
    assert.deepEqual(await callsFrame(), before);

    const second = await runSecondInstance(shell, ['tel:+15125550199']);
    assert.equal(second.code, 0, second.output);
    await waitFor(async () => (await callsFrame()).display === '+15125550199', { what: 'the prefilled number' });
    const shown = await callsFrame();
    assert.equal(shown.displayShown, true, 'the prefilled number is on screen');
    assert.equal(shown.barTop, before.barTop);
    await page.keyboard.press('Escape');
  });

  it('a Tab-focused dialpad key types itself on Enter and Space and places no call; Enter on the page places it', async () => {
    await goTo(page, '/calls/dialpad');
    await page.waitForSelector('[data-testid="dialpad-key-1"]', { visible: true });
    await page.keyboard.press('Escape');
    await page.focus('[data-testid="dialpad-key-1"]');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    const display = () => page.$eval('[data-testid="dialpad-display"]', (el) => el.textContent);
    await waitFor(async () => (await display()) === '34', { what: 'the focused keys to type 3 and 4', timeout: 5000 }).catch(async () => {
      assert.fail(`the display reads "${await display()}" after Enter on 3 and Space on 4`);
    });
    assert.equal(await page.$('[data-testid="in-call-state"]'), null, 'no call was placed');
    await page.keyboard.press('Escape');
  });

  it('a contact starred from the keyboard shows on the dialpad as a chip of its own height', async () => {
    await openRoute(
      page,
      ROUTES.find((r) => r.name === 'Calls › Contacts'),
    );
    await page.focus('[data-testid="contact-star-1001"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[aria-label="Remove Alice Archer from favorites"]', { timeout: 10000 });
    await openRoute(
      page,
      ROUTES.find((r) => r.name === 'Calls › Dialpad'),
    );
    const chip = await page.waitForSelector('[data-testid="favorite-chip-1001"]:not([inert] *)', { visible: true, timeout: 10000 });
    const box = await chip.boundingBox();
    await chip.dispose();
    // a 24-point avatar, small padding above and below and the border: about 42, not stretched
    assert.ok(box.height >= 38 && box.height <= 48, `the chip is ${box.height} high`);
  });

  it('each sheet closes on an Escape pressed as it comes up, however late its opening animation ends', async () => {
    const left = [];
    const cdp = await page.createCDPSession();
    // the page's animations held where they are: the sheet is shown but its opening has not ended,
    // as on a machine too loaded to end it in its 250 ms
    const hold = (held) => cdp.send('Animation.setPlaybackRate', { playbackRate: held ? 0 : 1 });
    try {
      await cdp.send('Animation.enable');
      for (const route of ROUTES.filter((r) => r.sheet)) {
        await openRoute(page, { ...route, open: undefined });
        await hold(true);
        try {
          await route.open(page);
          await page.waitForSelector(route.sheet, { timeout: 20000 });
          await page.keyboard.press('Escape');
        } finally {
          await hold(false);
        }
        const closed = await page
          .waitForFunction((sel) => !document.querySelector(sel), { timeout: 5000, polling: 50 }, route.sheet)
          .then(
            () => true,
            () => false,
          );
        if (!closed) {
          left.push(`${route.name} (${await describePage(page)})`);
          await closeOpenLayers(page);
        }
      }
    } finally {
      await cdp.detach();
    }
    assert.deepEqual(left, [], `Escape pressed as these sheets came up left them open:\n${left.join('\n')}`);
  });

  // Each appearance at one of the window sizes: every size meets every screen, every appearance too.
  for (const [appearance, width, height] of [
    ['System', null, null],
    ['Light', 380, 640],
    ['Dark', 1300, 880],
    ['OLED', null, null],
  ]) {
    const size = width === null ? '480 wide' : `${width} × ${height}`;
    it(`${appearance}, ${size}: every screen is legible, whole, Tab lands only on what is shown, and sheets close with Escape`, async () => {
      await setAppearance(page, appearance);
      await resize(width, height);
      // the bars show which palette is on: System follows the system's dark appearance
      const bar = await page.evaluate(() => {
        for (let e = document.querySelector('[data-testid="tab-index"]'); e; e = e.parentElement) {
          const bg = getComputedStyle(e).backgroundColor;
          if (bg !== 'rgba(0, 0, 0, 0)') return bg;
        }
        return null;
      });
      assert.equal(
        bar,
        { System: 'rgb(26, 30, 38)', Dark: 'rgb(26, 30, 38)', Light: 'rgb(255, 255, 255)', OLED: 'rgb(0, 0, 0)' }[appearance],
      );
      const problems = await sweep(`${appearance} ${size}`);
      // an incoming call rings: the call screen comes up over the tabs
      await goTo(page, '/');
      await rawInvite({
        from: '1100',
        password: 'sip-1100-dev',
        to: '1002',
        sdp: PCMU_OFFER,
        cancelAfterMs: 0,
        timeout: 30000,
        onRinging: async () => {
          await page.waitForSelector('[aria-label="Answer call"]', { visible: true, timeout: 15000 });
          await settled(page);
          problems.push(...(await check(`${appearance} Incoming call`)));
          // away from the call screen, the call's banner rides over the tabs
          await goTo(page, '/more');
          await page.waitForSelector('[data-testid="active-call-banner"]', { visible: true, timeout: 15000 });
          await settled(page);
          problems.push(...(await check(`${appearance} Call banner over More`, { tab: false })));
        },
      });
      await page.waitForFunction(() => !document.querySelector('[aria-label="Answer call"]'), { timeout: 20000 });
      problems.push(...(await withCallUp(`${appearance} ${size}`)));
      await resize(null);
      assert.deepEqual(problems, [], describeProblems(problems));
    });
  }

  it('without a product: the notices of the Calls and Messages tabs stand whole under their headers at every width', async () => {
    const problems = [];
    for (const [email, tab, title] of [
      ['carol@acme.test', 'tab-calls', 'Vorn Required'],
      ['dave@acme.test', 'tab-messages', 'Messaging Required'],
    ]) {
      await goTo(page, '/more');
      await signOutFromMore(page);
      await signInWithEmail(page, email);
      await waitSignedIn(page, 30000);
      // onboarding was seen on this installation already
      await installRouter(page);
      try {
        for (const [appearance, width, height] of [
          ['Light', 380, 640],
          ['OLED', null, null],
          ['Dark', 1300, 880],
        ]) {
          await setAppearance(page, appearance);
          await resize(width, height);
          await page.$eval(`[data-testid="${tab}"]`, (el) => el.click());
          await waitForText(page, title);
          await settled(page);
          problems.push(...(await check(`${email} ${appearance} ${width ?? 480} wide: ${title}`)));
        }
      } finally {
        await resize(null);
      }
    }
    assert.deepEqual(problems, [], describeProblems(problems));
  });
});
