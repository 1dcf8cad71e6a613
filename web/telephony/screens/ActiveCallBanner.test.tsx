import React, { act } from 'react';
import { View } from 'react-native';

import { contrastRatio, fillUnderWhite, over } from '../../ui/contrast';
import { semantic } from '../../ui/tokens';
import type { CallState } from '../types';
import { ScreenArea } from '../../ui/frame/screenArea';
import { ActiveCallBanner, CALL_BANNER_HEIGHT } from './ActiveCallBanner';
import { click, renderDom } from '../testing/screenSupport';

jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
const mockRouter = { navigate: jest.fn(), dismissTo: jest.fn() };
let mockSegments: string[] = ['(tabs)', 'messages'];
let mockRoutes: string[] = ['(tabs)'];
jest.mock('expo-router', () => ({
  get router() {
    return mockRouter;
  },
  useSegments: () => mockSegments,
  useNavigationContainerRef: () => ({ isReady: () => true, getRootState: () => ({ routes: mockRoutes.map((name) => ({ name })) }) }),
}));
const mockSip = {
  callState: 'idle' as CallState,
  remoteParty: null as string | null,
  direction: null as 'inbound' | 'outbound' | null,
  isOnHold: false,
  hangup: jest.fn(),
};
jest.mock('../SipProvider', () => ({ useSip: () => mockSip }));

const hex = (rgb: string) =>
  '#' +
  (rgb.match(/\d+/g) ?? [])
    .slice(0, 3)
    .map((n) => Number(n).toString(16).padStart(2, '0'))
    .join('');
// the bar is drawn in its tone, deepened as far as the status in 85 % white needs to be read on it
const STATUS_WHITE = '#FFFFFFD9';
const bar = (r: { byTestId: (id: string) => HTMLElement | null }) => hex(r.byTestId('active-call-banner')!.style.backgroundColor);
const inTone = (tone: string) => fillUnderWhite(tone, 4.5, STATUS_WHITE).toLowerCase();

beforeEach(() => {
  jest.clearAllMocks();
  mockSegments = ['(tabs)', 'messages'];
  mockRoutes = ['(tabs)'];
  Object.assign(mockSip, { callState: 'idle', remoteParty: null, direction: null, isOnHold: false });
});

it('shows an inbound ringing call in the warning colour and leads back to the in-call screen', async () => {
  Object.assign(mockSip, { callState: 'ringing', direction: 'inbound', remoteParty: '2125550100' });
  const r = await renderDom(<ActiveCallBanner />);
  expect(r.byTestId('active-call-banner-status')?.textContent).toBe('Incoming\u2026');
  expect(bar(r)).toBe(inTone(semantic.warning));
  expect(contrastRatio(over(STATUS_WHITE, bar(r)), bar(r))).toBeGreaterThanOrEqual(4.5);
  expect(r.byLabel('Tap to return to call with (212) 555-0100, Incoming\u2026')).not.toBeNull();
  await click(r.byTestId('active-call-banner-return'));
  expect(mockRouter.navigate).toHaveBeenCalledWith('/in-call');
  await click(r.byLabel('End call with (212) 555-0100'));
  expect(mockSip.hangup).toHaveBeenCalled();
  await r.unmount();
});

it('from the transfer screen leads back to the call screen below it, closing the transfer screen', async () => {
  Object.assign(mockSip, { callState: 'established', direction: 'outbound', remoteParty: '2125550100', isOnHold: true });
  mockSegments = ['transfer'];
  mockRoutes = ['(tabs)', 'in-call', 'transfer'];
  const r = await renderDom(<ActiveCallBanner />);
  await click(r.byTestId('active-call-banner-return'));
  // the transfer screen is closed (which takes the caller off hold), not covered by a second call screen
  expect(mockRouter.dismissTo).toHaveBeenCalledWith('/in-call');
  expect(mockRouter.navigate).not.toHaveBeenCalled();
  await r.unmount();
});

it('restarts its timer after a hold and names an unknown caller', async () => {
  jest.useFakeTimers();
  try {
    Object.assign(mockSip, { callState: 'established', direction: 'outbound' });
    const r = await renderDom(<ActiveCallBanner />);
    await act(async () => {
      await jest.advanceTimersByTimeAsync(65_000);
    });
    expect(r.byTestId('active-call-banner-status')?.textContent).toBe('01:05');
    expect(bar(r)).toBe(inTone(semantic.success));
    expect(contrastRatio(over(STATUS_WHITE, bar(r)), bar(r))).toBeGreaterThanOrEqual(4.5);
    expect(r.text()).toContain('Unknown caller');
    mockSip.isOnHold = true;
    await r.rerender(<ActiveCallBanner />);
    expect(r.byTestId('active-call-banner-status')?.textContent).toBe('On hold');
    expect(bar(r)).toBe(inTone(semantic.warning));
    mockSip.isOnHold = false;
    await r.rerender(<ActiveCallBanner />);
    expect(r.byTestId('active-call-banner-status')?.textContent).toBe('00:00');
    await r.unmount();
  } finally {
    jest.useRealTimers();
  }
});

it.each([
  ['idle', ['(tabs)'], false],
  ['established', ['in-call'], false],
  ['established', ['transfer'], true],
  ['terminating', ['(tabs)', 'calls'], true],
])('while %s on %p the banner shows=%p', async (state, segments, shown) => {
  mockSip.callState = state as CallState;
  mockSegments = segments;
  const r = await renderDom(<ActiveCallBanner />);
  expect(!!r.byTestId('active-call-banner')).toBe(shown);
  if (state === 'terminating') expect(bar(r)).toBe(inTone(semantic.error));
  await r.unmount();
});

it('keeps a 48-point target around the 32-point end circle, in the room of the circle (hitSlop does nothing on the web)', async () => {
  mockSip.callState = 'established';
  const r = await renderDom(<ActiveCallBanner />);
  const end = r.byTestId('active-call-banner-end')!;
  const size = (el: Element) => [getComputedStyle(el).width, getComputedStyle(el).height];
  const sides = (el: Element, box: 'padding' | 'margin') =>
    ['top', 'right', 'bottom', 'left'].map((side) => getComputedStyle(el).getPropertyValue(`${box}-${side}`));
  expect(size(end.firstElementChild!)).toEqual(['32px', '32px']);
  expect(sides(end, 'padding')).toEqual(['8px', '8px', '8px', '8px']);
  expect(sides(end, 'margin')).toEqual(['-8px', '-8px', '-8px', '-8px']);
  await click(end);
  expect(mockSip.hangup).toHaveBeenCalled();
  await r.unmount();
});

describe('the screens make room for the banner in one place', () => {
  // the screen area of the root layout, with the banner floating at its top and a screen in it
  const area = () => (
    <ScreenArea bar={<ActiveCallBanner />}>
      <View testID="a-screen" />
    </ScreenArea>
  );
  const top = (el: HTMLElement | null) => getComputedStyle(el!).paddingTop;

  it.each([
    ['a call, on a tab', 'established', ['(tabs)', 'more'], true],
    ['a call, on a pushed screen', 'ringing', ['notification-prefs'], true],
    ['a call, on the transfer screen', 'established', ['transfer'], true],
    ['no call', 'idle', ['(tabs)', 'more'], false],
    ['a call, on the in-call screen', 'established', ['in-call'], false],
  ])('%s (%s on %j): the banner shows=%s, and the screen starts below it or at the top', async (_what, state, segments, shown) => {
    mockSip.callState = state as CallState;
    mockSegments = segments as string[];
    const r = await renderDom(area());
    const banner = r.byTestId('active-call-banner');
    expect(!!banner).toBe(shown);
    const screenArea = r.byTestId('screen-area')!;
    expect(screenArea.contains(r.byTestId('a-screen'))).toBe(true);
    if (shown) {
      // the bar stands at the top of the area, the screen begins where its least height ends
      expect(getComputedStyle(banner!.parentElement!).position).toBe('absolute');
      expect(getComputedStyle(banner!.parentElement!).top).toBe('0px');
      expect(getComputedStyle(banner!).minHeight).toBe(`${CALL_BANNER_HEIGHT}px`);
      expect(top(screenArea)).toBe(`${CALL_BANNER_HEIGHT}px`);
    } else {
      expect(top(screenArea)).toBe('0px');
    }
    await r.unmount();
    // the banner gone with its area, no room is left taken for the next one
    const next = await renderDom(
      <ScreenArea>
        <View />
      </ScreenArea>,
    );
    expect(top(next.byTestId('screen-area'))).toBe('0px');
    await next.unmount();
  });

  it('gives the room back as soon as the in-call screen is shown or the call ends, and takes it again after', async () => {
    Object.assign(mockSip, { callState: 'established', remoteParty: '2125550100' });
    const r = await renderDom(area());
    const screenArea = () => r.byTestId('screen-area')!;
    expect(top(screenArea())).toBe(`${CALL_BANNER_HEIGHT}px`);
    mockSegments = ['in-call'];
    await r.rerender(area());
    expect(r.byTestId('active-call-banner')).toBeNull();
    expect(top(screenArea())).toBe('0px');
    mockSegments = ['(tabs)', 'calls', 'dialpad'];
    await r.rerender(area());
    expect(top(screenArea())).toBe(`${CALL_BANNER_HEIGHT}px`);
    mockSip.callState = 'idle';
    await r.rerender(area());
    expect(r.byTestId('active-call-banner')).toBeNull();
    expect(top(screenArea())).toBe('0px');
    await r.unmount();
  });
});
