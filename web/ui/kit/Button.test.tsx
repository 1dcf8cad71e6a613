import React from 'react';

import { DomRender, renderDom } from '../testing/testDom';
import { Button } from './Button';

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

describe('Button', () => {
  it('ignores presses and reports busy while loading', async () => {
    const onPress = jest.fn();
    view = await renderDom(<Button label="Save" loading onPress={onPress} />);
    const button = view.byLabel('Save')!;
    await view.click(button);
    expect(onPress).not.toHaveBeenCalled();
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.getAttribute('aria-disabled')).toBe('true');
  });

  it('presses through and shows at 55 % opacity only when disabled', async () => {
    const onPress = jest.fn();
    view = await renderDom(<Button label="Go" onPress={onPress} />);
    await view.click(view.byLabel('Go'));
    expect(onPress).toHaveBeenCalledTimes(1);
    await view.rerender(<Button label="Go" disabled onPress={onPress} />);
    expect(getComputedStyle(view.byLabel('Go')!).opacity).toBe('0.55');
  });
});
