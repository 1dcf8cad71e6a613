// Voicemail and its PIN in Debian's Chromium against the local stack: a new user reaches the
// Voicemail tab, plays a message (read once the audio plays, also after a reload), a failed load
// stays with its own message, deleting asks first, and the PIN screen keeps every rule and text.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { reloadShortcutInList, wheelPull } from '../lib/pullToRefresh.mjs';
import { APP_URL, failNext, received, signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import {
  asUser,
  audioEvents,
  byLabel,
  byTestId,
  control,
  dialogButton,
  navigate,
  rowLabel,
  typeLabelled,
  waitDialog,
  waitFor,
  watchAudioElements,
} from './voicemail-support.mjs';

const PIN = {
  isExtension: 'Your voicemail PIN can’t be your extension number.',
  mismatch: 'The PINs don’t match.',
  noVoicemail: 'Voicemail is not set up for your extension. Ask your administrator to turn it on.',
  generic: 'We couldn’t update your PIN. Check your connection and try again.',
};

let chromium;
let page;

const row = (id) => `${byTestId(`voicemail-row-${id}`)} [aria-expanded]`;

async function expand(id) {
  await page.waitForSelector(row(id), { visible: true, timeout: 20000 });
  await page.click(row(id));
  await page.waitForSelector(`${byTestId(`voicemail-row-${id}`)} ${byTestId('voicemail-panel')}`, { visible: true, timeout: 10000 });
}

async function playingEvents(src) {
  return (await audioEvents(page)).filter((e) => e.name === 'playing' && e.src.includes(src));
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  await control('DELETE', 'faults');
  chromium = await launchPuppeteer();
});

after(async () => {
  await control('DELETE', 'faults');
  await chromium?.close();
});

describe('voicemail', () => {
  it('lets a new user play an unread message, which is read once its audio plays and after a reload', async () => {
    const context = await chromium.browser.createBrowserContext();
    page = await context.newPage();
    await page.evaluateOnNewDocument(watchAudioElements);
    await page.goto(`${APP_URL}/`);
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page, 30000);
    // A first sign-in opens onboarding over the tabs; the browser's back returns to them.
    await page.waitForFunction(() => location.pathname === '/onboarding', { timeout: 15000 });
    await page.goBack();
    await page.waitForSelector(byTestId('tab-calls'), { visible: true, timeout: 15000 });
    await page.click(byTestId('tab-calls'));
    await page.waitForSelector('[role="tab"]', { visible: true, timeout: 15000 });
    await page.evaluate(() => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.includes('Voicemail')).click());
    await waitForText(page, '2 unread voicemails');
    const callsTab = () => page.$eval(byTestId('tab-calls'), (el) => el.getAttribute('aria-label'));
    assert.match(await callsTab(), /, 2 new voicemails/);
    assert.match(await rowLabel(page, 'voicemail-row-vm_1001_1'), /^Unread voicemail from Maria Lopez, \+1 \(512\) 555-0123, /);

    await expand('vm_1001_1');
    await waitForText(page, 'TRANSCRIPT');
    await page.click(byLabel('Play voicemail'));
    await waitFor(async () => (await playingEvents('vm_1001_1')).length > 0, { what: 'the audio element to reach playing' });
    await waitFor(async () => !(await rowLabel(page, 'voicemail-row-vm_1001_1')).startsWith('Unread'), { what: 'the row to read as read' });
    const patches = (await received('/v2/portal/vorn/voicemail/messages/vm_1001_1')).requests.filter((r) => r.method === 'PATCH');
    assert.deepEqual(
      patches.map((r) => r.body),
      [{ is_read: true }],
    );
    await waitForText(page, '1 unread voicemail');
    await waitFor(async () => /, 1 new voicemail(,|$)/.test(await callsTab()), { what: 'the Calls badge to count one' });

    await page.reload();
    await page.waitForFunction(() => location.pathname === '/onboarding', { timeout: 30000 });
    await page.goBack();
    await page.waitForSelector(row('vm_1001_1'), { visible: true, timeout: 30000 });
    assert.match(await rowLabel(page, 'voicemail-row-vm_1001_1'), /^voicemail from Maria Lopez/);
    await waitForText(page, '1 unread voicemail');
  });

  it('shows a failed load on its own message only and leaves that message unread', async () => {
    await control('POST', 'faults', { path: 'vorn/voicemail/messages/vm_1001_2/audio', method: 'GET', status: 500 });
    await expand('vm_1001_2');
    await page.click(byLabel('Play voicemail'));
    await waitForText(page, 'Could not load voicemail audio.');
    assert.equal(await page.$(byLabel('Play voicemail')), null, 'the error stands in place of the controls');
    assert.match(await rowLabel(page, 'voicemail-row-vm_1001_2'), /^Unread /);
    assert.ok(!(await received('/v2/portal/vorn/voicemail/messages/vm_1001_2')).requests.some((r) => r.method === 'PATCH'));

    await expand('vm_1001_3');
    await page.waitForSelector(byLabel('Play voicemail'), { visible: true });
    assert.ok(!(await page.evaluate(() => document.body.innerText.includes('Could not load voicemail audio.'))));
    await page.click(byLabel('Play voicemail'));
    await waitFor(async () => (await playingEvents('vm_1001_3')).length > 0, { what: 'the other message to play' });
    await page.click(byLabel('Pause voicemail'));
  });

  it('asks before deleting, and a message already gone on the service just leaves the list', async () => {
    await page.click(byLabel('Delete voicemail from Unknown caller'));
    await waitDialog(page, 'Delete voicemail from Unknown caller?');
    await dialogButton(page, 'Cancel');
    assert.ok(await page.$(byTestId('voicemail-row-vm_1001_3')));

    // Deleted from a desk phone meanwhile: the service answers 404, which is what the user wanted.
    assert.equal((await asUser('alice@acme.test', 'DELETE', 'vorn/voicemail/messages/vm_1001_3')).status, 200);
    await page.click(byLabel('Delete voicemail from Unknown caller'));
    await waitDialog(page, 'Delete Voicemail');
    await dialogButton(page, 'Delete');
    await page.waitForSelector(byTestId('voicemail-row-vm_1001_3'), { hidden: true, timeout: 10000 });
    // The row leaves at once; the service's answer to the program's DELETE is recorded when it has been sent.
    const deletes = async () =>
      (await received('/v2/portal/vorn/voicemail/messages/vm_1001_3')).requests.filter((r) => r.method === 'DELETE');
    await waitFor(async () => (await deletes()).length >= 2, { what: "the program's DELETE to be answered" });
    assert.deepEqual(
      (await deletes()).map((r) => r.status),
      [200, 404],
    );
    await new Promise((r) => setTimeout(r, 1500)); // the list refetch after the delete settles
    assert.ok(!(await page.$(byTestId('voicemail-row-vm_1001_3'))));
    assert.equal(
      await page.evaluate(() => document.querySelector('#orvik-web-dialog-host [role="alertdialog"]')),
      null,
      'no failure alert',
    );
  });
});

describe('voicemail when the service fails', () => {
  const shownRows = () => page.$$eval('[data-testid^="voicemail-row-"]', (els) => els.map((e) => e.dataset.testid));

  it('keeps the list as it was when a sync fails, answers 5xx or the network is gone', async () => {
    const rows = await shownRows();
    assert.ok(rows.length > 0);
    await control('POST', 'faults', { path: 'vorn/voicemail/sync', method: 'POST', status: 500 });
    await control('POST', 'faults', { path: 'vorn/voicemail/messages', method: 'GET', status: 500 });
    await wheelPull(page, '[data-testid^="voicemail-row-"]');
    await waitFor(
      async () => (await received('/v2/portal/vorn/voicemail/messages')).requests.some((r) => r.method === 'GET' && r.status === 500),
      {
        what: 'the failed fallback read',
      },
    );
    assert.deepEqual(await shownRows(), rows);
    await failNext(page, '/voicemail/sync', { status: 'offline' });
    await failNext(page, '/voicemail/messages', { status: 'offline', count: 2 });
    await reloadShortcutInList(page, '[data-testid^="voicemail-row-"]');
    assert.deepEqual(await shownRows(), rows);
  });

  it('downloads through a new window with the audio address', async () => {
    await expand('vm_1001_2');
    const opened = new Promise((resolve) => chromium.browser.once('targetcreated', (t) => resolve(t.url())));
    await page.click(byLabel('Download voicemail'));
    assert.match(await opened, /^https:\/\/voicemail\.storage\.localhost:8443\/voicemail\/vm_1001_2\.wav\?/);
  });
});

describe('voicemail PIN', () => {
  async function save(pin, confirm) {
    await typeLabelled(page, 'New voicemail PIN', pin);
    await typeLabelled(page, 'Confirm new voicemail PIN', confirm);
    await page.click(byLabel('Save PIN'));
  }

  const banner = () => page.$eval(byTestId('voicemail-pin-banner'), (el) => el.textContent).catch(() => null);

  it('keeps its rules on the page and shows the service\u2019s texts for refused PINs', async () => {
    await navigate(page, '/voicemail-pin');
    await waitForText(page, 'Your PIN protects your voicemail box.');
    const before = (await received('/v2/portal/vorn/voicemail/my-pin')).requests.length;
    await save('1001', '1001');
    await waitForText(page, PIN.isExtension);
    await save('4826', '4827');
    await waitForText(page, PIN.mismatch);
    assert.equal((await received('/v2/portal/vorn/voicemail/my-pin')).requests.length, before, 'refused on the page, nothing sent');

    const cases = [
      [{ status: 400, code: 'VOICEMAIL_PIN_INVALID', message: 'Your PIN can only contain numbers.' }, 'Your PIN can only contain numbers.'],
      [{ status: 404, code: 'VOICEMAIL_NOT_CONFIGURED', message: 'Voicemail is not set up for your extension.' }, PIN.noVoicemail],
      [{ status: 500, message: 'Internal error' }, PIN.generic],
    ];
    for (const [fault, text] of cases) {
      await control('POST', 'faults', { path: 'vorn/voicemail/my-pin', method: 'PUT', ...fault });
      await save('4826', '4826');
      await waitFor(async () => (await banner()) === text, { what: `the banner "${text}"` });
    }
    await failNext(page, '/voicemail/my-pin', { status: 'offline' });
    await save('4826', '4826');
    await waitFor(async () => (await banner()) === PIN.generic, { what: 'the offline banner' });
    // An answer that never comes within the request's time limit.
    await control('POST', 'delays', { path: 'vorn/voicemail/my-pin', method: 'PUT', ms: 17000 });
    await typeLabelled(page, 'New voicemail PIN', '4826');
    await page.click(byLabel('Save PIN'));
    await waitFor(async () => (await banner()) === PIN.generic, { timeout: 25000, what: 'the timeout banner' });
    await control('DELETE', 'faults');
  });

  it('saves a valid PIN into the extension', async () => {
    await save('4826', '4826');
    await waitDialog(page, 'PIN updated');
    await dialogButton(page, 'OK');
    const { body } = await control('GET', 'state/extensions');
    const ext = body.extensions.find((e) => e.extension === '1001');
    assert.equal(ext.voicemailPin, '4826');
  });
});
