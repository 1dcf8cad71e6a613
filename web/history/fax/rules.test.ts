import { httpAddress } from '../openAddress';
import { canvasGeometry, MAX_CANVAS_PIXELS, nextMeasuredWidth, renderDpr, renderScale } from './render';
import {
  faxDestination,
  faxDocumentWanted,
  faxMatchesQuery,
  faxPageText,
  faxRowLabel,
  faxStatusBadge,
  sanitizeFaxRouteId,
  type FaxRecord,
} from './rules';

const TOO_SHORT = { title: 'Invalid Number', message: 'Please enter a valid fax number (at least 7 digits, optionally with a leading +).' };
const TOO_LONG = { title: 'Invalid Number', message: 'Fax number is too long (max 15 digits per E.164).' };

const fax = (extra: Partial<FaxRecord> = {}): FaxRecord => ({
  id: 'f1',
  direction: 'inbound',
  status: 'received',
  remoteNumber: '+15125550999',
  localNumber: '+15125550190',
  fileName: null,
  pages: 1,
  pagesSent: 1,
  createdAt: '2026-12-01T10:00:00Z',
  readAt: null,
  errorMessage: null,
  documentKey: 'faxes/f1.pdf',
  ...extra,
});

describe('fax number', () => {
  it.each([
    ['ten national digits with brackets, blanks and a dash', '(512) 555-0100', { toNumber: '5125550100' }],
    ['international with + and blanks', '+44 20 7946 0958', { toNumber: '+442079460958' }],
    ['eleven digits starting with 1', '15125550100', { toNumber: '+15125550100' }],
    ['seven digits', '5550100', { toNumber: '5550100' }],
    ['surrounding blanks', '  5550100 ', { toNumber: '5550100' }],
    ['six digits', '555010', TOO_SHORT],
    ['only a plus', '+', TOO_SHORT],
    ['fifteen digits', '+123456789012345', { toNumber: '+123456789012345' }],
    ['sixteen digits', '1234567890123456', TOO_LONG],
  ])('%s', (_n, typed, want) => {
    expect(faxDestination(typed)).toEqual(want);
  });
});

describe('fax rows', () => {
  it.each([
    ['partial with pages', { status: 'partial', pages: 3, pagesSent: 2 }, '2 / 3 pages received'],
    ['failed with pages', { status: 'failed', pages: 3, pagesSent: 1 }, '1 of 3 attempted'],
    ['one page', { status: 'received', pages: 1 }, '1 page'],
    ['sixty pages', { status: 'received', pages: 60 }, '60 pages'],
    ['pages not known yet', { status: 'queued', pages: 0, pagesSent: 0 }, 'Unknown pages'],
    ['failed before any page', { status: 'failed', pages: 0, pagesSent: 0 }, 'Unknown pages'],
  ])('page text: %s', (_n, f, want) => {
    expect(faxPageText(fax(f))).toBe(want);
  });

  it.each([
    ['received', 'Received', 'active'],
    ['sent', 'Sent', 'active'],
    ['sending', 'Sending…', 'pending'],
    ['queued', 'Queued', 'pending'],
    ['partial', 'Partial', 'error'],
    ['failed', 'Failed', 'error'],
    ['cancelled', 'cancelled', 'default'],
  ])('badge of %s', (status, label, variant) => {
    expect(faxStatusBadge(status)).toEqual({ label, variant });
  });

  it('reads the row aloud with direction, status, pages, time and unread', () => {
    expect(faxRowLabel(fax(), '2 hours ago')).toBe('Inbound fax from +1 (512) 555-0999, Received, 1 page, 2 hours ago, unread');
    expect(faxRowLabel(fax({ direction: 'outbound', status: 'sending', pages: 3, pagesSent: 1, readAt: 'x' }), 'just now')).toBe(
      'Outbound fax to +1 (512) 555-0999, Sending, 3 pages, just now',
    );
  });

  it.each([
    ['', true],
    ['0999', true],
    ['RECEIVED', true],
    ['report', true],
    [' 0999', false],
  ])('search %j', (q, want) => {
    expect(faxMatchesQuery(fax({ fileName: 'Report.pdf' }), q)).toBe(want);
  });

  it.each([
    ['fax_1', 'fax_1'],
    [['f-2', 'x'], 'f-2'],
    ['a.b', null],
    ['../x', null],
    ['', null],
    ['x'.repeat(129), null],
    [undefined, null],
  ])('route id %j', (param, want) => {
    expect(sanitizeFaxRouteId(param)).toBe(want);
  });

  it.each([
    [{ status: 'received' }, true],
    [{ status: 'partial' }, true],
    [{ status: 'sent' }, true],
    [{ status: 'sending' }, false],
    [{ status: 'failed', documentKey: null }, false],
    [{ status: 'received', documentKey: null }, false],
  ])('document wanted for %j', (f, want) => {
    expect(faxDocumentWanted(fax(f))).toBe(want);
  });
});

describe('fax viewer scale', () => {
  it('draws a US-letter page in a 480 px window sharp at dpr 2', () => {
    const s = renderScale(612, 792, 456, 2);
    expect(s).toBeCloseTo(1.4902, 4);
    expect(canvasGeometry(612, 792, s, 456)).toEqual({ width: 912, height: 1180, cssWidth: 456, cssHeight: 590 });
  });

  it('caps a long strip page at the canvas pixel limit', () => {
    const s = renderScale(612, 15000, 456, 2);
    expect(s).toBeCloseTo(1.35188, 5);
    const g = canvasGeometry(612, 15000, s, 456);
    expect([g.width, g.height, g.cssHeight]).toEqual([827, 20278, 11176]);
    expect(g.width * g.height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
  });

  it.each([
    [0, 792, 456, 2],
    [612, 0, 456, 2],
    [612, 792, 0, 2],
    [-1, 792, 456, 2],
  ])('is 0 for %d × %d at %d px', (w, h, css, dpr) => {
    expect(renderScale(w, h, css, dpr)).toBe(0);
  });

  it.each([
    [undefined, 1],
    [0, 1],
    [1.5, 1.5],
    [3, 2],
  ])('dpr of a window ratio %p is %p', (ratio, want) => {
    expect(renderDpr(ratio)).toBe(want);
  });

  it.each([
    [0, 480, 480],
    [480, 490, 480],
    [480, 496, 496],
    [480, 464, 464],
  ])('width %d measured %d keeps %d', (cur, measured, want) => {
    expect(nextMeasuredWidth(cur, measured)).toBe(want);
  });
});

describe('document addresses', () => {
  it.each([
    ['https://faxes.storage.localhost:8443/f.pdf?sig=1', 'https://faxes.storage.localhost:8443/f.pdf?sig=1'],
    ['http://example.test/a.wav', 'http://example.test/a.wav'],
    ['javascript:alert(1)', null],
    ['data:application/pdf;base64,AAAA', null],
    ['file:///etc/passwd', null],
    ['/relative/path.pdf', null],
    [42, null],
  ])('%j', (value, want) => {
    expect(httpAddress(value)).toBe(want);
  });
});
