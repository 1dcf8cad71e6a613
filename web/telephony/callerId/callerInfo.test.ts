import { callerInitial, pickCallerInfo, sipDisplayName } from './callerInfo';

const fmt = (n: string) => `fmt(${n})`;

describe('sipDisplayName', () => {
  it.each([
    ['', '2125550100', null],
    ['Unknown', '2125550100', null],
    ['ANONYMOUS', null, null],
    ['+1 (212) 555-0100', null, null],
    ['212.555.0100', '2125550100', null],
    ['Alice Smith (mobile)', '2125550100', 'Alice Smith'],
    ['  (mobile) ', null, null],
    ['Reception', '1001', 'Reception'],
    ['#1001', '1001', null], // no letter and the same digits as the caller
    ['#1001', '1002', '#1001'],
    ['Zoë 1001', '1001', 'Zoë 1001'],
  ])('%p with %p → %p', (d, n, out) => expect(sipDisplayName(d, n)).toBe(out));
});

describe('caller tiers', () => {
  const device = { displayName: 'Device Bob', company: 'DevCo', photoUrl: 'p.png' };
  const base = { number: '2125550100', sipName: 'Bob SIP', formatPhone: fmt };
  it.each([
    [{ enrichment: { name: 'CRM Bob', company: 'CRMCo' }, directoryName: 'Dir Bob', device }, 'CRM Bob', 'crm', 'CRMCo', 'p.png'],
    [{ enrichment: { company: 'CRMCo' }, directoryName: 'Dir Bob', device }, 'Dir Bob', 'directory', 'DevCo', 'p.png'],
    [{ directoryName: undefined, device }, 'Device Bob', 'device', 'DevCo', 'p.png'],
    [{}, 'Bob SIP', 'sip', undefined, undefined],
    [{ sipName: 'anonymous' }, 'fmt(2125550100)', 'unknown', undefined, undefined],
    [{ sipName: null, number: null }, 'Unknown', 'unknown', undefined, undefined],
  ])('%p → %p', (extra, displayName, source, company, photoUrl) => {
    const info = pickCallerInfo({ ...base, ...extra } as Parameters<typeof pickCallerInfo>[0]);
    expect(info).toMatchObject({ displayName, source });
    expect(info.company).toBe(company);
    expect(info.photoUrl).toBe(photoUrl);
  });
});

it.each([
  ['alice', 'A'],
  ['  42 Main', 'M'],
  ['+1 555', '1'],
  ['Ωμέγα', '#'],
  ['', '?'],
])('callerInitial(%p) → %p', (name, out) => expect(callerInitial(name)).toBe(out));
