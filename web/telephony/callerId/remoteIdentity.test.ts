import { headerMessage as msg } from '../testing/headerMessage';
import { parsePaiHeader, readRemoteIdentityFromResponse, stripTenantPrefix } from './remoteIdentity';

describe('remote party', () => {
  it.each([
    ['acme-204', '204'],
    ['1-800', '1-800'],
    ['-204', '-204'],
    ['acme-', 'acme-'],
  ])('stripTenantPrefix(%p) = %p', (input, out) => {
    expect(stripTenantPrefix(input)).toBe(out);
  });

  it.each([
    ['"Front Desk" <sip:acme-100@pbx.example>', 'Front Desk (100)'],
    ['Front Desk <sip:100@pbx.example;user=phone>', 'Front Desk (100)'],
    ['sip:2025550143@pbx.example', '2025550143'],
    ['"Anon" <sip:anonymous@anonymous.invalid>', null],
    ['<sips:100@pbx.example>', null],
    ['<tel:+12025550143>', null],
  ])('P-Asserted-Identity %p → %p', (pai, label) => {
    expect(readRemoteIdentityFromResponse(msg({ 'P-Asserted-Identity': pai }))).toBe(label);
  });

  it('falls back to Remote-Party-ID', () => {
    expect(readRemoteIdentityFromResponse(msg({ 'Remote-Party-ID': '"Bob" <sip:1002@x>;party=calling' }))).toBe('Bob (1002)');
    expect(parsePaiHeader('garbage')).toBeNull();
  });
});
