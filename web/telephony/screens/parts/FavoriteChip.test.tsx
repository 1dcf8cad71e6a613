import React from 'react';

import { DialpadScreen } from '../DialpadScreen';
import { newQueryClient, renderDom } from '../../testing/screenSupport';

jest.mock('lucide-react-native', () => require('../../testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('./soundClips', () => ({ loadClips: async () => new Map(), dtmfClipName: () => null }));

const action = { icon: null, backgroundColor: '#000', onPress: () => undefined, accessibilityLabel: 'Call' };

describe('favourite chips on the dialpad', () => {
  it('keep their own height: medium side and small vertical padding, in a strip that neither grows nor stretches them', async () => {
    const client = newQueryClient();
    client.setQueryData(['directory', 'extensions'], [{ id: 'e1', extension: '1001', displayName: 'Alice Archer' }]);
    const r = await renderDom(
      <DialpadScreen
        digits=""
        favorites={['1001', '+15125550123']}
        onFavoritePress={() => undefined}
        onDigit={() => undefined}
        action={action}
      />,
      client,
    );
    const strip = r.byTestId('dialpad-favorites')!;
    const style = (el: Element) => getComputedStyle(el);
    // the keypad's spacer takes the free height, not the strip, and the chips sit at their own height in it
    expect(style(strip).flexGrow).toBe('0');
    expect(style(strip.firstElementChild!).alignItems).toBe('center');
    for (const [number, label] of [
      ['1001', 'AAAlice Archer'],
      ['+15125550123', '23+1 (512) 555-0123'],
    ]) {
      const chip = r.byTestId(`favorite-chip-${number}`)!;
      expect(chip.textContent).toBe(label);
      expect(chip.getAttribute('aria-label')).toBe(`Call ${label.slice(2)}`);
      const s = style(chip);
      expect([s.paddingLeft, s.paddingRight, s.paddingTop, s.paddingBottom, s.borderTopWidth]).toEqual([
        '12px',
        '12px',
        '8px',
        '8px',
        '1px',
      ]);
      expect(s.alignSelf).not.toBe('stretch');
    }
    await r.unmount();
  });
});
