// Pull-to-refresh as a person does it on the desktop, on the list that holds a given element: a
// wheel or trackpad pull past the top (two wheel notches over the list), or the reload shortcut
// with focus inside the list. Each answers once the list's refresh indicator has gone again.
const HOST = '[data-testid="pull-to-refresh"]';
const INDICATOR = '[data-testid="pull-to-refresh-indicator"]';

async function listOf(page, inside) {
  const host = await page.waitForFunction(
    (sel, hostSel) => {
      // the list on screen: screens further down the stack keep theirs, hidden
      const el = [...document.querySelectorAll(sel)].find((e) => e.getClientRects().length > 0);
      return el?.closest(hostSel) ?? null;
    },
    { timeout: 20000, polling: 100 },
    inside,
    HOST,
  );
  return host.asElement();
}

/** Waits for the list's indicator to be gone (a pull shows it, a refresh keeps it up until it settles). */
async function settled(list) {
  await list.evaluate(
    (el, sel) =>
      new Promise((resolve) => {
        const check = () => (el.querySelector(sel) ? setTimeout(check, 50) : resolve());
        setTimeout(check, 50);
      }),
    INDICATOR,
  );
}

/** Scrolls the list to its top, waits out any wheel gesture, then pulls with two notches of the wheel. */
export async function wheelPull(page, inside) {
  const list = await listOf(page, inside);
  await list.evaluate((el) => {
    el.firstElementChild.scrollTop = 0;
  });
  await settled(list);
  const box = await list.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + Math.min(80, box.height / 2));
  await page.mouse.wheel({ deltaY: -60 });
  await page.mouse.wheel({ deltaY: -60 });
  await settled(list);
}

/**
 * Presses the reload shortcut with focus inside the list. Answers whether the page would have
 * reloaded (the keydown's default action left in place) as seen by a listener on the window.
 */
export async function reloadShortcutInList(page, inside, key = 'F5', modifier = null) {
  const list = await listOf(page, inside);
  await list.evaluate((el) => {
    window.__orvikReloadLeftToBrowser = null;
    const seen = (e) => {
      if (e.key !== 'F5' && e.key.toLowerCase() !== 'r') return;
      window.__orvikReloadLeftToBrowser = !e.defaultPrevented;
      window.removeEventListener('keydown', seen);
    };
    window.addEventListener('keydown', seen);
    el.focus();
  });
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  if (modifier) await page.keyboard.up(modifier);
  await settled(list);
  return page.evaluate(() => window.__orvikReloadLeftToBrowser);
}

export async function refreshIndicatorShows(page, inside) {
  const list = await listOf(page, inside);
  return list.evaluate((el, sel) => !!el.querySelector(sel), INDICATOR);
}
