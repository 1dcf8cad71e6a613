// The frame toggles its chrome around the screen stack; the stack itself is never remounted.
import React, { useEffect } from 'react';

import { renderDom } from '../ui/testing/testDom';
import { DesktopShellView, popOutClearance, POP_OUT_CLEARANCE } from './DesktopShell';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));

let mounts = 0;
function Stack() {
  useEffect(() => {
    mounts += 1;
  }, []);
  return null;
}

const view = (width: number, isAuthenticated: boolean) => (
  <DesktopShellView width={width} isAuthenticated={isAuthenticated}>
    <Stack />
  </DesktopShellView>
);

it.each([
  [
    'a resize across 480 px while signed out (the MFA step)',
    [
      [800, false],
      [420, false],
      [800, false],
    ],
  ],
  [
    'a resize across 480 px while signed in',
    [
      [800, true],
      [420, true],
      [1300, true],
    ],
  ],
  [
    'sign-in and sign-out in a wide window',
    [
      [800, false],
      [800, true],
      [800, false],
    ],
  ],
  [
    'sign-in in a narrow window, then widening',
    [
      [420, false],
      [420, true],
      [900, true],
    ],
  ],
] as const)('%s keeps the screen stack mounted', async (_name, steps) => {
  mounts = 0;
  const [first, ...rest] = steps;
  const r = await renderDom(view(first[0], first[1]));
  for (const [width, signedIn] of rest) {
    await r.rerender(view(width, signedIn));
    expect(!!r.byTestId('desktop-frame')).toBe(width >= 480 && !signedIn);
  }
  expect(mounts).toBe(1);
  r.unmount();
});

it.each([
  ['a signed-in browser tab of 480 or wider', 480, true, true, POP_OUT_CLEARANCE],
  ['signed out (the button sits in the top bar)', 1280, false, true, 0],
  ['below 480', 479, true, true, 0],
  ['the shell, an installed app or a pop-up, which show no button', 1280, true, false, 0],
])('headers keep room for the pinned pop-out button in %s', (_n, width, signedIn, offered, room) => {
  expect(popOutClearance(width, signedIn, offered)).toBe(room);
});
