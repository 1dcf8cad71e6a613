// Faxes in Debian's Chromium against the local stack: opening the list marks unread inbound faxes
// read, a PDF is sent and its progress arrives over the socket into its row, the sender refuses
// what the service would, and the viewer draws every page or says why it cannot.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { wheelPull } from '../lib/pullToRefresh.mjs';
import { openSignedIn } from '../calls/support.mjs';
import { failNext, received, waitForText } from '../session/support.mjs';
import {
  asUser,
  byLabel,
  byTestId,
  clickShown,
  control,
  dialogButton,
  drawnPages,
  fetchStored,
  navigate,
  pickFile,
  recordSocketFrames,
  typeLabelled,
  waitDialog,
  waitFor,
  waitShown,
} from './voicemail-support.mjs';

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-fax-'));
let chromium;
let page;
let frames;
let threePages;

const shownRows = () =>
  page.$$eval('[data-testid^="fax-row-"]', (els) =>
    els
      .filter((e) => e.getBoundingClientRect().width > 0)
      .map((e) => ({ id: e.dataset.testid.slice(8), label: e.getAttribute('aria-label') })),
  );
const rowLabel = async (id) => (await shownRows()).find((r) => r.id === id)?.label ?? null;
const rowIds = async () => (await shownRows()).map((r) => r.id);

async function openSender() {
  await clickShown(page, byLabel('Send fax'));
  await waitShown(page, byLabel('To fax number'));
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  await control('DELETE', 'faults');
  const { url } = (await asUser('alice@acme.test', 'GET', 'vorn/fax/fax_4/document-url')).body.data;
  threePages = path.join(dir, 'referral.pdf');
  fs.writeFileSync(threePages, await fetchStored(url));
  chromium = await launchPuppeteer();
  page = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test', { path: '/messages/fax' });
  frames = await recordSocketFrames(page);
});

after(async () => {
  await control('DELETE', 'faults');
  await chromium?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

describe('fax list and sending', () => {
  it('marks the unread inbound faxes read when the list opens', async () => {
    await page.waitForSelector(byTestId('fax-row-fax_1'), { visible: true, timeout: 20000 });
    await waitFor(async () => !(await rowLabel('fax_1')).endsWith('unread') && !(await rowLabel('fax_4')).endsWith('unread'), {
      what: 'both unread faxes shown read',
    });
    const all = (await received('/v2/portal/vorn/fax/')).requests;
    const patches = all.filter((r) => r.method === 'PATCH');
    assert.deepEqual(patches.map((r) => r.path).sort(), ['/v2/portal/vorn/fax/fax_1/read', '/v2/portal/vorn/fax/fax_4/read']);
    // The marks and the service's fax:updated for each are read back with one list refetch. An inbound
    // fax once it is done is the sentinel: its own refetch shows the page has done all it was going to.
    const since = Math.min(...patches.map((r) => r.seq));
    const reads = async () => (await received('/v2/portal/vorn/fax/list', since)).requests.filter((r) => r.method === 'POST');
    await waitFor(async () => (await reads()).some((r) => r.seq > Math.max(...patches.map((p) => p.seq))), {
      what: 'the list read after the marks',
    });
    const { fax } = (await control('POST', 'fax/inbound', { from: '+15125550633' })).body;
    await page.waitForSelector(byTestId(`fax-row-${fax.id}`), { visible: true, timeout: 20000 });
    assert.equal((await reads()).length, 2, 'one refetch after the marks, one for the new fax');
  });

  it('sends a PDF whose progress arrives over the socket and updates its row', async () => {
    await control('POST', 'fax/outcome', { stepMs: 700 });
    await openSender();
    await typeLabelled(page, 'To fax number', '(512) 555-0142');
    await pickFile(page, threePages);
    await page.waitForSelector(byLabel('Document referral.pdf. Choose a different PDF'), { visible: true });
    await clickShown(page, byLabel('Send Fax'));
    await waitShown(page, byLabel('Send fax'));

    const [send] = (await received('/v2/portal/vorn/fax/send')).requests;
    assert.equal(send.body.toNumber, '5125550142');
    assert.equal(send.body.fromNumberId, 'fxn_1');
    const { records } = (await asUser('alice@acme.test', 'POST', 'vorn/fax/list')).body.data;
    const sent = records.find((f) => f.remoteNumber === '5125550142');
    assert.ok(sent, 'the service holds the new fax');
    await waitFor(async () => /, Sent, 3 pages, /.test((await rowLabel(sent.id)) ?? ''), { timeout: 25000, what: 'the row to show Sent' });
    const updates = frames.filter((f) => f.includes('"fax:updated"') && f.includes(sent.id));
    assert.ok(
      updates.some((f) => f.includes('"status":"sent"')),
      'the final status came over the socket',
    );
    assert.ok(updates.length >= 3, 'the progress steps came over the socket');
  });

  it('refuses what the service would refuse and leaves the list as it was', async () => {
    const listed = await rowIds();
    const sendsBefore = (await received('/v2/portal/vorn/fax/send')).requests.length;
    await openSender();
    const refusals = [
      ['12345', 'Please enter a valid fax number (at least 7 digits, optionally with a leading +).'],
      ['+1 234 567 890 123 456', 'Fax number is too long (max 15 digits per E.164).'],
      ['5125550142', 'Please select a PDF to send.'],
    ];
    for (const [number, text] of refusals) {
      await typeLabelled(page, 'To fax number', number);
      await clickShown(page, byLabel('Send Fax'));
      await waitDialog(page, text);
      await dialogButton(page, 'OK');
    }
    const big = path.join(dir, 'scan.pdf');
    fs.writeFileSync(big, Buffer.concat([Buffer.from('%PDF-1.4\n'), Buffer.alloc(16 * 1024 * 1024, 0x20)]));
    await pickFile(page, big);
    await waitDialog(page, 'Please select a PDF under 15 MB.');
    await dialogButton(page, 'OK');
    assert.ok(await page.$(byLabel('Select PDF to fax')), 'the large file was not kept');
    assert.equal((await received('/v2/portal/vorn/fax/send')).requests.length, sendsBefore, 'nothing was sent');

    await pickFile(page, threePages);
    // the picked document shows before Send is pressed (a loaded machine is slow to read the file)
    await waitFor(() => page.$(byLabel('Document referral.pdf. Choose a different PDF')), { what: 'the picked document' });
    await control('POST', 'faults', {
      path: 'vorn/fax/send',
      method: 'POST',
      status: 503,
      message: 'Fax service is down for maintenance.',
    });
    await clickShown(page, byLabel('Send Fax'));
    await waitDialog(page, 'Fax service is down for maintenance.');
    await dialogButton(page, 'OK');
    await failNext(page, '/vorn/fax/send', { status: 'offline' });
    await clickShown(page, byLabel('Send Fax'));
    await waitDialog(page, 'Could not reach the server. Check your internet connection and try again.');
    await dialogButton(page, 'OK');
    assert.ok(await page.$(byLabel('Document referral.pdf. Choose a different PDF')), 'the entered values stay for another try');

    await clickShown(page, byLabel('Close Send Fax'));
    await waitShown(page, byLabel('Send fax'));
    assert.deepEqual(await rowIds(), listed);

    await control('POST', 'faults', { path: 'vorn/fax/list', method: 'POST', status: 500 });
    await wheelPull(page, '[data-testid^="fax-row-"]');
    await waitFor(async () => (await received('/v2/portal/vorn/fax/list')).requests.some((r) => r.status === 500), {
      what: 'the failed refresh',
    });
    assert.deepEqual(await rowIds(), listed);
  });
});

describe('fax viewer', () => {
  it('draws every page of a three-page fax and marks it read', async () => {
    const { fax } = (await control('POST', 'fax/inbound', { pages: 3, from: '+15125550123' })).body;
    await navigate(page, `/fax/${fax.id}`);
    await waitFor(async () => (await drawnPages(page)).length === 3, { timeout: 30000, what: 'three pages' });
    const pages = await drawnPages(page);
    assert.deepEqual(
      pages.map((p) => p.label),
      ['Fax page 1 of 3', 'Fax page 2 of 3', 'Fax page 3 of 3'],
    );
    for (const p of pages) assert.ok(p.dark > 100, `${p.label} has drawn text`);
    await waitFor(async () => (await received(`/v2/portal/vorn/fax/${fax.id}/read`)).requests.length === 1, { what: 'the mark-read' });
  });

  it('stops at 50 pages of a 60-page fax and offers the PDF for the rest', async () => {
    await navigate(page, '/fax/fax_5');
    await waitForText(page, 'Showing the first 50 pages. Open the PDF to see the rest.', 60000);
    await waitFor(async () => (await drawnPages(page)).length === 50, { timeout: 60000, what: 'fifty pages' });
    await new Promise((r) => setTimeout(r, 500)); // a 51st page would come next
    const pages = await drawnPages(page);
    assert.equal(pages.length, 50);
    assert.equal(pages[49].label, 'Fax page 50 of 60');
  });

  for (const document of ['encrypted', 'not-pdf']) {
    it(`says why a document that is ${document === 'encrypted' ? 'password-protected' : 'not a PDF'} cannot be shown`, async () => {
      const { fax } = (await control('POST', 'fax/inbound', { pages: 2, document })).body;
      await navigate(page, `/fax/${fax.id}`);
      await waitForText(page, 'This fax could not be displayed here. Open the PDF to view it.', 30000);
      assert.equal((await drawnPages(page)).length, 0);
      assert.ok(await page.$(byLabel('Open PDF')));
    });
  }

  it('says a fax is not found for an unknown or malformed id', async () => {
    for (const id of ['fax_999', 'a.b']) {
      await navigate(page, `/fax/${id}`);
      await waitForText(page, 'This fax may have been deleted, or the link is no longer valid.');
    }
    assert.equal((await received('/v2/portal/vorn/fax/a.b')).requests.length, 0, 'a malformed id is never sent');
  });

  it('shows the failure of an outbound fax without a document bar', async () => {
    await navigate(page, '/fax/fax_3');
    await waitForText(page, 'No document available — fax did not complete.');
    assert.equal(await page.$(byLabel('Download fax PDF')), null);
  });
});
