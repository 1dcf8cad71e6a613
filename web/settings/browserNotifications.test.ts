import { browserNotificationState, type BrowserNotificationState } from './browserNotifications';

describe('browser notifications (outside the shell)', () => {
  it.each<[string, unknown, boolean, BrowserNotificationState]>([
    ['allowed', 'granted', false, 'granted'],
    ['blocked', 'denied', false, 'denied'],
    ['not asked yet', 'default', false, 'default'],
    ['a browser without notifications', undefined, false, 'unsupported'],
    ['a Safari tab on an iPhone, even when not asked yet', 'default', true, 'unsupported'],
  ])('%s reads as %s', (_name, permission, iosSafariTab, state) => {
    expect(browserNotificationState(permission, iosSafariTab)).toBe(state);
  });
});
