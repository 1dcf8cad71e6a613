// Platform tests used to choose between the desktop shell, installed web app and browser paths.
// Every test is synchronous and safe without window/navigator.

export type SipPlatformName = 'Windows' | 'Android' | 'iOS' | 'ChromeOS' | 'macOS' | 'Linux' | 'Unknown';

type NavigatorLike = {
  userAgent?: string;
  platform?: string;
  standalone?: boolean;
  userAgentData?: {
    platform?: string;
    getHighEntropyValues?: (hints: string[]) => Promise<{ platformVersion?: string }>;
  };
};

function win(): (Window & Record<string, unknown>) | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as Window & Record<string, unknown>);
}

function nav(): NavigatorLike | undefined {
  return typeof navigator === 'undefined' ? undefined : (navigator as unknown as NavigatorLike);
}

function userAgent(): string {
  const ua = nav()?.userAgent;
  return typeof ua === 'string' ? ua : '';
}

const MOBILE_UA = /iphone|ipad|ipod|android/i;

export function isDesktopShell(): boolean {
  const w = win();
  if (!w) return false;
  return w.__ORVIK__ != null || w.__ORVIK_INTERNALS__ != null;
}

export function isPWA(): boolean {
  if (isDesktopShell()) return false;
  const w = win();
  if (!w) return false;
  try {
    if (typeof w.matchMedia === 'function' && w.matchMedia('(display-mode: standalone)').matches) return true;
  } catch {
    // matchMedia unavailable: fall through to the navigator flag
  }
  return nav()?.standalone === true;
}

export function isDesktopClass(): boolean {
  return !MOBILE_UA.test(userAgent());
}

export function isDesktop(): boolean {
  if (isDesktopShell()) return true;
  return isPWA() && isDesktopClass();
}

export function isMobile(): boolean {
  return !isDesktop();
}

function platformText(): string {
  const n = nav();
  if (!n) return '';
  const parts = [n.userAgentData?.platform, n.platform, n.userAgent].filter((p): p is string => typeof p === 'string');
  return parts.join(' ');
}

export function detectPlatform(source: string = platformText()): SipPlatformName {
  if (/win/i.test(source.replace(/darwin/gi, ''))) return 'Windows';
  if (/android/i.test(source)) return 'Android';
  if (/iphone|ipad|ipod/i.test(source)) return 'iOS';
  if (/cros/i.test(source)) return 'ChromeOS';
  if (/mac|darwin/i.test(source)) return 'macOS';
  if (/linux|x11/i.test(source)) return 'Linux';
  return 'Unknown';
}

export function mapPlatformVersion(platform: string, version: string): string | null {
  const head = String(version ?? '').split('.')[0];
  if (!/^\d+$/.test(head)) return null;
  const major = Number(head);
  if (!Number.isFinite(major) || major < 0) return null;
  if (platform === 'Windows') {
    if (major >= 13) return '11';
    if (major >= 1) return '10';
    return null;
  }
  if (platform === 'macOS' || platform === 'Android') return major > 0 ? String(major) : null;
  return null;
}

let knownVersion: { platform: SipPlatformName; version: string } | null = null;
let versionQueried = false;

export function primeWebOsVersion(): Promise<void> {
  if (versionQueried) return Promise.resolve();
  versionQueried = true;
  try {
    const data = nav()?.userAgentData;
    if (!data || typeof data.getHighEntropyValues !== 'function') return Promise.resolve();
    return data
      .getHighEntropyValues(['platformVersion'])
      .then((values) => {
        const platform = detectPlatform();
        const mapped = mapPlatformVersion(platform, String(values?.platformVersion ?? ''));
        if (mapped) knownVersion = { platform, version: mapped };
      })
      .catch(() => undefined);
  } catch {
    return Promise.resolve();
  }
}

export function __resetWebOsVersionForTests(): void {
  knownVersion = null;
  versionQueried = false;
}

export function describeSipPlatform(): string {
  const platform = detectPlatform();
  const version = knownVersion && knownVersion.platform === platform ? ` ${knownVersion.version}` : '';
  return `${platform}${version}; ${isDesktopShell() ? 'desktop' : 'web'}`;
}

void primeWebOsVersion();
