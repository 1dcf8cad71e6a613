import {
  __resetWebOsVersionForTests,
  describeSipPlatform,
  detectPlatform,
  isDesktopClass,
  isDesktopShell,
  mapPlatformVersion,
  primeWebOsVersion,
} from './platform';

const LINUX_QT =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36';

function setNavigator(fields: Record<string, unknown>) {
  for (const [k, v] of Object.entries({ userAgent: '', platform: '', userAgentData: undefined, ...fields })) {
    Object.defineProperty(window.navigator, k, { value: v, configurable: true });
  }
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__ORVIK__;
  delete (window as unknown as Record<string, unknown>).__ORVIK_INTERNALS__;
  __resetWebOsVersionForTests();
});

describe('isDesktopShell', () => {
  it.each(['__ORVIK__', '__ORVIK_INTERNALS__'])('is true with the bridge under %s', (name) => {
    expect(isDesktopShell()).toBe(false);
    (window as unknown as Record<string, unknown>)[name] = { invoke: jest.fn() };
    expect(isDesktopShell()).toBe(true);
  });
});

describe('detectPlatform', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Windows'],
    ['Darwin 23.1.0 AppleWebKit', 'macOS'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5)', 'macOS'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 'Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 'iOS'],
    ['Mozilla/5.0 (X11; CrOS x86_64 14541.0.0)', 'ChromeOS'],
    [LINUX_QT, 'Linux'],
    ['Nintendo', 'Unknown'],
  ])('%s → %s', (ua, want) => {
    expect(detectPlatform(ua)).toBe(want);
  });
});

describe('describeSipPlatform', () => {
  it('names the shell on Linux without a version', () => {
    setNavigator({ userAgent: LINUX_QT, platform: 'Linux x86_64' });
    (window as unknown as Record<string, unknown>).__ORVIK__ = {};
    expect(describeSipPlatform()).toBe('Linux; desktop');
  });

  it('adds the version the high-entropy query kept for the same platform', async () => {
    setNavigator({
      userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)',
      userAgentData: { platform: 'Windows', getHighEntropyValues: async () => ({ platformVersion: '15.0.0' }) },
    });
    await primeWebOsVersion();
    expect(describeSipPlatform()).toBe('Windows 11; web');
  });

  it('ignores a failing high-entropy query', async () => {
    setNavigator({ userAgent: 'Macintosh', userAgentData: { getHighEntropyValues: () => Promise.reject(new Error('no')) } });
    await expect(primeWebOsVersion()).resolves.toBeUndefined();
    expect(describeSipPlatform()).toBe('macOS; web');
  });
});

describe('mapPlatformVersion', () => {
  it.each([
    ['Windows', '15.0.0', '11'],
    ['Windows', '13.0.0', '11'],
    ['Windows', '10.0.0', '10'],
    ['Windows', '1.0', '10'],
    ['Windows', '0.3', null],
    ['macOS', '14.5.0', '14'],
    ['macOS', '0.1', null],
    ['Android', '14', '14'],
    ['Linux', '6.1', null],
    ['Windows', 'abc', null],
    ['Windows', '-1.0', null],
  ])('%s %s → %s', (platform, version, want) => {
    expect(mapPlatformVersion(platform, version)).toBe(want);
  });
});

describe('isDesktopClass', () => {
  it.each([
    [LINUX_QT, true],
    ['Mozilla/5.0 (iPad; CPU OS 17_0)', false],
    ['Mozilla/5.0 (Linux; ANDROID 14)', false],
  ])('%s → %s', (ua, want) => {
    setNavigator({ userAgent: ua });
    expect(isDesktopClass()).toBe(want);
  });
});
