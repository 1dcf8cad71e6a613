jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import React, { act } from 'react';
import { PanResponder, View } from 'react-native';

import { renderDom } from '../../../ui/testing/testDom';
import { resetStandIn } from '../../testing/frameStandIn';
import type { Conversation } from '../../types';
import { ConversationRow } from './ConversationRow';
import { SwipeGroup } from './SwipeRow';

const row = (id: string, contactName: string) =>
  ({
    id,
    contactPhone: `+1512555${id.padStart(4, '0')}`,
    contactName,
    lastMessage: 'Hi',
    lastMessageAt: '2026-01-05T10:00:00Z',
    unreadCount: 0,
    tags: [],
  }) as unknown as Conversation;
const A = row('1001', 'Ann Lee');
const B = row('1002', 'Bo Chen');

// jsdom's mouse events have no page coordinates; the page does not scroll here, so they are the client's
beforeAll(() => {
  for (const [page, client] of [
    ['pageX', 'clientX'],
    ['pageY', 'clientY'],
  ] as const)
    Object.defineProperty(MouseEvent.prototype, page, {
      configurable: true,
      get(this: MouseEvent) {
        return this[client];
      },
    });
});

beforeEach(() => {
  jest.useFakeTimers();
  resetStandIn();
});
afterEach(() => jest.useRealTimers());

/**
 * The rows in a pager of the kind the Messages tab has: it takes a sideways move of 12 or more as
 * its own, as the top tabs do.
 */
async function renderRows() {
  const handlers = { onPress: jest.fn(), onLongPress: jest.fn(), onArchive: jest.fn(), onMute: jest.fn(), onDelete: jest.fn() };
  const pagerMoved = jest.fn();
  const pager = PanResponder.create({
    onMoveShouldSetPanResponderCapture: (_e, g) => Math.abs(g.dx) >= 12,
    onPanResponderGrant: pagerMoved,
  });
  const r = await renderDom(
    <View {...pager.panHandlers}>
      <SwipeGroup>
        <ConversationRow conversation={A} {...handlers} onShowActions={handlers.onLongPress} />
        <ConversationRow conversation={B} {...handlers} onShowActions={handlers.onLongPress} />
      </SwipeGroup>
    </View>,
  );
  return { r, handlers, pagerMoved };
}

const rowOf = (c: Conversation) => document.querySelector<HTMLElement>(`[data-testid="conversation-row-${c.id}"]`)!;
const archiveShown = (c: Conversation) => !!document.querySelector(`[data-testid="swipe-row-${c.id}"] [aria-label="Archive conversation"]`);

/** A mouse press, moves and release on the row, and the click the browser sends after it. */
async function mouse(target: HTMLElement, path: number[], { holdMs = 0 } = {}) {
  const at = (type: string, x: number, buttons: number) =>
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: 20, buttons }));
  await act(async () => {
    at('mousedown', path[0], 1);
    jest.advanceTimersByTime(holdMs);
  });
  for (const x of path.slice(1))
    await act(async () => {
      jest.advanceTimersByTime(16);
      at('mousemove', x, 1);
    });
  await act(async () => {
    at('mouseup', path.at(-1)!, 0);
    at('click', path.at(-1)!, 0);
    jest.advanceTimersByTime(400);
  });
}

describe('a row of the inbox with the mouse', () => {
  it('opens its actions on a drag without moving the pager or opening the conversation; a second drag closes the first', async () => {
    const { r, handlers, pagerMoved } = await renderRows();
    // one fast move far past the pager's 12 px: still the row's
    await mouse(rowOf(A), [300, 120]);
    expect(archiveShown(A)).toBe(true);
    expect(pagerMoved).not.toHaveBeenCalled();
    expect(handlers.onPress).not.toHaveBeenCalled();

    await mouse(rowOf(B), [300, 280, 240, 200, 160]);
    expect(archiveShown(B)).toBe(true);
    expect(archiveShown(A)).toBe(false);
    expect(pagerMoved).not.toHaveBeenCalled();
    expect(handlers.onPress).not.toHaveBeenCalled();

    // its buttons act on their row, and close it
    await r.click(document.querySelector(`[data-testid="swipe-row-${B.id}"] [aria-label="Mute conversation"]`));
    await act(async () => void jest.advanceTimersByTime(400));
    expect(handlers.onMute).toHaveBeenCalledWith(B);
    expect(archiveShown(B)).toBe(false);
    r.unmount();
  });

  it('a short drag springs back, and a press on an open row closes it rather than opening it', async () => {
    const { r, handlers } = await renderRows();
    await mouse(rowOf(A), [300, 250]); // 50 px of pointer, 25 of row: short of 60
    expect(archiveShown(A)).toBe(false);
    expect(handlers.onPress).not.toHaveBeenCalled();

    await mouse(rowOf(A), [300, 100]);
    expect(archiveShown(A)).toBe(true);
    await mouse(rowOf(A), [40]);
    expect(archiveShown(A)).toBe(false);
    expect(handlers.onPress).not.toHaveBeenCalled();
    r.unmount();
  });

  it('a press opens the conversation, a held press opens the row actions and does not open it', async () => {
    const { r, handlers } = await renderRows();
    await mouse(rowOf(A), [200, 203]);
    expect(handlers.onPress).toHaveBeenCalledWith(A);

    handlers.onPress.mockClear();
    await mouse(rowOf(B), [200], { holdMs: 400 });
    expect(handlers.onLongPress).toHaveBeenCalledWith(B);
    expect(handlers.onPress).not.toHaveBeenCalled();
    r.unmount();
  });

  it('a two-finger sideways scroll on a trackpad opens the row; an up-and-down one leaves it to the list', async () => {
    const { r } = await renderRows();
    const wheel = async (dx: number, dy: number) => {
      let prevented = false;
      await act(async () => {
        const e = new WheelEvent('wheel', { bubbles: true, cancelable: true, deltaX: dx, deltaY: dy });
        rowOf(A).dispatchEvent(e);
        prevented = e.defaultPrevented;
      });
      return prevented;
    };
    expect(await wheel(0, 40)).toBe(false);
    expect(archiveShown(A)).toBe(false);
    for (let i = 0; i < 5; i++) expect(await wheel(20, 2)).toBe(true);
    await act(async () => void jest.advanceTimersByTime(400));
    expect(archiveShown(A)).toBe(true);
    // and back
    for (let i = 0; i < 5; i++) await wheel(-30, 0);
    await act(async () => void jest.advanceTimersByTime(400));
    expect(archiveShown(A)).toBe(false);
    r.unmount();
  });
});
