import React, { act } from 'react';

import { DomRender, renderDom } from '../testing/testDom';
import { BottomSheet } from './BottomSheet';

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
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
