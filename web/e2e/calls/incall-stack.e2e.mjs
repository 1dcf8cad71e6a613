// In-call operations between signed-in users in Debian's Chromium through the local Kamailio edge, with
// fake audio measured from the receivers' statistics: hold and resume, DTMF at a baresip phone as RFC 4733
// and, without telephone-event, as SIP INFO; and, with a plain SIP.js phone as the far end, DTMF by SIP
// INFO and blind and attended transfers of that phone. (Two calls at once, and transfers between users of
// the program, are in two-calls-stack and handover-stack, measured by what each side plays.)
import assert from 'node:assert/strict';
import { createReadStream, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, normalize } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { WEB_DIR } from '../lib/serve.mjs';
import {
  byLabel,
  byTestId,
  control,
  dial,
  gotoDialpad,
  holdSilencesThenResumes,
  openSignedIn,
  press,
  waitCallScreenGone,
  waitFor,
  waitHearing,
  waitInCall,
  waitRegistered,
} from './support.mjs';

const DEVSTACK = join(WEB_DIR, '..', 'devstack');
const CONNECTED = '^\\d\\d:\\d\\d$';

let chromium;
let alice;
let bob;

async function answer(page) {
  await press(page, 'Answer call');
  await waitInCall(page, CONNECTED);
}

async function endAll() {
  for (const p of [alice, bob]) {
    for (let i = 0; i < 3 && (await p.$(byLabel('End call'))); i++) {
      await p.$eval(byLabel('End call'), (b) => b.click()).catch(() => undefined);
      await new Promise((r) => setTimeout(r, 500));
    }
  }
  await Promise.all([alice, bob].map((p) => waitCallScreenGone(p).catch(() => undefined)));
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
  const contexts = await Promise.all([1, 2].map(() => chromium.browser.createBrowserContext()));
  [alice, bob] = await Promise.all([openSignedIn(contexts[0], 'alice@acme.test'), openSignedIn(contexts[1], 'bob@acme.test')]);
  await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  await Promise.all([alice, bob].map(gotoDialpad));
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

beforeEach(async () => {
  await control('POST', 'sip/reset');
});

describe('hold', () => {
  it('stops the held side hearing the caller and brings the audio back on resume', async () => {
    await dial(alice, '1002');
    await answer(bob);
    await waitInCall(alice, CONNECTED);
    // The held party hears nothing: a sendonly hold still sends RTP, but with the microphone switched off.
    await holdSilencesThenResumes(alice, bob, 'the callee');
    await endAll();
  });
});

describe('recording on demand', () => {
  it('records for an extension allowed to, and tells one that is not', async () => {
    await dial(alice, '1002');
    await answer(bob);
    await waitInCall(alice, CONNECTED);
    await press(bob, 'Record call \u2014 not enabled for your extension');
    await waitFor(
      async () =>
        (await bob.evaluate(() => document.body.innerText)).includes(
          "On-demand recording isn't enabled for your extension. Ask your administrator.",
        ),
      { what: 'the hint' },
    );
    await press(alice, 'Record this call');
    await waitFor(async () => (await alice.$eval(byTestId('tile-record'), (el) => el.textContent)) === 'Recording', {
      what: 'the recording state',
    });
    await press(alice, 'Record this call');
    await waitFor(async () => (await alice.$eval(byTestId('tile-record'), (el) => el.textContent)) === 'Record', {
      what: 'recording stopped',
    });
    await endAll();
  });
});

describe('DTMF to a baresip desktop phone', () => {
  let peer;
  after(async () => peer?.stop());

  it('arrives as RFC 4733 events, and as SIP INFO once telephone-event is taken out of the call', async () => {
    const { tsImport } = await import(join(DEVSTACK, 'node_modules', 'tsx', 'dist', 'esm', 'api', 'index.mjs'));
    const { Baresip } = await tsImport(join(DEVSTACK, 'test', 'baresip.ts'), import.meta.url);
    peer = new Baresip({ user: '1100', password: 'sip-1100-dev', domain: 'korvanet.localhost' });
    await peer.start();
    await waitFor(() => peer.registered(), { what: 'baresip registered', timeout: 20000 });
    for (const [mode, pattern] of [
      ['rfc4733', /received event: '([0-9#*])' \(end=1\)/g],
      ['info', /received DTMF: '([0-9#*])' \(duration=160\)/g],
    ]) {
      if (mode === 'info') await control('POST', 'sip/strip-telephone-event', { extension: '1001' });
      await peer.command('dial', 'sip:1001@korvanet.localhost');
      await answer(alice);
      // RFC 4733 needs the media path up; the digits follow once the caller's audio is heard.
      await waitHearing(alice, `alice from baresip (${mode})`, 0);
      await press(alice, 'Open keypad');
      const from = peer.log.length;
      for (const k of '19#') await alice.keyboard.press(k);
      const digits = () => [...peer.log.slice(from).matchAll(pattern)].map((m) => m[1]);
      await waitFor(() => digits().length >= 3, { what: `three digits by ${mode} at baresip:\n${peer.log.slice(-1500)}` });
      assert.deepEqual(digits(), ['1', '9', '#']);
      assert.doesNotMatch(peer.log.slice(from), mode === 'info' ? /received event:/ : /received DTMF:/);
      await press(alice, 'End call');
      await waitCallScreenGone(alice);
    }
  });
});

describe('with a plain SIP.js phone on extension 1100', () => {
  let page;
  let server;
  before(async () => {
    // The edge's own test page (devstack/test/sip-page) and the SIP.js it loads.
    const SIPJS = join(DEVSTACK, 'node_modules', 'sip.js');
    const PAGE = join(DEVSTACK, 'test', 'sip-page', 'index.html');
    server = createServer((req, res) => {
      const path = new URL(req.url ?? '/', 'http://x').pathname;
      const file = path.startsWith('/sip.js/') ? normalize(join(SIPJS, path.slice(8))) : PAGE;
      if (!(file.startsWith(SIPJS) || file === PAGE) || !existsSync(file)) return void res.writeHead(404).end();
      res.writeHead(200, { 'content-type': file.endsWith('.js') ? 'text/javascript' : 'text/html' });
      createReadStream(file).pipe(res);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    page = await (await chromium.browser.createBrowserContext()).newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction('window.sipReady === true');
    const creds = {
      authUsername: '1100',
      authPassword: 'sip-1100-dev',
      realm: 'korvanet.localhost',
      wsUri: 'wss://sip.korvanet.localhost:8444',
      displayName: 'Front Desk Phone',
    };
    assert.equal(await page.evaluate((c) => window.sipStart({ creds: c, turn: { iceServers: [] } }), creds), 'registered');
  });
  after(async () => {
    await page?.evaluate(() => window.sipStop()).catch(() => undefined);
    server?.close();
  });

  it('gets the keypad digits as SIP INFO when the call negotiated no telephone-event', async () => {
    await control('POST', 'sip/strip-telephone-event', { extension: '1100' });
    await page.evaluate(() => {
      window.autoAnswer = true;
      window.inDialog.length = 0;
    });
    await gotoDialpad(alice);
    await dial(alice, '1100');
    await waitInCall(alice, CONNECTED);
    await press(alice, 'Open keypad');
    for (const k of '19#') await alice.keyboard.press(k);
    const infos = await waitFor(
      async () => {
        const got = await page.evaluate(() => window.inDialog.filter((r) => r.method === 'INFO').map((r) => r.body));
        return got.length >= 3 ? got : null;
      },
      { what: 'three INFO requests at the far phone' },
    );
    assert.deepEqual(infos, ['Signal=1\r\nDuration=160', 'Signal=9\r\nDuration=160', 'Signal=#\r\nDuration=160']);
    await press(alice, 'End call');
    await waitCallScreenGone(alice);
    await page.evaluate(() => (window.autoAnswer = false));
  });

  it('is handed over to another user by a blind transfer, whose screen then hears it', async () => {
    const call = page.evaluate(() => window.sipCall('1001', 'korvanet.localhost'));
    await answer(alice);
    assert.equal((await call).state, 'established');
    await waitHearing(alice, 'alice from the caller', 0);
    await press(alice, 'Transfer call');
    await waitFor(async () => (await alice.evaluate(() => document.body.innerText)).includes('Caller is on hold'), {
      what: 'the caller held for the transfer',
    });
    for (const k of '1002') await alice.keyboard.press(k);
    await alice.keyboard.press('Enter');
    await answer(bob);
    // The transferee's audio reaches the target, and the transferor's part of the call is over.
    await waitHearing(bob, 'bob from the transferred caller', 0);
    await waitCallScreenGone(alice);
    await endAll();
  });

  it('is handed over by an attended transfer: consult, complete, and the target hears it', async () => {
    const call = page.evaluate(() => window.sipCall('1001', 'korvanet.localhost'));
    await answer(alice);
    assert.equal((await call).state, 'established');
    await press(alice, 'Transfer call');
    await press(alice, 'Attended (warm) transfer');
    for (const k of '1002') await alice.keyboard.press(k);
    await alice.keyboard.press('Enter');
    await answer(bob);
    await waitFor(async () => (await alice.evaluate(() => document.body.innerText)).includes('Connected'), {
      what: 'the consult connected',
    });
    const bobHeardAlice = await waitHearing(bob, 'bob from alice, consulting', 0);
    await press(alice, 'Complete transfer');
    // The caller's new leg replaces the consult call on the target's screen: still connected, now hearing the caller.
    await waitFor(async () => (await bob.$eval(byTestId('in-call-number'), (el) => el.textContent).catch(() => '')) === '1100', {
      what: 'the transferred caller on the target screen',
    });
    await waitInCall(bob, CONNECTED);
    await waitHearing(bob, 'bob from the transferred caller', bobHeardAlice / 5);
    await endAll();
  });
});
