import React from 'react';

import { DomRender, renderDom } from '../testing/testDom';
import { Avatar } from './Avatar';

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

it.each([
  ['ab', 'AB'],
  ['a bc', 'A '],
  ['xyz', 'XY'],
])('Avatar without an image shows %p as %p', async (initials, want) => {
  view = await renderDom(<Avatar initials={initials} />);
  expect(view.container.textContent).toBe(want);
});
