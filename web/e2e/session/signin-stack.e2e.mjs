// Signing in through the exported web app in Debian's Chromium against the local stack: every
// sign-in method, the texts of refused sign-ins, a transparent token refresh, the realtime socket
// an offline start that recovers while the page is hidden, and the organisation switch and sign-out
// of the More tab.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import {
  APP_URL,
  clickText,
  control,
  lastSeq,
  received,
  signInWithEmail,
  typeInto,
  waitFor,
  waitForText,
  waitSignedIn,
  failNext,
  openMore,
  signOutFromMore,
  switchOrganization,
  skipOnboarding,
} from './support.mjs';

let chromium;
let page;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  chromium = await launchPuppeteer();
});

after(async () => {
  await chromium?.close();
});

beforeEach(async () => {
  await control('DELETE', 'faults');
  const context = await chromium.browser.createBrowserContext();
  page = await context.newPage();
  await page.goto(`${APP_URL}/`);
  await waitForText(page, 'Get started');
});

// other suites share the stack: keep to this browser's own requests
const fromChromium = (r) => /HeadlessChrome/.test(r.headers?.['user-agent'] ?? '');

async function closePage() {
  await page.browserContext().close();
}

describe('sign-in screen', () => {
  // Running animations on the element that holds the product name.
  const breathing = () =>
    page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => a.effect?.target?.textContent === 'Orvik' && a.playState === 'running')
        .map((a) => {
          const { iterations, direction, duration } = a.effect.getTiming();
          return { iterations: String(iterations), direction, duration, scale: a.effect.getKeyframes().map((k) => k.transform) };
        }),
    );

  it('lets the product name breathe as a CSS animation, and stands still with reduced motion', async () => {
    await page.waitForFunction(() => document.getAnimations().some((a) => a.effect?.target?.textContent === 'Orvik'), { timeout: 10000 });
    assert.deepEqual(await breathing(), [
      { iterations: 'Infinity', direction: 'alternate', duration: 1000, scale: ['scale(1)', 'scale(1.05)'] },
    ]);
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.reload();
    await waitForText(page, 'Get started');
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(await breathing(), [], 'nothing moves with reduced motion');
    await closePage();
  });
});

describe('sign-in methods', () => {
  it('e-mail and password, with the address typed loosely', async () => {
    const since = await lastSeq();
    await clickText(page, 'Sign in with email ›');
    await typeInto(page, 'you@yourcompany.com', '  Alice@ACME.test ');
    await typeInto(page, 'Your portal password', 'orvik-dev-pass');
    await clickText(page, 'Sign In');
    await waitSignedIn(page);
    const [login] = (await received('/v2/portal/auth/mobile/login', since)).requests.filter(fromChromium);
    assert.equal(login.body.email, 'alice@acme.test');
    await closePage();
  });

  it('a typed provisioning code', async () => {
    await clickText(page, 'Enter Code Manually');
    await typeInto(page, 'orvik:v1:...', 'orvik:v1:acme:bob:Q7M2-K9XD-4HTR');
    await clickText(page, 'Continue');
    await waitSignedIn(page);
    await closePage();
  });

  it('a multi-factor challenge, refusing a short code first', async () => {
    await signInWithEmail(page, 'erin@acme.test');
    await waitForText(page, 'Two-Factor Authentication');
    await typeInto(page, '000000', '12-34');
    await clickText(page, 'Verify');
    await waitForText(page, 'Please enter the 6-digit code.');
    await typeInto(page, '000000', '2 4 6 8 1 0');
    await clickText(page, 'Verify');
    await waitSignedIn(page);
    await closePage();
  });

  it('a provisioning code that requires MFA leads to the challenge, and back goes to e-mail', async () => {
    await clickText(page, 'Enter Code Manually');
    await typeInto(page, 'orvik:v1:...', 'orvik:v1:acme:erin:W5UC-1KGR-P8ZL');
    await clickText(page, 'Continue');
    await waitForText(page, 'Two-Factor Authentication');
    await clickText(page, '← Back');
    await waitForText(page, 'Sign in with email');
    await closePage();
  });

  it('forced MFA set-up shows the backup codes before the tabs', async () => {
    await control('POST', 'reset');
    try {
      await signInWithEmail(page, 'frank@acme.test');
      await waitForText(page, 'Set Up Two-Factor Authentication');
      await waitForText(page, 'JBSWY3DPEHPK3PXP');
      await clickText(page, 'Next');
      await typeInto(page, '000000', '246810');
      await clickText(page, 'Complete Setup');
      await waitForText(page, 'Save Your Backup Codes');
      // signed in already, but held on the codes
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(await page.$('[data-testid^="tab-"]'), null);
      assert.ok((await page.$$('[data-testid="backup-code"]')).length > 0);
      await clickText(page, "I've Saved These Codes");
      await waitSignedIn(page);
    } finally {
      await control('POST', 'reset');
      await closePage();
    }
  });
});

describe('refused sign-ins', () => {
  it('shows the service text for a wrong password and an unknown provisioning code', async () => {
    await clickText(page, 'Sign in with email ›');
    await typeInto(page, 'you@yourcompany.com', 'alice@acme.test');
    await typeInto(page, 'Your portal password', 'wrong');
    await clickText(page, 'Sign In');
    await waitForText(page, 'Invalid email or password');
    await clickText(page, '← Back');
    await clickText(page, 'Enter Code Manually');
    await typeInto(page, 'orvik:v1:...', 'orvik:v1:acme:nobody:0000');
    await clickText(page, 'Continue');
    await waitForText(page, 'This provisioning code is not valid or has expired.');
    await closePage();
  });

  it('shows the service text of a 5xx and the transport text without network, then signs in', async () => {
    await failNext(page, '/auth/mobile/login', { status: 503 });
    await signInWithEmail(page, 'alice@acme.test');
    await waitForText(page, 'Temporarily unavailable');
    await failNext(page, '/auth/mobile/login', { status: 'offline' });
    await clickText(page, 'Sign In');
    await waitForText(page, 'Could not reach the server. Check your internet connection and try again.');
    await clickText(page, 'Sign In');
    await waitSignedIn(page);
    await closePage();
  });
});

describe('a signed-in page', () => {
  it('refreshes an expired token transparently on reload and keeps the user signed in', async () => {
    // Long enough that the refreshed token outlives the reloaded app's start on a loaded machine.
    await control('POST', 'token-ttl', { seconds: 3 });
    try {
      await signInWithEmail(page, 'alice@acme.test');
      await waitSignedIn(page);
      await new Promise((r) => setTimeout(r, 3500));
      const since = await lastSeq();
      await page.goto(`${APP_URL}/`);
      await waitSignedIn(page);
      const seen = (await received('/v2/portal/auth/', since)).requests
        .filter(fromChromium)
        .map((r) => `${r.method} ${r.path} ${r.status}`);
      const firstSession = seen.findIndex((s) => s.startsWith('GET /v2/portal/auth/session'));
      assert.match(seen[firstSession], / 401$/);
      assert.ok(
        seen.some((s) => s === 'POST /v2/portal/auth/refresh 200'),
        seen.join('\n'),
      );
      assert.ok(
        seen.slice(firstSession + 1).some((s) => s === 'GET /v2/portal/auth/session 200'),
        seen.join('\n'),
      );
    } finally {
      await control('POST', 'token-ttl', { seconds: 3600 });
      await closePage();
    }
  });

  it('connects the realtime socket with the session token and joins the organisation room', async () => {
    await signInWithEmail(page, 'carol@acme.test');
    await waitSignedIn(page);
    const client = await waitFor(
      async () => (await control('GET', 'socket/clients')).body?.clients?.find?.((c) => /carol/.test(JSON.stringify(c))),
      { what: "carol's socket" },
    );
    assert.match(JSON.stringify(client.rooms ?? client), /org_acme/);
    await closePage();
  });

  it('waits offline when the service fails at start and signs in once it answers, also while hidden', async () => {
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page);
    // the next cold restore's three attempts find no network; the retry 5 s later gets through
    await failNext(page, '/auth/session', { count: 3, status: 'offline' });
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(document, 'visibilityState', { get: () => 'hidden', configurable: true });
      Object.defineProperty(document, 'hidden', { get: () => true, configurable: true });
    });
    await page.goto(`${APP_URL}/`);
    await waitForText(page, "You're offline. Calls will resume when you reconnect.");
    await waitSignedIn(page, 30000);
    await closePage();
  });
});

describe('the account on the More tab', () => {
  it('switches to another organisation, and a reload stays there', async () => {
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page);
    await skipOnboarding(page);
    await openMore(page);
    const since = await lastSeq();
    await switchOrganization(page, 'Acme Dental', 'Birch Legal');
    const mine = (await received('/v2/portal/auth/', since)).requests.filter(fromChromium);
    const switched = mine.find((r) => r.path === '/v2/portal/auth/switch-organization');
    assert.equal(switched?.status, 200);
    assert.equal(switched.body.organizationId, 'org_birch');
    const check = mine.find((r) => r.seq > switched.seq && r.path === '/v2/portal/auth/session');
    assert.equal(check?.auth?.orgId, 'org_birch', "the session is read with the new organisation's token");

    await page.goto(`${APP_URL}/`);
    await waitSignedIn(page);
    await openMore(page);
    await page.waitForSelector('[aria-label="Switch organization, current: Birch Legal"]', { visible: true });
    await closePage();
  });

  it('signs out after the confirmation, and a reload stays signed out', async () => {
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page);
    await skipOnboarding(page);
    await openMore(page);
    const since = await lastSeq();
    await signOutFromMore(page);
    const mine = (await received('/v2/portal/auth/logout', since)).requests.filter(fromChromium);
    assert.deepEqual(
      mine.map((r) => r.status),
      [200],
    );

    await page.goto(`${APP_URL}/`);
    await waitForText(page, 'Get started');
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await page.$('[data-testid^="tab-"]'), null);
    await closePage();
  });
});
