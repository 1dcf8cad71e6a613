// Helpers for the voicemail and fax end-to-end tests: what the page's audio elements did, the
// web dialogs, rows by their test ids and the pixels of the fax viewer's canvases.
import fs from 'node:fs';
import https from 'node:https';

import { byLabel, byTestId, control, dialogText, waitFor } from '../calls/support.mjs';
import { API_HOST, PASSWORD, stackCall } from '../session/support.mjs';

export { byLabel, byTestId, control, dialogText, waitFor };

/** Notes the events of every audio element the page creates (the player makes its own). */
export function watchAudioElements() {
  const Orig = window.Audio;
  if (!Orig || window.__audioEvents) return;
  window.__audioEvents = [];
  window.Audio = function Audio(...args) {
    const el = new Orig(...args);
    for (const name of ['playing', 'pause', 'ended', 'error']) {
      el.addEventListener(name, () => window.__audioEvents.push({ name, src: el.currentSrc || el.src }));
    }
    return el;
  };
  window.Audio.prototype = Orig.prototype;
}

export const audioEvents = (page) => page.evaluate(() => window.__audioEvents ?? []);

/** Clicks a button of the open web dialog by its text. */
export async function dialogButton(page, text) {
  await page.waitForFunction(
    (t) => [...document.querySelectorAll('#orvik-web-dialog-host button')].some((b) => b.textContent === t),
    { timeout: 15000, polling: 100 },
    text,
  );
  await page.evaluate(
    (t) => [...document.querySelectorAll('#orvik-web-dialog-host button')].find((b) => b.textContent === t).click(),
    text,
  );
}

export async function waitDialog(page, text, timeout = 15000) {
  await waitFor(async () => (await dialogText(page)).includes(text), { timeout, what: `a dialog saying "${text}"` }).catch(async (e) => {
    throw new Error(`${e.message}; the page shows: ${JSON.stringify((await dialogText(page)) || 'no dialog')}`);
  });
}

export async function rowLabel(page, testId) {
  return page.$eval(`${byTestId(testId)} [aria-expanded]`, (el) => el.getAttribute('aria-label')).catch(() => null);
}

/** Count of fax pages in the viewer whose canvas holds dark (drawn) pixels besides the white page. */
export function drawnPages(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('canvas[data-fax-page]')].map((c) => {
      const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i] < 128 && data[i + 1] < 128 && data[i + 2] < 128) dark += 1;
      return { label: c.getAttribute('aria-label'), width: c.width, height: c.height, dark };
    }),
  );
}

/** Goes to a route of the single-page app without a reload. */
export async function navigate(page, path) {
  await page.evaluate((p) => {
    window.history.pushState({}, '', p);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export async function typeLabelled(page, label, value) {
  const sel = byLabel(label);
  // A screen that is still mounting may replace the field's node: click again until one holds.
  await waitFor(
    async () => {
      const handles = await page.$$(sel);
      for (const h of handles) {
        if (!(await h.boundingBox())) continue;
        await h.click({ clickCount: 3 });
        return true;
      }
      return false;
    },
    { timeout: 15000, what: `the field "${label}"` },
  );
  await page.keyboard.press('Backspace');
  await page.keyboard.type(value);
}

/** A call of the service made as a user from another device (a desk phone, another browser). */
export async function asUser(email, method, portalPath) {
  const login = await stackCall('POST', '/v2/portal/auth/mobile/login', { email, password: PASSWORD });
  const token = login.body?.data?.token;
  if (!token) throw new Error(`login of ${email} answered ${login.status}`);
  return new Promise((resolve, reject) => {
    const req = https.request(
      {
        host: '127.0.0.1',
        port: 8443,
        servername: API_HOST,
        method,
        path: `/v2/portal/${portalPath}`,
        ca: fs.readFileSync(process.env.NODE_EXTRA_CA_CERTS),
        headers: { Host: `${API_HOST}:8443`, Authorization: `Bearer ${token}` },
      },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode, body: text ? JSON.parse(text) : null }));
      },
    );
    req.on('error', reject);
    req.end();
  });
}

/** The bytes of a stored file (a signed storage address), fetched on loopback with the stack's CA. */
export function fetchStored(address) {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const req = https.request(
      {
        host: '127.0.0.1',
        port: Number(url.port) || 443,
        servername: url.hostname,
        method: 'GET',
        path: url.pathname + url.search,
        ca: fs.readFileSync(process.env.NODE_EXTRA_CA_CERTS),
        headers: { Host: url.host },
      },
      (res) => {
        const chunks = [];
        res.on('data', (d) => chunks.push(d));
        res.on('end', () =>
          res.statusCode === 200 ? resolve(Buffer.concat(chunks)) : reject(new Error(`storage answered ${res.statusCode}`)),
        );
      },
    );
    req.on('error', reject);
    req.end();
  });
}

/** Socket frames the page receives, read through the browser's own protocol. */
export async function recordSocketFrames(page) {
  const frames = [];
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  cdp.on('Network.webSocketFrameReceived', (e) => frames.push(e.response.payloadData));
  return frames;
}

/** Waits until some element matching `selector` is on screen (stack screens keep hidden copies). */
export async function waitShown(page, selector, timeout = 15000) {
  await page.waitForFunction(
    (sel) => [...document.querySelectorAll(sel)].some((el) => el.getBoundingClientRect().width > 0 && el.checkVisibility?.() !== false),
    { timeout, polling: 100 },
    selector,
  );
}

/** Clicks the element matching `selector` that is on screen. */
export async function clickShown(page, selector) {
  await waitShown(page, selector);
  await page.evaluate(
    (sel) =>
      [...document.querySelectorAll(sel)].find((el) => el.getBoundingClientRect().width > 0 && el.checkVisibility?.() !== false).click(),
    selector,
  );
}

/** Picks a file in the sender's document picker through the browser's file chooser. */
export async function pickFile(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.click(byLabel('Select PDF to fax'))]);
  await chooser.accept([file]);
}
