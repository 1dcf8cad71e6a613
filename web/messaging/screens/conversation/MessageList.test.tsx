jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import React, { act } from 'react';

import { renderDom } from '../../../ui/testing/testDom';
import { buildMessageListWithSeparators } from '../../dates';
import { resetStandIn } from '../../testing/frameStandIn';
import type { SmsMessage } from '../../types';
import { MessageList } from './MessageList';

// jsdom lays nothing out: the list's sizes, the anchored bubble's place and scrolling are given here.
const observed = new Set<Element>();
let report: ResizeObserverCallback = () => undefined;
class FakeResizeObserver {
  constructor(cb: ResizeObserverCallback) {
    report = cb;
  }
  observe(el: Element) {
    observed.add(el);
  }
  unobserve(el: Element) {
    observed.delete(el);
  }
  disconnect() {}
}
const tops = new Map<string, number>();

beforeAll(() => {
  (window as unknown as { ResizeObserver: unknown }).ResizeObserver = FakeResizeObserver;
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => 1000 });
  Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 400 });
  Element.prototype.scroll = function (this: Element, o?: ScrollToOptions | number) {
    if (typeof o === 'object' && typeof o.top === 'number') this.scrollTop = o.top;
  } as Element['scroll'];
  jest.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const top = tops.get(this.id) ?? 0;
    return { top, bottom: top + 40, left: 0, right: 400, width: 400, height: 40, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
  });
});
beforeEach(resetStandIn);

const message = (n: number): SmsMessage =>
  ({
    id: `m${n}`,
    conversationId: 'c',
    direction: n % 2 ? 'inbound' : 'outbound',
    from: '+15125550123',
    to: '+15125550100',
    fromPhoneNumber: '+15125550123',
    toPhoneNumber: '+15125550100',
    readAt: null,
    userName: null,
    userAvatar: null,
    body: `Message ${n}`,
    status: 'delivered',
    createdAt: new Date(Date.UTC(2026, 0, 5, 14, n)).toISOString(),
    media_urls: [],
    isInternalNote: false,
    mentions: [],
    sentBy: null,
  }) as SmsMessage;
const scrollTo = (scroller: HTMLElement, top: number) =>
  act(async () => {
    scroller.scrollTop = top;
    scroller.dispatchEvent(new Event('scroll'));
    // the list reports scrolls at most every 32 ms
    await new Promise((done) => setTimeout(done, 40));
  });
const range = (from: number, to: number) => buildMessageListWithSeparators(Array.from({ length: to - from + 1 }, (_, i) => message(from + i)));

/** Messages 11–20 with an older page to come, laid out once: the list opens at the newest. */
async function openList() {
  const loadOlder = jest.fn();
  const props = { managed: true, loadingDone: true, hasOlder: true, loadingOlder: false, loadOlder, onInfo: () => undefined, currentUserId: null, orgUserNames: [], unreadCount: 0 };
  const r = await renderDom(<MessageList {...props} items={range(11, 20)} />);
  await act(async () => {
    report([...observed].map((target) => ({ target }) as ResizeObserverEntry), {} as ResizeObserver);
    await new Promise((done) => setTimeout(done, 200));
  });
  return { r, props, loadOlder, scroller: r.byTestId('message-list')! };
}

describe('MessageList paging back', () => {
  it('holds the first message in place when the older page lands, without waiting for a size report', async () => {
    const { r, props, loadOlder, scroller } = await openList();

    // a scroll report at the top that nobody made (the view still fits its content) asks for nothing
    await scrollTo(scroller, 0);
    expect(loadOlder).not.toHaveBeenCalled();
    // nor does the list following its content down to the newest message
    await scrollTo(scroller, 120);
    expect(loadOlder).not.toHaveBeenCalled();

    // the reader scrolls up to the top: the first message sits 100 px down and the older page is asked for
    await scrollTo(scroller, 600);
    tops.set('msg-m11', 100);
    await scrollTo(scroller, 0);
    expect(loadOlder).toHaveBeenCalledTimes(1);
    await r.rerender(<MessageList {...props} loadingOlder items={range(11, 20)} />);

    // three older messages land above it and push it 600 px down; the view follows it there
    tops.set('msg-m11', 700);
    await r.rerender(<MessageList {...props} items={range(8, 20)} />);
    expect(document.getElementById('msg-m8')).not.toBeNull();
    expect(scroller.scrollTop).toBe(600);
    r.unmount();
  });

  it('a scroll report that comes after the list has gone (a search took its place) asks for nothing', async () => {
    const { r, loadOlder, scroller } = await openList();
    await scrollTo(scroller, 600);
    // the scroll view reports the end of that scroll 100 ms later, reading the element as it is
    // then: taken off the page, at 0
    await act(async () => {
      scroller.scrollTop = 620;
      scroller.dispatchEvent(new Event('scroll'));
    });
    scroller.scrollTop = 0;
    r.unmount();
    await act(() => new Promise((done) => setTimeout(done, 150)));
    expect(loadOlder).not.toHaveBeenCalled();
  });
});
