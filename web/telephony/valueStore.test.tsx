import { act, render } from '@testing-library/react-native';
import React from 'react';
import { Text } from 'react-native';

import { createValueStore, shallowEqual, useStoreSelector, type ValueStore } from './valueStore';

interface Line {
  status: string;
  callState: string;
  call: () => void;
}

describe('shallowEqual', () => {
  const f = () => undefined;
  it.each([
    ['the same primitive', 'a', 'a', true],
    ['other primitives', 'a', 'b', false],
    ['NaN and NaN', NaN, NaN, true],
    ['objects with the same values', { a: 1, f }, { a: 1, f }, true],
    ['a value that differs', { a: 1 }, { a: 2 }, false],
    ['a key more', { a: 1 }, { a: 1, b: undefined }, false],
    ['a key of another name', { a: undefined }, { b: undefined }, false],
    ['a nested object made anew', { a: { x: 1 } }, { a: { x: 1 } }, false],
    ['arrays are not compared by item', [1], [1], false],
    ['null beside an object', null, {}, false],
  ])('%s', (_what, a, b, equal) => {
    expect(shallowEqual(a, b)).toBe(equal);
  });
});

describe('useStoreSelector', () => {
  function Reader({ store, select, renders }: { store: ValueStore<Line>; select: (l: Line) => unknown; renders: string[] }) {
    const picked = useStoreSelector(store, select);
    const text = typeof picked === 'object' ? JSON.stringify(picked) : String(picked);
    renders.push(text);
    return <Text>{text}</Text>;
  }

  it('re-renders a reader only when the part it picked changes', () => {
    const call = () => undefined;
    const store = createValueStore<Line>({ status: 'registered', callState: 'idle', call });
    const statusRenders: string[] = [];
    const lineRenders: string[] = [];
    render(
      <>
        <Reader store={store} select={(l) => l.status} renders={statusRenders} />
        <Reader store={store} select={(l) => ({ status: l.status, call: l.call })} renders={lineRenders} />
      </>,
    );
    // A call's progress: a new value each time, with the line's status and functions unchanged.
    for (const callState of ['calling', 'ringing', 'connected']) act(() => store.set({ ...store.get(), callState }));
    expect(statusRenders).toEqual(['registered']);
    expect(lineRenders).toEqual(['{"status":"registered"}']);

    act(() => store.set({ ...store.get(), status: 'error' }));
    expect(statusRenders).toEqual(['registered', 'error']);
    expect(lineRenders).toEqual(['{"status":"registered"}', '{"status":"error"}']);
  });

  it('stops telling a reader once it is gone', () => {
    const store = createValueStore<Line>({ status: 'registered', callState: 'idle', call: () => undefined });
    const renders: string[] = [];
    const screen = render(<Reader store={store} select={(l) => l.callState} renders={renders} />);
    screen.unmount();
    act(() => store.set({ ...store.get(), callState: 'calling' }));
    expect(renders).toEqual(['idle']);
  });
});
