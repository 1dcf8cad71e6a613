import React from 'react';
import { act } from 'react';
import { Text } from 'react-native';

import { renderDom, type DomRender } from './testing/testDom';
import { WindowedList } from './WindowedList';

// The test document lays nothing out: a stand-in resize observer reports a 500 px viewport, a 40 px
// header and 50 px rows (or the height a test gives a row), as the web view's observer would.
const rowHeights = new Map<string, number>();
type Node = HTMLElement & { __windowedKey?: string };
const observers = new Set<FakeObserver>();
class FakeObserver {
  observed = new Set<Node>();
  constructor(private readonly cb: (entries: unknown[]) => void) {
    observers.add(this);
  }
  observe(node: Node) {
    this.observed.add(node);
    this.report([node]);
  }
  unobserve(node: Node) {
    this.observed.delete(node);
  }
  disconnect() {
    this.observed.clear();
    observers.delete(this);
  }
  report(nodes: Node[]) {
    const size = (n: Node) =>
      n.__windowedKey === '#viewport' ? 500 : n.__windowedKey === '#header' ? 40 : (rowHeights.get(n.__windowedKey ?? '') ?? 50);
    const entries = nodes.map((n) => ({ target: n, borderBoxSize: [{ blockSize: size(n) }], contentRect: { height: size(n) } }));
    queueMicrotask(() => this.cb(entries));
  }
}

const items = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `r${i}` }));
const Row = React.memo(function Row({ id }: { id: string }) {
  return <Text testID={`row-${id}`}>{id}</Text>;
});

async function frames(n = 30) {
  for (let i = 0; i < n; i++) {
    await act(async () => {
      jest.advanceTimersByTime(16);
      await Promise.resolve();
    });
  }
}

const drawn = (r: DomRender) => [...r.container.querySelectorAll('[data-testid^="row-"]')].map((el) => el.textContent);
const scroller = (r: DomRender) => r.byTestId('list') as HTMLElement;
/** Spacers and rows of the list, top to bottom, in px. */
function contentHeight(r: DomRender) {
  const inner = scroller(r).firstElementChild as HTMLElement;
  return [...inner.children].slice(1).reduce((sum, el) => {
    const h = parseFloat((el as HTMLElement).style.height);
    return sum + (Number.isFinite(h) ? h : (rowHeights.get((el as Node).__windowedKey ?? '') ?? 50));
  }, 0);
}
const topSpacer = (r: DomRender) => parseFloat(((scroller(r).firstElementChild as HTMLElement).children[1] as HTMLElement).style.height);
async function scrollTo(r: DomRender, top: number) {
  const el = scroller(r);
  Object.defineProperty(el, 'scrollTop', { value: top, configurable: true });
  await act(async () => {
    el.dispatchEvent(new Event('scroll'));
  });
  await frames();
}

function list(n: number, extra: Partial<React.ComponentProps<typeof WindowedList<{ id: string }>>> = {}) {
  return (
    <WindowedList
      testID="list"
      data={items(n)}
      keyExtractor={(x) => x.id}
      renderItem={({ item }) => <Row id={item.id} />}
      estimatedItemHeight={50}
      initialNumToRender={10}
      maxToRenderPerBatch={8}
      windowSize={7}
      ListHeaderComponent={<Text>header</Text>}
      {...extra}
    />
  );
}

let r: DomRender | undefined;
beforeEach(() => {
  jest.useFakeTimers();
  rowHeights.clear();
  (globalThis as { ResizeObserver?: unknown }).ResizeObserver = FakeObserver;
});
afterEach(() => {
  r?.unmount();
  r = undefined;
  jest.useRealTimers();
  delete (globalThis as { ResizeObserver?: unknown }).ResizeObserver;
});

describe('WindowedList on the web', () => {
  it('draws only a window of 10,000 rows, the rest standing as spacers of their height', async () => {
    r = await renderDom(list(10_000));
    expect(drawn(r)).toHaveLength(10);
    await frames();
    // the visible 10 rows and three screens below them: the top of the list
    expect(drawn(r)).toEqual(items(40).map((x) => x.id));
    expect(contentHeight(r)).toBe(10_000 * 50);
  });

  it('moves the window as the list scrolls, dropping rows far from the screen', async () => {
    r = await renderDom(list(10_000));
    await frames();
    await scrollTo(r, 40 + 250_000); // row 5000 at the top
    const rows = drawn(r);
    expect(rows).toContain('r5000');
    expect(rows).toContain('r5009');
    expect(rows).not.toContain('r0');
    expect(rows.length).toBeLessThanOrEqual(70);
    expect(contentHeight(r)).toBe(10_000 * 50);
  });

  it('keeps a row’s height by its key: a taller row moves the rows below it, also after it scrolled away', async () => {
    rowHeights.set('r3', 200);
    r = await renderDom(list(10_000));
    await frames();
    await scrollTo(r, 40 + 3000 + 150); // row 60 at the top, past the tall row
    const first = Number(drawn(r)[0]!.slice(1));
    expect(first).toBeGreaterThan(3);
    // the spacer above the window stands for rows 0 to first - 1, each as tall as it was drawn
    expect(topSpacer(r)).toBe(first * 50 + 150);
    expect(drawn(r)).toContain('r60');
  });

  it('draws again only the row whose props changed when the data changes elsewhere', async () => {
    const renders = new Map<string, number>();
    // not memoised itself: the list's cells are what keep an unchanged row from drawing again
    function CountingRow({ id, label }: { id: string; label: string }) {
      renders.set(id, (renders.get(id) ?? 0) + 1);
      return <Text testID={`row-${id}`}>{label}</Text>;
    }
    const rows = (changed: string | null) => items(100).map((x) => ({ id: x.id, label: x.id === changed ? `${x.id} new` : x.id }));
    const counting = (data: { id: string; label: string }[]) => (
      <WindowedList
        testID="list"
        data={data}
        keyExtractor={(x) => x.id}
        renderItem={({ item }) => <CountingRow id={item.id} label={item.label} />}
        estimatedItemHeight={50}
      />
    );
    r = await renderDom(counting(rows(null)));
    await frames();
    const drawnRows = drawn(r);
    renders.clear();
    await r.rerender(counting(rows('r3')));
    await frames();
    expect(drawn(r)).toEqual(drawnRows.map((id) => (id === 'r3' ? 'r3 new' : id)));
    expect([...renders.keys()]).toEqual(['r3']);
  });

  it('shows the empty component without rows, and a short list whole', async () => {
    r = await renderDom(list(0, { ListEmptyComponent: <Text>nothing here</Text> }));
    expect(r.container.textContent).toContain('nothing here');
    r.unmount();
    r = await renderDom(list(25));
    await frames();
    expect(drawn(r)).toHaveLength(25);
  });
});
