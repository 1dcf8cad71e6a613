import AsyncStorage from '@react-native-async-storage/async-storage';

import { __launchTraceSettledForTests, LAUNCH_ID, LAUNCH_TRACE_KEEP_RUNS, LAUNCH_TRACE_PREFIX, traceLaunch } from './launchTrace';

beforeAll(() => jest.spyOn(console, 'log').mockImplementation(() => undefined));

it('keeps the newest 24 entries of the run, and prunes traces of older runs', async () => {
  const older = Array.from({ length: 7 }, (_, i) => `${LAUNCH_TRACE_PREFIX}${(1_000_000 + i).toString(36)}-abcdef`);
  for (const k of older) await AsyncStorage.setItem(k, '[]');
  await AsyncStorage.setItem('unrelated', 'x');

  for (let i = 1; i <= 25; i++) traceLaunch(`ev-${i}`, i === 25 ? { attempt: 3 } : undefined);
  await __launchTraceSettledForTests();

  const list = JSON.parse((await AsyncStorage.getItem(LAUNCH_TRACE_PREFIX + LAUNCH_ID))!);
  expect(list.map((e: { n: number }) => e.n)).toEqual(Array.from({ length: 24 }, (_, i) => i + 2));
  expect(list[23]).toMatchObject({ id: LAUNCH_ID, ev: 'ev-25', d: { attempt: 3 } });
  expect(list[0].d).toBeUndefined();

  const traceKeys = (await AsyncStorage.getAllKeys()).filter((k) => k.startsWith(LAUNCH_TRACE_PREFIX));
  expect(traceKeys.sort()).toEqual([...older.slice(-(LAUNCH_TRACE_KEEP_RUNS - 1)), LAUNCH_TRACE_PREFIX + LAUNCH_ID].sort());
  expect(await AsyncStorage.getItem('unrelated')).toBe('x');
});
