// The offline banner against the network-information library in the shape the desktop web view gives it:
// a `navigator.connection` that never reports the network coming and going, and the window's own events.
import React from 'react';
import { act } from 'react';

import type { DomRender } from './testing/testDom';

const net = { online: true };
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => net.online });
Object.defineProperty(window.navigator, 'connection', { configurable: true, value: new EventTarget() });
// the library checks reachability with a request of its own
(globalThis as { fetch?: unknown }).fetch = jest.fn(async () => ({ status: 200 }));

// loaded after the web view's interfaces are in place, as the library reads them once
const { OfflineBanner } = require('./OfflineBanner') as typeof import('./OfflineBanner');
const { renderScreen, flush } = require('./testing/testDom') as typeof import('./testing/testDom');

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

async function network(online: boolean) {
  net.online = online;
  await act(async () => {
    window.dispatchEvent(new Event(online ? 'online' : 'offline'));
  });
  await flush();
}

it('follows the web view offline and online again', async () => {
  view = await renderScreen(<OfflineBanner />);
  await flush();
  expect(view.byTestId('offline-banner')).toBeNull();
  await network(false);
  expect(view.byTestId('offline-banner')?.textContent).toBe('No internet connection');
  expect(view.byTestId('offline-banner')?.getAttribute('role')).toBe('alert');
  await network(true);
  expect(view.byTestId('offline-banner')).toBeNull();
});

it('starts shown when the page opens offline', async () => {
  net.online = false;
  view = await renderScreen(<OfflineBanner />);
  await flush();
  expect(view.byTestId('offline-banner')).not.toBeNull();
  await network(true);
  expect(view.byTestId('offline-banner')).toBeNull();
});
