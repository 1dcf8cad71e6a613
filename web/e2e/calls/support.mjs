// Helpers for the calling end-to-end tests: signing a user in, reaching the dialpad, placing
// and answering calls through the real screens, and reading the call's audio statistics.
import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_URL, PASSWORD, clickText, control, waitFor, waitForText, waitSignedIn } from '../session/support.mjs';

export { APP_URL, clickText, control, waitFor, waitForText, waitSignedIn };

// Keeps every peer connection the page creates, so a test can read its RTP statistics. Weakly, the
// list reads only the connections the page itself still holds (a memory benchmark must keep none).
export function recordPeerConnections(weak = false) {
  const Orig = window.RTCPeerConnection;
  if (!Orig || window.__orvikPcs) return;
  let add;
  if (weak) {
    let refs = [];
    Object.defineProperty(window, '__orvikPcs', { get: () => refs.map((r) => r.deref()).filter(Boolean) });
    add = (pc) => {
      refs = refs.filter((r) => r.deref());
      refs.push(new WeakRef(pc));
    };
  } else {
    window.__orvikPcs = [];
    add = (pc) => window.__orvikPcs.push(pc);
  }
  window.RTCPeerConnection = class extends Orig {
    constructor(...args) {
      super(...args);
      add(this);
    }
  };
}

// Signs in through the service's own login call (the sign-in screens have their own tests):
// the browser keeps the refresh cookie, and the reloaded app restores the session from it.
export async function openSignedIn(context, email, { path = '/calls/dialpad', weakPcs = false } = {}) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(recordPeerConnections, weakPcs);
  await page.goto(`${APP_URL}/`);
  await waitForText(page, 'Get started', 30000);
  const status = await page.evaluate(
    async (api, body) => {
      // These tests are about calls and sign in through the API, past the sign-in screens:
      // onboarding (tested in e2e/settings) is marked seen so it does not cover the call screens.
      localStorage.setItem('@orvik_onboarding_seen', '1');
      const post = (path, data) =>
        fetch(`${api}/v2/portal/auth/mobile/${path}`, {
          method: 'POST',
          credentials: 'include',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(data),
        });
      const res = await post('login', body);
      const answer = await res.json().catch(() => null);
      // Users with a second factor finish with the fixture's code.
      if (res.status === 200 && answer?.data?.requiresMfa)
        return (await post('2fa/verify', { tempToken: answer.data.tempToken, code: '246810' })).status;
      return res.status;
    },
    'https://api.korvanet.localhost:8443',
    { email, password: PASSWORD },
  );
  if (status !== 200) throw new Error(`login of ${email} answered ${status}`);
  await page.goto(`${APP_URL}${path}`);
  await waitSignedIn(page, 30000);
  return page;
}

/** Waits until Kamailio holds a binding for the extension. */
export async function waitRegistered(extension, timeout = 30000) {
  await waitFor(
    async () => {
      const r = await control('GET', 'sip/registrations');
      return (r.body?.registrations ?? []).some((b) => String(b.aor) === String(extension));
    },
    { timeout, what: `a registration of ${extension}` },
  );
}

export const byTestId = (id) => `[data-testid="${id}"]`;
export const byLabel = (label) => `[aria-label="${label.replace(/"/g, '\\"')}"]`;

/**
 * A real mouse click at the centre of the element, as a person clicks, without an element handle: the
 * DevTools protocol keeps a handle's element alive (and the detached screen around it) until it is disposed.
 */
export async function clickCentre(page, selector, timeout = 20000) {
  const at = await waitFor(
    () =>
      page.evaluate((sel) => {
        const r = document.querySelector(sel)?.getBoundingClientRect();
        return r && r.width && r.height ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;
      }, selector),
    { timeout, what: selector },
  );
  await page.mouse.click(at.x, at.y);
}

/**
 * What the page itself still holds after a collection: for each object of that constructor (by its global
 * name), `describe` (a function of the object, run in the page) answers a value; answers the list.
 */
export async function liveObjects(page, constructorName, describe) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('HeapProfiler.collectGarbage');
    const proto = await cdp.send('Runtime.evaluate', { expression: `${constructorName}.prototype`, objectGroup: 'live' });
    const found = await cdp.send('Runtime.queryObjects', { prototypeObjectId: proto.result.objectId, objectGroup: 'live' });
    const r = await cdp.send('Runtime.callFunctionOn', {
      objectId: found.objects.objectId,
      functionDeclaration: `function () { const d = ${describe}; return this.filter((o) => !Object.prototype.hasOwnProperty.call(o, 'constructor')).map(d); }`,
      returnByValue: true,
    });
    return r.result.value;
  } finally {
    await cdp.send('Runtime.releaseObjectGroup', { objectGroup: 'live' }).catch(() => undefined);
    await cdp.detach().catch(() => undefined);
  }
}

/** Presses the control with that accessibility label once it shows. */
export async function press(page, label) {
  await page.waitForSelector(byLabel(label), { visible: true, timeout: 20000 });
  await page.$eval(byLabel(label), (b) => b.click());
}

export async function gotoDialpad(page) {
  await page.click(byTestId('tab-calls'));
  await page.waitForSelector(byTestId('dialpad-display'), { visible: true, timeout: 20000 });
}

export async function displayText(page) {
  return page.$eval(byTestId('dialpad-display'), (el) => el.textContent);
}

/** Types a number on the computer keyboard and presses call once the button accepts it. */
export async function dial(page, number) {
  await page.keyboard.press('Escape');
  for (const k of number) await page.keyboard.press(k);
  await page.waitForFunction(
    (sel) => {
      const b = document.querySelector(sel);
      return b && b.getAttribute('aria-disabled') !== 'true';
    },
    { timeout: 30000 },
    byTestId('dialpad-action'),
  );
  await page.click(byTestId('dialpad-action'));
}

export async function waitInCall(page, stateText, timeout = 20000) {
  await page.waitForFunction(
    (sel, want) => {
      const el = document.querySelector(sel);
      if (!el) return false;
      return want instanceof RegExp ? want.test(el.textContent) : new RegExp(want).test(el.textContent);
    },
    { timeout },
    byTestId('in-call-state'),
    stateText,
  );
}

export async function waitCallScreenGone(page, timeout = 20000) {
  await page.waitForFunction((sel) => !document.querySelector(sel), { timeout }, byTestId('in-call-state'));
}

/** Audio packets received and sent over every peer connection of the page. */
export async function audioPackets(page) {
  return page.evaluate(async () => {
    let received = 0;
    let sent = 0;
    for (const pc of window.__orvikPcs ?? []) {
      if (pc.connectionState === 'closed') continue;
      const stats = await pc.getStats();
      stats.forEach((s) => {
        if (s.kind !== 'audio') return;
        if (s.type === 'inbound-rtp') received += s.packetsReceived ?? 0;
        if (s.type === 'outbound-rtp') sent += s.packetsSent ?? 0;
      });
    }
    return { received, sent, connections: (window.__orvikPcs ?? []).length };
  });
}

export async function waitAudioBothWays(page, what, timeout = 20000) {
  return waitFor(
    async () => {
      const p = await audioPackets(page);
      return p.received > 20 && p.sent > 20 ? p : null;
    },
    { timeout, what: `audio packets both ways on ${what}` },
  );
}

export async function dialogText(page) {
  return page.evaluate(() => document.getElementById('orvik-web-dialog-host')?.textContent ?? '');
}

/** Signs a user into the real shell: tokens into its keychain through the bridge, then a reload. */
export async function signInShell(shell, email, { weakPcs = false } = {}) {
  const { stackCall } = await import('../session/support.mjs');
  const r = await stackCall('POST', '/v2/portal/auth/mobile/login', { email, password: PASSWORD });
  const { token, refreshToken } = r.body?.data ?? {};
  if (!token) throw new Error(`login of ${email} answered ${r.status}`);
  const page = shell.page;
  await page.evaluateOnNewDocument(recordPeerConnections, weakPcs);
  await page.evaluate(
    async (t, rt) => {
      // about calls, signed in past the sign-in screens: onboarding (tested in e2e/settings) marked seen
      localStorage.setItem('@orvik_onboarding_seen', '1');
      await window.__ORVIK__.invoke('secret_set', { key: 'orvik_jwt_token', value: t });
      if (rt) await window.__ORVIK__.invoke('secret_set', { key: 'orvik_refresh_token', value: rt });
    },
    token,
    refreshToken ?? null,
  );
  await page.reload();
  await waitSignedIn(page, 30000);
  return page;
}

/** The audio energy received so far over every open peer connection of the page (getStats totalAudioEnergy). */
export async function receivedEnergy(page) {
  return page.evaluate(async () => {
    let energy = 0;
    for (const pc of window.__orvikPcs ?? []) {
      if (pc.connectionState === 'closed') continue;
      const stats = await pc.getStats();
      stats.forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'audio') energy += s.totalAudioEnergy ?? 0;
      });
    }
    return energy;
  });
}

/** Energy received during a window of ms milliseconds. */
export async function energyDuring(page, ms = 2500) {
  const before = await receivedEnergy(page);
  await new Promise((r) => setTimeout(r, ms));
  return (await receivedEnergy(page)) - before;
}

/** Waits until the page hears audio (energy in a window above `floor`), answers that window's energy. */
export async function waitHearing(page, what, floor, timeout = 20000) {
  return waitFor(
    async () => {
      const e = await energyDuring(page, 1500);
      return e > floor ? e : null;
    },
    { timeout, what: `audio heard on ${what}` },
  );
}

/** Waits until a page hears (almost) nothing for a whole window. */
export async function waitSilent(page, what, ceiling, timeout = 20000) {
  return waitFor(
    async () => {
      const e = await energyDuring(page, 1500);
      return e < ceiling ? { energy: e } : null;
    },
    { timeout, what: `silence on ${what}` },
  );
}

/**
 * Holds the call on `holder` and resumes it: `held` must fall silent (under a twentieth of what it heard
 * before) and hear again (over a fifth) — the energy received, not any flag.
 */
export async function holdSilencesThenResumes(holder, held, what) {
  const heard = await waitHearing(held, what, 0);
  await press(holder, 'Hold call');
  await waitInCall(holder, '^On hold$');
  await waitSilent(held, `${what}, held`, heard / 20);
  await press(holder, 'Hold call');
  await waitInCall(holder, '^\\d\\d:\\d\\d$');
  await waitHearing(held, `${what}, resumed`, heard / 5);
  return heard;
}

/** A reset stack and one Chromium with alice (1001) and bob (1002) signed in, each in a context of
 * their own, both lines registered. */
export async function startRegisteredPair() {
  const health = await control('GET', 'health');
  if (health.status !== 200) throw new Error('the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  const chromium = await launchPuppeteer();
  const [ca, cb] = [await chromium.browser.createBrowserContext(), await chromium.browser.createBrowserContext()];
  const alice = await openSignedIn(ca, 'alice@acme.test');
  const bob = await openSignedIn(cb, 'bob@acme.test');
  await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  return { chromium, alice, bob };
}
