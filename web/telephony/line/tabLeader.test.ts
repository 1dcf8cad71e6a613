import { TabLeaderElection, promptUseHereIfOtherTab, type ChannelLike, type LockManagerLike } from './tabLeader';
import { confirmAlert } from '../frame';

jest.mock('../frame', () => ({ confirmAlert: jest.fn(), isDesktopShell: () => true }));

beforeEach(() => jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] }));
afterEach(() => jest.useRealTimers());

/** A broadcast bus shared by the tabs of one test. */
function bus() {
  const members = new Set<ChannelLike>();
  const create = () => {
    const ch: ChannelLike = {
      onmessage: null,
      postMessage: (m) => {
        if (!members.has(ch)) return;
        for (const other of members) if (other !== ch) queueMicrotask(() => other.onmessage?.({ data: m }));
      },
      close: () => members.delete(ch),
    };
    members.add(ch);
    return ch;
  };
  return Object.assign(create, { members });
}

describe('broadcast election', () => {
  it('a lone tab leads about 600 ms after start; a follower takes over 5 s after its leader goes quiet', async () => {
    const createChannel = bus();
    const a = new TabLeaderElection({ tabId: 'a', createChannel });
    a.start();
    await jest.advanceTimersByTimeAsync(599);
    expect(a.getRole()).toBe('pending');
    await jest.advanceTimersByTimeAsync(1);
    expect(a.getRole()).toBe('leader');
    const b = new TabLeaderElection({ tabId: 'b', createChannel });
    b.start();
    await jest.advanceTimersByTimeAsync(10);
    expect(b.getRole()).toBe('follower');
    await jest.advanceTimersByTimeAsync(19990); // up to a's heartbeat at 20600 ms
    expect(b.getRole()).toBe('follower');
    // the leader vanishes: its channel goes silent, its own resign never arrives
    Array.from(createChannel.members)
      .slice(0, 1)
      .forEach((ch) => createChannel.members.delete(ch));
    a.stop();
    await jest.advanceTimersByTimeAsync(4999);
    expect(b.getRole()).toBe('follower');
    await jest.advanceTimersByTimeAsync(1);
    expect(b.getRole()).toBe('leader');
  });

  it('a clean resign hands over within 50–199 ms; equal epochs settle on the smaller tab id', async () => {
    const createChannel = bus();
    const a = new TabLeaderElection({ tabId: 'a', createChannel, random: () => 0.999 });
    a.start();
    await jest.advanceTimersByTimeAsync(600);
    const b = new TabLeaderElection({ tabId: 'b', createChannel, random: () => 0.999 });
    b.start();
    await jest.advanceTimersByTimeAsync(10);
    a.stop();
    await jest.advanceTimersByTimeAsync(198);
    expect(b.getRole()).toBe('follower');
    await jest.advanceTimersByTimeAsync(1);
    expect(b.getRole()).toBe('leader');

    const c2 = bus();
    const x = new TabLeaderElection({ tabId: 'x', createChannel: c2 });
    const y = new TabLeaderElection({ tabId: 'y', createChannel: c2 });
    x.start();
    y.start();
    await jest.advanceTimersByTimeAsync(2600);
    expect([x.getRole(), y.getRole()]).toEqual(['leader', 'follower']);
  });
});

describe('lock election', () => {
  it('the holder leads, a second tab follows, and a take-over steals the lock', async () => {
    let holder: { release: () => void; reject: (e: Error) => void } | null = null;
    const waiting: Array<() => void> = [];
    const locks: LockManagerLike = {
      request: (_name, opts, cb) =>
        new Promise((resolve, reject) => {
          if (opts.steal && holder) holder.reject(new Error('AbortError'));
          if (holder && !opts.steal) {
            if (opts.ifAvailable) return void cb(null).then(resolve);
            return void waiting.push(() => grant());
          }
          const grant = () => {
            holder = { release: () => undefined, reject };
            void cb({}).then(resolve);
          };
          grant();
        }),
    };
    const a = new TabLeaderElection({ tabId: 'a', locks });
    const b = new TabLeaderElection({ tabId: 'b', locks });
    a.start();
    b.start();
    await jest.advanceTimersByTimeAsync(0);
    expect([a.getRole(), b.getRole()]).toEqual(['leader', 'follower']);
    b.takeover();
    await jest.advanceTimersByTimeAsync(0);
    expect([a.getRole(), b.getRole()]).toEqual(['follower', 'leader']);
  });
});

it('the take-over prompt shows only when another tab holds the line', () => {
  const take = jest.fn();
  expect(promptUseHereIfOtherTab({ isOtherTabActive: false, takeOverRegistration: take })).toBe(false);
  expect(confirmAlert).not.toHaveBeenCalled();
  expect(promptUseHereIfOtherTab({ isOtherTabActive: true, takeOverRegistration: take })).toBe(true);
  const opts = (confirmAlert as jest.Mock).mock.calls[0][0];
  expect(opts).toMatchObject({ title: 'Orvik is active in another tab', confirmText: 'Use here', cancelText: 'Not now' });
  opts.onConfirm();
  expect(take).toHaveBeenCalled();
});
