import {
  DEVICE_ID_KEY,
  deviceIdLookup,
  getDeviceId,
  LEGACY_DEVICE_ID_KEY,
  maybeRefreshOnForeground,
  type SecureValueStore,
} from './pushRegistration';

function store(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const s: SecureValueStore & { values: Map<string, string>; reads: number } = {
    values,
    reads: 0,
    getItemAsync: async (k) => {
      s.reads += 1;
      return values.get(k) ?? null;
    },
    setItemAsync: async (k, v) => {
      values.set(k, v);
    },
  };
  return s;
}

it.each([
  ['the stored id', { [DEVICE_ID_KEY]: 'Pixel8-abc' }, 'Pixel8-abc'],
  ['the legacy id, moved to the current key', { [LEGACY_DEVICE_ID_KEY]: 'old-id' }, 'old-id'],
  ['a new id from the model name', {}, 'iPhone153-aaaaaaaa1000'],
])('the device id is %s', async (_what, initial, id) => {
  const s = store(initial);
  const lookup = deviceIdLookup(
    s,
    'iPhone 15,3',
    () => 0.29,
    () => 36 ** 3,
  );
  expect(await lookup()).toBe(id);
  expect(s.values.get(DEVICE_ID_KEY)).toBe(id);
});

it("concurrent callers share one lookup; without the phones' secure store there is none", async () => {
  const s = store();
  const lookup = deviceIdLookup(s, null);
  const [a, b] = await Promise.all([lookup(), lookup()]);
  expect(a).toBe(b);
  expect(a).toMatch(/^device-[0-9a-z]{8}[0-9a-z]+$/);
  expect(s.reads).toBe(2);
  expect(await getDeviceId()).toBeNull();
  expect(await maybeRefreshOnForeground()).toBe(false);
});
