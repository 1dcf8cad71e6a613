// The web form of pull-to-refresh on a real React Native for Web list in the test document.
import React, { act, useState } from 'react';
import { FlatList, Pressable, Text } from 'react-native';

import { PullToRefresh, usePullRefresh } from './PullToRefresh';
import { flush, renderDom } from './testing/testDom';

function List({ run, enabled = true }: { run: () => Promise<unknown>; enabled?: boolean }) {
  const pull = usePullRefresh(run);
  const [rows] = useState(['a', 'b']);
  return (
    <FlatList
      testID="list"
      data={rows}
      keyExtractor={(r) => r}
      refreshControl={<PullToRefresh {...pull} enabled={enabled} />}
      renderItem={({ item }) => (
        <Pressable testID={`row-${item}`} accessibilityRole="button">
          <Text>{item}</Text>
        </Pressable>
      )}
    />
  );
}

const wheel = (el: Element, deltaY: number) =>
  act(() => {
    el.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true }));
  });
const key = (el: Element, init: KeyboardEventInit) => {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => {
    el.dispatchEvent(e);
  });
  return e;
};

afterEach(() => {
  document.body.innerHTML = '';
});

it('a wheel pull past the top refreshes once, with the indicator up until the refresh settles', async () => {
  let settle: () => void = () => undefined;
  const run = jest.fn(() => new Promise<void>((r) => (settle = r)));
  const r = await renderDom(<List run={run} />);
  const row = r.byTestId('row-a')!;
  await wheel(row, -50);
  expect(r.byLabel('Pull to refresh')).not.toBeNull();
  await wheel(row, -50);
  await wheel(row, -50);
  expect(run).toHaveBeenCalledTimes(1);
  expect(r.byLabel('Refreshing')?.getAttribute('aria-busy')).toBe('true');
  await act(async () => settle());
  await flush();
  expect(r.byTestId('pull-to-refresh-indicator')).toBeNull();
  r.unmount();
});

it('the reload shortcut inside the list refreshes it instead of reloading the page; outside it is left alone', async () => {
  const run = jest.fn(async () => undefined);
  const r = await renderDom(
    <>
      <List run={run} />
      <Pressable testID="outside" />
    </>,
  );
  const inside = key(r.byTestId('row-b')!, { key: 'F5' });
  expect(inside.defaultPrevented).toBe(true);
  await flush();
  key(r.byTestId('row-b')!, { key: 'r', ctrlKey: true });
  expect(run).toHaveBeenCalledTimes(2);
  expect(key(r.byTestId('outside')!, { key: 'F5' }).defaultPrevented).toBe(false);
  expect(key(r.byTestId('row-b')!, { key: 'F5', repeat: true }).defaultPrevented).toBe(true);
  await flush();
  expect(run).toHaveBeenCalledTimes(2);
  r.unmount();
});

it('switched off, a list neither refreshes nor keeps the shortcut', async () => {
  const run = jest.fn(async () => undefined);
  const r = await renderDom(<List run={run} enabled={false} />);
  await wheel(r.byTestId('row-a')!, -500);
  expect(key(r.byTestId('row-a')!, { key: 'F5' }).defaultPrevented).toBe(false);
  expect(run).not.toHaveBeenCalled();
  r.unmount();
});
