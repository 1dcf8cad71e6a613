// The network view joins the library's reports with the web view's own events and flag.
const library = {
  listeners: [] as Array<(s: unknown) => void>,
  state: { isConnected: true, type: 'wifi', details: { ipAddress: '10.0.0.2' } },
};
jest.mock('@react-native-community/netinfo', () => ({
  __esModule: true,
  default: {
    addEventListener: (l: (s: unknown) => void) => {
      library.listeners.push(l);
      return () => library.listeners.splice(library.listeners.indexOf(l), 1);
    },
    fetch: async () => library.state,
  },
}));

import { fetchNetState, onNetStateChange } from './connectivity';

const net = { online: true };
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => net.online });

const fire = (online: boolean) => {
  net.online = online;
  window.dispatchEvent(new Event(online ? 'online' : 'offline'));
};

beforeEach(() => {
  net.online = true;
  library.listeners.length = 0;
});

it('reports the window events, which the library does not, and the library reports as they come', () => {
  const seen: Array<[boolean | null, string]> = [];
  const off = onNetStateChange((s) => seen.push([s.isConnected, s.type]));
  fire(false);
  fire(true);
  library.listeners[0]({ isConnected: true, type: 'ethernet', details: null });
  expect(seen).toEqual([
    [false, 'none'],
    [true, 'other'],
    [true, 'ethernet'],
  ]);
  off();
  fire(false);
  expect(library.listeners).toHaveLength(0);
  expect(seen).toHaveLength(3);
});

it('a cached report of the library that the web view contradicts is overruled by the web view', async () => {
  const seen: Array<boolean | null> = [];
  onNetStateChange((s) => seen.push(s.isConnected));
  net.online = false;
  library.listeners[0]({ isConnected: true, type: 'wifi', details: null });
  expect(seen).toEqual([false]);
  await expect(fetchNetState()).resolves.toMatchObject({ isConnected: false, type: 'none' });
  net.online = true;
  await expect(fetchNetState()).resolves.toEqual(library.state);
});

it('a page that opens offline hears so at once', () => {
  net.online = false;
  const seen: Array<boolean | null> = [];
  onNetStateChange((s) => seen.push(s.isConnected));
  expect(seen).toEqual([false]);
});
