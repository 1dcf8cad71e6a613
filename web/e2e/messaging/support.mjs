// Helpers for the messaging end-to-end tests: the inbox and conversation through the real screens,
// the stack's messaging switches, and the images picked for a message.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { APP_URL, byLabel, byTestId, control, openSignedIn, signInShell, waitFor, waitForText, waitSignedIn } from '../calls/support.mjs';
import { clickText, lastSeq, PASSWORD, received, signInWithEmail, skipOnboarding, stackCall, typeInto } from '../session/support.mjs';

export {
  APP_URL,
  byLabel,
  byTestId,
  clickText,
  control,
  lastSeq,
  openSignedIn,
  received,
  signInShell,
  signInWithEmail,
  typeInto,
  waitFor,
  waitForText,
  waitSignedIn,
};

export const MARIA = '+15125550123:+15125550100';
export const TOM = '+15125550145:+15125550100';
export const OPTED_OUT = '+15125550167:+15125550199';
// an MMS thread: an image, then a WAV voice note and a WebM clip
export const PRIYA = '+15125550178:+15125550100';
export const convPath = (id) => `/sms/${encodeURIComponent(id)}`;
// the stack records paths percent-decoded
export const threadApiPath = (id) => `/v2/portal/messages/conversations/${id}`;

export const inbound = (conversationId, body) => control('POST', 'sms/inbound', { conversationId, body });

/** A call of the service's own API as that user (what another of the user's devices would do). */
export async function asUser(email, method, apiPath, body) {
  const login = await stackCall('POST', '/v2/portal/auth/mobile/login', { email, password: PASSWORD });
  const token = login.body?.data?.token;
  if (!token) throw new Error(`login of ${email} answered ${login.status}`);
  return stackCall(method, `/v2/portal/${apiPath}`, body, token);
}

/** The Messages tab badge's text, or '' without one. */
/** Unread inbound faxes of the organisation: the Messages badge counts them beside unread texts. */
export async function unreadFaxes(orgId = 'org_acme') {
  const r = await control('GET', 'state/faxes');
  return (r.body?.faxes ?? []).filter((f) => f.orgId === orgId && f.direction === 'inbound' && !f.readAt).length;
}

export async function messagesBadge(page) {
  return page.evaluate(() => document.querySelector('[data-testid="tab-messages"] [data-testid="tab-badge"]')?.textContent ?? '');
}

/** Signs in through the screens on a brand-new profile, nothing in storage, and leaves onboarding. */
export async function signInFresh(context, email) {
  const page = await context.newPage();
  await page.goto(`${APP_URL}/`);
  await waitForText(page, 'Get started', 30000);
  await signInWithEmail(page, email);
  await waitSignedIn(page, 30000);
  // a first sign-in opens onboarding over the tabs until it is skipped or finished: skip it
  await page.waitForFunction(() => location.pathname.includes('onboarding'), { polling: 100, timeout: 10000 }).catch(() => undefined);
  if ((await page.evaluate(() => location.pathname)).includes('onboarding')) await skipOnboarding(page);
  return page;
}

export async function openInbox(page) {
  await page.waitForSelector(byTestId('tab-messages'), { visible: true, timeout: 15000 });
  await page.click(byTestId('tab-messages'));
  await page.waitForSelector(byLabel('Search conversations'), { visible: true, timeout: 20000 });
}

export async function openConversation(page, id) {
  const row = byTestId(`conversation-row-${id}`);
  await page.waitForSelector(row, { visible: true, timeout: 20000 });
  await page.click(row);
  await page.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
}

/** Text typed into the composer the way a person types. */
export async function typeMessage(page, text) {
  const field = 'textarea[aria-label="Message"], textarea[aria-label="Internal note"]';
  await page.waitForSelector(field, { visible: true });
  await page.click(field);
  await page.type(field, text);
}

export async function clearMessage(page) {
  const field = 'textarea[aria-label="Message"]';
  await page.click(field, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  // the composer may hold several lines: empty it fully
  await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    if (el && el.value) {
      const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
      set.call(el, '');
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }, field);
}

export async function pressSend(page) {
  await page.waitForFunction(() => document.querySelector('[aria-label="Send message"]')?.getAttribute('aria-disabled') !== 'true', {
    polling: 100,
    timeout: 10000,
  });
  await page.click(byLabel('Send message'));
}

/** The dialog our own alerts draw into the page. */
export async function dialogText(page) {
  return page.evaluate(() => document.getElementById('orvik-web-dialog-host')?.textContent ?? '');
}

export async function clickDialogButton(page, text) {
  await page.waitForFunction(
    (t) => [...(document.getElementById('orvik-web-dialog-host')?.querySelectorAll('button') ?? [])].some((b) => b.textContent === t),
    { polling: 100, timeout: 10000 },
    text,
  );
  await page.evaluate(
    (t) => [...document.getElementById('orvik-web-dialog-host').querySelectorAll('button')].find((b) => b.textContent === t).click(),
    text,
  );
}

/** Answers the next choice prompt with the option whose text is `choice`. */
export function answerPrompt(page, choice) {
  return new Promise((resolve) => {
    page.once('dialog', async (d) => {
      const line = d
        .message()
        .split('\n')
        .find((l) => l.replace(/^\d+\.\s*/, '') === choice);
      const n = line ? line.split('.')[0] : '';
      await d.accept(n);
      resolve(d.message());
    });
  });
}

/** Opens a row's action sheet (the right-click form of its long press) and picks an action. */
export async function rowAction(page, id, label) {
  await page.waitForSelector(byTestId(`conversation-row-${id}`), { visible: true, timeout: 15000 });
  await page.click(byTestId(`conversation-row-${id}`), { button: 'right' });
  await page.waitForSelector(byTestId('conversation-actions'), { visible: true, timeout: 10000 });
  await page.evaluate((l) => {
    const sheet = document.querySelector('[data-testid="conversation-actions"]');
    [...sheet.querySelectorAll('[role="button"]')].find((b) => b.textContent.trim() === l).click();
  }, label);
}

export const rowShown = (page, id) => page.evaluate((sel) => !!document.querySelector(sel), byTestId(`conversation-row-${id}`));

/**
 * Makes a recording program the default browser of a shell home (XDG): the addresses the shell
 * hands to the default browser are kept, one a line. Answers {opened()}.
 */
export function installRecordingBrowser(home) {
  const log = path.join(home.root, 'opened.txt');
  const program = path.join(home.root, 'record-browser');
  fs.writeFileSync(program, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${log}'; done\n`, { mode: 0o755 });
  const apps = path.join(home.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(
    path.join(apps, 'record-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${program} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  fs.writeFileSync(
    path.join(home.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=record-browser.desktop\nx-scheme-handler/https=record-browser.desktop\n',
  );
  return { env: { BROWSER: program }, opened: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []) };
}

// ---------------------------------------------------------------------------
// Images

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

/** A small solid-colour PNG, so the page can check the image really decoded. */
export function makePng(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(td));
    return Buffer.concat([len, td, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3).map((_, i) => [r, g, b][i % 3])]);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function writeFixtureFiles() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-mms-'));
  const files = {
    red: path.join(dir, 'red.png'),
    blue: path.join(dir, 'blue.png'),
    big: path.join(dir, 'big.png'),
    pdf: path.join(dir, 'notes.pdf'),
  };
  fs.writeFileSync(files.red, makePng(40, 30, [220, 40, 40]));
  fs.writeFileSync(files.blue, makePng(30, 40, [40, 40, 220]));
  // a valid PNG head with padding past 5 MiB
  fs.writeFileSync(files.big, Buffer.concat([makePng(2, 2, [0, 0, 0]), Buffer.alloc(5242881)]));
  fs.writeFileSync(files.pdf, Buffer.from('%PDF-1.4\n%%EOF\n'));
  return { dir, files };
}

/** Chooses files through the composer's attach button and the library picker. */
export async function attachFiles(page, paths) {
  const prompt = answerPrompt(page, 'Choose from Library');
  const chooser = page.waitForFileChooser({ timeout: 10000 });
  await page.click(byLabel('Attach a file'));
  await prompt;
  await (await chooser).accept(paths);
}

// ---------------------------------------------------------------------------
// The thread's place, rows dragged with the mouse, choice prompts in either web view

/**
 * Where the open thread's view stands: its distance above the newest message (the scroller runs
 * bottom-up), whether the last bubble holding `text` is wholly in view, and the bubbles' ids.
 */
export function threadView(page, text) {
  return page.evaluate((t) => {
    const list = document.querySelector('[data-testid="message-list"]');
    if (!list) return null;
    const r = list.getBoundingClientRect();
    const bubbles = [...list.querySelectorAll('[data-testid^="msg-"]')];
    const mine = t ? [...bubbles].reverse().find((b) => b.innerText.includes(t)) : null;
    const b = mine?.getBoundingClientRect();
    return {
      fromBottom: Math.round(Math.max(0, -list.scrollTop)),
      inView: !!b && b.top >= r.top - 1 && b.bottom <= r.bottom + 1,
      ids: bubbles.map((x) => x.getAttribute('data-testid').slice(4)),
    };
  }, text ?? null);
}

/** Scrolls the open thread up with the mouse wheel, as a reader would, until `until` holds. */
export async function wheelThreadUp(page, until, { step = -400, what = 'the thread to scroll up' } = {}) {
  const box = await page.$eval('[data-testid="message-list"]', (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.move(box.x, box.y);
  await waitFor(
    async () => {
      if (await until()) return true;
      await page.mouse.wheel({ deltaY: step });
      return false;
    },
    { interval: 200, what },
  );
}

/**
 * Readies the answer `choice` to the next choice prompt and answers a function to await once the
 * prompt was opened. Chromium's prompt goes to the driver; the shell's web view draws its prompts
 * natively, out of the driver's reach (and the page waits on them), so there the page's prompt is
 * answered in the page, as the user would pick the line.
 */
export async function answerChoice(page, choice, { native = false } = {}) {
  if (!native) {
    let onDialog;
    const answered = new Promise((resolve) => {
      onDialog = async (d) => {
        page.off('dialog', onDialog);
        const line = d
          .message()
          .split('\n')
          .find((l) => l.replace(/^\d+\.\s*/, '') === choice);
        await d.accept(line ? line.split('.')[0] : '');
        resolve(d.message());
      };
      page.on('dialog', onDialog);
    });
    return () =>
      Promise.race([
        answered,
        new Promise((_, reject) =>
          setTimeout(() => {
            page.off('dialog', onDialog);
            reject(new Error(`no prompt offering "${choice}"`));
          }, 15000),
        ),
      ]);
  }
  await page.evaluate((want) => {
    const own = window.prompt;
    window.__answeredPrompt = null;
    window.prompt = (text) => {
      window.prompt = own;
      window.__answeredPrompt = String(text);
      const line = String(text)
        .split('\n')
        .find((l) => l.replace(/^\d+\.\s*/, '') === want);
      return line ? line.split('.')[0] : null;
    };
  }, choice);
  return () => waitFor(() => page.evaluate(() => window.__answeredPrompt), { what: `the prompt offering "${choice}"` });
}

/** Drags a row sideways with the mouse: pressed near its right end, moved `dx` in steps, released. */
export async function dragRow(page, id, dx) {
  const box = await (await page.$(byTestId(`conversation-row-${id}`))).boundingBox();
  const y = box.y + box.height / 2;
  const x = box.x + box.width - 40;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y, { steps: 12 });
  await page.mouse.up();
}

/** The contrast ratio of an element's text against the background of the nearest ancestor that has one. */
export function textContrast(page, selector) {
  return page.$eval(selector, (el) => {
    const rgb = (s) =>
      s
        .match(/[\d.]+/g)
        .slice(0, 3)
        .map(Number);
    const lum = ([r, g, b]) => {
      const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    let bg = el;
    while (bg && /rgba\(0, 0, 0, 0\)|transparent/.test(getComputedStyle(bg).backgroundColor)) bg = bg.parentElement;
    const a = lum(rgb(getComputedStyle(el).color));
    const b = lum(rgb(getComputedStyle(bg).backgroundColor));
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  });
}
