// Voicemail and the fax viewer inside the real shell: a voicemail plays in the shell's web view
// and stays read after a reload, and a three-page fax is drawn page by page by the document
// library whose worker the shell serves from its embedded files.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { signInShell } from '../calls/support.mjs';
import { APP_ORIGIN, shellSkipReason, startShell } from '../lib/shell.mjs';
import { received, waitForText } from '../session/support.mjs';
import { audioEvents, byLabel, byTestId, control, drawnPages, navigate, rowLabel, waitFor, watchAudioElements } from './support.mjs';

const skip = shellSkipReason();
let shell;
let page;
const workers = [];

describe('voicemail and fax in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'reset');
    shell = await startShell();
    shell.page.on('workercreated', (w) => workers.push(w.url()));
    await shell.page.evaluateOnNewDocument(watchAudioElements);
    page = await signInShell(shell, 'alice@acme.test');
  });

  after(async () => {
    await shell?.stop();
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

  it('draws all three pages of a fax with the worker from the embedded files', async () => {
    const { fax } = (await control('POST', 'fax/inbound', { pages: 3 })).body;
    await navigate(page, `/fax/${fax.id}`);
    await waitForText(page, 'Received Fax');
    await waitFor(async () => (await drawnPages(page)).length === 3, { timeout: 30000, what: 'three pages' });
    const pages = await drawnPages(page);
    assert.deepEqual(pages.map((p) => p.label), ['Fax page 1 of 3', 'Fax page 2 of 3', 'Fax page 3 of 3']);
    for (const p of pages) assert.ok(p.dark > 100, `${p.label} has drawn text`);
    assert.ok(workers.includes(`${APP_ORIGIN}/pdfjs-5.4.624/pdf.worker.min.js`), `workers started: ${workers.join(', ')}`);
  });
});
