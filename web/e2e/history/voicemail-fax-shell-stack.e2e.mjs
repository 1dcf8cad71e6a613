// Voicemail and fax inside the real shell: a voicemail plays in the shell's web view and stays
// read after a reload, a PIN change reaches the extension, a PDF is sent and its status comes over
// the socket, and a three-page fax is drawn page by page by the document library whose worker
// the shell serves from its embedded files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { signInShell } from '../calls/support.mjs';
import { APP_ORIGIN, shellSkipReason, startShell } from '../lib/shell.mjs';
import { received, waitForText } from '../session/support.mjs';
import {
  asUser,
  audioEvents,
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
  rowLabel,
  typeLabelled,
  waitDialog,
  waitFor,
  watchAudioElements,
} from './voicemail-support.mjs';

const skip = shellSkipReason();
let shell;
let page;
const workers = [];
let frames;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-shell-fax-'));
const pdf = path.join(dir, 'notes.pdf');

describe('voicemail and fax in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'reset');
    shell = await startShell();
    shell.page.on('workercreated', (w) => workers.push(w.url()));
    await shell.page.evaluateOnNewDocument(watchAudioElements);
    page = await signInShell(shell, 'alice@acme.test');
    frames = await recordSocketFrames(page);
  });

  after(async () => {
    await shell?.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  it('plays a voicemail, which is shown read after a reload', async () => {
    await navigate(page, '/calls/voicemail');
    const row = `${byTestId('voicemail-row-vm_1001_1')} [aria-expanded]`;
    await page.waitForSelector(row, { visible: true, timeout: 20000 });
    await page.click(row);
    await page.waitForSelector(byLabel('Play voicemail'), { visible: true, timeout: 10000 });
    await page.click(byLabel('Play voicemail'));
    await waitFor(async () => (await audioEvents(page)).some((e) => e.name === 'playing' && e.src.includes('vm_1001_1')), {
      what: 'the audio element to reach playing',
    });
    await waitFor(async () => (await received('/v2/portal/vorn/voicemail/messages/vm_1001_1')).requests.some((r) => r.method === 'PATCH'), {
      what: 'the read mark',
    });
    await page.reload();
    await page.waitForSelector(row, { visible: true, timeout: 30000 });
    assert.match(await rowLabel(page, 'voicemail-row-vm_1001_1'), /^voicemail from Maria Lopez/);
  });

  it('saves a new voicemail PIN into the extension', async () => {
    await navigate(page, '/voicemail-pin');
    await typeLabelled(page, 'New voicemail PIN', '5937');
    await typeLabelled(page, 'Confirm new voicemail PIN', '5937');
    await page.click(byLabel('Save PIN'));
    await waitDialog(page, 'PIN updated');
    await dialogButton(page, 'OK');
    const { body } = await control('GET', 'state/extensions');
    assert.equal(body.extensions.find((e) => e.extension === '1001').voicemailPin, '5937');
  });

  it('sends a PDF and shows its status from the socket in the row', async () => {
    await control('POST', 'fax/outcome', { stepMs: 300 });
    const { url } = (await asUser('alice@acme.test', 'GET', 'vorn/fax/fax_1/document-url')).body.data;
    fs.writeFileSync(pdf, await fetchStored(url));
    await navigate(page, '/send-fax');
    await typeLabelled(page, 'To fax number', '+1 512 555 0143');
    await pickFile(page, pdf);
    await page.waitForSelector(byLabel('Document notes.pdf. Choose a different PDF'), { visible: true });
    await clickShown(page, byLabel('Send Fax'));
    // The service records a request as it arrives and its body once the upload has been read.
    const send = await waitFor(async () => (await received('/v2/portal/vorn/fax/send')).requests.find((r) => r.body), { what: 'the send' });
    assert.equal(send.body.toNumber, '+15125550143');
    const { records } = (await asUser('alice@acme.test', 'POST', 'vorn/fax/list')).body.data;
    const sent = records.find((f) => f.remoteNumber === '+15125550143');
    await waitFor(
      async () =>
        page.evaluate(
          (id) =>
            [...document.querySelectorAll(`[data-testid="fax-row-${id}"]`)].some((el) =>
              / Sent, 2 pages, /.test(el.getAttribute('aria-label')),
            ),
          sent.id,
        ),
      { timeout: 25000, what: 'the row to show Sent' },
    );
    assert.ok(
      frames.some((f) => f.includes('"fax:updated"') && f.includes(sent.id) && f.includes('"status":"sent"')),
      'the status came over the socket',
    );
  });

  it('draws all three pages of a fax with the worker from the embedded files', async () => {
    const { fax } = (await control('POST', 'fax/inbound', { pages: 3 })).body;
    await navigate(page, `/fax/${fax.id}`);
    await waitForText(page, 'Received Fax');
    await waitFor(async () => (await drawnPages(page)).length === 3, { timeout: 30000, what: 'three pages' });
    const pages = await drawnPages(page);
    assert.deepEqual(
      pages.map((p) => p.label),
      ['Fax page 1 of 3', 'Fax page 2 of 3', 'Fax page 3 of 3'],
    );
    for (const p of pages) assert.ok(p.dark > 100, `${p.label} has drawn text`);
    assert.ok(workers.includes(`${APP_ORIGIN}/pdfjs-5.4.624/pdf.worker.min.js`), `workers started: ${workers.join(', ')}`);
  });
});
