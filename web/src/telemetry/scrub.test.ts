import { scrubEventTags, scrubEventUser, scrubObject, scrubPII } from './scrub';

describe('scrubPII', () => {
  it.each([
    ['Authorization: Bearer abc.DEF-123_~+/==', 'Authorization: Bearer [REDACTED_TOKEN]'],
    ['token eyJhbGciOi.eyJzdWIiOiIx.sig-part_1 end', 'token [REDACTED_JWT] end'],
    ['mail alice@acme.test now', 'mail [REDACTED_EMAIL] now'],
    ['call +15551234567', 'call [REDACTED_PHONE]'],
    ['call 15551234567.', 'call [REDACTED_PHONE].'],
    ['call 5551234567', 'call [REDACTED_PHONE]'],
    ['call (555) 123-4567', 'call [REDACTED_PHONE]'],
    ['call (555)123.4567', 'call [REDACTED_PHONE]'],
    ['call 555-123-4567', 'call [REDACTED_PHONE]'],
    ['call 555.123.4567', 'call [REDACTED_PHONE]'],
    ['id 123456789 stays', 'id 123456789 stays'],
    ['ext 1001 stays', 'ext 1001 stays'],
  ])('%s', (input, want) => {
    expect(scrubPII(input)).toBe(want);
  });
});

it('scrubEventTags drops identifying tags and scrubs text values', () => {
  expect(
    scrubEventTags({ feature: 'call bob@acme.test', email: 'bob@acme.test', statusCode: 502, wsUri: 'wss://x', callerName: 'Bob' }),
  ).toEqual({
    feature: 'call [REDACTED_EMAIL]',
    statusCode: 502,
  });
  expect(scrubEventTags(undefined)).toBeUndefined();
});

it.each([
  [{ id: 'u1', email: 'a@b.co', username: 'alice' }, { id: 'u1' }],
  [{ email: 'a@b.co' }, undefined],
  [null, undefined],
])('scrubEventUser %p', (user, want) => {
  expect(scrubEventUser(user)).toEqual(want);
});

describe('scrubObject', () => {
  it('scrubs texts and keys deeply, uses toJSON and marks cycles', () => {
    const loop: Record<string, unknown> = { note: 'from +15551234567' };
    loop.self = loop;
    const out = scrubObject({
      'alice@acme.test': 'x',
      list: ['5551234567', { when: new Date('2026-01-01T00:00:00Z') }],
      loop,
      fn: () => 1,
    });
    expect(out).toEqual({
      '[REDACTED_EMAIL]': 'x',
      list: ['[REDACTED_PHONE]', { when: '2026-01-01T00:00:00.000Z' }],
      loop: { note: 'from [REDACTED_PHONE]', self: '[Circular]' },
    });
  });

  it('leaves out parts that fail to copy', () => {
    const bad = Object.defineProperty({ ok: 1 }, 'boom', {
      enumerable: true,
      get() {
        throw new Error('no');
      },
    });
    expect(scrubObject(bad)).toEqual({ ok: 1 });
  });

  it('keeps a shared (non-circular) object twice', () => {
    const shared = { n: 1 };
    expect(scrubObject({ a: shared, b: shared })).toEqual({ a: { n: 1 }, b: { n: 1 } });
  });
});
