import { cleanSipDisplayName, unquoteSipDisplayName } from './displayName';
import { formatRemoteParty, readRemoteIdentityFromResponse } from './remoteIdentity';

const msg = (headers: Record<string, string>) => ({ getHeader: (n: string) => headers[n] });

describe('names from the network', () => {
  it.each([
    ['a direction override cannot flip the name', 'Acme Bank \u202Egnp.exe\u202C', 'Acme Bank gnp.exe'],
    ['isolates and marks become spaces', '\u2067Bob\u2069\u200Fsmith', 'Bob smith'],
    ['zero-width characters go', 'Al\u200Bi\u200Dce\uFEFF', 'Alice'],
    ['control characters and runs of space collapse', 'Front\n\tDesk\u0007  ', 'Front Desk'],
    ['RFC 3261 escapes are unquoted', '"Bob \\"Ace\\" Smith \\\\ Co"', 'Bob "Ace" Smith \\ Co'],
    ['a token name stays', 'Front Desk', 'Front Desk'],
    ['"null" gives nothing', '"null"', null],
    ['nothing but invisibles gives nothing', '\u200B\u202E\u202C', null],
    ['a non-text gives nothing', 42, null],
  ])('%s', (_n, input, out) => {
    expect(cleanSipDisplayName(input)).toBe(out);
  });

  it('cuts a 4,000-character name to 120 characters without splitting a pair', () => {
    expect(cleanSipDisplayName('x'.repeat(4000))).toHaveLength(120);
    const emoji = cleanSipDisplayName('\u{1F600}'.repeat(200))!;
    expect(Array.from(emoji)).toHaveLength(120);
    expect(emoji.endsWith('\u{1F600}')).toBe(true);
  });

  it('unquotes only a whole quoted-string', () => {
    expect(unquoteSipDisplayName(' "A" ')).toBe('A');
    expect(unquoteSipDisplayName('A "B"')).toBe('A "B"');
  });

  it.each([
    [{ displayName: 'Acme Bank \u202Egnp.exe\u202C', uri: { user: '2025550143' } }, 'Acme Bank gnp.exe (2025550143)'],
    [{ displayName: 'Bob \\"Ace\\"', uri: { user: 'acme-1002' } }, 'Bob "Ace" (1002)'],
    [{ displayName: '\u200B', uri: { user: '1002\u202E' } }, '1002'],
    [{ displayName: undefined, uri: { user: '' } }, 'Unknown'],
  ])('the party of an invitation %#', (remoteIdentity, label) => {
    expect(formatRemoteParty({ remoteIdentity })).toBe(label);
  });

  it('an asserted identity with escaped quotes keeps its whole name', () => {
    expect(readRemoteIdentityFromResponse(msg({ 'P-Asserted-Identity': '"Bob \\"Ace\\" \u202ESmith" <sip:1002@x>' }))).toBe(
      'Bob "Ace" Smith (1002)',
    );
  });
});
