import React from 'react';

import { renderDom } from './testing/testDom';
import { useDeferredData } from './useDeferredData';

type Data = { rows: string[] };
const seen: (Data | undefined)[] = [];
function Host({ queryKey, data }: { queryKey: string; data: Data | undefined }) {
  seen.push(useDeferredData(queryKey, data));
  return null;
}

beforeEach(() => {
  seen.length = 0;
});

describe('useDeferredData', () => {
  it('draws a first answer at once, and a newer answer of the same query once the deferred render runs', async () => {
    const first = { rows: ['a'] };
    const next = { rows: ['a', 'b'] };
    const r = await renderDom(<Host queryKey="inbox" data={undefined} />);
    await r.rerender(<Host queryKey="inbox" data={first} />);
    expect(seen.at(-1)).toBe(first);
    seen.length = 0;
    await r.rerender(<Host queryKey="inbox" data={next} />);
    // the urgent render keeps the drawn answer, the deferred one brings the new
    expect(seen).toEqual([first, next]);
    expect(seen.at(-1)).toBe(next);
    r.unmount();
  });

  it('never draws the answer of the query it left: another key draws its own data in the first render', async () => {
    const unread = { rows: ['u'] };
    const all = { rows: ['a', 'b'] };
    const r = await renderDom(<Host queryKey="unread" data={unread} />);
    seen.length = 0;
    await r.rerender(<Host queryKey="all" data={all} />);
    expect(seen.every((d) => d === all)).toBe(true);
    seen.length = 0;
    await r.rerender(<Host queryKey="none" data={undefined} />);
    expect(seen.every((d) => d === undefined)).toBe(true);
    r.unmount();
  });
});
