import React from 'react';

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
