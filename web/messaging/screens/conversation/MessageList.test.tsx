jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import React, { act, createRef } from 'react';

import { renderDom } from '../../../ui/testing/testDom';
import { buildMessageListWithSeparators } from '../../dates';
import { resetStandIn } from '../../testing/frameStandIn';
import type { SmsMessage } from '../../types';
import { MessageList, type MessageListHandle } from './MessageList';

// jsdom lays nothing out: the thread's height and the view's are given here. The scroller runs
// bottom-up as the web view's does: offset 0 is the newest message, negative above it.
const size = { content: 3000, view: 600 };
const scrolls: ScrollToOptions[] = [];
beforeAll(() => {
  for (const [prop, read] of [
    ['scrollHeight', () => size.content],
    ['clientHeight', () => size.view],
    ['offsetHeight', () => size.view],
  ] as const)
    Object.defineProperty(HTMLElement.prototype, prop, { configurable: true, get: read });
  Element.prototype.scroll = function (this: Element, o?: ScrollToOptions | number) {
    if (typeof o === 'object') {
      scrolls.push({ top: o.top, behavior: o.behavior });
      if (typeof o.top === 'number') this.scrollTop = o.top;
    }
  } as Element['scroll'];
});
beforeEach(() => {
  jest.useFakeTimers();
  resetStandIn();
  size.content = 3000;
  scrolls.length = 0;
});

const message = (n: number): SmsMessage =>
  ({
    id: `m${n}`,
    conversationId: 'c',
    direction: n % 2 ? 'inbound' : 'outbound',
    from: '+15125550123',
    to: '+15125550100',
    body: `Message ${n}`,
    status: 'delivered',
    createdAt: new Date(Date.UTC(2026, 0, 5, 14, n)).toISOString(),
    media_urls: [],
    isInternalNote: false,
    mentions: [],
    sentBy: null,
  }) as unknown as SmsMessage;
const range = (from: number, to: number) =>
  buildMessageListWithSeparators(Array.from({ length: to - from + 1 }, (_, i) => message(from + i)));

afterEach(() => jest.useRealTimers());

/** The reader (or the content) moves the view: one scroll, reported and ended (the scroll view's 100 ms). */
const scrollTo = (scroller: HTMLElement, offset: number) =>
  act(async () => {
    scroller.scrollTop = offset;
    scroller.dispatchEvent(new Event('scroll'));
    jest.advanceTimersByTime(150);
  });

async function openList(extra: Partial<React.ComponentProps<typeof MessageList>> = {}) {
  const loadOlder = jest.fn();
  const ref = createRef<MessageListHandle>();
  const props = {
    managed: true,
    hasOlder: true,
    loadingOlder: false,
    loadOlder,
    onInfo: () => undefined,
    currentUserId: null,
    orgUserNames: [],
    unreadCount: 0,
    ...extra,
  };
  const r = await renderDom(<MessageList ref={ref} {...props} items={range(11, 20)} />);
  const scroller = r.container.querySelector<HTMLElement>('[data-testid="message-list"]')!;
  // new items, then the list settles (its follow of the newest message ends within 350 ms)
  const rerender = async (items: ReturnType<typeof range>, more = {}) => {
    await r.rerender(<MessageList ref={ref} {...props} {...more} items={items} />);
    await act(async () => void jest.advanceTimersByTime(400));
  };
  return { r, props, ref, loadOlder, scroller, rerender };
}

const newestButton = () => document.querySelector('[aria-label^="Scroll to newest message"]')!.parentElement!;

describe('MessageList', () => {
  it('follows new messages near the bottom and leaves a reader who scrolled up where they are', async () => {
    const { r, scroller, rerender } = await openList();
    expect(newestButton().getAttribute('aria-hidden')).toBe('true');
    // 120 px up: a new message is followed, smoothly
    await scrollTo(scroller, -120);
    await rerender(range(11, 21));
    expect(scrolls.at(-1)).toEqual({ top: 0, behavior: 'smooth' });
    expect(scroller.scrollTop).toBe(0);

    // the reader scrolls up to read: new messages do not move the view, the newest button shows
    await scrollTo(scroller, -900);
    scrolls.length = 0;
    await rerender(range(11, 22));
    expect(scrolls).toEqual([]);
    expect(scroller.scrollTop).toBe(-900);
    expect(newestButton().getAttribute('aria-hidden')).not.toBe('true');

    expect(newestButton().getAttribute('aria-hidden')).not.toBe('true');
    // the button goes to the newest message
    await r.click(document.querySelector('[aria-label="Scroll to newest message"]'));
    expect(scroller.scrollTop).toBe(0);
    r.unmount();
  });

  it("brings the reader's own send into view from anywhere and keeps following it", async () => {
    const { r, ref, scroller, rerender } = await openList();
    await scrollTo(scroller, -1800);
    await act(async () => {
      ref.current!.stickToNewest();
      jest.advanceTimersByTime(400);
    });
    expect(scroller.scrollTop).toBe(0);
    // the optimistic message lands, then its image grows the thread: still at the newest
    await scrollTo(scroller, -60);
    await rerender(range(11, 21));
    expect(scroller.scrollTop).toBe(0);
    r.unmount();
  });

  it('keeps following when the content grows under the reader (a font, an image, a late page)', async () => {
    const { r, scroller, rerender } = await openList();
    await scrollTo(scroller, -100);
    // the view kept its content while 400 px were laid out below it: the report is 500 px up,
    // but the reader did not scroll away
    size.content = 3400;
    await scrollTo(scroller, -500);
    await rerender(range(11, 21));
    expect(scroller.scrollTop).toBe(0);
    r.unmount();
  });

  it('asks for the older page once the reader scrolls up into the top zone, and not while it loads', async () => {
    const { r, loadOlder, scroller, rerender } = await openList();
    // the list's own reports at the bottom and the reader's way up ask for nothing
    await scrollTo(scroller, 0);
    await scrollTo(scroller, -1500);
    expect(loadOlder).not.toHaveBeenCalled();
    await scrollTo(scroller, -2300);
    expect(loadOlder).toHaveBeenCalledTimes(1);
    await rerender(range(11, 20), { loadingOlder: true });
    await scrollTo(scroller, -2400);
    expect(loadOlder).toHaveBeenCalledTimes(1);
    // the older page lands above: the thread grows, the view keeps its place, nothing more is asked
    size.content = 5000;
    await rerender(range(1, 20), { loadingOlder: false });
    await scrollTo(scroller, -2400);
    expect(loadOlder).toHaveBeenCalledTimes(1);
    expect(scroller.scrollTop).toBe(-2400);
    r.unmount();
  });

  it('draws only a window of a thread of 10,000 messages, and the newest again from far back', async () => {
    const items = range(1, 10000);
    size.content = 10000 * 56;
    const onNearNewest = jest.fn();
    const { r, scroller } = await openList({ onNearNewest });
    await r.rerender(
      <MessageList
        managed
        hasOlder={false}
        loadingOlder={false}
        loadOlder={jest.fn()}
        onInfo={() => undefined}
        currentUserId={null}
        orgUserNames={[]}
        unreadCount={0}
        onNearNewest={onNearNewest}
        items={items}
      />,
    );
    const drawn = () => [...scroller.querySelectorAll('[data-testid^="msg-"]')].map((b) => b.getAttribute('data-testid')!.slice(4));
    const settle = () => act(async () => void jest.advanceTimersByTime(1000));
    await scrollTo(scroller, 0);
    await settle();
    expect(drawn().length).toBeLessThan(150);
    expect(drawn()).toContain('m10000');
    // far back: what is there is drawn, the newest is not
    onNearNewest.mockClear();
    await scrollTo(scroller, -300000);
    await settle();
    const back = drawn();
    expect(back.length).toBeLessThan(150);
    expect(back).not.toContain('m10000');
    const shown = back.map((id) => Number(id.slice(1)));
    expect(Math.min(...shown)).toBeGreaterThan(4000);
    expect(Math.max(...shown)).toBeLessThan(6000);
    expect(onNearNewest).not.toHaveBeenCalled();
    // the button brings the newest back into the page, and the reader there lets the older pages go
    await r.click(document.querySelector('[aria-label="Scroll to newest message"]'));
    await scrollTo(scroller, 0);
    await settle();
    expect(drawn()).toContain('m10000');
    expect(onNearNewest).toHaveBeenCalled();
    r.unmount();
  });

  it('a search result neither follows nor pages', async () => {
    const { r, loadOlder, scroller, rerender } = await openList({ managed: false });
    await scrollTo(scroller, -2390);
    await rerender(range(11, 21));
    expect(loadOlder).not.toHaveBeenCalled();
    expect(scrolls).toEqual([]);
    expect(document.querySelector('[aria-label^="Scroll to newest message"]')).toBeNull();
    r.unmount();
  });
});
