jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));

import { cdrRemoteParty, cdrRoutingNote, origCallerLookupKey } from './party';
import type { CdrRecord } from './types';

const rec = (r: Partial<CdrRecord>): CdrRecord => ({ id: 'c1', callDate: '2026-01-01T00:00:00Z', direction: 'inbound', ...r });

describe('remote party and routing note', () => {
  it.each<[string, Partial<CdrRecord>, string | undefined]>([
    ['the resolved party first', { remoteParty: '+15550001', src: '+15550002' }, '+15550001'],
    ['the called number of an outbound call', { direction: 'outbound', src: '1001', dst: '+15550003' }, '+15550003'],
    ['the caller of an inbound call', { src: '+15550002', dst: '1001' }, '+15550002'],
    ['a present but blank resolved party gives none', { remoteParty: '', src: '+15550002' }, undefined],
    ['blank endpoints give none', { src: '  ' }, undefined],
  ])('%s', (_n, r, party) => {
    expect(cdrRemoteParty(rec(r))).toBe(party);
  });

  it.each([
    [' 204 ', '204'],
    ['1', undefined],
    ['1234567', undefined],
    ['+15550001', undefined],
  ])('looks up the first caller %j as %j', (orig, key) => {
    expect(origCallerLookupKey(orig)).toBe(key);
  });

  it('prefers the transfer note, then the forwarding note with the directory name', () => {
    expect(cdrRoutingNote(rec({ transferredByExtension: '204', origCaller: '205' }))).toBe('Transferred by x204');
    expect(cdrRoutingNote(rec({ origCaller: '205', src: '+15550002' }), { origCallerName: 'Dana Reyes' })).toBe('Forwarded from Dana Reyes');
    expect(cdrRoutingNote(rec({ src: '+15550002' }))).toBeNull();
    expect(cdrRoutingNote(null)).toBeNull();
  });
});
