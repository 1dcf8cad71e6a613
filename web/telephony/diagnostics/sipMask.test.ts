import {
  MASK_CIRCULAR,
  MASK_FAILED_MESSAGE,
  MASK_TRUNCATED,
  maskBreadcrumbForSentry,
  maskEventFields,
  maskNumber,
  maskRemotePartyLabel,
  maskSipIdentities,
  maskSipUserPart,
  maskStructured,
  scrubRequestForSentry,
  setSipMaskSalt,
} from './sipMask';

beforeEach(() => setSipMaskSalt(`salt-${Math.random()}`));

const tagOf = (masked: string) => masked.split('#')[1];

describe('numbers', () => {
  it('keeps the last two digits and a salted tag shared by the +1 and bare forms', () => {
    const bare = maskSipUserPart('2025550143');
    const plus = maskSipUserPart('+12025550143');
    expect(bare).toMatch(/^•{8}43#[0-9a-f]{4}$/);
    expect(plus).toMatch(/^\+•{9}43#[0-9a-f]{4}$/);
    expect(tagOf(plus)).toBe(tagOf(bare));
    setSipMaskSalt('another-device-salt');
    expect(tagOf(maskSipUserPart('2025550143'))).not.toBe(tagOf(bare));
  });

  it.each([
    ['5550143', /^•{5}43#/],
    ['12', /^12$/],
    ['42', /^42$/],
  ])('%p → %p', (input, shape) => {
    expect(maskSipUserPart(input)).toMatch(shape);
  });

  it('always shows at least one bullet', () => {
    expect(maskNumber('12')).toMatch(/^•12#/);
  });
});

describe('texts', () => {
  const SIP = [
    'INVITE sip:2025550143@korvanet.localhost SIP/2.0',
    'From: "Alice Smith" <sip:3125550100@korvanet.localhost>;tag=123456789',
    'To: Bob Jones <sip:1002@korvanet.localhost>',
    'Call-ID: 2025550143abc',
    'Via: SIP/2.0/WSS 10.0.0.1:5060;branch=z9hG4bK2025550143',
    'Authorization: Digest username="2025550143", realm="x", nonce="abc123", response="deadbeef"',
    '',
    'v=0',
    'a=candidate:1 1 udp 2122260223 192.168.1.2 54321 typ host',
  ].join('\r\n');

  it('masks names and numbers in a SIP message but keeps Call-ID, Via, tags and SDP', () => {
    const out = maskSipIdentities(SIP);
    const lines = out.split('\r\n');
    expect(lines[0]).toMatch(/^INVITE sip:•{8}43#[0-9a-f]{4}@korvanet\.localhost SIP\/2\.0$/);
    expect(lines[1]).toMatch(/^From: "\[name\]" <sip:•{8}00#[0-9a-f]{4}@korvanet\.localhost>;tag=123456789$/);
    expect(lines[2]).toBe('To: [name] <sip:1002@korvanet.localhost>');
    expect(lines[3]).toBe('Call-ID: 2025550143abc');
    expect(lines[4]).toBe('Via: SIP/2.0/WSS 10.0.0.1:5060;branch=z9hG4bK2025550143');
    expect(lines[5]).toMatch(/username="•{8}43#[0-9a-f]{4}", realm="x", nonce="\[redacted\]", response="\[redacted\]"$/);
    expect(lines[8]).toBe('a=candidate:1 1 udp 2122260223 192.168.1.2 54321 typ host');
  });

  it.each([
    ['From: "Anonymous" <sip:anonymous@anonymous.invalid>', 'From: "Anonymous" <sip:anonymous@anonymous.invalid>'],
    ['{\\"password\\":\\"hunter2\\",\\"user\\":\\"x\\"}', '{\\"password\\":\\"[redacted]\\",\\"user\\":\\"x\\"}'],
    ['{"authToken":"abc.def","n":1}', '{"authToken":"[redacted]","n":1}'],
    ['login password=hunter2 ok', 'login password=[redacted] ok'],
    ['retry with token: eyJhbGciOi', 'retry with token: [redacted]'],
    ['Authorization: Bearer abc.def.ghi', 'Authorization: Bearer [redacted]'],
    ['{"display_name":"Alice"}', '{"display_name":"[name]"}'],
    ['evt|1712345678|2025550143|ok', /^evt\|1712345678\|•{8}43#[0-9a-f]{4}\|ok$/],
    ['call tel:+1-202-555-0143 done', /^call tel:\+•{9}43#[0-9a-f]{4} done$/],
    ['call (202) 555-0143 done', /^call •{8}43#[0-9a-f]{4} done$/],
    ['short', 'short'],
  ])('%p', (input, expected) => {
    const out = maskSipIdentities(input);
    if (typeof expected === 'string') expect(out).toBe(expected);
    else expect(out).toMatch(expected);
  });

  it('does not scan a huge text', () => {
    expect(maskSipIdentities(`sip:${'1'.repeat(70000)}`)).toBe('[sip-pii-mask: 70004-char string not scanned]');
  });
});

describe('party labels', () => {
  it.each([
    ['Front Desk (2025550143)', /^"\[name\]" \(•{8}43#[0-9a-f]{4}\)$/],
    ['Anonymous', /^Anonymous$/],
    ['Alice', /^"\[name\]"$/],
    ['+1 202 555 0143', /^\+•{9}43#/],
  ])('%p', (label, shape) => {
    expect(maskRemotePartyLabel(label)).toMatch(shape);
  });
});

describe('structured values and events', () => {
  it('redacts secret fields, masks nested texts, stops at depth 8 and at cycles', () => {
    const deep: Record<string, unknown> = {};
    let cur = deep;
    for (let i = 0; i < 9; i++) cur = (cur.next = {}) as Record<string, unknown>;
    cur.value = 'x';
    const cyclic: Record<string, unknown> = { name: 'loop' };
    cyclic.self = cyclic;
    type Chain = { next: Chain };
    type Masked = {
      authToken: string;
      token: unknown;
      tokens: string;
      nested: { password: string; caller: string };
      deep: Chain;
      cyclic: { self: unknown };
    };
    const out = maskStructured({
      authToken: 'abc',
      token: 5,
      tokens: 'keep',
      nested: { password: 'x', caller: '2025550143' },
      deep,
      cyclic,
    }) as Masked;
    expect(out.authToken).toBe('[redacted]');
    expect(out.token).toBe('[redacted]');
    expect(out.tokens).toBe('keep');
    expect(out.nested.password).toBe('[redacted]');
    expect(out.nested.caller).toMatch(/^•{8}43#/);
    let d = out.deep;
    for (let i = 0; i < 6; i++) d = d.next; // the ninth level down from the masked record
    expect(d.next).toBe(MASK_TRUNCATED);
    expect(out.cyclic.self).toBe(MASK_CIRCULAR);
  });

  it('returns the same object when nothing needs masking', () => {
    const v = { a: 1, b: ['ok'] };
    expect(maskStructured(v)).toBe(v);
  });

  it('cuts the query of http breadcrumbs and masks their message', () => {
    const crumb = maskBreadcrumbForSentry({
      category: 'fetch',
      message: 'GET sip:2025550143@x',
      data: { url: 'https://api.x/v2/a?token=1#f' },
    });
    expect(crumb.data).toEqual({ url: 'https://api.x/v2/a' });
    expect(crumb.message).toMatch(/sip:•{8}43#/);
  });

  it('falls back to the failure marker when a breadcrumb cannot be masked', () => {
    const hostile = {
      category: 'sip',
      get message(): string {
        throw new Error('boom');
      },
    };
    expect(maskBreadcrumbForSentry(hostile as unknown as Record<string, unknown>).message).toBe(MASK_FAILED_MESSAGE);
  });

  it('masks event fields and drops credential request headers', () => {
    const ev = maskEventFields({ message: 'call to 2025550143', exception: { values: [{ value: 'password=hunter2' }] } }) as {
      message: string;
      exception: { values: { value: string }[] };
    };
    expect(ev.message).toMatch(/•{8}43#/);
    expect(ev.exception.values[0].value).toBe('password=[redacted]');
    const req = scrubRequestForSentry({
      url: 'https://a/x?y=1',
      method: 'GET',
      headers: { Authorization: 'Bearer x', Cookie: 'c', Referer: 'https://a/p?q=1', Accept: 'json' },
      data: 'drop',
    });
    expect(req).toEqual({ url: 'https://a/x', method: 'GET', headers: { Referer: 'https://a/p', Accept: 'json' } });
  });
});
