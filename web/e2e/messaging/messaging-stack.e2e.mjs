// The shared inbox in Chromium against the local stack, with two users of Acme (alice and bob):
// live arrivals and the Messages badge, a reply seen by the teammate, viewing and typing presence,
// two images sent as multipart, block/archive/delete surviving a reload, polling while the socket
// is down (a polled text in the open conversation marked read), and the send-error and not-found texts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import {
  APP_URL,
  MARIA,
  OPTED_OUT,
  TOM,
  answerPrompt,
  attachFiles,
  byLabel,
  byTestId,
  clearMessage,
  clickDialogButton,
  control,
  convPath,
  dialogText,
  inbound,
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
  signInFresh,
  threadApiPath,
  typeMessage,
  waitFor,
  waitForText,
  writeFixtureFiles,
} from './support.mjs';

let chromium;
let alice;
let bob;
let fixtures;
const bodyText = (page) => page.evaluate(() => document.body.innerText);
const byUser = (sub) => (r) => r.auth?.sub === sub;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  fixtures = writeFixtureFiles();
  chromium = await launchPuppeteer();
  alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test', { path: '/messages/sms' });

  // bob starts from a brand-new profile: nothing in storage, signed in through the screens
  bob = await signInFresh(await chromium.browser.createBrowserContext(), 'bob@acme.test');
});

after(async () => {
  await chromium?.close();
  if (fixtures) fs.rmSync(fixtures.dir, { recursive: true, force: true });
});

describe('the shared inbox in Chromium', () => {
  it('shows an inbound text live in the list and the thread and raises the Messages badge', async () => {
    await openInbox(alice);
    await waitForText(alice, 'Maria Lopez');
    // three unread texts, beside the organisation's unread faxes
    const faxes = await unreadFaxes();
    await waitFor(async () => (await messagesBadge(alice)) === String(3 + faxes), { what: 'the badge to count 3 unread texts' });
    await inbound(MARIA, 'Is 3pm still ok?');
    await waitForText(alice, 'Is 3pm still ok?');
    await waitFor(async () => (await messagesBadge(alice)) === String(4 + faxes), { what: 'the badge to rise by one' });

    await openConversation(alice, MARIA);
    await waitForText(alice, 'Is 3pm still ok?');
    // the open conversation is marked read
    await waitFor(async () => (await messagesBadge(alice)) === String(1 + faxes), { what: 'the badge to drop after reading' });
    await inbound(MARIA, 'Also bringing the forms');
    await waitForText(alice, 'Also bringing the forms');
  });

  it("shows a teammate viewing and typing, and the teammate's reply, and clears both", async () => {
    await openInbox(bob);
    await openConversation(bob, MARIA);
    await alice.waitForFunction(() => document.querySelector('[data-testid="presence-line"]')?.textContent === 'Bob Baker is viewing', {
      polling: 100,
      timeout: 15000,
    });
    await typeMessage(bob, 'On it');
    await alice.waitForFunction(() => document.querySelector('[data-testid="presence-line"]')?.textContent === 'Bob Baker is typing…', {
      polling: 100,
      timeout: 15000,
    });
    await clearMessage(bob);
    await alice.waitForFunction(() => document.querySelector('[data-testid="presence-line"]')?.textContent === 'Bob Baker is viewing', {
      polling: 100,
      timeout: 15000,
    });

    await typeMessage(bob, 'See you at 3, Maria');
    await pressSend(bob);
    await waitForText(alice, 'See you at 3, Maria');
    await bob.click(byLabel('Go back'));
    await alice.waitForFunction(() => !document.querySelector('[data-testid="presence-line"]'), { polling: 100, timeout: 15000 });
    // alice sees bob's name on his reply
    assert.ok((await bodyText(alice)).includes('Bob'));
  });

  it('refuses a non-image and an image over 5 MB before upload, then sends two images as multipart and shows them', async () => {
    await alice.goto(`${APP_URL}${convPath(TOM)}`);
    await alice.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
    const since = await lastSeq();

    await attachFiles(alice, [fixtures.files.pdf]);
    await waitFor(async () => (await dialogText(alice)).includes('Unsupported file'), { what: 'the refusal of a PDF' });
    await clickDialogButton(alice, 'OK');
    await attachFiles(alice, [fixtures.files.big]);
    await waitFor(async () => (await dialogText(alice)).includes('Images must be 5 MB or smaller to send.'), {
      what: 'the too-large text',
    });
    await clickDialogButton(alice, 'OK');
    assert.equal(await alice.$$eval(byTestId('attachment-thumb'), (l) => l.length), 0);

    await attachFiles(alice, [fixtures.files.red, fixtures.files.blue]);
    await alice.waitForFunction(() => document.querySelectorAll('[data-testid="attachment-thumb"]').length === 2, {
      polling: 100,
      timeout: 10000,
    });
    await typeMessage(alice, 'Two photos');
    await pressSend(alice);

    const sends = await waitFor(
      async () => {
        // recorded as it arrives, with its files once the upload has been read
        const r = (await received(`${threadApiPath(TOM)}/send`, since)).requests.filter(byUser('usr_alice'));
        return r.some((x) => x.files) ? r : null;
      },
      { what: 'the send to reach the service' },
    );
    assert.equal(sends.length, 1, 'refused files never reached the service');
    assert.match(sends[0].headers['content-type'], /^multipart\/form-data/);
    assert.deepEqual(
      sends[0].files.map((f) => [f.field, f.name, f.type]),
      [
        ['media', 'red.png', 'image/png'],
        ['media', 'blue.png', 'image/png'],
      ],
    );
    assert.match(sends[0].headers['idempotency-key'], /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // both render from the service's storage once the thread is refreshed
    await alice.waitForFunction(
      () => {
        const imgs = [...document.querySelectorAll('[data-testid="image-attachment"] img, img[data-testid="image-attachment"]')];
        const stored = imgs.filter((i) => i.src.startsWith('https://media.storage.localhost') && i.complete && i.naturalWidth > 0);
        return stored.length === 2;
      },
      { polling: 200, timeout: 20000 },
    );
  });

  it('shows the service text for a refused send, keeps the typed text, and the not-found state', async () => {
    await alice.goto(`${APP_URL}${convPath(OPTED_OUT)}`);
    await alice.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
    await waitForText(alice, 'This contact has opted out of SMS — messages may not be delivered');
    await typeMessage(alice, 'Hello there');
    await pressSend(alice);
    await waitFor(async () => (await dialogText(alice)).includes("Can't text this contact"), { what: 'the opted-out text' });
    assert.ok((await dialogText(alice)).includes('This contact has opted out of text messages.'));
    await clickDialogButton(alice, 'OK');
    assert.equal(await alice.$eval('textarea[aria-label="Message"]', (t) => t.value), 'Hello there');
    await waitForText(alice, 'Not delivered · tap for options');

    await control('POST', 'faults', { path: 'messages/conversations/*/send', method: 'POST', status: 503 });
    await alice.goto(`${APP_URL}${convPath(TOM)}`);
    await alice.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
    await typeMessage(alice, 'Will this go?');
    await pressSend(alice);
    await waitFor(async () => (await dialogText(alice)).includes('Server error'), { what: 'the server-error text' });
    await clickDialogButton(alice, 'OK');

    await alice.goto(`${APP_URL}${convPath('+19995550000:+15125550100')}`);
    await waitForText(alice, "Couldn't load this conversation. Check your connection and try again.", 30000);
  });

  it('keeps block, archive and delete across a reload', async () => {
    const ALICE_ROW = '+15125551004:+15125550100';
    const BOB_ROW = '+15125551005:+15125550100';
    await alice.goto(`${APP_URL}/messages/sms`);
    await waitForText(alice, 'Maria Lopez');

    await rowAction(alice, MARIA, 'Block Sender');
    await waitFor(async () => (await dialogText(alice)).includes('Block this sender?'), { what: 'the block confirmation' });
    await clickDialogButton(alice, 'Block');
    await waitFor(async () => !(await rowShown(alice, MARIA)), { what: 'the blocked row to leave the inbox' });

    const archiveTarget = (await alice.$(byTestId(`conversation-row-${ALICE_ROW}`))) ? ALICE_ROW : TOM;
    await rowAction(alice, archiveTarget, 'Archive');
    await clickDialogButton(alice, 'Archive');
    await waitFor(async () => !(await rowShown(alice, archiveTarget)), { what: 'the archived row to leave the inbox' });

    // delete from the conversation's options
    await openConversation(alice, BOB_ROW);
    const prompt = answerPrompt(alice, 'Delete Conversation');
    // a real click: the browser's "Pop out" button keeps clear of the header's controls
    await alice.click(byLabel('More options'));
    await prompt;
    await clickDialogButton(alice, 'Delete');
    await alice.waitForSelector(byLabel('Search conversations'), { visible: true, timeout: 15000 });

    await alice.reload();
    await waitForText(alice, 'Tom Nguyen', 30000);
    for (const id of [MARIA, archiveTarget, BOB_ROW]) assert.equal(await rowShown(alice, id), false, `${id} stays out of the inbox`);
    await alice.click(byLabel('Show blocked conversations'));
    await alice.waitForSelector(byTestId(`conversation-row-${MARIA}`), { visible: true, timeout: 15000 });
    await alice.click(byLabel('Show archived conversations'));
    await alice.waitForSelector(byTestId(`conversation-row-${archiveTarget}`), { visible: true, timeout: 15000 });
    await alice.click(byLabel('Show all conversations'));
  });

  it('polls while the socket is down and stops once it is back', async () => {
    await alice.goto(`${APP_URL}${convPath(TOM)}`);
    await alice.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
    // the reloaded page connects its socket anew: drop it only once it is there, or a handshake begun
    // before the refusal connects afterwards and misses the inbound message
    // (one socket: the page's, the one of the page before the reload gone)
    const aliceConnected = async () =>
      ((await control('GET', 'socket/clients')).body.clients ?? []).filter((c) => c.userId === 'usr_alice').length === 1;
    await waitFor(aliceConnected, { timeout: 45000, what: "alice's socket to connect" });
    await control('POST', 'socket/refuse', {});
    const { dropped } = (await control('POST', 'socket/drop', { email: 'alice@acme.test' })).body;
    assert.ok(dropped >= 1, "alice's socket was dropped");
    const down = await lastSeq();
    await inbound(TOM, 'Sent while the socket was down');
    // the thread polls every 5 s while the socket is down; a loaded machine stretches the timers
    await waitForText(alice, 'Sent while the socket was down', 60000);
    const polled = (await received(threadApiPath(TOM), down)).requests.filter((r) => r.method === 'GET' && byUser('usr_alice')(r));
    assert.ok(polled.length >= 1, 'the thread was fetched by polling');
    // shown in the conversation alice is reading, it is read, as a text the socket brings is
    await waitFor(
      async () => (await received(`${threadApiPath(TOM)}/read`, down)).requests.some((r) => r.method === 'POST' && byUser('usr_alice')(r)),
      {
        what: 'the polled text to be marked read',
      },
    );
    await waitFor(async () => (await control('GET', 'state/threads')).body.threads.find((x) => x.id === TOM)?.unreadCount === 0, {
      what: 'the service to hold it read',
    });

    await control('POST', 'socket/refuse', { refuse: false });
    await waitFor(aliceConnected, { timeout: 45000, what: "alice's socket to reconnect" });
    // the reconnection refreshes once; after that nothing polls
    await new Promise((r) => setTimeout(r, 2000));
    const back = await lastSeq();
    await new Promise((r) => setTimeout(r, 11000));
    const after = (await received('/v2/portal/messages/conversations', back)).requests.filter(
      (r) => r.method === 'GET' && byUser('usr_alice')(r),
    );
    assert.deepEqual(
      after.map((r) => r.path),
      [],
      'no polling while the socket is connected',
    );
    await inbound(TOM, 'Live again');
    await waitForText(alice, 'Live again');
  });
});
