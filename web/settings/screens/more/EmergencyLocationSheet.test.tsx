import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React from 'react';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
const mockGetE911 = jest.fn();
const mockGetLocation = jest.fn();
const mockConfirm = jest.fn();
jest.mock('../../../session/request', () => ({
  ...jest.requireActual('../../../session/request'),
  accountApi: { getMyE911: () => mockGetE911() },
}));
jest.mock('../../queries/e911', () => ({
  ...jest.requireActual('../../queries/e911Rules'),
  useDispatchableLocation: (enabled: boolean) => {
    const { useQuery } = require('@tanstack/react-query');
    return useQuery({ queryKey: ['my-dispatchable-location'], queryFn: () => mockGetLocation(), enabled });
  },
  confirmDispatchableLocation: (id: string) => mockConfirm(id),
}));

import { flush, renderScreen } from '../../../ui/testing/testDom';
import { EmergencyLocationSheet, saveErrorText } from './EmergencyLocationSheet';

const NOMADIC = {
  orvikNomadic: true,
  snapshot: null,
  choices: [
    { id: 'loc_hq', name: 'Austin HQ' },
    { id: 'loc_home', name: 'Home office' },
  ],
};

async function open() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const v = await renderScreen(
    <QueryClientProvider client={client}>
      <EmergencyLocationSheet visible onClose={() => undefined} />
    </QueryClientProvider>,
  );
  await flush();
  return v;
}

const sheet = () => document.querySelector('[data-testid="e911-sheet"]')?.textContent ?? '';
const control = (label: string) =>
  [...document.querySelectorAll<HTMLElement>('[role="button"],[role="radio"]')].find((b) => b.textContent?.includes(label)) ?? null;

beforeEach(() => {
  mockGetE911.mockReset().mockResolvedValue({ success: true, data: [] });
  mockGetLocation.mockReset().mockResolvedValue(NOMADIC);
  mockConfirm.mockReset();
});

describe('emergency-location sheet', () => {
  it('a failed confirmation keeps the sheet open with the error and the choice', async () => {
    mockConfirm.mockRejectedValueOnce(new Error('Location service unavailable'));
    const v = await open();
    expect(sheet()).toContain('Not confirmed. Pick where you are so 911 calls from Orvik send help to the right place.');
    await v.click(control('Home office'));
    await v.click(control('I’m here — confirm'));
    await flush();
    expect(mockConfirm).toHaveBeenCalledWith('loc_home');
    expect(sheet()).toContain('Couldn’t save your location: Location service unavailable');
    expect(document.querySelector('[data-testid="e911-sheet"]')).not.toBeNull();
    v.unmount();
  });

  it('a good confirmation reloads the location and shows it confirmed', async () => {
    mockConfirm.mockResolvedValueOnce({});
    const v = await open();
    mockGetLocation.mockResolvedValue({
      ...NOMADIC,
      source: 'orvik_confirmation_location',
      snapshot: { locationId: 'loc_hq', locationName: 'Austin HQ', expiresAt: new Date(Date.now() + 3_600_000).toISOString() },
    });
    await v.click(control('Austin HQ'));
    await v.click(control('I’m here — confirm'));
    await flush();
    expect(sheet()).toContain('Confirmed: Austin HQ. Confirmations last 24 hours.');
    v.unmount();
  });

  it('words a save failure without a message', () => {
    expect(saveErrorText(new Error(''))).toBe('Couldn’t save your location. Try again.');
    expect(saveErrorText('x')).toBe('Couldn’t save your location. Try again.');
  });
});
