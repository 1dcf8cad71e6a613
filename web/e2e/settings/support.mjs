// Helpers for the settings end-to-end tests: where onboarding and Home stand on the page.
import { waitFor } from '../session/support.mjs';

export const onOnboarding = (page) => page.evaluate(() => !!document.querySelector('[aria-label="Skip onboarding"]'));

/** Waits for onboarding's first step, brought up by the tab frame after sign-in. */
export async function waitOnboarding(page, timeout = 20000) {
  await page.waitForSelector('[aria-label="Skip onboarding"]', { visible: true, timeout });
}

/** Waits until Home greets the user and shows the line's status `status`, with onboarding gone. */
export async function waitHome(page, firstName, status = 'Registered', timeout = 30000) {
  await waitFor(
    () =>
      page.evaluate(
        (name, s) => {
          const text = document.body.innerText;
          const label = document.querySelector('[data-testid="home-sip-status"]')?.textContent;
          return text.includes(`Hello, ${name}`) && label === s && !document.querySelector('[aria-label="Skip onboarding"]');
        },
        firstName,
        status,
      ),
    { timeout, what: `Home for ${firstName} with "${status}"` },
  );
}

/** Presses a button by its visible text inside onboarding (the one action button). */
export async function pressOnboardingAction(page, label) {
  await page.waitForFunction(
    (l) => [...document.querySelectorAll('[role="button"]')].some((b) => b.textContent.trim() === l),
    { timeout: 15000, polling: 100 },
    label,
  );
  await page.evaluate((l) => [...document.querySelectorAll('[role="button"]')].find((b) => b.textContent.trim() === l).click(), label);
}
