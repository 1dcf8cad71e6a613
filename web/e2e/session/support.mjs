// Helpers for the session end-to-end tests: the stack's test-control interface and page actions.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

import { STACK_STATE_DIR } from '../lib/stack-state.mjs';

export const API_HOST = 'api.korvanet.localhost';
export const APP_URL = 'https://app.korvanet.localhost:8443';
export const PASSWORD = 'orvik-dev-pass';
const CA_FILE = path.join(STACK_STATE_DIR, 'certs', 'ca.pem');

/** Calls the local stack over HTTPS on loopback, trusting its own CA; with a token, as that user. */
export function stackCall(method, urlPath, body, token) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const req = https.request(
      {
        host: '127.0.0.1',
        port: 8443,
        servername: API_HOST,
        method,
        path: urlPath,
        ca: fs.readFileSync(CA_FILE),
        headers: {
          Host: `${API_HOST}:8443`,
          'Content-Type': 'application/json',
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
          ...(data ? { 'Content-Length': Buffer.byteLength(data) } : {}),
        },
      },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => {
          try {
            resolve({ status: res.statusCode, body: text ? JSON.parse(text) : null });
          } catch {
            resolve({ status: res.statusCode, body: text });
          }
        });
      },
    );
    req.on('error', reject);
    if (data) req.write(data);
    req.end();
  });
}

export const control = (method, what, body) => stackCall(method, `/__devstack/${what}`, body);

/** What the service received under /v2/portal/<p> since a sequence number. */
export async function received(p, since = 0) {
  const r = await control('GET', `requests?path=${encodeURIComponent(p)}&since=${since}`);
  return r.body;
}

export async function lastSeq() {
  const r = await control('GET', 'requests?path=__none__');
  return r.body?.lastSeq ?? 0;
}

export async function waitFor(fn, { timeout = 20000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, interval));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

/** Clicks the visible control (button or link) whose text is exactly `text`. */
export async function clickText(page, text, { timeout = 15000 } = {}) {
  const handle = await waitFor(
    async () => {
      const h = await page.evaluateHandle((t) => {
        const all = [...document.querySelectorAll('[role="button"],[role="link"],button,a')];
        return all.find((el) => el.textContent.trim() === t && el.getBoundingClientRect().width > 0) ?? null;
      }, text);
      const el = h.asElement();
      if (!el) await h.dispose();
      return el;
    },
    { timeout, what: `a control "${text}"` },
  );
  // the sign-in card slides into place: click once it stands still
  // (its fade-in runs 500 ms before the slide starts)
  let box = await handle.boundingBox();
  for (let i = 0, still = 0; i < 50 && still < 7; i += 1) {
    await new Promise((r) => setTimeout(r, 100));
    const next = await handle.boundingBox();
    still = next && box && next.x === box.x && next.y === box.y ? still + 1 : 0;
    box = next;
  }
  await handle.click();
  await handle.dispose();
}

export async function typeInto(page, placeholder, value) {
  const sel = `input[placeholder="${placeholder}"]`;
  await page.waitForSelector(sel, { visible: true, timeout: 15000 });
  await page.click(sel, { clickCount: 3 });
  await page.type(sel, value);
}

// Polled on a timer, not on animation frames: a hidden window draws no frames.
export async function waitForText(page, text, timeout = 20000) {
  await page.waitForFunction((t) => document.body.innerText.includes(t), { timeout, polling: 200 }, text);
}

export async function waitSignedIn(page, timeout = 20000) {
  await page.waitForFunction(() => !!document.querySelector('[data-testid^="tab-"]'), { timeout, polling: 200 });
}

/** A first sign-in on this profile brings up onboarding: skip it like a user in a hurry. */
export async function skipOnboarding(page) {
  await page.waitForSelector('[aria-label="Skip onboarding"]', { visible: true, timeout: 20000 });
  await page.click('[aria-label="Skip onboarding"]');
  await page.waitForFunction(() => !document.querySelector('[aria-label="Skip onboarding"]'), { timeout: 15000, polling: 100 });
}

export async function signInWithEmail(page, email) {
  await clickText(page, 'Sign in with email ›');
  await typeInto(page, 'you@yourcompany.com', email);
  await typeInto(page, 'Your portal password', PASSWORD);
  await clickText(page, 'Sign In');
}

/**
 * Makes the next `count` requests of this page whose URL ends with `suffix` fail locally: 'offline'
 * aborts them as a dropped network would, a number answers that status. The shared stack stays
 * untouched, so suites running beside this one are not disturbed.
 */
const pageRules = new WeakMap();

export async function failNext(page, suffix, { count = 1, status = 'offline', message = 'Temporarily unavailable' } = {}) {
  let rules = pageRules.get(page);
  if (!rules) {
    rules = [];
    pageRules.set(page, rules);
    await page.setRequestInterception(true);
    page.on('request', (req) => {
      const path = new URL(req.url()).pathname;
      const rule = req.method() === 'OPTIONS' ? null : rules.find((r) => r.left > 0 && path.endsWith(r.suffix));
      if (!rule) return void req.continue();
      rule.left -= 1;
      if (rule.status === 'offline') return void req.abort('internetdisconnected');
      req.respond({
        status: rule.status,
        contentType: 'application/json',
        headers: { 'Access-Control-Allow-Origin': APP_URL, 'Access-Control-Allow-Credentials': 'true' },
        body: JSON.stringify({ success: false, message: rule.message, code: 'UNAVAILABLE', error: 'unavailable' }),
      });
    });
  }
  rules.push({ suffix, left: count, status, message });
}

/** Opens the More tab. */
export async function openMore(page) {
  await page.waitForSelector('[data-testid="tab-more"]', { visible: true, timeout: 15000 });
  await page.click('[data-testid="tab-more"]');
  await waitForText(page, 'ACCOUNT');
}

/** Switches organisation on the More tab and waits until the screen names the new one. */
export async function switchOrganization(page, from, to) {
  const row = `[aria-label="Switch organization, current: ${from}"]`;
  await page.waitForSelector(row, { visible: true, timeout: 15000 });
  await page.click(row);
  const choice = `[role="radio"][aria-label="${to}"]`;
  await page.waitForSelector(choice, { visible: true, timeout: 15000 });
  await page.click(choice);
  await page.waitForSelector(`[aria-label="Switch organization, current: ${to}"]`, { visible: true, timeout: 20000 });
}

/** Signs out on the More tab through its confirmation sheet and waits for the sign-in screen. */
export async function signOutFromMore(page) {
  await clickText(page, 'Sign Out');
  await waitForText(page, 'Sign out of Orvik?');
  const confirm = await waitFor(
    async () => {
      const h = await page.evaluateHandle(() => {
        const sheet = document.querySelector('[data-testid="sign-out-sheet"]');
        return [...(sheet?.querySelectorAll('[role="button"]') ?? [])].find((el) => el.textContent.trim() === 'Sign Out') ?? null;
      });
      const el = h.asElement();
      if (!el) await h.dispose();
      return el;
    },
    { what: 'the sheet\'s "Sign Out"' },
  );
  await confirm.click();
  await confirm.dispose();
  await waitForText(page, 'Sign in with email');
}
