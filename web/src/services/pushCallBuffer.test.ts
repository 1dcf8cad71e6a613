import AsyncStorage from '@react-native-async-storage/async-storage';

import {
  BUFFER_KEY_PREFIX,
  CANCEL_TOMBSTONES_KEY,
  clearPushCallBuffer,
  consumeBufferedCall,
  hasBufferedCall,
  isWakeCancelled,
  markCallCancelled,
  noteSipCallState,
  resetSipActivityForTests,
  sipOwnsOrTouchedCallSince,
} from './pushCallBuffer';

beforeEach(async () => {
  await AsyncStorage.clear();
  resetSipActivityForTests();
});

it('hands a buffered call out once; an unreadable one is none', async () => {
  await AsyncStorage.setItem(`${BUFFER_KEY_PREFIX}c1`, JSON.stringify({ receivedAt: 5, caller: '+12025550143' }));
  await AsyncStorage.setItem(`${BUFFER_KEY_PREFIX}bad`, '{not json');
  expect(await hasBufferedCall('c1')).toBe(true);
  expect(await consumeBufferedCall('c1')).toEqual({ receivedAt: 5, caller: '+12025550143' });
  expect([await consumeBufferedCall('c1'), await consumeBufferedCall('bad'), await hasBufferedCall('')]).toEqual([null, null, false]);
});

it('emptying the buffer removes every buffered call push and nothing else', async () => {
  await AsyncStorage.multiSet([
    [`${BUFFER_KEY_PREFIX}c1`, '{}'],
    [`${BUFFER_KEY_PREFIX}c2`, '{}'],
    ['@orvik_preferences', '{}'],
  ]);
  clearPushCallBuffer();
  await new Promise((r) => setTimeout(r, 0));
  expect(await AsyncStorage.getAllKeys()).toEqual(['@orvik_preferences']);
});

describe('cancel tombstones', () => {
  it.each([
    ['a wake sent before the cancel', 4000, 20_000, true],
    ['a wake sent after the cancel', 6000, 20_000, false],
    ['a tombstone a minute old', 4000, 70_000, false],
  ])('%s', async (_what, wakeSentAt, now, cancelled) => {
    await markCallCancelled('c1', 5000, 10_000);
    expect(await isWakeCancelled('c1', wakeSentAt, now)).toBe(cancelled);
  });

  it('keeps the later cancel of a call, ignores a cancel without a send time and forgets old calls', async () => {
    await markCallCancelled('old', 1, 0);
    await markCallCancelled('c1', 5000, 10_000);
    await markCallCancelled('c1', 3000, 20_000);
    await markCallCancelled('c2', 0, 20_000);
    await markCallCancelled('c3', 9, 61_000);
    expect(JSON.parse((await AsyncStorage.getItem(CANCEL_TOMBSTONES_KEY)) ?? '{}')).toEqual({
      c3: { s: 9, r: 61_000 },
      c1: { s: 5000, r: 20_000 },
    });
  });
});

it('SIP activity: owning a call, or a change of it since a time', async () => {
  noteSipCallState(false, 50);
  expect(await sipOwnsOrTouchedCallSince(1)).toBe(false);
  noteSipCallState(true, 100);
  noteSipCallState(true, 150);
  expect(await sipOwnsOrTouchedCallSince(10_000)).toBe(true);
  noteSipCallState(false, 200);
  expect([await sipOwnsOrTouchedCallSince(200), await sipOwnsOrTouchedCallSince(201)]).toEqual([true, false]);
  resetSipActivityForTests();
  expect(await sipOwnsOrTouchedCallSince(200)).toBe(true); // from the stored record
});
