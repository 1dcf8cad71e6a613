import React from 'react';

jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));
const mockRouter = { back: jest.fn() };
jest.mock('expo-router', () => ({ useRouter: () => mockRouter }));
const mockCopy = jest.fn(async (_text: string) => true);
jest.mock('../../ui/clipboard', () => ({ copyToClipboard: (t: string) => mockCopy(t) }));
const mockAlert = jest.fn();
jest.mock('../../ui/alerts', () => ({ infoAlert: (...a: unknown[]) => mockAlert(...a) }));
jest.mock('../../session/SocketProvider', () => ({
  useSocket: () => ({ isConnected: false }),
  getSocketDiagnostics: () => ({ lastTransition: null, lastTransitionAt: null, rooms: [], sessionReadyAt: null, received: {} }),
}));

import { renderScreen } from '../../ui/testing/testDom';
import DiagnosticsScreen from './DiagnosticsScreen';

describe('diagnostics screen', () => {
  it('shows the fallbacks before any session:ready and copies one row or all of them', async () => {
    const v = await renderScreen(<DiagnosticsScreen />);
    expect(v.text()).toContain('NONE — realtime is deaf');
    expect(v.text()).toContain('Rooms acked at—');
    await v.click(v.byLabel('Copy Rooms (session:ready)'));
    expect(mockCopy).toHaveBeenLastCalledWith('NONE — realtime is deaf');
    await v.click(v.byLabel('Copy all diagnostics'));
    const all = (mockCopy.mock.calls.at(-1) as unknown as [string])[0].split('\n');
    expect(all[0]).toMatch(/^App version: \d+\.\d+\.\d+$/);
    expect(all).toContain('OTA enabled: no (web build)');
    expect(all.at(-1)).toBe('message:status: none received');
    expect(v.text()).toContain('Copied');
    v.unmount();
  });

  it('says so when the copy did not reach the clipboard, and shows no "Copied"', async () => {
    mockCopy.mockResolvedValueOnce(false);
    const v = await renderScreen(<DiagnosticsScreen />);
    await v.click(v.byLabel('Copy all diagnostics'));
    expect(mockAlert).toHaveBeenCalledWith('Copy failed', 'Could not copy to the clipboard.');
    expect(v.text()).not.toContain('Copied');
    v.unmount();
  });
});
