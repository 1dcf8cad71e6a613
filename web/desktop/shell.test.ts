import { renderHook, waitFor } from '@testing-library/react-native';

import { closeMainWindow, focusMainWindow, minimizeMainWindow, notify, requestPermission, useAppVersion } from './shell';
import { flush, installFakeBridge } from './testBridge';

let fake: ReturnType<typeof installFakeBridge> | null = null;
let focused = false;
beforeEach(() => {
  focused = false;
  jest.spyOn(document, 'hasFocus').mockImplementation(() => focused);
});
afterEach(() => {
  fake?.remove();
  fake = null;
  jest.restoreAllMocks();
});

describe('notify in the shell', () => {
  const granted = () => ({
    'plugin:notification|is_permission_granted': () => true,
    'plugin:notification|request_permission': () => 'granted',
    'plugin:notification|notify': () => null,
  });

  it('shows nothing while the window has the focus', async () => {
    fake = installFakeBridge(granted());
    focused = true;
    notify({ title: 'Incoming call', body: 'Bob' });
    await flush();
    expect(fake.commands()).toEqual([]);
  });

  it('shows title and body only while the window lacks the focus', async () => {
    fake = installFakeBridge(granted());
    notify({ title: 'Incoming call', body: 'Bob', tag: 'call-1', onClick: () => undefined });
    await flush();
    expect(fake.calls.filter((c) => c.cmd === 'plugin:notification|notify').map((c) => c.args)).toEqual([
      { options: { title: 'Incoming call', body: 'Bob' } },
    ]);
  });

  it.each([
    ['granted', 1],
    ['denied', 0],
  ])('asks for permission once when not yet granted (%s)', async (answer, shown) => {
    fake = installFakeBridge({
      'plugin:notification|is_permission_granted': () => false,
      'plugin:notification|request_permission': () => answer,
      'plugin:notification|notify': () => null,
    });
    notify({ title: 't', body: 'b' });
    await flush();
    expect(fake.commands().filter((c) => c === 'plugin:notification|request_permission')).toHaveLength(1);
    expect(fake.commands().filter((c) => c === 'plugin:notification|notify')).toHaveLength(shown);
  });

  it('swallows a refused command', async () => {
    fake = installFakeBridge({});
    expect(() => notify({ title: 't', body: 'b' })).not.toThrow();
    await flush();
    await expect(requestPermission()).resolves.toBe('denied');
  });
});

describe('window commands', () => {
  it('shows, un-minimises and focuses in that order', async () => {
    const ok = () => null;
    fake = installFakeBridge({ 'plugin:window|show': ok, 'plugin:window|unminimize': ok, 'plugin:window|set_focus': ok });
    await focusMainWindow();
    expect(fake.commands()).toEqual(['plugin:window|show', 'plugin:window|unminimize', 'plugin:window|set_focus']);
  });

  it('ends the sequence silently at the first failure', async () => {
    fake = installFakeBridge({ 'plugin:window|show': () => null });
    await expect(focusMainWindow()).resolves.toBeUndefined();
    expect(fake.commands()).toEqual(['plugin:window|show', 'plugin:window|unminimize']);
  });

  it('minimise and close go to the shell and never fail', async () => {
    fake = installFakeBridge({ 'plugin:window|minimize': () => null });
    await minimizeMainWindow();
    await expect(closeMainWindow()).resolves.toBeUndefined();
    expect(fake.commands()).toEqual(['plugin:window|minimize', 'plugin:window|close']);
  });

  it('does nothing outside the shell', async () => {
    await expect(focusMainWindow()).resolves.toBeUndefined();
    notify({ title: 't', body: 'b' });
  });
});

describe('useAppVersion', () => {
  it('starts with the front end version and takes the shell version', async () => {
    fake = installFakeBridge({ 'plugin:app|version': () => '2.0.1' });
    const { result } = renderHook(() => useAppVersion());
    expect(result.current).toBe('1.5.32');
    await waitFor(() => expect(result.current).toBe('2.0.1'));
  });

  it.each([['' as unknown], [null]])('keeps the front end version when the shell answers %p', async (answer) => {
    fake = installFakeBridge({ 'plugin:app|version': () => answer });
    const { result } = renderHook(() => useAppVersion());
    await flush();
    expect(result.current).toBe('1.5.32');
  });
});
