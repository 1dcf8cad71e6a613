import {
  cdrRemoteParty,
  cdrRoutingNote,
  detailsDurationText,
  directionLabel,
  origCallerLookupKey,
  rowDurationText,
  sanitizeCallRouteId,
} from './callFacts';
import type { CdrRecord } from './types';

const rec = (over: Partial<CdrRecord>): CdrRecord =>
  ({
    id: 'c1',
    direction: 'inbound',
    billsec: 10,
    callDate: '2026-01-05T14:30:00Z',
    src: '+15125550123',
    dst: '1001',
    ...over,
  }) as CdrRecord;

describe('cdrRemoteParty', () => {
  it.each([
    ['remoteParty wins', rec({ remoteParty: 'Front desk' }), 'Front desk'],
    ['inbound falls back to src', rec({ remoteParty: null }), '+15125550123'],
    ['outbound falls back to dst', rec({ direction: 'outbound', src: '1001', dst: '1002' }), '1002'],
    ['null direction uses src', rec({ direction: null }), '+15125550123'],
    ['blank remoteParty gives none although src is set', rec({ remoteParty: '' }), undefined],
    ['whitespace src gives none', rec({ src: '   ' }), undefined],
    ['non-text src gives none', rec({ src: 42 as never }), undefined],
  ])('%s', (_n, r, want) => expect(cdrRemoteParty(r)).toBe(want));
});

describe('origCallerLookupKey', () => {
  it.each([
    [' 204 ', '204'],
    ['12', '12'],
    ['123456', '123456'],
    ['1', undefined],
    ['1234567', undefined],
    ['+15125550123', undefined],
    [null, undefined],
  ])('%p → %p', (input, want) => expect(origCallerLookupKey(input as string | null)).toBe(want));
});

describe('cdrRoutingNote', () => {
  it('prefers the transfer note, then the forwarding note with the directory name', () => {
    expect(cdrRoutingNote(null)).toBeNull();
    expect(cdrRoutingNote(rec({ transferredByExtension: '1002', transferredByName: 'Bob Baker' }))).toBe(
      'Transferred by Bob Baker (x1002)',
    );
    expect(cdrRoutingNote(rec({ origCaller: '1003' }), { origCallerName: 'Erin' })).toBe('Forwarded from Erin');
    expect(cdrRoutingNote(rec({ origCaller: '5125550167' }))).toBe('Forwarded from (512) 555-0167');
    expect(cdrRoutingNote(rec({}))).toBeNull();
  });
});

describe('sanitizeCallRouteId', () => {
  it.each([
    ['abc.123_x-9', 'abc.123_x-9'],
    ['a'.repeat(128), 'a'.repeat(128)],
    ['a'.repeat(129), undefined],
    ['a/b', undefined],
    ['', undefined],
    [42, undefined],
    [['id1', 'id2'], 'id1'],
    [['../x'], undefined],
    ['cdr%2F1', undefined],
  ])('%p', (input, want) => expect(sanitizeCallRouteId(input)).toBe(want));
});

describe('duration texts', () => {
  it.each([
    [0, '', 'No answer'],
    [9, '9s', '9s'],
    [42, '42s', '42s'],
    [65, '1m 5s', '1m 5s'],
    [125, '2m 5s', '2m 5s'],
    [3725, '62m 5s', '1h 2m 5s'],
    [3600, '60m 0s', '1h 0m 0s'],
  ])('%d s', (s, row, details) => {
    expect(rowDurationText(s)).toBe(row);
    expect(detailsDurationText(s)).toBe(details);
  });
});

describe('directionLabel', () => {
  it.each([
    [{ direction: 'inbound' }, 'Inbound'],
    [{ direction: 'outbound', isInternal: true }, 'Outbound \u00B7 Internal'],
    [{ direction: 'inbound', isInternal: true }, 'Inbound \u00B7 Internal'],
    [{ direction: 'internal', isInternal: true }, 'Internal'],
    [{ direction: null }, 'Unclassified'],
    [{ direction: 'sideways' }, null],
  ])('%p', (r, want) => expect(directionLabel(r as never)).toBe(want));
});
