// Addresses of stored files (voicemail audio, fax documents) come from the service: only http(s)
// ones are played or handed to the browser, so a javascript:, data: or file: address never runs.
import * as WebBrowser from 'expo-web-browser';

export function httpAddress(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const url = new URL(value.trim());
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : null;
  } catch {
    return null;
  }
}

export class UnsafeAddressError extends Error {
  constructor() {
    super('The service gave an address that cannot be opened.');
    this.name = 'UnsafeAddressError';
  }
}

/** The address as a safe http(s) text, or an error. */
export function requireHttpAddress(value: unknown): string {
  const url = httpAddress(value);
  if (!url) throw new UnsafeAddressError();
  return url;
}

/** Opens an address in a new browser window (the shell hands it to the system browser). */
export async function openInNewWindow(address: unknown): Promise<void> {
  await WebBrowser.openBrowserAsync(requireHttpAddress(address), { windowName: '_blank' });
}
