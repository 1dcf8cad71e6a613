// The program as the system's default handler for phone links: a thin bridge over the shell's three
// commands. The shell answers 'macos' on macOS and 'linux' on Linux; both offer the setting.
import { isDesktopShell } from '../desktop/platform';
import { invokeShell } from '../desktop/shell';

export const DIAL_HANDLER_STATUS = 'dial_handler_status';
export const MAKE_DEFAULT_DIAL_HANDLER = 'make_default_dial_handler';
export const OPEN_DEFAULT_APPS_SETTINGS = 'open_default_apps_settings';

export type DialHandlerPlatform = 'macos' | 'linux' | 'windows' | 'other';
export interface DialHandlerStatus {
  platform: DialHandlerPlatform;
  isDefault: boolean | null;
}

const PLATFORMS: readonly string[] = ['macos', 'linux', 'windows', 'other'];

/** Whether the More screen offers "Make Orvik the default for phone links" on this platform. */
export const offersDefaultHandlerRow = (status: DialHandlerStatus | null): boolean =>
  status?.platform === 'macos' || status?.platform === 'linux';

const asError = (e: unknown): Error => (e instanceof Error ? e : new Error(String(e)));

export async function getDialHandlerStatus(): Promise<DialHandlerStatus | null> {
  if (!isDesktopShell()) return null;
  try {
    const answer = await invokeShell<{ platform?: unknown; isDefault?: unknown }>(DIAL_HANDLER_STATUS);
    const platform = answer?.platform;
    if (typeof platform !== 'string' || !PLATFORMS.includes(platform)) return null;
    return { platform: platform as DialHandlerPlatform, isDefault: typeof answer.isDefault === 'boolean' ? answer.isDefault : null };
  } catch {
    return null;
  }
}

export async function makeOrvikDefaultForPhoneLinks(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  try {
    return (await invokeShell<unknown>(MAKE_DEFAULT_DIAL_HANDLER)) === true;
  } catch (e) {
    throw asError(e);
  }
}

export async function openDefaultAppsSettings(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invokeShell(OPEN_DEFAULT_APPS_SETTINGS);
  } catch (e) {
    throw asError(e);
  }
}
