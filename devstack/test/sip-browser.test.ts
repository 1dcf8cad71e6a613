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
    if (!(file.startsWith(SIPJS_DIR) || file.startsWith(PAGE_DIR)) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': file.endsWith('.js') ? 'text/javascript' : 'text/html' });
    createReadStream(file).pipe(res);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => { origin = `http://127.0.0.1:${(server.address() as any).port}`; r(); }));
}

async function phone(email: string): Promise<{ page: Page; creds: any }> {
  const { token } = await login(email);
  const creds = (await api('GET', 'vorn/my/sip-credentials', { token })).body.data;
  const turn = (await api('GET', 'vorn/my/turn-credentials', { token })).body.data;
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  page.on('pageerror', (e) => console.error(`[${email}] page error`, e));
  page.on('console', (m) => { if (process.env.DEVSTACK_DEBUG) console.error(`[${email}]`, m.text()); });
  await page.goto(`${origin}/`);
  await page.waitForFunction('window.sipReady === true');
  if (process.env.DEVSTACK_DEBUG) await page.evaluate(() => { (window as any).sipLogLevel = 'debug'; });
  assert.equal(await page.evaluate((a: any) => (window as any).sipStart(a), { creds, turn }), 'registered');
  return { page, creds };
}

const waitFor = async (fn: () => Promise<boolean>, what: string, ms = 15000) => {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (await fn()) return; await new Promise((r) => setTimeout(r, 200)); }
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
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'],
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
    const regs = (await ctl('GET', 'sip/registrations')).body.registrations.filter((r: any) => r.aor === '1001' || r.aor.startsWith('1001@'));
    assert.equal(regs.length, 1);
    assert.match(regs[0].instance, /^<urn:uuid:/);
    assert.equal(regs[0].regId, 1);
    await a.page.close();
    await waitFor(async () => !(await ctl('GET', 'sip/registrations')).body.registrations.some((r: any) => r.aor.startsWith('1001')), 'binding removal');
  });

  it('places a call between two registered extensions with audio flowing both ways', async () => {
    const alice = await phone('alice@acme.test');
    const bob = await phone('bob@acme.test');
    await bob.page.evaluate(() => { (window as any).autoAnswer = true; });
    await ctl('POST', 'sip/call-context', { extension: '1002', version: '1', context: 'queue', queue: '700', originalDid: '+15125550100' });
    const res = await alice.page.evaluate(() => (window as any).sipCall('1002', 'korvanet.localhost'));
    assert.equal(res.state, 'established');
    assert.match(await alice.page.evaluate(() => (window as any).answerPai), /^"Bob Baker" <sip:1002@korvanet\.localhost>$/);
    const invite: string = await bob.page.evaluate(() => (window as any).lastInvite.data);
    assert.match(invite, /\r\nX-KV-Call-Context: queue\r\n/);
    assert.match(invite, /\r\nX-KV-Queue: 700\r\n/);
    await waitFor(async () => (await alice.page.evaluate(() => (window as any).inboundBytes())) > 2000 &&
      (await bob.page.evaluate(() => (window as any).inboundBytes())) > 2000, 'audio both ways');
    await alice.page.evaluate(() => (window as any).hangup());
    await waitFor(async () => (await bob.page.evaluate(() => (window as any).sipLog.includes('callee:Terminated'))), 'BYE through the edge');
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
});
