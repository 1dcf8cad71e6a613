import React from 'react';

import { darkColors } from '../tokens';
import { DomRender, renderDom } from '../testing/testDom';
import { ThemedSwitch } from './ThemedSwitch';

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

describe('ThemedSwitch', () => {
  // the track and then the thumb are drawn before the switch's own input
  const parts = (v: DomRender) => {
    const [track, thumb] = [...v.container.querySelectorAll<HTMLElement>('[role="switch"] > div')];
    return { track: track.style.backgroundColor, thumb: thumb.style.backgroundColor };
  };
  const rgb = (hex: string) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;

  it.each([
    [true, darkColors.switch.trackOn, darkColors.switch.thumbOn],
    [false, darkColors.switch.trackOff, darkColors.switch.thumbOff],
  ])('on=%p draws the palette track and thumb (never the web default teal)', async (value, track, thumb) => {
    view = await renderDom(<ThemedSwitch value={value} accessibilityLabel="Tones" onValueChange={() => undefined} />);
    expect(parts(view)).toEqual({ track: rgb(track), thumb: rgb(thumb) });
  });

  it('disabled, it is dimmed as a disabled button is, its input refuses the press and nothing changes', async () => {
    const onValueChange = jest.fn();
    view = await renderDom(<ThemedSwitch value={false} disabled accessibilityLabel="Tones" onValueChange={onValueChange} />);
    const input = view.container.querySelector<HTMLInputElement>('input[role="switch"]')!;
    expect(input.disabled).toBe(true);
    expect(getComputedStyle(input.parentElement!).opacity).toBe('0.55');
    await view.click(input);
    expect(onValueChange).not.toHaveBeenCalled();
    expect(input.checked).toBe(false);
    await view.rerender(<ThemedSwitch value={false} accessibilityLabel="Tones" onValueChange={onValueChange} />);
    expect(getComputedStyle(input.parentElement!).opacity).not.toBe('0.55');
  });
});
