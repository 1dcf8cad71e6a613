// The profile screen in Debian's Chromium against the local stack: a failed save keeps the typed
// name and shows the service's text, a good save reaches the More card; an avatar of a refused type
// or over 5 MB never leaves the page, and a PNG lands in the stack's storage and shows.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import {
  APP_URL,
  clickText,
  control,
  failNext,
  lastSeq,
  openMore,
  received,
  signInWithEmail,
  skipOnboarding,
  typeInto,
  waitFor,
  waitForText,
  waitSignedIn,
} from '../session/support.mjs';
import { dialogText } from './support.mjs';

let chromium;
let page;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-avatar-'));

/** A real PNG of w × h pixels; `pad` bytes of an ancillary chunk make it as large as needed. */
function png(w, h, pad = 0) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const raw = Buffer.alloc((w * 3 + 1) * h, 0x80);
  for (let y = 0; y < h; y++) raw[y * (w * 3 + 1)] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    ...(pad ? [chunk('zzZz', Buffer.alloc(pad))] : []),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const files = {
  small: path.join(dir, 'me.png'),
  large: path.join(dir, 'large.png'),
  gif: path.join(dir, 'me.gif'),
};
fs.writeFileSync(files.small, png(8, 8));
fs.writeFileSync(files.large, png(8, 8, 6_000_000));
fs.writeFileSync(files.gif, Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64'));

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  chromium = await launchPuppeteer();
  const context = await chromium.browser.createBrowserContext();
  page = await context.newPage();
  await page.goto(`${APP_URL}/`);
  await signInWithEmail(page, 'bob@acme.test');
  await waitSignedIn(page);
  await skipOnboarding(page);
  await openMore(page);
  await page.click('[aria-label="Edit profile, Bob Baker"]');
  await waitForText(page, 'Tap to change photo');
});

after(async () => {
  await chromium?.close();
  await control('POST', 'reset');
  fs.rmSync(dir, { recursive: true, force: true });
});

async function pickAvatar(file) {
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 15000 }), page.click('[aria-label="Change profile photo"]')]);
  await chooser.accept([file]);
}

describe('profile', () => {
  it('refuses a GIF and a 6 MB PNG before any upload, then uploads a PNG to storage', async () => {
    const since = await lastSeq();
    await pickAvatar(files.gif);
    await waitFor(async () => (await dialogText(page)).includes('Please choose a JPEG or PNG image.'), { what: 'the format refusal' });
    assert.match(await dialogText(page), /Unsupported format/);
    await clickText(page, 'OK');
    await pickAvatar(files.large);
    await waitFor(async () => (await dialogText(page)).includes('Please choose an image under 5 MB.'), { what: 'the size refusal' });
    assert.match(await dialogText(page), /Image Too Large/);
    await clickText(page, 'OK');
    assert.equal((await received('/v2/portal/account/avatar', since)).requests.length, 0, 'nothing was uploaded');

    await pickAvatar(files.small);
    const upload = await waitFor(async () => (await received('/v2/portal/account/avatar', since)).requests.find((r) => r.status === 200), {
      what: 'the avatar upload',
    });
    assert.ok(upload);
    // the refreshed user carries the stored picture, and the page shows it from storage
    const src = await waitFor(
      () => page.evaluate(() => [...document.querySelectorAll('img')].map((i) => i.src).find((s) => s.includes('storage.localhost'))),
      { what: 'the avatar image' },
    );
    const loaded = await page.evaluate(async (u) => (await fetch(u)).status, src);
    assert.equal(loaded, 200);
  });

  it('a failed save keeps the typed name and shows the service text; a good save reaches the More card', async () => {
    await typeInto(page, 'Last name', 'Baxter');
    await failNext(page, '/account/me', { status: 503, message: 'Profile service is down' });
    await clickText(page, 'Save Changes');
    await waitForText(page, 'Profile service is down');
    assert.equal(await page.$eval('input[placeholder="Last name"]', (el) => el.value), 'Baxter');
    await clickText(page, 'Save Changes');
    await page.waitForSelector('[aria-label="Edit profile, Bob Baxter"]', { visible: true, timeout: 20000 });
  });
});
