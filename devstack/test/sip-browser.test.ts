// SIP.js in Chromium registering through the SIP edge over WSS; calls between registered extensions.
import assert from 'node:assert/strict';
import { createReadStream, existsSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { join, normalize } from 'node:path';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { after, before, describe, it } from 'node:test';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { DEVSTACK_DIR } from '../src/config.js';
import { api, ctl, login, reset } from './helpers.js';
import { Baresip } from './baresip.js';

const PAGE_DIR = join(DEVSTACK_DIR, 'test', 'sip-page');
const SIPJS_DIR = join(DEVSTACK_DIR, 'node_modules', 'sip.js');

let server: Server;
let origin: string;
let browser: Browser;
let profile: string;

function servePage(): Promise<void> {
  server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    const file = path.startsWith('/sip.js/') ? normalize(join(SIPJS_DIR, path.slice(8))) : join(PAGE_DIR, 'index.html');
    if (!(file.startsWith(SIPJS_DIR) || file.startsWith(PAGE_DIR)) || !existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': file.endsWith('.js') ? 'text/javascript' : 'text/html' });
    createReadStream(file).pipe(res);
  });
  return new Promise((r) =>
    server.listen(0, '127.0.0.1', () => {
      origin = `http://127.0.0.1:${(server.address() as any).port}`;
      r();
    }),
  );
}

async function phone(email: string, opts: { relay?: boolean; org?: string } = {}): Promise<{ page: Page; creds: any }> {
  let { token } = await login(email);
  if (opts.org) token = (await api('POST', 'auth/switch-organization', { token, body: { organizationId: opts.org } })).body.data.token;
  const creds = (await api('GET', 'vorn/my/sip-credentials', { token })).body.data;
  const turn = (await api('GET', 'vorn/my/turn-credentials', { token })).body.data;
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  page.on('pageerror', (e) => console.error(`[${email}] page error`, e));
  page.on('console', (m) => {
    if (process.env.DEVSTACK_DEBUG) console.error(`[${email}]`, m.text());
  });
  await page.goto(`${origin}/`);
  await page.waitForFunction('window.sipReady === true');
  if (process.env.DEVSTACK_DEBUG)
    await page.evaluate(() => {
      (window as any).sipLogLevel = 'debug';
    });
  assert.equal(await page.evaluate((a: any) => (window as any).sipStart(a), { creds, turn, relay: !!opts.relay }), 'registered');
  return { page, creds };
}

const waitFor = async (fn: () => Promise<boolean>, what: string, ms = 15000) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await fn()) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.fail(`timed out waiting for ${what}`);
};

describe('SIP edge with SIP.js in Chromium', () => {
  before(async () => {
    await reset();
    await servePage();
    profile = mkdtempSync(join(tmpdir(), 'devstack-chromium-'));
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--user-data-dir=${profile}`,
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        '--autoplay-policy=no-user-gesture-required',
        // Tests run in a network namespace with only loopback, which WebRTC skips unless told otherwise.
        '--allow-loopback-in-peer-connection',
      ],
    });
  });
  after(async () => {
    await browser?.close();
    server?.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
    await ctl('POST', 'sip/reset');
  });

  it('registers over WSS with a +sip.instance binding that goes away with the WebSocket', async () => {
    const a = await phone('alice@acme.test');
    // Other clients of the shared stack may hold bindings of the same extension: look at this page's own.
    const instance = `<urn:uuid:${await a.page.evaluate(() => (window as any).instanceId)}>`;
    const mine = async () => (await ctl('GET', 'sip/registrations')).body.registrations.filter((r: any) => r.instance === instance);
    const regs = await mine();
    assert.equal(regs.length, 1);
    assert.match(regs[0].aor, /^1001(@|$)/);
    assert.equal(regs[0].regId, 1);
    await a.page.close();
    await waitFor(async () => (await mine()).length === 0, 'binding removal');
  });

  it('places a call between two registered extensions with audio flowing both ways', async () => {
    const alice = await phone('alice@acme.test');
    const bob = await phone('bob@acme.test');
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = true;
    });
    await ctl('POST', 'sip/call-context', { extension: '1002', version: '1', context: 'queue', queue: '700', originalDid: '+15125550100' });
    const res = await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'));
    assert.equal(res.state, 'established');
    assert.match(await alice.page.evaluate(() => (window as any).answerPai), /^"Bob Baker" <sip:1002@korvanet\.localhost>$/);
    const invite: string = await bob.page.evaluate(() => (window as any).lastInvite.data);
    assert.match(invite, /\r\nX-KV-Call-Context: queue\r\n/);
    assert.match(invite, /\r\nX-KV-Queue: 700\r\n/);
    await waitFor(
      async () =>
        (await alice.page.evaluate(() => (window as any).inboundBytes())) > 2000 &&
        (await bob.page.evaluate(() => (window as any).inboundBytes())) > 2000,
      'audio both ways',
    );
    await alice.page.evaluate(() => (window as any).hangup());
    await waitFor(async () => await bob.page.evaluate(() => (window as any).sipLog.includes('callee:Terminated')), 'BYE through the edge');
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it("reports answered, missed and declined calls to both parties' call history", async () => {
    const alice = await phone('alice@acme.test');
    const bob = await phone('bob@acme.test');
    const aliceToken = (await login('alice@acme.test')).token;
    const bobToken = (await login('bob@acme.test')).token;
    const history = async (token: string) => (await api('GET', 'vorn/my/cdrs?limit=200', { token })).body.data.records as any[];
    const edgeRecords = async (token: string, callId: string) => (await history(token)).filter((r) => r.callId === callId);
    const callIdOf = async () => alice.page.evaluate(() => (window as any).lastCallId as string);

    // Answered, about two seconds of talk, hung up by the caller.
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = true;
    });
    assert.equal((await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'))).state, 'established');
    await new Promise((r) => setTimeout(r, 2200));
    await alice.page.evaluate(() => (window as any).hangup());
    const answered = await callIdOf();
    await waitFor(async () => (await edgeRecords(bobToken, answered)).length === 1, "the answered call in bob's history");
    const [out] = await edgeRecords(aliceToken, answered);
    const [inb] = await edgeRecords(bobToken, answered);
    assert.deepEqual([out.direction, out.src, out.dst, out.remoteParty, out.isInternal], ['outbound', '1001', '1002', '1002', true]);
    assert.deepEqual([inb.direction, inb.src, inb.dst, inb.remoteParty, inb.isInternal], ['inbound', '1001', '1002', '1001', true]);
    for (const r of [out, inb]) assert.ok(r.billsec >= 2 && r.billsec <= 4, `billsec ${r.billsec}`);
    assert.ok(Math.abs(Date.parse(inb.callDate) - Date.now()) < 60_000);
    assert.equal((await history(bobToken))[0].id, inb.id, 'newest first');

    // Missed: the caller gives up while it rings.
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = false;
    });
    const ringing = alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'));
    await waitFor(
      async () =>
        (await bob.page.evaluate(() => (window as any).lastInvite?.callId)) ===
        (await alice.page.evaluate(() => (window as any).lastCallId)),
      'bob ringing',
    );
    await alice.page.evaluate(() => (window as any).cancelCall());
    assert.equal((await ringing).state, 'terminated');
    const missed = await callIdOf();
    await waitFor(async () => (await edgeRecords(bobToken, missed)).length === 1, "the missed call in bob's history");
    assert.deepEqual(
      (await edgeRecords(bobToken, missed)).map((r) => [r.direction, r.billsec, r.metadata]),
      [['inbound', 0, {}]],
    );
    assert.deepEqual(
      (await edgeRecords(aliceToken, missed)).map((r) => [r.direction, r.billsec]),
      [['outbound', 0]],
    );

    // Declined by the callee.
    await bob.page.evaluate(() => {
      (window as any).rejectCode = 603;
    });
    assert.equal((await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'))).code, 603);
    const declined = await callIdOf();
    await waitFor(async () => (await edgeRecords(bobToken, declined)).length === 1, "the declined call in bob's history");
    assert.deepEqual(
      (await edgeRecords(bobToken, declined)).map((r) => [r.billsec, r.metadata.outcome]),
      [[0, 'declined']],
    );
    await bob.page.evaluate(() => {
      (window as any).rejectCode = 0;
    });

    // Nobody registered for 1004: its owner still missed the call.
    await alice.page.evaluate(() => (window as any).sipCall('1004', 'korvanet.localhost'));
    const unreachable = await callIdOf();
    await waitFor(async () => (await edgeRecords(aliceToken, unreachable)).length === 1, "the unreachable call in alice's history");
    assert.deepEqual(
      (await edgeRecords(aliceToken, unreachable)).map((r) => [r.direction, r.dst, r.billsec]),
      [['outbound', '1004', 0]],
    );
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it('lets an extension withhold its number (anonymous From with Privacy: id) and refuses a From naming another', async () => {
    const alice = await phone('alice@acme.test');
    const bob = await phone('bob@acme.test');
    const aliceToken = (await login('alice@acme.test')).token;
    const bobToken = (await login('bob@acme.test')).token;
    const edgeRecords = async (token: string, callId: string) =>
      ((await api('GET', 'vorn/my/cdrs?limit=200', { token })).body.data.records as any[]).filter((r) => r.callId === callId);
    const call = (headers: string[], from: { uri: string; name?: string }) =>
      alice.page.evaluate((h, f) => (window as any).sipCall('1002', 'korvanet.localhost', h, f), headers, from);
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = true;
    });

    assert.equal((await call(['Privacy: id'], { uri: 'sip:anonymous@korvanet.localhost', name: 'Anonymous' })).state, 'established');
    const invite: string = await bob.page.evaluate(() => (window as any).lastInvite.data);
    assert.match(invite, /^From: "Anonymous" <sip:anonymous@korvanet\.localhost>/m);
    // nothing in what the callee receives names the caller: no identity header, no credentials
    assert.doesNotMatch(invite, /1001|alice/i);
    assert.doesNotMatch(invite, /^(P-Asserted-Identity|Remote-Party-ID|Proxy-Authorization):/im);
    const withheld = await alice.page.evaluate(() => (window as any).lastCallId as string);
    await alice.page.evaluate(() => (window as any).hangup());
    // the edge knows who called: the caller's history has the call, the callee's names no one
    await waitFor(async () => (await edgeRecords(bobToken, withheld)).length === 1, "the withheld call in bob's history");
    const [inb] = await edgeRecords(bobToken, withheld);
    const [out] = await edgeRecords(aliceToken, withheld);
    assert.deepEqual([inb.src, inb.remoteParty, inb.direction], ['anonymous', 'anonymous', 'inbound']);
    assert.deepEqual([out.src, out.remoteParty, out.direction], ['1001', '1002', 'outbound']);

    // An anonymous From without Privacy: id, or one naming another extension, is still refused.
    assert.equal((await call([], { uri: 'sip:anonymous@korvanet.localhost' })).code, 403);
    assert.equal((await call(['Privacy: id'], { uri: 'sip:1002@korvanet.localhost', name: 'Bob Baker' })).code, 403);
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it('obeys the REGISTER and answer switches', async () => {
    const bob = await phone('bob@acme.test');
    await ctl('POST', 'sip/reject-register', { extension: '1002', code: 503, reason: 'Maintenance' });
    assert.equal(await bob.page.evaluate(() => (window as any).sipRegisterOnce()), 503);
    assert.equal(await bob.page.evaluate(() => (window as any).sipRegisterOnce()), 200);
    const alice = await phone('alice@acme.test');
    await ctl('POST', 'sip/answer-call', { extension: '1002', code: 486, reason: 'Q.850;cause=17' });
    const res = await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'));
    assert.deepEqual(res, { state: 'terminated', code: 486, reason: 'Q.850;cause=17' });
    const unreg = await alice.page.evaluate(() => (window as any).sipCall('1004', 'korvanet.localhost'));
    assert.equal(unreg.code, 480);
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it('refuses INVITEs to an extension whose do-not-disturb is on with 486, on every device, and rings once it is off', async () => {
    const bob = await phone('bob@acme.test');
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = true;
      (window as any).answerHeaders = [];
    });
    const alice = await phone('alice@acme.test');
    const { token } = await login('bob@acme.test');
    const ext = (await api('GET', 'vorn/my/extension', { token })).body.data;
    const dnd = async (on: boolean) => {
      const r = await api('PATCH', `vorn/extensions/${ext.id}/features`, { token, body: { dndEnabled: on } });
      assert.equal(r.status, 200);
      assert.equal(r.body.data.userFeatures.dndEnabled, on);
    };
    try {
      await dnd(true);
      const refused = await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'));
      assert.deepEqual(refused, { state: 'terminated', code: 486, reason: 'SIP;cause=486;text="Do Not Disturb"' });
      // Only the callee's extension is quiet.
      await alice.page.evaluate(() => {
        (window as any).autoAnswer = true;
        (window as any).answerHeaders = [];
      });
      assert.equal((await bob.page.evaluate(() => (window as any).sipCall('1001', 'korvanet.localhost'))).state, 'established');
      await bob.page.evaluate(() => (window as any).hangup());
      await dnd(false);
      assert.equal((await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'))).state, 'established');
      await alice.page.evaluate(() => (window as any).hangup());
      // A reset puts the fixture's flags back on the edge too.
      await dnd(true);
      await reset();
      await waitFor(async () => (await ctl('GET', 'state/extensions')).status === 200, 'reset');
      assert.equal((await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'))).state, 'established');
      await alice.page.evaluate(() => (window as any).hangup());
    } finally {
      for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
    }
  });

  it('strips telephone-event from INVITEs to an extension while that switch is on, and routes a request sent to a registered contact', async () => {
    const alice = await phone('alice@acme.test');
    const bob = await phone('bob@acme.test');
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = true;
    });
    await ctl('POST', 'sip/strip-telephone-event', { extension: '1002' });
    assert.equal((await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'))).state, 'established');
    const stripped: string = await bob.page.evaluate(() => (window as any).lastInvite.data);
    assert.match(stripped, /\r\nm=audio /);
    assert.doesNotMatch(stripped, /telephone-event/);
    await alice.page.evaluate(() => (window as any).hangup());
    await ctl('POST', 'sip/strip-telephone-event', { extension: '1002', enabled: false });
    // A WebSocket client's Contact names a host nobody can resolve: the edge maps it back to its owner.
    const contact = (await ctl('GET', 'sip/registrations')).body.registrations.find((r: any) => /^1002(@|$)/.test(r.aor)).contact as string;
    const user = /^<?sips?:([^@]+)@/.exec(contact)![1];
    assert.equal((await alice.page.evaluate((u: string) => (window as any).sipCall(u, 'abcdef.invalid'), user)).state, 'established');
    assert.match(await bob.page.evaluate(() => (window as any).lastInvite.data), /telephone-event/);
    await alice.page.evaluate(() => (window as any).hangup());
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it('drops REGISTER refreshes of an existing binding while the switch is on, but not a first REGISTER', async () => {
    const bob = await phone('bob@acme.test');
    await ctl('POST', 'sip/drop-register-refreshes', { extension: '1002' });
    assert.equal(await bob.page.evaluate(() => (window as any).sipRefreshTimed(3000)), 'no-answer');
    assert.equal(await bob.page.evaluate(() => (window as any).sipRegisterFresh()), 200);
    await ctl('POST', 'sip/drop-register-refreshes', { extension: '1002', enabled: false });
    // The unanswered refresh keeps that registerer busy until its transaction times out: drop the page instead.
    await bob.page.close();
    const again = await phone('bob@acme.test');
    assert.equal(await again.page.evaluate(() => (window as any).sipRefreshTimed(5000)), 200);
    await again.page.evaluate(() => (window as any).sipStop());
  });

  it('keeps hold re-INVITEs, DTMF INFO, REFER and NOTIFY on the edge, and strips identity and call context a client sends', async () => {
    const alice = await phone('alice@acme.test');
    const bob = await phone('bob@acme.test');
    const forged = [
      'P-Asserted-Identity: "Mallory" <sip:9999@korvanet.localhost>',
      'Remote-Party-ID: <sip:9999@korvanet.localhost>;party=calling',
      'X-KV-Call-Context: forged',
      'X-KV-Queue: 999',
    ];
    await bob.page.evaluate(
      (h) => {
        (window as any).autoAnswer = true;
        (window as any).answerHeaders = h;
      },
      forged.slice(0, 2),
    );
    assert.equal((await alice.page.evaluate((h) => (window as any).sipCall('1002', 'korvanet.localhost', h), forged)).state, 'established');
    const invite: string = await bob.page.evaluate(() => (window as any).lastInvite.data);
    assert.doesNotMatch(invite, /^(P-Asserted-Identity|Remote-Party-ID|X-KV-[\w-]+):/im);
    assert.match(invite, /^Record-Route: <sip:[^>]*;lr[^>]*>/im);
    assert.equal(await alice.page.evaluate(() => (window as any).answerPai), '"Bob Baker" <sip:1002@korvanet.localhost>');

    const hold = await alice.page.evaluate(() => (window as any).sipHold());
    assert.equal(hold.code, 200);
    assert.match(hold.sdp, /a=recvonly/);
    assert.equal(await alice.page.evaluate(() => (window as any).sipInfoDtmf('5', ['X-KV-Transferred-By: 1009'])), 200);
    const refer = await alice.page.evaluate(() => (window as any).sipRefer('1009'));
    assert.equal(refer.code, 202);
    assert.match(refer.notify, /^NOTIFY /);
    assert.match(refer.notify, /^Via: SIP\/2\.0\/WSS? [^\r\n]*(127\.0\.0\.1|korvanet\.localhost)/im);
    assert.match(refer.notify, /\r\n\r\nSIP\/2\.0 200 OK/);
    const seen: { method: string; data: string; body?: string }[] = await bob.page.evaluate(() => (window as any).inDialog);
    assert.deepEqual(
      seen.map((r) => r.method),
      ['INVITE', 'INFO', 'REFER'],
    );
    assert.match(seen[2].data, /^Refer-To: <?sip:1009@korvanet\.localhost/im);
    for (const r of seen) {
      // In-dialog requests come through the edge (its Via on top), never straight from the peer.
      assert.match(r.data, /^Via: SIP\/2\.0\/WSS? [^\r\n]*(127\.0\.0\.1|korvanet\.localhost)/im, r.method);
      assert.doesNotMatch(r.data, /^X-KV-/im);
    }
    assert.match(seen[0].data, /a=sendonly/);
    assert.match(seen[1].body ?? '', /^Signal=5\r\n/);
    await alice.page.evaluate(() => (window as any).hangup());
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it('carries audio over TURN relays when both ends allow relayed candidates only', async () => {
    const alice = await phone('alice@acme.test', { relay: true });
    const bob = await phone('bob@acme.test', { relay: true });
    await bob.page.evaluate(() => {
      (window as any).autoAnswer = true;
      (window as any).answerHeaders = [];
    });
    assert.equal((await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'))).state, 'established');
    await waitFor(
      async () =>
        (await alice.page.evaluate(() => (window as any).inboundBytes())) > 2000 &&
        (await bob.page.evaluate(() => (window as any).inboundBytes())) > 2000,
      'relayed audio both ways',
    );
    assert.deepEqual(await alice.page.evaluate(() => (window as any).selectedPair()), { local: 'relay', remote: 'relay' });
    await alice.page.evaluate(() => (window as any).hangup());
    for (const p of [alice, bob]) await p.page.evaluate(() => (window as any).sipStop());
  });

  it('lets a desktop peer register over SIP/TLS and call a browser extension, with audio reaching the browser', async () => {
    // Birch's extensions: the Acme ones are busy with other clients of the shared stack.
    const browserPeer = await phone('alice@acme.test', { org: 'org_birch' });
    assert.equal(browserPeer.creds.authUsername, '2001');
    await browserPeer.page.evaluate(() => {
      (window as any).autoAnswer = true;
      (window as any).answerHeaders = [];
    });
    const peer = new Baresip({ user: '2002', password: 'sip-2002-dev', domain: 'korvanet.localhost' });
    try {
      await peer.start();
      await waitFor(() => peer.registered(), 'desktop peer registration over TLS');
      const binding = (await ctl('GET', 'sip/registrations')).body.registrations.find((r: any) => /^2002(@|$)/.test(r.aor));
      assert.match(binding.contact, /transport=tls/i);
      assert.ok((await peer.command('dial', 'sip:2001@korvanet.localhost')).ok);
      await waitFor(
        async () => await browserPeer.page.evaluate(() => (window as any).sipLog.includes('callee:Established')),
        'call from the desktop peer answered',
      );
      const invite: string = await browserPeer.page.evaluate(() => (window as any).lastInvite.data);
      // The edge bridged the peer's TLS leg to the browser's WebSocket and stays on both.
      assert.match(invite, /^Via: SIP\/2\.0\/TLS 127\.0\.0\.1:/im);
      assert.match(invite, /^Record-Route: <sip:127\.0\.0\.1:5061;transport=tls;[^>]*lr/im);
      await waitFor(
        async () => (await browserPeer.page.evaluate(() => (window as any).inboundBytes())) > 2000,
        'audio from the desktop peer',
      );
      await peer.command('hangup');
      await waitFor(
        async () => await browserPeer.page.evaluate(() => (window as any).sipLog.includes('callee:Terminated')),
        'BYE from the desktop peer',
      );
    } catch (e) {
      console.error(peer.log.slice(-4000));
      throw e;
    } finally {
      await peer.stop();
      await browserPeer.page.evaluate(() => (window as any).sipStop());
    }
  });
});
