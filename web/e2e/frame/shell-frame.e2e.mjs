// The real shell's web view over its remote-debugging port: the page comes from the embedded
// files, the title bar's buttons minimise and hide the window, a tel: link given to a second
// start reaches the dial-link listener exactly once, and a notification is sent only while the
// window lacks the focus.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { APP_ORIGIN, runSecondInstance, shellSkipReason, sleep, startNotificationServer, startShell, waitFor } from '../lib/shell.mjs';

const skip = shellSkipReason();
if (skip) console.log(`# ${skip}`);

describe('desktop frame in the shell', { skip: skip ?? false }, () => {
  let shell;
  let page;

  const invoke = (cmd, args = {}) => page.evaluate((c, a) => window.__ORVIK__.invoke(c, a), cmd, args);
  const showWindow = async () => {
    await invoke('plugin:window|show');
    await invoke('plugin:window|unminimize');
    await invoke('plugin:window|set_focus');
  };

  let notifier = null;

  before(async () => {
    // With a session bus, a stand-in notification server receives what the shell shows.
    if (process.env.DBUS_SESSION_BUS_ADDRESS) notifier = await startNotificationServer();
    shell = await startShell();
    page = shell.page;
    await page.waitForSelector('[data-orvik-drag-region]', { timeout: 30000 });
    // Finds a loaded module of the bundle by its exports (Metro's require takes module ids).
    await page.evaluate(() => {
      window.__findModule = (matches) => {
        for (let id = 0; id < 50000; id++) {
          let m;
          try {
            m = __r(id);
          } catch {
            continue;
          }
          if (m && matches(m)) return m;
        }
        return null;
      };
    });
    // Record every shell call the front end makes from here on, with its answer: the bridge
    // object itself is read-only, so the front end's own command module is wrapped instead.
    const wrapped = await page.evaluate(() => {
      window.__frameLog = [];
      const m = window.__findModule(
        (x) =>
          Object.keys(x).filter((k) => k !== '__esModule').length === 2 && typeof x.invoke === 'function' && typeof x.listen === 'function',
      );
      if (!m) return false;
      const original = m.invoke;
      m.invoke = async (cmd, args) => {
        const entry = { cmd, args, answer: undefined };
        window.__frameLog.push(entry);
        const answer = await original(cmd, args);
        entry.answer = answer;
        return answer;
      };
      return m.invoke !== original;
    });
    assert.ok(wrapped, "the front end's command module was not found in the bundle");
  });

  after(async () => {
    await shell?.stop();
    notifier?.stop();
  });

  const log = () => page.evaluate(() => window.__frameLog.map((e) => ({ cmd: e.cmd, args: e.args, answer: e.answer })));
  const clearLog = () => page.evaluate(() => (window.__frameLog.length = 0));

  it('loads the page and its scripts from the embedded files', async () => {
    // The router may already have moved on from /index.html; the origin is what matters.
    assert.ok(page.url().startsWith(`${APP_ORIGIN}/`), page.url());
    assert.equal(await page.evaluate(() => location.origin), APP_ORIGIN);
    const info = await page.evaluate(() => ({
      title: document.title,
      scripts: Array.from(document.scripts, (s) => s.src),
      inline: Array.from(document.scripts).filter((s) => !s.src).length,
      bar: document.querySelector('[data-orvik-drag-region]')?.textContent,
    }));
    assert.equal(info.title, 'Orvik Phone');
    assert.ok(info.scripts.length >= 3);
    for (const src of info.scripts) assert.ok(src.startsWith(`${APP_ORIGIN}/_expo/static/js/web/`), src);
    assert.equal(info.inline, 0);
    assert.equal(info.bar, 'Orvik');
  });

  it('"—" minimises the window', async () => {
    await page.click('[aria-label="Minimize window"]');
    await waitFor(() => invoke('plugin:window|is_minimized'), { timeout: 10000, what: 'the window to minimise' });
    await showWindow();
    await waitFor(async () => !(await invoke('plugin:window|is_minimized')), { timeout: 10000, what: 'the window to come back' });
  });

  it('"✕" hides the window instead of closing it', async () => {
    await page.click('[aria-label="Close window"]');
    await waitFor(async () => (await invoke('plugin:window|is_visible')) === false, { timeout: 10000, what: 'the window to hide' });
    assert.equal(await page.evaluate(() => document.title), 'Orvik Phone', 'the page stays loaded');
    await showWindow();
    await waitFor(() => invoke('plugin:window|is_visible'), { timeout: 10000, what: 'the window to show again' });
  });

  it('a tel: link given to a second start reaches the listener exactly once', async () => {
    await clearLog();
    const link = 'tel:+15551234567';
    const second = await runSecondInstance(shell, [link]);
    assert.equal(second.code, 0, second.output);
    await waitFor(async () => (await log()).some((e) => e.cmd === 'take_pending_dial_link' && e.answer === link), {
      timeout: 10000,
      what: 'the listener to take the link',
    });
    await sleep(2000);
    const takes = (await log()).filter((e) => e.cmd === 'take_pending_dial_link');
    assert.equal(takes.filter((e) => e.answer === link).length, 1);
    assert.ok(
      takes.every((e) => e.answer === link || e.answer === null),
      JSON.stringify(takes),
    );
  });

  it('sends a notification only while the window lacks the focus', async () => {
    try {
      // The front end's own notify(), found among the bundle's loaded modules.
      const found = await page.evaluate(() => {
        const m = window.__findModule((x) => typeof x.notify === 'function' && typeof x.focusMainWindow === 'function');
        if (m) window.__frameNotify = m.notify;
        return !!m;
      });
      assert.ok(found, 'notify module not found in the bundle');
      await waitFor(
        async () => {
          await showWindow();
          // After a hide the view needs a click to take the keyboard focus again.
          await page.mouse.click(240, 600);
          return page.evaluate(() => document.hasFocus());
        },
        { timeout: 15000, interval: 500, what: 'the page to have the focus' },
      );
      await clearLog();
      await page.evaluate(() => window.__frameNotify({ title: 'Focused title', body: 'not shown' }));
      await sleep(1000);
      assert.deepEqual(
        (await log()).filter((e) => e.cmd === 'plugin:notification|notify'),
        [],
      );

      await invoke('plugin:window|close');
      await waitFor(async () => !(await page.evaluate(() => document.hasFocus())), { timeout: 10000, what: 'the page to lose the focus' });
      await page.evaluate(() => window.__frameNotify({ title: 'Incoming call', body: 'Bob Builder', tag: 'call-1' }));
      await waitFor(async () => (await log()).some((e) => e.cmd === 'plugin:notification|notify'), {
        timeout: 10000,
        what: 'the notify command',
      });
      const sent = (await log()).filter((e) => e.cmd === 'plugin:notification|notify');
      assert.deepEqual(
        sent.map((e) => e.args),
        [{ options: { title: 'Incoming call', body: 'Bob Builder' } }],
      );
      if (notifier) {
        await waitFor(() => notifier.notifications.length > 0, { timeout: 10000, what: 'the notification on the session bus' });
        assert.deepEqual(
          notifier.notifications.map((n) => [n.summary, n.body]),
          [['Incoming call', 'Bob Builder']],
        );
      }
    } finally {
      await showWindow().catch(() => undefined);
    }
  });
});
