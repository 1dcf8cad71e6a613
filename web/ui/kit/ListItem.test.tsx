import React from 'react';

import { DomRender, renderDom } from '../testing/testDom';
import { ListItem } from './ListItem';

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

// The web view's accessibility tree reads states from aria attributes only.
it.each([
  ['a selected row', <ListItem label="Row" selected onPress={() => undefined} />, 'Row', { 'aria-selected': 'true' }],
  [
    'a checked radio row',
    <ListItem label="Row" accessibilityRole="radio" checked onPress={() => undefined} />,
    'Row',
    { 'aria-checked': 'true' },
  ],
  ['a disabled row', <ListItem label="Row" disabled onPress={() => undefined} />, 'Row', { 'aria-disabled': 'true' }],
])('%s shows its state to assistive technology', async (_case, element, label, attributes) => {
  view = await renderDom(element);
  const el = view.byLabel(label)!;
  for (const [name, value] of Object.entries(attributes)) expect(el.getAttribute(name)).toBe(value);
});

it('a ListItem without onPress is not a button and shows no chevron even with showChevron', async () => {
  view = await renderDom(<ListItem label="Plain" showChevron />);
  expect(view.container.querySelector('[role="button"]')).toBeNull();
  expect(view.container.querySelector('svg')).toBeNull();
});
