import {
  INTERNATIONAL_COUNTRY_COUNT,
  buildCallerDisplay,
  buildSmsSenderDisplay,
  callerNameProvenance,
  cleanDisplayText,
  formatGeoLabel,
  formatLineType,
  internationalCountry,
  matchesCallerSearch,
} from './callerDisplay';

describe('cleanDisplayText', () => {
  it.each([
    [42, null],
    ['  Ann \u0007 Lee\u202E ', 'Ann Lee'],
    ['\u200Fnull', null],
    ['UNDEFINED', null],
    ['   ', null],
    ['x'.repeat(130), 'x'.repeat(120)],
  ])('%p → %p', (input, out) => expect(cleanDisplayText(input)).toBe(out));
});

describe('geo and line type', () => {
  it.each([
    [{ city: 'null', region: 'NY' }, 'NY'],
    [{ city: 'Albany', region: 'NY' }, 'Albany, NY'],
    [{ rateCenter: 'ALBANY', region: '' }, 'ALBANY'],
    [{}, null],
    ['Albany', null],
  ])('formatGeoLabel(%p)', (geo, out) => expect(formatGeoLabel(geo)).toBe(out));

  it.each([
    [' MOBILE ', 'Mobile'],
    ['landline', 'Landline'],
    ['voip', 'VoIP'],
    ['pager', null],
  ])('formatLineType %p', (lineType, out) => expect(formatLineType({ lineType })).toBe(out));
});

describe('buildCallerDisplay', () => {
  it('prefers the directory name over the server name', () => {
    const d = buildCallerDisplay({
      directoryName: 'Bob Stone',
      resolvedName: 'CARRIER NAME',
      geo: { city: 'Albany', region: 'NY', lineType: 'mobile' },
      numberLabel: '(518) 555-0100',
    });
    expect(d).toEqual({
      primary: 'Bob Stone',
      secondary: '(518) 555-0100 \u00B7 Albany, NY',
      name: 'Bob Stone',
      nameSource: 'directory',
      geoLabel: 'Albany, NY',
      lineTypeLabel: 'Mobile',
    });
  });

  it('falls back to the server name, then to the number line', () => {
    expect(buildCallerDisplay({ resolvedName: 'ACME INC', numberLabel: '555' })).toMatchObject({
      primary: 'ACME INC',
      secondary: '555',
      nameSource: 'server',
    });
    expect(buildCallerDisplay({ directoryName: '\u0000', resolvedName: 'null', numberLabel: '555' })).toMatchObject({
      primary: '555',
      secondary: null,
      name: null,
      nameSource: 'none',
    });
    expect(buildCallerDisplay({ numberLabel: '' })).toMatchObject({ primary: '', nameSource: 'none' });
  });
});

describe('SMS sender display and provenance', () => {
  it.each([
    [{ savedName: 'Mum', directoryName: 'Dir' }, 'Mum', 'saved', null],
    [{ directoryName: 'Dir', callerNameResolved: 'X', callerNameSource: 'cnam' }, 'Dir', 'directory', null],
    [{ callerNameResolved: 'ACME', callerNameSource: 'cnam' }, 'ACME', 'server', 'Carrier CNAM'],
    [{ callerNameResolved: 'ACME', callerNameSource: 'clid' }, '+15185550100', 'none', null],
    [{ callerNameResolved: 'ACME' }, '+15185550100', 'none', null],
  ])('%p', (extra, title, titleSource, provenance) => {
    const d = buildSmsSenderDisplay({ numberLabel: '+15185550100', phone: '+15185550100', ...extra });
    expect(d).toEqual({ title, titleSource, geoLabel: null, provenance });
  });

  it('uses the country of a foreign number when no geo is known', () => {
    expect(buildSmsSenderDisplay({ numberLabel: 'x', phone: '+442079460000' }).geoLabel).toBe('United Kingdom');
    expect(buildSmsSenderDisplay({ numberLabel: 'x', phone: '+442079460000', callerGeo: { city: 'Leeds' } }).geoLabel).toBe('Leeds');
  });

  it.each([
    ['directory', undefined, 'Your directory'],
    ['server', 'observed', 'Caller ID from an earlier call'],
    ['server', 'contact', 'Saved text-message contact'],
    ['server', 'clid', 'Caller ID (unverified)'],
    ['server', 'other', null],
    ['none', 'cnam', null],
  ])('callerNameProvenance(%p, %p)', (a, b, out) => expect(callerNameProvenance(a, b)).toBe(out));
});

describe('internationalCountry', () => {
  it.each([
    ['+44' + '2079460000', 'United Kingdom'],
    ['011' + '33' + '123456789', 'France'],
    ['+7' + '4951234567', 'Russia'],
    ['+12125550100', null],
    ['+2250102030405', "C\u00F4te d'Ivoire"],
    ['+35312345678', 'Ireland'],
    ['+3512345678', 'Portugal'],
    ['+44123', null], // too short
    ['44 2079460000', null],
    ['+8001234567', null], // 800 is no country code
  ])('%p → %p', (n, out) => expect(internationalCountry(n)).toBe(out));

  it('knows 124 calling codes', () => expect(INTERNATIONAL_COUNTRY_COUNT).toBe(124));
});

describe('matchesCallerSearch', () => {
  const rec = { src: '+15185550100', dst: '1001', callerNameResolved: 'ACME\u0000 Inc', callerGeo: { city: 'Albany' } };
  it.each([
    ['', true],
    ['  ', true],
    ['acme inc', true],
    ['alb', true],
    ['5550100', true],
    ['zzz', false],
  ])('%p → %p', (q, out) => expect(matchesCallerSearch(rec, q)).toBe(out));
});
