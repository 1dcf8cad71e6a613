import React, { act } from 'react';

import { Avatar, BottomSheet, Button, iconButtonSlop, ListItem, ThemedSwitch } from './kit';
import { darkColors } from './tokens';
import { DomRender, renderDom } from './testing/testDom';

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

it.each([
  [32, 6],
  [33, 6],
  [44, 0],
  [56, 0],
])('an IconButton of size %i widens its touch area by %i on each side', (size, slop) => {
  expect(iconButtonSlop(size)).toBe(slop);
});

it.each([
  ['ab', 'AB'],
  ['a bc', 'A '],
  ['xyz', 'XY'],
])('Avatar without an image shows %p as %p', async (initials, want) => {
  view = await renderDom(<Avatar initials={initials} />);
  expect(view.container.textContent).toBe(want);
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

// The web view's accessibility tree reads states from aria attributes only.
it.each([
  ['a selected row', <ListItem label="Row" selected onPress={() => undefined} />, 'Row', { 'aria-selected': 'true' }],
  ['a checked radio row', <ListItem label="Row" accessibilityRole="radio" checked onPress={() => undefined} />, 'Row', { 'aria-checked': 'true' }],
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

it('a BottomSheet with dismissOnBackdrop false stays open on a backdrop press', async () => {
  const onClose = jest.fn();
  view = await renderDom(
    <BottomSheet visible onClose={onClose} dismissOnBackdrop={false} testID="sheet" title="Pick">
      {null}
    </BottomSheet>,
  );
  await view.click(view.byTestId('sheet-backdrop'));
  expect(onClose).not.toHaveBeenCalled();
  await view.click(view.byTestId('sheet-close'));
  expect(onClose).toHaveBeenCalledTimes(1);
});

describe('a BottomSheet and the Escape key', () => {
  const sheet = (visible: boolean, onClose: () => void) => (
    <BottomSheet visible={visible} onClose={onClose} testID="sheet" title="Pick">
      {null}
    </BottomSheet>
  );
  const escape = () =>
    act(async () => {
      document.dispatchEvent(new KeyboardEvent('keyup', { key: 'Escape', bubbles: true }));
    });
  // the modal's animated box: the modal content's box sits in its focus trap, which sits in it
  const openingEnds = (sheet: HTMLElement) =>
    act(async () => {
      const box = sheet.closest('[aria-modal="true"]:not([data-testid])')!.parentElement!.parentElement!;
      box.dispatchEvent(new Event('animationend', { bubbles: true }));
    });

  it('closes on Escape while it is still coming up, and on each Escape once it is shown', async () => {
    const onClose = jest.fn();
    view = await renderDom(sheet(true, onClose));
    // no animation runs here: the sheet is as a loaded machine leaves it, shown but not yet marked so
    await escape();
    expect(onClose).toHaveBeenCalledTimes(1);

    await openingEnds(view.byTestId('sheet')!);
    expect(view.container.ownerDocument.querySelector('[role="dialog"]')).not.toBeNull();
    await escape();
    // the modal answers it now, and only the modal
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('leaves alone an Escape that a dialog over it answered, and one pressed while it is closed', async () => {
    const onClose = jest.fn();
    view = await renderDom(sheet(true, onClose));
    // a dialog over the sheet swallows the release of the Escape it answered, before the document
    const swallow = (e: KeyboardEvent) => e.stopPropagation();
    window.addEventListener('keyup', swallow, true);
    await escape();
    window.removeEventListener('keyup', swallow, true);
    expect(onClose).not.toHaveBeenCalled();

    await view.rerender(sheet(false, onClose));
    await escape();
    expect(onClose).not.toHaveBeenCalled();
  });
});
