// Helpers for the settings end-to-end tests: the service's view of a user's settings, the
// do-not-disturb flag as another device of the user sets it, controls found by label, and where
// onboarding and Home stand on the page.
import assert from 'node:assert/strict';

import { APP_URL, PASSWORD, control, signInWithEmail, stackCall, waitFor, waitForText } from '../session/support.mjs';

export const byLabel = (label) => `[aria-label="${label.replace(/"/g, '\\"')}"]`;

/** The running stack, back to its fixture. */
export async function freshStack() {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
}

/**
 * A brand-new browser profile, nothing seeded in storage: the user signs in through the sign-in
 * screen, then the route is opened as a typed address.
 */
export async function signInFresh(browser, email, route, readyText) {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.goto(`${APP_URL}/`);
  await signInWithEmail(page, email);
  await page.waitForFunction(() => !document.body.innerText.includes('Sign in with email'), { timeout: 30000 });
  await page.goto(`${APP_URL}${route}`);
  await waitForText(page, readyText, 30000);
  return page;
}

/** A token of the user, as another of their devices holds one. */
export async function tokenOf(email) {
  const r = await stackCall('POST', '/v2/portal/auth/mobile/login', { email, password: PASSWORD });
  if (r.status !== 200) throw new Error(`login of ${email} answered ${r.status}`);
  return r.body.data.token;
}

/** A REST call under /v2/portal/ as the user. */
export const asUser = (token, method, path, body) => stackCall(method, `/v2/portal/${path}`, body, token);

/** Sets the user's do-not-disturb on the service, the way their other phone would. */
export async function setServerDnd(email, on) {
  const token = await tokenOf(email);
  const ext = (await asUser(token, 'GET', 'vorn/my/extension')).body.data;
  const r = await asUser(token, 'PATCH', `vorn/extensions/${encodeURIComponent(ext.id)}/features`, { dndEnabled: on });
  if (r.status !== 200) throw new Error(`DND change answered ${r.status}`);
}

export async function serverDnd(email) {
  const token = await tokenOf(email);
  return (await asUser(token, 'GET', 'vorn/my/extension')).body.data.userFeatures.dndEnabled;
}

/** The page's stored preferences document. */
export async function storedPreferences(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('@orvik_preferences') ?? '{}'));
}

/** The checked state of the switch input with the given accessible name. */
export async function switchValue(page, label) {
  return page.$eval(`input[role="switch"]${byLabel(label)}`, (el) => el.checked);
}

export async function clickSwitch(page, label) {
  const sel = `input[role="switch"]${byLabel(label)}`;
  await page.waitForSelector(sel, { timeout: 15000 });
  await page.$eval(sel, (el) => el.click());
}

export async function dialogText(page) {
  return page.evaluate(() => document.getElementById('orvik-web-dialog-host')?.textContent ?? '');
}

/** Presses a button of the open dialog by its text. */
export async function pressDialog(page, text) {
  await waitFor(
    () =>
      page.evaluate((t) => {
        const b = [...document.querySelectorAll('#orvik-web-dialog-host button')].find((el) => el.textContent.trim() === t);
        if (b) b.click();
        return !!b;
      }, text),
    { what: `the dialog button "${text}"` },
  );
}

export const onOnboarding = (page) => page.evaluate(() => !!document.querySelector('[aria-label="Skip onboarding"]'));

/** Waits for onboarding's first step, brought up by the tab frame after sign-in. */
export async function waitOnboarding(page, timeout = 20000) {
  await page.waitForSelector('[aria-label="Skip onboarding"]', { visible: true, timeout });
}

/** Waits until Home greets the user and shows the line's status `status`, with onboarding gone. */
export async function waitHome(page, firstName, status = 'Registered', timeout = 30000) {
  await waitFor(
    () =>
      page.evaluate(
        (name, s) => {
          const text = document.body.innerText;
          const label = document.querySelector('[data-testid="home-sip-status"]')?.textContent;
          return text.includes(`Hello, ${name}`) && label === s && !document.querySelector('[aria-label="Skip onboarding"]');
        },
        firstName,
        status,
      ),
    { timeout, what: `Home for ${firstName} with "${status}"` },
  );
}

/** Presses a button by its visible text inside onboarding (the one action button). */
export async function pressOnboardingAction(page, label) {
  await page.waitForFunction(
    (l) => [...document.querySelectorAll('[role="button"]')].some((b) => b.textContent.trim() === l),
    { timeout: 15000, polling: 100 },
    label,
  );
  await page.evaluate((l) => [...document.querySelectorAll('[role="button"]')].find((b) => b.textContent.trim() === l).click(), label);
}

/** Swipes onboarding on to its last page with a horizontal wheel (a trackpad swipe); the pager snaps a page at a time. */
export async function swipeToLastStep(page) {
  const pager = await page.$('[data-testid="onboarding-pages"]');
  const box = await pager.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await waitFor(
    async () => {
      await page.mouse.wheel({ deltaX: box.width });
      await new Promise((r) => setTimeout(r, 400));
      return page.$('[aria-label="Step 3 of 3"]');
    },
    { what: 'the last step', timeout: 15000 },
  );
  await pager.dispose();
}
