// The shared inbox in the real shell (bob) beside Chromium (alice), both of Acme, against the
// local stack: a live arrival with the Messages badge, alice's reply and typing seen in the shell,
// two images sent as multipart shown in the shell, the image viewer handing its picture to the
// default browser and its link to the system clipboard, the MMS clip playing in the shell's web
// view, and block/archive surviving a reload.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_ORIGIN, makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  MARIA,
  PRIYA,
  TOM,
  attachFiles,
  byLabel,
  byTestId,
  clearMessage,
  clickDialogButton,
  control,
  dialogText,
  inbound,
  installRecordingBrowser,
  lastSeq,
  messagesBadge,
  unreadFaxes,
  openConversation,
  openInbox,
  openSignedIn,
  pressSend,
  received,
  rowAction,
  rowShown,
  signInShell,
  threadApiPath,
  typeMessage,
  waitFor,
  waitForText,
  waitSignedIn,
  writeFixtureFiles,
} from './support.mjs';

const skip = shellSkipReason();
let chromium;
let shell;
let alice;
let bob;
let fixtures;
let browser;
const presence = (page, text) =>
  page.waitForFunction(
    (t) => (document.querySelector('[data-testid="presence-line"]')?.textContent ?? '') === t,
    { polling: 150, timeout: 15000 },
    text,
  );

describe('the shared inbox in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'reset');
    fixtures = writeFixtureFiles();
    chromium = await launchPuppeteer();
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test', { path: '/messages/sms' });
    const home = makeShellHome();
    // the desktop's default browser: it records what the shell hands it
    browser = installRecordingBrowser(home);
    shell = await startShell({ home, env: browser.env });
    bob = await signInShell(shell, 'bob@acme.test');
  });

  after(async () => {
    await shell?.stop();
    await chromium?.close();
    if (fixtures) fs.rmSync(fixtures.dir, { recursive: true, force: true });
  });

  it('shows an inbound text live in the list and the thread and raises the badge', async () => {
    await openInbox(bob);
    await waitForText(bob, 'Maria Lopez');
    // three unread texts, beside the organisation's unread faxes
    const faxes = await unreadFaxes();
    await waitFor(async () => (await messagesBadge(bob)) === String(3 + faxes), { what: 'the badge to count 3 unread texts' });
    await inbound(MARIA, 'Arriving in the shell');
    await waitForText(bob, 'Arriving in the shell');
    await waitFor(async () => (await messagesBadge(bob)) === String(4 + faxes), { what: 'the badge to rise by one' });
    await openConversation(bob, MARIA);
    await waitForText(bob, 'Arriving in the shell');
  });

  it("shows alice viewing and typing, then her reply, in the shell's thread", async () => {
    await openInbox(alice);
    await openConversation(alice, MARIA);
    await presence(bob, 'Alice Archer is viewing');
    await typeMessage(alice, 'Typing from Chromium');
    await presence(bob, 'Alice Archer is typing…');
    await clearMessage(alice);
    await presence(bob, 'Alice Archer is viewing');
    await typeMessage(alice, 'Reply from alice');
    await pressSend(alice);
    await waitForText(bob, 'Reply from alice');
    await alice.$eval(byLabel('Go back'), (b) => b.click());
    await bob.waitForFunction(() => !document.querySelector('[data-testid="presence-line"]'), { polling: 150, timeout: 15000 });
  });

  // The shell's web view draws choice prompts and file choosers natively, out of the driver's
  // reach, so alice picks the images in Chromium; the shell shows what the service stored.
  it('shows in the shell two images sent as multipart', async () => {
    await bob.$eval(byLabel('Go back'), (b) => b.click());
    await openConversation(bob, TOM);
    await openConversation(alice, TOM);
    const since = await lastSeq();
    await attachFiles(alice, [fixtures.files.red, fixtures.files.blue]);
    await alice.waitForFunction(() => document.querySelectorAll('[data-testid="attachment-thumb"]').length === 2, {
      polling: 150,
      timeout: 10000,
    });
    await pressSend(alice);
    const sends = await waitFor(
      async () => {
        // recorded as it arrives, with its files once the upload has been read
        const r = (await received(`${threadApiPath(TOM)}/send`, since)).requests.filter((x) => x.auth?.sub === 'usr_alice');
        return r.some((x) => x.files) ? r : null;
      },
      { what: 'the send to reach the service' },
    );
    assert.deepEqual(
      sends[0].files.map((f) => [f.field, f.name]),
      [
        ['media', 'red.png'],
        ['media', 'blue.png'],
      ],
    );
    await bob.waitForFunction(
      () =>
        [...document.querySelectorAll('img')].filter(
          (i) => i.src.startsWith('https://media.storage.localhost') && i.complete && i.naturalWidth > 0,
        ).length === 2,
      { polling: 200, timeout: 20000 },
    );
  });

  it('opens an image full screen: Save goes to the default browser, Copy link to the system clipboard; the clip plays', async () => {
    await bob.$eval(byLabel('Go back'), (b) => b.click());
    await openConversation(bob, PRIYA);
    await bob.waitForSelector(byLabel('Image attachment'), { visible: true, timeout: 20000 });
    const url = await bob.$eval('img[src*="xray.png"]', (i) => i.src);
    await bob.click(byLabel('Image attachment'));
    await bob.waitForSelector(byTestId('image-viewer'), { visible: true, timeout: 10000 });
    await bob.waitForFunction(
      (u) =>
        [...document.querySelectorAll('[data-testid="image-viewer"] img')].some((i) => i.src === u && i.complete && i.naturalWidth === 160),
      { polling: 150, timeout: 10000 },
      url,
    );
    await bob.click(byLabel('Save or share'));
    await waitFor(() => browser.opened().includes(url), { what: 'the shell to hand the picture to the default browser' });

    await bob.click(byLabel('Copy link'));
    await waitFor(async () => (await dialogText(bob)).includes('The attachment link was copied to the clipboard.'), {
      what: 'the link-copied notice',
    });
    await clickDialogButton(bob, 'OK');
    await bob.click(byLabel('Close image'));
    await bob.waitForFunction(() => !document.querySelector('[data-testid="image-viewer"]'), { polling: 150, timeout: 10000 });
    // what a person does with a copied link: paste it
    await bob.click('textarea[aria-label="Message"]');
    await bob.keyboard.down('Control');
    await bob.keyboard.press('KeyV');
    await bob.keyboard.up('Control');
    await waitFor(async () => (await bob.$eval('textarea[aria-label="Message"]', (t) => t.value)) === url, { what: 'the pasted link' });
    await clearMessage(bob);

    await bob.click(byTestId('video-attachment'));
    await waitFor(async () => (await bob.$eval(`${byTestId('video-attachment')} video`, (v) => v.currentTime)) > 0.1, {
      what: 'the clip to play in the shell',
    });
    await waitFor(async () => (await bob.$eval(byTestId('video-attachment'), (el) => el.getAttribute('aria-label'))) === 'Pause video', {
      what: 'the clip to show as playing',
    });
  });

  it('keeps a block and an archive across a reload of the shell', async () => {
    const ARCHIVED = '+15125551006:+15125550100';
    await bob.$eval(byLabel('Go back'), (b) => b.click());
    await rowAction(bob, MARIA, 'Block Sender');
    await waitFor(async () => (await dialogText(bob)).includes('Block this sender?'), { what: 'the block confirmation' });
    await clickDialogButton(bob, 'Block');
    await waitFor(async () => !(await rowShown(bob, MARIA)), { what: 'the blocked row to leave' });
    await rowAction(bob, ARCHIVED, 'Archive');
    await clickDialogButton(bob, 'Archive');
    await waitFor(async () => !(await rowShown(bob, ARCHIVED)), { what: 'the archived row to leave' });
    // a restart of the page from the shell's start document, as a relaunch would
    await bob.goto(`${APP_ORIGIN}/`);
    await waitSignedIn(bob, 30000);
    await openInbox(bob);
    await waitForText(bob, 'Tom Nguyen', 30000);
    assert.equal(await rowShown(bob, MARIA), false);
    assert.equal(await rowShown(bob, ARCHIVED), false);
    await bob.click(byLabel('Show blocked conversations'));
    await bob.waitForSelector(byTestId(`conversation-row-${MARIA}`), { visible: true, timeout: 15000 });
  });
});
