import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_URL, signInWithEmail, waitSignedIn, skipOnboarding, openMore } from '../session/support.mjs';
const c = await launchPuppeteer();
const page = await (await c.browser.createBrowserContext()).newPage();

await page.goto(`${APP_URL}/`);
await signInWithEmail(page, 'alice@acme.test');
await waitSignedIn(page);
await skipOnboarding(page);
await openMore(page);
await new Promise((r) => setTimeout(r, 2500));
await page.screenshot({ path: '/tmp/home-more.png' });
await page.click('[aria-label="Edit profile, Alice Adams"]').catch(async () => { console.log(await page.evaluate(() => [...document.querySelectorAll('[aria-label^="Edit profile"]')].map(e => e.getAttribute('aria-label')))); });
await new Promise((r) => setTimeout(r, 2000));
await page.setViewport({ width: 480, height: 880 });
await page.screenshot({ path: '/tmp/home-profile.png' });
await c.close();
