import { __resetDialLinkListenerForTests, DIAL_LINK_EVENT, startDesktopDialLinkListener } from './dialLinkListener';
import { flush, installFakeBridge } from './testBridge';

let slot: string | null;
let fake: ReturnType<typeof installFakeBridge>;

beforeEach(() => {
  __resetDialLinkListenerForTests();
  slot = null;
  fake = installFakeBridge({
    take_pending_dial_link: () => {
      const v = slot;
      slot = null;
      return v;
    },
  });
});
afterEach(() => fake.remove());

it('hands a link that arrived before start to onLink once, from the first take', async () => {
  slot = 'tel:+15551234567';
  const onLink = jest.fn();
  startDesktopDialLinkListener(onLink);
  await flush();
  fake.emit(DIAL_LINK_EVENT, 'tel:ignored');
  await flush();
  expect(onLink.mock.calls).toEqual([['tel:+15551234567']]);
});

it('takes on every event, ignores the payload, and hands on nothing for an empty slot', async () => {
  const onLink = jest.fn();
  startDesktopDialLinkListener(onLink);
  await flush();
  fake.emit(DIAL_LINK_EVENT, 'tel:payload');
  await flush();
  expect(onLink).not.toHaveBeenCalled();
  slot = 'sip:1001@acme';
  fake.emit(DIAL_LINK_EVENT, null);
  await flush();
  expect(onLink.mock.calls).toEqual([['sip:1001@acme']]);
});

it('carries a link taken after stop to the next listener, in a microtask after its start', async () => {
  const first = jest.fn();
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  fake.bridge.invoke.mockImplementationOnce(async () => {
    await gate;
    return 'tel:555';
  });
  const stop = startDesktopDialLinkListener(first);
  await flush();
  stop();
  release();
  await flush();
  expect(first).not.toHaveBeenCalled();

  const second = jest.fn();
  startDesktopDialLinkListener(second);
  expect(second).not.toHaveBeenCalled();
  await Promise.resolve();
  expect(second.mock.calls).toEqual([['tel:555']]);
});

it('leaves no subscription behind when stopped while loading', async () => {
  const stop = startDesktopDialLinkListener(jest.fn());
  stop();
  await flush();
  expect(fake.listenerCount(DIAL_LINK_EVENT)).toBe(0);
  expect(fake.commands()).toEqual([]);
});

it('has no effect outside the shell', async () => {
  fake.remove();
  const onLink = jest.fn();
  const stop = startDesktopDialLinkListener(onLink);
  stop();
  await flush();
  expect(fake.bridge.listen).not.toHaveBeenCalled();
});
