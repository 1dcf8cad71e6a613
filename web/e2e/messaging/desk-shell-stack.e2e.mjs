// The shared inbox as a desk worker uses it, with the mouse and the keyboard, in the real shell
// (bob) and in Chromium (alice) against one local stack: a thread opened after texts arrived sits
// at its newest message; a mention chosen after "@jo" leaves the caret after "@Jo Smith "; the
// user's own send comes into view and paging back meanwhile loads the older page once; a send that
// fails while a retry is in flight keeps its dialog and its text; a mouse drag or a trackpad's
// sideways scroll opens a row's actions and moves nothing else; the row actions, sheets and tags
// as drawn; the inbox found by a number as it shows it; the live connection back after the
// service refused a reconnection; a resent text taken out of the composer that still held it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  MARIA,
  OPTED_OUT,
  PRIYA,
  TOM,
  answerChoice,
  asUser,
  attachFiles,
  byLabel,
  byTestId,
  clickDialogButton,
  control,
  dialogText,
  dragRow,
  inbound,
  lastSeq,
  openConversation,
  openInbox,
  openSignedIn,
  pressSend,
  received,
  signInShell,
  textContrast,
  threadApiPath,
  threadView,
  typeMessage,
  waitFor,
  waitForText,
  wheelThreadUp,
  writeFixtureFiles,
} from './support.mjs';

const skip = shellSkipReason();
const NUMBER_ONLY = '+15125551007:+15125550100';
const SEND_PATH = 'messages/conversations/*/send';

let chromium;
let shell;
const targets = [
  // each works its own conversation where one case leaves state behind
  { name: 'the shell', key: 'shell', sub: 'usr_bob', native: true, failing: TOM, page: null },
  { name: 'Chromium', key: 'chromium', sub: 'usr_alice', native: false, failing: '+15125551003:+15125550100', page: null },
];

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
  targets[1].page = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test', { path: '/messages/sms' });
  if (!skip) {
    shell = await startShell({ home: makeShellHome() });
    targets[0].page = await signInShell(shell, 'bob@acme.test');
  }
});

after(async () => {
  await control('DELETE', 'faults');
  await shell?.stop();
  await chromium?.close();
});

/** Leaves whatever screen is open for the inbox. */
async function toInbox(page) {
  while (await page.$(byTestId('message-composer'))) {
    await page.click(byLabel('Go back'));
    await page.waitForFunction(
      () => !document.querySelector('[data-testid="message-composer"]') || document.querySelector('[aria-label="Search conversations"]'),
      { polling: 100, timeout: 10000 },
    );
  }
  await openInbox(page);
}

async function openThread(page, id) {
  await toInbox(page);
  await openConversation(page, id);
}

const field = 'textarea[aria-label="Message"], textarea[aria-label="Internal note"]';
const fieldState = (page) =>
  page.$eval(field, (t) => ({ value: t.value, caret: [t.selectionStart, t.selectionEnd], focused: document.activeElement === t }));
const suggestions = (page) =>
  page.$$eval('[aria-label="Mention a teammate"] [role="button"]', (bs) => bs.map((b) => b.getAttribute('aria-label')));
const emptyField = async (page) => {
  await page.click(field);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
};
const olderAsked = async (id, since, sub) =>
  (await received(threadApiPath(id), since)).requests.filter((r) => r.auth?.sub === sub && r.method === 'GET' && /before/i.test(r.query));
const bubbleWith = (page, text) =>
  page.$$eval(
    '[data-testid^="msg-"]',
    (bs, t) =>
      bs
        .filter((b) => b.innerText.includes(t))
        .map((b) => ({ id: b.getAttribute('data-testid').slice(4), failed: b.innerText.includes('Not delivered') })),
    text,
  );
/** The top tab shown as selected: 'SMS' or 'Fax'. */
const selectedTab = (page) =>
  page.evaluate(() => {
    const text = document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? '';
    return text.includes('Fax') ? 'Fax' : text.includes('SMS') ? 'SMS' : text;
  });
/** Presses a control of a sheet once the sheet has slid in and come to rest (it rises from below the window). */
async function pressInView(page, selector) {
  let last = null;
  await waitFor(
    async () => {
      const r = await page.$eval(selector, (el) => {
        const b = el.getBoundingClientRect();
        return b.width > 0 && b.top >= 0 && b.bottom <= innerHeight ? Math.round(b.top) : null;
      });
      const still = r !== null && r === last;
      last = r;
      return still;
    },
    { interval: 100, timeout: 10000, what: `${selector} to come to rest in view` },
  );
  await page.click(selector);
}
const swipeButton = (id, label) => `${byTestId(`swipe-row-${id}`)} ${byLabel(label)}`;

const REFUSED_TEXT = 'Reconnecting — messages may be delayed';

for (const t of targets) {
  describe(`the inbox at a desk in ${t.name}`, { skip: t.native && skip ? skip : false }, () => {
    const page = () => t.page;

    it('is live again after the service refuses a reconnection in its handshake check, without the window hidden and shown', async () => {
      const p = page();
      await toInbox(p);
      const email = t.sub === 'usr_bob' ? 'bob@acme.test' : 'alice@acme.test';
      const clients = async () => (await control('GET', 'socket/clients')).body;
      const mine = async () => (await clients()).clients.filter((c) => c.userId === t.sub).length;
      await waitFor(async () => (await mine()) === 1, { timeout: 45000, what: 'the socket to be connected' });
      // the service's handshake check turns away the next attempt, as it does an expired token
      await control('POST', 'socket/refuse', { email, count: 1 });
      assert.ok((await control('POST', 'socket/drop', { email })).body.dropped >= 1);
      await waitFor(async () => !(await clients()).refusing.some((r) => r.userId === t.sub), {
        timeout: 30000,
        what: 'the reconnection to be refused',
      });
      // the refused socket is tried again on its own, with the window shown all along
      await waitFor(async () => (await mine()) === 1, { timeout: 60000, what: 'the socket to connect again after the refusal' });
      assert.equal(await p.evaluate(() => document.visibilityState), 'visible');
      await p.waitForFunction((text) => !document.body.innerText.includes(text), { polling: 200, timeout: 15000 }, REFUSED_TEXT);
      // a text pushed over the socket shows in the inbox
      const text = `${t.key}: live again after a refusal`;
      await inbound(MARIA, text);
      await waitForText(p, text);
      assert.ok(!(await p.evaluate(() => document.body.innerText)).includes(REFUSED_TEXT));
    });

    it('opens a thread visited before at its newest message after texts arrived on the inbox, and it stays there while fonts and images land', async () => {
      const p = page();
      await toInbox(p);
      for (const [id, n] of [
        [MARIA, 3],
        [PRIYA, 2],
      ]) {
        // visited a moment ago, so the thread is kept from then
        await openConversation(p, id);
        await toInbox(p);
        const texts = Array.from({ length: n }, (_, i) => `${t.key} arrival ${i + 1} in ${id.slice(8, 12)}`);
        for (const text of texts) await inbound(id, text);
        await waitForText(p, texts.at(-1));
        await p.click(byTestId(`conversation-row-${id}`));
        await p.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
        await waitForText(p, texts.at(-1));
        // the interface font and the thread's pictures have landed: what the reader sees is settled
        await p.evaluate(() => document.fonts.ready.then(() => undefined));
        await p.waitForFunction(() => [...document.querySelectorAll('[data-testid="message-list"] img')].every((i) => i.complete), {
          polling: 100,
          timeout: 15000,
        });
        if (id === PRIYA)
          await p.waitForFunction(
            () => [...document.querySelectorAll('img')].some((i) => i.src.includes('xray.png') && i.naturalWidth > 0),
            { polling: 100, timeout: 15000 },
          );
        const view = await threadView(p, texts.at(-1));
        assert.ok(
          view.inView && view.fromBottom <= 1,
          `the newest text is in view at the bottom (${JSON.stringify({ ...view, ids: view.ids.length })})`,
        );
        await toInbox(p);
      }
    });

    it('a mention chosen after typing "@jo" reads "@Jo Smith " with the caret after it and the focus kept, and typing goes on there', async () => {
      const p = page();
      await openThread(p, MARIA);
      await p.click(byLabel('Note'));
      await p.waitForSelector('textarea[aria-label="Internal note"]', { visible: true });
      await typeMessage(p, 'Ask @er');
      // the list matches what was typed up to the caret: "er", not one key behind ("e")
      const users = (await asUser('carol@acme.test', 'GET', 'messages/users')).body.data;
      const matching = users
        .map((u) => ({ name: `${u.firstName} ${u.lastName}`, email: u.email }))
        .filter((u) => u.name.toLowerCase().includes('er') || u.email.includes('er'))
        .map((u) => `Mention ${u.name}`);
      await waitFor(async () => JSON.stringify(await suggestions(p)) === JSON.stringify(matching.slice(0, 6)), {
        what: `the teammates matching "er": ${matching}`,
      });

      await emptyField(p);
      await p.keyboard.type('Call @jo');
      await waitFor(async () => JSON.stringify(await suggestions(p)) === '["Mention Jo Smith"]', {
        what: 'Jo Smith alone suggested for "@jo"',
      });
      await p.click(byLabel('Mention Jo Smith'));
      await waitFor(async () => (await fieldState(p)).value === 'Call @Jo Smith ', { what: 'the mention in the note' });
      assert.deepEqual(await fieldState(p), { value: 'Call @Jo Smith ', caret: [15, 15], focused: true });
      await p.keyboard.type('please');
      assert.equal((await fieldState(p)).value, 'Call @Jo Smith please');
      const since = await lastSeq();
      await p.click(byLabel('Post internal note'));
      const sent = await waitFor(
        async () => (await received(`${threadApiPath(MARIA)}/send`, since)).requests.find((r) => r.auth?.sub === t.sub),
        { what: 'the note to reach the service' },
      );
      assert.deepEqual(sent.body, { message: 'Call @Jo Smith please', isInternalNote: true, mentions: ['usr_jo'] });
      await p.click(byLabel('Reply'));
    });

    it("brings the user's own send into view, and paging back while it is on its way loads the older page once, with no duplicates", async () => {
      const p = page();
      await openThread(p, MARIA);
      await waitFor(async () => (await threadView(p))?.ids.length >= 50, { what: 'the first page' });
      await wheelThreadUp(p, async () => (await threadView(p)).fromBottom > 1200, { what: 'the reader to be far up the thread' });
      // the send takes its time: its optimistic copy sits in the thread meanwhile
      await control('POST', 'delays', { path: SEND_PATH, method: 'POST', ms: 6000 });
      const text = `${t.key}: sent from up the thread`;
      await typeMessage(p, text);
      await pressSend(p);
      await waitFor(
        async () => {
          const v = await threadView(p, text);
          return v.inView && v.fromBottom <= 1;
        },
        { what: 'the own message to come into view' },
      );
      assert.ok((await bubbleWith(p, text))[0].id.startsWith('-'), 'still on its way');

      const since = await lastSeq();
      await wheelThreadUp(p, async () => (await olderAsked(MARIA, since, t.sub)).length > 0, { what: 'the older page to be asked for' });
      await p.waitForSelector(byTestId('msg-m_0_0'), { timeout: 15000 });
      const asked = await olderAsked(MARIA, since, t.sub);
      assert.equal(asked.length, 1, 'one older page');
      assert.doesNotMatch(asked[0].query, /beforeId=-/, 'paged from the oldest message the service sent, not the optimistic one');
      const ids = (await threadView(p)).ids;
      assert.equal(new Set(ids).size, ids.length, 'no message twice');
      // once sent, the service's copy replaces the optimistic one, still once
      await waitFor(async () => (await bubbleWith(p, text)).every((b) => !b.id.startsWith('-')), {
        timeout: 30000,
        what: 'the send to be answered',
      });
      const after = (await threadView(p)).ids;
      assert.equal(new Set(after).size, after.length, 'no message twice after the refresh');
      assert.equal((await bubbleWith(p, text)).length, 1);
    });

    it(
      'brings a message of images into view when it is sent from up the thread',
      { skip: t.native ? "the shell's file chooser is native, out of the driver's reach" : false },
      async () => {
        const p = page();
        await openThread(p, MARIA);
        await wheelThreadUp(p, async () => (await threadView(p)).fromBottom > 1200, { what: 'the reader to be far up the thread' });
        const files = writeFixtureFiles();
        try {
          await attachFiles(p, [files.files.red, files.files.blue]);
          await p.waitForFunction(() => document.querySelectorAll('[data-testid="attachment-thumb"]').length === 2, {
            polling: 100,
            timeout: 10000,
          });
          const text = `${t.key}: two photos from up the thread`;
          await typeMessage(p, text);
          await pressSend(p);
          await waitFor(
            async () => {
              const v = await threadView(p, text);
              return v.inView && v.fromBottom <= 1;
            },
            { what: 'the message of images to come into view' },
          );
          // and it stays there once its pictures come from the service
          await p.waitForFunction(
            (tx) => {
              const b = [...document.querySelectorAll('[data-testid^="msg-"]')].reverse().find((x) => x.innerText.includes(tx));
              const imgs = b ? [...b.querySelectorAll('img')] : [];
              return (
                imgs.length === 2 &&
                imgs.every((i) => i.src.startsWith('https://media.storage.localhost') && i.complete && i.naturalWidth > 0)
              );
            },
            { polling: 200, timeout: 20000 },
            text,
          );
          const v = await threadView(p, text);
          assert.ok(v.inView && v.fromBottom <= 1, `the message of images stays in view (${v.fromBottom} px up)`);
        } finally {
          fs.rmSync(files.dir, { recursive: true, force: true });
        }
      },
    );

    it('a send that fails while a retry is in flight shows its dialog and gives its text back; the retried message is not left beside its new copy', async () => {
      const p = page();
      const id = t.failing;
      await openThread(p, id);
      const doomed = `${t.key}: doomed draft`;
      await typeMessage(p, doomed);
      await pressSend(p);
      const sent = await waitFor(async () => (await bubbleWith(p, doomed)).find((b) => !b.id.startsWith('-')), {
        what: 'the text to be sent',
      });
      // delivered first (the service reports it shortly after the send), so the failure comes last
      await waitFor(
        async () => (await control('GET', 'state/messages')).body.messages[id]?.find((m) => m.id === sent.id)?.status === 'delivered',
        { what: 'the text to be delivered' },
      );
      // the carrier gives up on it
      await control('POST', 'sms/status', { messageId: sent.id, status: 'failed', errorCode: '30007' });
      await waitFor(async () => (await bubbleWith(p, doomed))[0]?.failed, { what: 'the text to show as not delivered' });

      // the next send fails after 4 s; the retry started meanwhile answers only after 9 s
      await control('POST', 'delays', { path: SEND_PATH, method: 'POST', ms: 4000 });
      await control('POST', 'delays', { path: SEND_PATH, method: 'POST', ms: 9000 });
      await control('POST', 'faults', { path: SEND_PATH, method: 'POST', status: 500 });
      await typeMessage(p, 'First of two');
      await pressSend(p);
      const retried = await answerChoice(p, 'Retry', { native: t.native });
      const bubble = (await p.$$(`[data-testid="msg-${sent.id}"] ${byLabel('Message not delivered. Retry or view details')}`))[0];
      await bubble.click();
      await retried();
      await waitFor(async () => (await dialogText(p)).includes('Server error'), {
        what: "the first send's failure, while the retry is in flight",
      });
      assert.equal((await fieldState(p)).value, 'First of two', 'the failed text is back in the composer');
      assert.ok(
        (await bubbleWith(p, doomed)).some((b) => b.id.startsWith('-')),
        'the retry is still on its way',
      );
      await clickDialogButton(p, 'OK');
      // the retry lands; the service still holds the failed original, which stays out of the thread
      await waitFor(
        async () => {
          const copies = await bubbleWith(p, doomed);
          return copies.length === 1 && !copies[0].failed && !copies[0].id.startsWith('-');
        },
        { timeout: 30000, what: 'one delivered copy of the retried text' },
      );
      await emptyField(p);
    });

    it("a text given back after a failed send leaves the composer once its retry from the bubble goes through, and stays when edited; the dialog gives the service's reason", async () => {
      const p = page();
      await openThread(p, PRIYA);
      const retryFromBubble = async (text) => {
        const failed = await waitFor(async () => (await bubbleWith(p, text)).find((b) => b.failed), {
          what: 'the text to show as not delivered',
        });
        const retried = await answerChoice(p, 'Retry', { native: t.native });
        await (await p.$(`[data-testid="msg-${failed.id}"] ${byLabel('Message not delivered. Retry or view details')}`)).click();
        await retried();
        await waitFor(
          async () => {
            const copies = await bubbleWith(p, text);
            return copies.length === 1 && !copies[0].failed && !copies[0].id.startsWith('-');
          },
          { timeout: 30000, what: 'one delivered copy of the retried text' },
        );
      };
      const failOnce = async (text) => {
        await control('POST', 'faults', { path: SEND_PATH, method: 'POST', status: 422, message: 'Carrier gateway unavailable' });
        await typeMessage(p, text);
        await pressSend(p);
        await waitFor(async () => (await dialogText(p)).includes('Carrier gateway unavailable'), {
          what: "the service's reason in the send-error dialog",
        });
        await clickDialogButton(p, 'OK');
        assert.equal((await fieldState(p)).value, text, 'the failed text is back in the composer');
      };

      const first = `${t.key}: see you at three`;
      await failOnce(first);
      await retryFromBubble(first);
      assert.equal((await fieldState(p)).value, '', 'the composer let the resent text go');

      // edited after it came back: the composer keeps what the user made of it
      const second = `${t.key}: bring the forms`;
      await failOnce(second);
      await p.click(field);
      await p.keyboard.press('End');
      await p.keyboard.type(' please');
      await retryFromBubble(second);
      assert.equal((await fieldState(p)).value, `${second} please`);
      await emptyField(p);
    });

    it('a mouse drag on a row opens its actions and moves nothing else, a second drag closes the first, and a trackpad swipe opens one too', async () => {
      const p = page();
      await toInbox(p);
      const [a, b, c] = await p.$$eval('[data-testid^="conversation-row-"]', (rows) =>
        rows.slice(0, 3).map((r) => r.getAttribute('data-testid').slice('conversation-row-'.length)),
      );
      const searchLeft = () => p.$eval(byLabel('Search conversations'), (el) => Math.round(el.getBoundingClientRect().left));
      const before = { path: await p.evaluate(() => location.pathname), search: await searchLeft() };

      await dragRow(p, a, -240);
      await p.waitForSelector(swipeButton(a, 'Archive conversation'), { visible: true, timeout: 5000 });
      // nothing else moved: not the pager, not the route
      assert.equal(await selectedTab(p), 'SMS');
      assert.equal(await searchLeft(), before.search);
      assert.equal(await p.evaluate(() => location.pathname), before.path);
      assert.equal(await p.$(byTestId('message-composer')), null);
      // the labels read on their buttons, in the light appearance and the dark (Chromium follows both)
      for (const scheme of t.native ? [null] : ['light', 'dark']) {
        if (scheme) {
          await p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
          await p.waitForFunction((s) => matchMedia(`(prefers-color-scheme: ${s})`).matches, {}, scheme);
        }
        for (const label of ['Archive conversation', 'Mute conversation'])
          await waitFor(async () => (await textContrast(p, `${swipeButton(a, label)} [dir]`)) >= 4.5, {
            timeout: 5000,
            what: `"${label}" to read on its button (${scheme ?? 'as set'})`,
          });
      }

      await dragRow(p, b, -240);
      await p.waitForSelector(swipeButton(b, 'Archive conversation'), { visible: true, timeout: 5000 });
      await p.waitForFunction(
        (sel) => !document.querySelector(sel),
        { polling: 100, timeout: 5000 },
        swipeButton(a, 'Archive conversation'),
      );
      assert.equal(await selectedTab(p), 'SMS');
      // a press on the open row (on what shows of it) closes it and opens nothing
      const open = await p.$eval(byTestId(`conversation-row-${b}`), (el) => {
        const r = el.getBoundingClientRect();
        return { x: Math.max(0, r.left) + 60, y: r.top + r.height / 2 };
      });
      await p.mouse.click(open.x, open.y);
      await p.waitForFunction(
        (sel) => !document.querySelector(sel),
        { polling: 100, timeout: 5000 },
        swipeButton(b, 'Archive conversation'),
      );
      assert.equal(await p.evaluate(() => location.pathname), before.path);

      // two fingers sideways on a trackpad
      const box = await (await p.$(byTestId(`conversation-row-${c}`))).boundingBox();
      await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      for (let i = 0; i < 6; i++) await p.mouse.wheel({ deltaX: 30 });
      await p.waitForSelector(swipeButton(c, 'Archive conversation'), { visible: true, timeout: 5000 });
      for (let i = 0; i < 6; i++) await p.mouse.wheel({ deltaX: -40 });
      await p.waitForFunction(
        (sel) => !document.querySelector(sel),
        { polling: 100, timeout: 5000 },
        swipeButton(c, 'Archive conversation'),
      );
      assert.equal(await selectedTab(p), 'SMS');
      assert.equal(await searchLeft(), before.search);
    });

    it('shows the row actions with their icons, the sheets with their handle, text and tags with their letters in order, and a long tag cut to the width', async () => {
      const p = page();
      await toInbox(p);
      await p.click(byTestId(`conversation-row-${TOM}`), { button: 'right' });
      await p.waitForSelector(byTestId('conversation-actions'), { visible: true, timeout: 10000 });
      const actions = await p.$$eval(`${byTestId('conversation-actions')} [role="button"]`, (bs) =>
        bs.filter((x) => x.querySelector('svg') && x.innerText.trim()).map((x) => x.innerText.trim()),
      );
      assert.deepEqual(actions, ['Pin to Top', 'Mark Unread', 'Archive', 'Mark as Spam', 'Block Sender']);
      await pressInView(p, byLabel('Close conversation actions'));
      await p.waitForFunction(() => !document.querySelector('[data-testid="conversation-actions"]'), { polling: 100, timeout: 10000 });

      // a teammate tags the conversation: a tag of 300 characters, and one with a direction override
      const long = 'x'.repeat(300);
      await asUser('carol@acme.test', 'POST', `messages/conversations/${encodeURIComponent(TOM)}/tags`, {
        tags: ['vip', long, '\u202Edesrever'],
      });
      await inbound(TOM, 'Invoice \u202Egnp.exe\u202C attached');
      await openConversation(p, TOM);
      await waitForText(p, 'attached');
      const layout = await p.evaluate(() => {
        const chips = [...document.querySelectorAll('[aria-label^="Tags:"] [dir]')];
        const range = (node, text) => {
          const r = document.createRange();
          const at = node.data.indexOf(text);
          r.setStart(node, at);
          r.setEnd(node, at + text.length);
          return r.getBoundingClientRect().left;
        };
        const textNode = (el) => [...el.childNodes].find((n) => n.nodeType === 3) ?? el.firstChild;
        const body = [...document.querySelectorAll('[data-testid^="msg-"] [dir]')].find((el) => el.textContent.includes('gnp.exe'));
        const tag = chips.find((el) => el.textContent.includes('desrever'));
        return {
          chipsRight: Math.max(...chips.map((el) => el.getBoundingClientRect().right)),
          width: innerWidth,
          pageWidth: document.documentElement.scrollWidth,
          // the letters are drawn in the order they were typed
          gnpBeforeExe: range(textNode(body), 'gnp') < range(textNode(body), 'exe'),
          desBeforeRever: range(textNode(tag), 'des') < range(textNode(tag), 'rever'),
        };
      });
      assert.ok(
        layout.chipsRight <= layout.width && layout.pageWidth <= layout.width,
        `the tags stay within the window (${JSON.stringify(layout)})`,
      );
      assert.ok(layout.gnpBeforeExe, 'a direction override does not turn the file name around');
      assert.ok(layout.desBeforeRever, 'nor the tag');

      await p.click(byLabel(`Tags: vip, ${long}, \u202Edesrever. Edit tags`));
      await p.waitForSelector(byTestId('tags-sheet'), { visible: true });
      const sheet = await p.evaluate(() => {
        const s = document.querySelector('[data-testid="tags-sheet"]').getBoundingClientRect();
        const h = document.querySelector('[data-testid="tags-sheet"] [data-testid="sheet-handle"]').getBoundingClientRect();
        const chips = [...document.querySelectorAll('[data-testid="tags-sheet"] [aria-label^="Remove tag"]')].map(
          (b) => b.parentElement.getBoundingClientRect().right,
        );
        return { handle: [Math.round(h.width), Math.round(h.height)], within: Math.max(...chips) <= s.right + 1 };
      });
      assert.deepEqual(sheet, { handle: [40, 4], within: true });
      await pressInView(p, byLabel('Close tags'));
      await p.waitForFunction(() => !document.querySelector('[data-testid="tags-sheet"]'), { polling: 100, timeout: 10000 });

      // the message info sheet, from the message's options (its long press: a right-click)
      const invoice = await p.evaluateHandle(() =>
        [...document.querySelectorAll('[data-testid^="msg-"] [aria-label^="Received"]')].find((el) => el.innerText.includes('attached')),
      );
      const chosen = await answerChoice(p, 'Message Info', { native: t.native });
      await invoice.asElement().click({ button: 'right' });
      await chosen();
      await p.waitForSelector(`${byTestId('message-info')} ${byTestId('sheet-handle')}`, { visible: true, timeout: 10000 });
      await pressInView(p, byLabel('Close message info'));
    });

    it('finds a conversation in the inbox by its number written as the list shows it', async () => {
      const p = page();
      await toInbox(p);
      for (const q of ['(512) 555-0167', '555-0167']) {
        await p.click(byLabel('Search conversations'));
        await p.keyboard.type(q);
        await p.waitForSelector(byTestId(`conversation-row-${OPTED_OUT}`), { visible: true, timeout: 15000 });
        await p.click(byLabel('Clear search'));
      }
    });

    it('titles a conversation without a name by its number as its row shows it, in the header and the block confirmation', async () => {
      const p = page();
      await toInbox(p);
      await p.click(byLabel('Search conversations'));
      await p.keyboard.type('555-1007');
      await p.waitForSelector(byTestId(`conversation-row-${NUMBER_ONLY}`), { visible: true, timeout: 15000 });
      assert.ok((await p.$eval(byTestId(`conversation-row-${NUMBER_ONLY}`), (r) => r.innerText)).includes('+1 (512) 555-1007'));
      await p.click(byTestId(`conversation-row-${NUMBER_ONLY}`));
      await p.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
      await waitFor(async () => (await p.$eval(byTestId('conversation-title'), (el) => el.textContent)) === '+1 (512) 555-1007', {
        what: 'the formatted number as the title',
      });
      if (!t.native) {
        // the browser tab pins "Pop out" at the top right: Star and More stay clear of it and take a real click
        const rects = await p.evaluate(() => {
          const box = (l) => document.querySelector(`[aria-label="${l}"]`).getBoundingClientRect();
          return ['Pop Orvik out into a small window', 'Star conversation', 'More options'].map((l) => {
            const r = box(l);
            return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
          });
        });
        const [pop, ...controls] = rects;
        for (const r of controls)
          assert.ok(
            r.right <= pop.left || r.left >= pop.right || r.bottom <= pop.top || r.top >= pop.bottom,
            `clear of Pop out (${JSON.stringify(rects)})`,
          );
      }
      const picked = await answerChoice(p, 'Block Sender', { native: t.native });
      await p.click(byLabel('More options'));
      await picked();
      await waitFor(async () => (await dialogText(p)).includes('Messages from +1 (512) 555-1007 will be hidden from the team inbox.'), {
        what: 'the block confirmation naming the number',
      });
      await clickDialogButton(p, 'Cancel');
      await toInbox(p);
      await p.click(byLabel('Clear search'));
    });
  });
}
