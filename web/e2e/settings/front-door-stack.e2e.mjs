// A new user's first minutes in Debian's Chromium against the local stack, from an empty profile:
// sign-in leads to onboarding, Skip lands on Home with the greeting and the registered line, and
// a restart goes straight to Home; reaching the last step without pressing anything shows
// onboarding again on the next run.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { sleep } from '../lib/shell.mjs';
import { APP_URL, clickText, control, signInWithEmail, waitFor, waitForText, waitSignedIn } from '../session/support.mjs';
import { onOnboarding, pressOnboardingAction, swipeToLastStep, waitHome, waitOnboarding } from './support.mjs';

let chromium;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  chromium = await launchPuppeteer();
});

after(async () => {
  await chromium?.close();
});

/** A restart of the web app in the same profile: a new page loads the start route. */
async function restart(context, previous) {
  await previous.close();
  const page = await context.newPage();
  await page.goto(`${APP_URL}/`);
  return page;
}

describe('onboarding and Home for a new user', () => {
  it('sign-in → onboarding → Skip → Home; a restart goes straight to Home', async () => {
    const context = await chromium.browser.createBrowserContext();
    let page = await context.newPage();
    await page.goto(`${APP_URL}/`);
    assert.equal(await page.evaluate(() => localStorage.length), 0, 'nothing seeded');
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page);
    await waitOnboarding(page);
    await waitForText(page, 'Stay reachable');
    await clickText(page, 'Skip');
    await waitHome(page, 'Alice');
    assert.equal(await page.evaluate(() => localStorage.getItem('@orvik_onboarding_seen')), '1');

    page = await restart(context, page);
    await waitHome(page, 'Alice');
    // the frame reads the mark right after the session restores: give it the time to push
    await sleep(1500);
    assert.equal(await onOnboarding(page), false);
    await context.close();
  });

  it('the last step reached without pressing its action shows onboarding again; its action ends it', async () => {
    const context = await chromium.browser.createBrowserContext();
    let page = await context.newPage();
    await page.goto(`${APP_URL}/`);
    await signInWithEmail(page, 'bob@acme.test');
    await waitOnboarding(page);
    await pressOnboardingAction(page, 'Allow Notifications');
    await page.waitForSelector('[aria-label="Step 2 of 3"]', { timeout: 15000 });
    await swipeToLastStep(page);
    assert.equal(await page.evaluate(() => localStorage.getItem('@orvik_onboarding_seen')), null);

    page = await restart(context, page);
    await waitOnboarding(page, 30000);
    await page.waitForSelector('[aria-label="Step 1 of 3"]');
    await pressOnboardingAction(page, 'Allow Notifications');
    await page.waitForSelector('[aria-label="Step 2 of 3"]', { timeout: 15000 });
    await pressOnboardingAction(page, 'Review my location');
    // More opens its emergency-location sheet once and drops the parameter
    await page.waitForSelector('[data-testid="e911-sheet"]', { visible: true, timeout: 20000 });
    await waitFor(() => page.evaluate(() => location.pathname === '/more' && !location.search.includes('e911')), {
      what: 'the route without e911',
      timeout: 8000,
    }).catch(async (e) => {
      throw new Error(e.message + ' at ' + (await page.evaluate(() => location.href)));
    });
    assert.equal(await page.evaluate(() => localStorage.getItem('@orvik_onboarding_seen')), '1');
    await context.close();
  });
});
