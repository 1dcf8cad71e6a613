import { statusCardModel } from './sipStatusCard';

describe('status card', () => {
  it.each([
    ['idle', 'warning', 'Not Registered', false],
    ['connecting', 'warning', 'Connecting…', false],
    ['registered', 'success', 'Registered', false],
    ['unregistering', 'warning', 'Disconnecting…', false],
    ['error', 'error', 'Reconnecting…', false],
    ['server_error', 'error', 'Server Unavailable', false],
    ['auth_error', 'error', 'Authentication Failed', true],
    ['failed', 'error', 'Connection Failed', true],
    ['wifi_only', 'warning', 'WiFi Required', false],
    ['something-new', 'warning', 'Not Registered', false],
  ])('%s shows a %s dot, "%s", retry %s', (status, tone, label, retry) => {
    expect(statusCardModel(status, null, '204')).toMatchObject({ tone, label, retry });
  });

  it.each([
    ['registered with an extension', 'registered', null, '204', 'Extension 204 · Ready to call', false],
    ['connecting with an extension', 'connecting', null, '204', 'Extension 204', false],
    ['an error detail wins over the extension', 'failed', 'Registration timed out', '204', 'Registration timed out', true],
    ['no extension', 'registered', null, null, 'No extension assigned — contact your admin', false],
  ])('second line: %s', (_n, status, detail, ext, text, isError) => {
    expect(statusCardModel(status, detail, ext).detail).toEqual({ text, isError });
  });
});
