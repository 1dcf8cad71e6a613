// Every screen a signed-in user with both products can reach in the shell (tabs, top tabs, pushed
// screens, sheets), how to bring each up and how to tell it has drawn, and the appearance switch.
// Used by the screen sweep (screens-shell-stack.e2e.mjs).
import { waitFor } from '../lib/shell.mjs';

const CONVERSATION = '+15125550123:+15125550100';

const visibleText = (text) => (page) =>
  page.waitForFunction(
    (t) => {
      // drawn: the text shows in the screen on top, not only in a screen kept beneath it
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        if (!n.textContent.includes(t)) continue;
        const r = n.parentElement.getBoundingClientRect();
        if (r.width < 1 || r.height < 1) continue;
        const hit = document.elementFromPoint(
          Math.min(r.left + r.width / 2, innerWidth - 1),
          Math.min(r.top + r.height / 2, innerHeight - 1),
        );
        if (hit && (hit === n.parentElement || n.parentElement.contains(hit) || hit.contains(n.parentElement))) return true;
      }
      return false;
    },
    { timeout: 20000, polling: 100 },
    text,
  );

const visible = (selector) => (page) => page.waitForSelector(selector, { visible: true, timeout: 20000 });

/** Clicks with the mouse the shown button whose text or label is `name`, once nothing lies over it. */
async function press(page, name) {
  const control = await waitFor(
    async () => {
      const handle = await page.evaluateHandle((n) => {
        return (
          [...document.querySelectorAll('[role="button"],button,[role="tab"]')].find((b) => {
            const r = b.getBoundingClientRect();
            if (
              r.width === 0 ||
              (b.getAttribute('aria-label') !== n && b.textContent.trim() !== n) ||
              b.closest('[inert],[aria-hidden="true"]')
            )
              return false;
            // scrolled to, as the user does to reach a control below the fold
            b.scrollIntoView({ block: 'nearest' });
            const at = b.getBoundingClientRect();
            const top = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
            return !!top && b.contains(top);
          }) ?? null
        );
      }, name);
      const el = handle.asElement();
      if (!el) await handle.dispose();
      return el;
    },
    { timeout: 20000, what: `the control "${name}"` },
  );
  try {
    await control.click();
  } finally {
    await control.dispose();
  }
}

/**
 * name, path (opened through the app's router), ready (resolves once the screen has drawn), and for
 * a sheet: open (brings it up over the path) and sheet (a selector that is present while it is up).
 */
export const ROUTES = [
  { name: 'Home', path: '/', ready: visibleText('Hello, Bob') },
  { name: 'Calls › Dialpad', path: '/calls/dialpad', ready: visible('[data-testid="dialpad-display"]') },
  { name: 'Calls › Recents', path: '/calls/recents', ready: visible('[data-testid="recent-cdr_1002_01"]') },
  { name: 'Calls › Contacts', path: '/calls/contacts', ready: visible('[data-testid="contact-call-1001"]') },
  { name: 'Calls › Voicemail', path: '/calls/voicemail', ready: visible('[data-testid="voicemail-row-vm_1002_1"]') },
  { name: 'Messages › SMS', path: '/messages/sms', ready: visible(`[data-testid="conversation-row-${CONVERSATION}"]`) },
  { name: 'Messages › Fax', path: '/messages/fax', ready: visible('[data-testid="fax-row-fax_1"]') },
  { name: 'Follow-ups', path: '/tasks', ready: visibleText('Call Maria back about the estimate') },
  { name: 'More', path: '/more', ready: visibleText('Edit Profile') },
  { name: 'Call details', path: '/calls/cdr_1002_01', ready: visibleText('Call Details') },
  { name: 'Conversation', path: `/sms/${encodeURIComponent(CONVERSATION)}`, ready: visibleText('Maria Lopez') },
  { name: 'Fax', path: '/fax/fax_1', ready: visibleText('Received Fax') },
  { name: 'New message', path: '/new-message', ready: visibleText('New Message') },
  { name: 'Send fax', path: '/send-fax', ready: visibleText('Select PDF') },
  { name: 'Voicemail PIN', path: '/voicemail-pin', ready: visibleText('Your PIN protects your voicemail box.') },
  { name: 'Notifications', path: '/notification-prefs', ready: visibleText('New SMS') },
  { name: 'Blocked numbers', path: '/blocked-numbers', ready: visibleText('No blocked numbers') },
  { name: 'Profile', path: '/profile-edit', ready: visibleText('Tap to change photo') },
  { name: 'Diagnostics', path: '/diagnostics', ready: visibleText('App version') },
  { name: 'Audio devices', path: '/audio-devices', ready: visibleText('MICROPHONE') },
  { name: 'Delete account', path: '/delete-account', ready: visibleText('Delete My Account') },
  { name: 'Onboarding', path: '/onboarding', ready: visibleText('Stay reachable') },
  {
    name: 'Sign-out sheet',
    path: '/more',
    ready: visibleText('Edit Profile'),
    open: (page) => press(page, 'Sign Out'),
    sheet: '[data-testid="sign-out-sheet"]',
  },
  {
    name: 'Emergency location sheet',
    path: '/more',
    ready: visibleText('Edit Profile'),
    open: (page) => press(page, 'Emergency Location (E911)'),
    sheet: '[aria-label="Close emergency location"]',
  },
  {
    name: 'Conversation actions sheet',
    path: '/messages/sms',
    ready: visible(`[data-testid="conversation-row-${CONVERSATION}"]`),
    // the keyboard's context-menu key on the focused row
    open: async (page) => {
      await page.focus(`[data-testid="conversation-row-${CONVERSATION}"]`);
      await page.keyboard.down('Shift');
      await page.keyboard.press('F10');
      await page.keyboard.up('Shift');
    },
    sheet: '[data-testid="conversation-actions"]',
  },
  {
    name: 'Contact details sheet',
    path: `/sms/${encodeURIComponent(CONVERSATION)}`,
    ready: visibleText('Maria Lopez'),
    open: (page) => press(page, 'Contact info'),
    sheet: '[data-testid="contact-sheet"]',
  },
  {
    name: 'Tags sheet',
    path: `/sms/${encodeURIComponent(CONVERSATION)}`,
    ready: visibleText('Maria Lopez'),
    open: (page) => press(page, 'Tags: patient. Edit tags'),
    sheet: '[data-testid="tags-sheet"]',
  },
  {
    name: 'Templates sheet',
    path: `/sms/${encodeURIComponent(CONVERSATION)}`,
    ready: visibleText('Maria Lopez'),
    open: (page) => press(page, 'Insert template'),
    sheet: '[aria-label="Close templates"]',
  },
];

/** The app's own router, found among the bundle's modules: every route opens the way a link in the app opens it. */
export async function installRouter(page) {
  const found = await page.evaluate(() => {
    for (let id = 0; id < 60000; id++) {
      let m;
      try {
        m = __r(id);
      } catch {
        continue;
      }
      if (m?.router && typeof m.router.navigate === 'function' && typeof m.router.canDismiss === 'function') {
        window.__screensRouter = m.router;
        return true;
      }
    }
    return false;
  });
  if (!found) throw new Error("the app's router was not found in the bundle");
}

/** Goes to a path from the tabs, as a link in the app would: screens opened before are closed first. */
export async function goTo(page, path) {
  // closing the pushed screens walks the window's history back; navigating before that walk has
  // landed would be undone by it
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        const r = window.__screensRouter;
        if (!r.canDismiss()) return resolve();
        let landed = false;
        window.addEventListener('popstate', () => (landed = true), { once: true });
        r.dismissAll();
        const end = Date.now() + 3000;
        const wait = () =>
          (!r.canDismiss() && (landed || Date.now() > end - 2500)) || Date.now() > end ? setTimeout(resolve, 50) : setTimeout(wait, 20);
        wait();
      }),
  );
  await page.evaluate((p) => window.__screensRouter.navigate(p), path);
}

/** Opens a route (and its sheet) and waits until it has drawn. */
export async function openRoute(page, route) {
  try {
    // a sheet over the screen checked just before opens from where the user already is
    const here = await page.evaluate(() => decodeURIComponent(location.pathname));
    if (here !== decodeURIComponent(route.path)) await goTo(page, route.path);
    // a tab keeps where it was scrolled to (by an earlier walk with Tab): each check starts at the top
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    await scrollToTop(page);
    await route.ready(page);
    if (route.open) {
      await route.open(page);
      await page.waitForSelector(route.sheet, { visible: true, timeout: 20000 });
    }
  } catch (e) {
    throw new Error(`${route.name} did not come up (${await describePage(page)}): ${e.message}`);
  }
  await settled(page);
}

/** What the page shows, for a failure to name: where it is, what is open over the screens, where the keyboard is. */
export function describePage(page) {
  return page
    .evaluate(() => {
      // the innermost modal boxes: a sheet by its test id or its heading
      const layers = [...document.querySelectorAll('[aria-modal="true"]')]
        .filter((m) => !m.querySelector('[aria-modal="true"]'))
        .map((m) => m.getAttribute('data-testid') ?? m.querySelector('[role="heading"]')?.textContent ?? 'a modal');
      const dialog = document.getElementById('orvik-web-dialog-host')?.textContent.trim();
      const a = document.activeElement;
      const focus =
        !a || a === document.body ? 'the page' : (a.getAttribute('data-testid') ?? a.getAttribute('aria-label') ?? a.tagName.toLowerCase());
      return [
        `at ${decodeURIComponent(location.pathname)}`,
        layers.length ? `open over it: ${layers.join(', ')}` : null,
        dialog ? `a dialog says "${dialog.slice(0, 80)}"` : null,
        `the keyboard on ${focus}${a?.closest('[inert]') ? ' (inert)' : ''}`,
      ]
        .filter(Boolean)
        .join('; ');
    })
    .catch((e) => `the page did not answer: ${e.message}`);
}

/** Whether a sheet, viewer or dialog is open over the screens. */
const layerOpen = (page) =>
  page.evaluate(
    () => !!document.querySelector('[aria-modal="true"]') || !!document.getElementById('orvik-web-dialog-host')?.childElementCount,
  );

/**
 * Closes with Escape whatever is open over the screens, one layer at a time, as a keyboard user
 * does; answers whether nothing is left open.
 */
export async function closeOpenLayers(page) {
  for (let i = 0; i < 4 && (await layerOpen(page)); i++) {
    await page.keyboard.press('Escape');
    await page
      .waitForFunction(
        () => !document.querySelector('[aria-modal="true"]') && !document.getElementById('orvik-web-dialog-host')?.childElementCount,
        { timeout: 5000, polling: 50 },
      )
      .catch(() => undefined);
  }
  return !(await layerOpen(page));
}

/**
 * Waits until the screen stands still: fonts in, no style animation running and nothing restyled
 * for a moment (entry fades, tab indicators and sheets are animated from script). Something that
 * moves for ever (a loading skeleton's breathing) ends the wait after a few seconds.
 */
export async function settled(page) {
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        let last = performance.now();
        const observer = new MutationObserver(() => (last = performance.now()));
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
        const end = performance.now() + 4000;
        const running = () =>
          document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity);
        const check = () => {
          const now = performance.now();
          if (now > end || (now - last > 150 && !running())) {
            observer.disconnect();
            resolve();
          } else setTimeout(check, 50);
        };
        check();
      }),
  );
}

async function scrollToTop(page) {
  await page.evaluate(() => {
    for (const el of document.querySelectorAll('body *')) {
      if (el.scrollTop === 0 && el.scrollLeft === 0) continue;
      const s = getComputedStyle(el);
      if (s.overflowY === 'auto' || s.overflowY === 'scroll') el.scrollTop = 0;
    }
  });
}

/** Closes a route's sheet with Escape, as a keyboard user does, and answers whether it went. */
export async function closeSheetWithEscape(page, route) {
  await page.keyboard.press('Escape');
  try {
    await page.waitForFunction((sel) => !document.querySelector(sel), { timeout: 5000, polling: 50 }, route.sheet);
    return true;
  } catch {
    return false;
  }
}

/**
 * Makes the system's own appearance dark (where the test session's is light), so System is told
 * apart from Light; the page is reloaded, as the app reads the system's appearance as it starts.
 */
export async function preferDarkSystem(page) {
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await page.reload();
  if (!(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches)))
    throw new Error('the web view did not take the dark system appearance');
}

/** Picks an appearance on More, as a user does. */
export async function setAppearance(page, name) {
  await goTo(page, '/more');
  const radio = `[role="radio"][aria-label="${name} theme"]`;
  await page.waitForSelector(radio, { visible: true, timeout: 20000 });
  await page.$eval(radio, (el) => el.click());
  await page.waitForFunction(
    (n) => document.querySelector(`[role="radio"][aria-label="${n} theme"]`)?.getAttribute('aria-checked') === 'true',
    { timeout: 5000 },
    name,
  );
}
