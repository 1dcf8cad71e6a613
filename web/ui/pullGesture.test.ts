import { IDLE_PULL, isReloadShortcut, PULL_GESTURE_GAP_MS, wheelPull, type PullState, type WheelInput } from './pullGesture';

/** Runs wheel events through the rule; answers where each one refreshed. */
function pull(events: Partial<WheelInput>[]): boolean[] {
  let state: PullState = IDLE_PULL;
  let t = 1000;
  return events.map((e) => {
    t += e.timeStamp ?? 16;
    const r = wheelPull(state, { deltaY: -40, deltaMode: 0, atTop: true, ...e, timeStamp: t });
    state = r.state;
    return r.refresh;
  });
}

it.each([
  ['two wheel notches past the top', [{}, {}], [false, true]],
  ['one notch', [{}], [false]],
  [
    'a pull measured in lines',
    [
      { deltaY: -3, deltaMode: 1 },
      { deltaY: -3, deltaMode: 1 },
    ],
    [false, true],
  ],
  ['a pull that goes on refreshes once', [{}, {}, {}, {}, {}], [false, true, false, false, false]],
  ['the next pull refreshes again', [{}, {}, { timeStamp: PULL_GESTURE_GAP_MS }, {}], [false, true, false, true]],
  ['a scroll that reaches the top and runs on', [{ atTop: false }, { atTop: true }, {}, {}], [false, false, false, false]],
  ['pulls with a pause between them', [{}, { timeStamp: PULL_GESTURE_GAP_MS }], [false, false]],
  ['scrolling down in between', [{}, { deltaY: 10 }, {}], [false, false, false]],
  ['a trackpad swipe of small steps', Array.from({ length: 20 }, () => ({ deltaY: -4 })), [...Array(19).fill(false), true]],
])('%s', (_what, events, refreshed) => expect(pull(events)).toEqual(refreshed));

it.each([
  [{ key: 'F5' }, true],
  [{ key: 'F5', shiftKey: true }, true],
  [{ key: 'F5', ctrlKey: true }, true],
  [{ key: 'r', ctrlKey: true }, true],
  [{ key: 'R', ctrlKey: true, shiftKey: true }, true],
  [{ key: 'r', metaKey: true }, true],
  [{ key: 'r' }, false],
  [{ key: 'r', ctrlKey: true, altKey: true }, false],
  [{ key: 'F4' }, false],
])('%p is the reload shortcut: %p', (e, yes) => expect(isReloadShortcut(e)).toBe(yes));
