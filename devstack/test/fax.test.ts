import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { makePdf } from '../src/media.js';
import { api, closeSockets, ctl, eventOf, fails, fetchStored, multipart, ok, openSocket, reset, tokenOf } from './helpers.js';

const pdfPages = (b: Buffer) => (b.toString('latin1').match(/\/Type \/Page(?!s)/g) ?? []).length;

describe('fax', () => {
  let alice: string;
  before(async () => {
    await reset();
    alice = await tokenOf('alice@acme.test');
  });
  after(closeSockets);

  it("lists the organisation's faxes and numbers, and serves stored documents as PDF", async () => {
    const { records } = await ok(api('POST', 'vorn/fax/list', { token: alice, body: {} }));
    assert.deepEqual(
      records.map((f: any) => f.id),
      ['fax_1', 'fax_2', 'fax_3', 'fax_4', 'fax_5'],
    );
    assert.deepEqual(Object.keys(records[0]).sort(), [
      'createdAt',
      'direction',
      'documentKey',
      'errorMessage',
      'fileName',
      'id',
      'localNumber',
      'pages',
      'pagesSent',
      'readAt',
      'remoteNumber',
      'status',
    ]);
    assert.deepEqual(
      (await ok(api('GET', 'vorn/fax/numbers', { token: alice }))).map((n: any) => n.id),
      ['fxn_1', 'fxn_2'],
    );

    const { url } = await ok(api('GET', 'vorn/fax/fax_5/document-url', { token: alice }));
    const doc = await fetchStored(url);
    assert.equal(doc.headers['content-type'], 'application/pdf');
    assert.match(doc.raw.subarray(0, 8).toString('latin1'), /^%PDF-1\./);
    assert.equal(pdfPages(doc.raw), 60);
    assert.match(doc.raw.subarray(-6).toString('latin1'), /%%EOF\n$/);

    assert.equal((await ok(api('GET', 'vorn/fax/fax_3', { token: alice }))).status, 'failed');
    await fails(api('GET', 'vorn/fax/fax_3/document-url', { token: alice }), 404, 'FAX_DOCUMENT_NOT_FOUND');
    await fails(api('GET', 'vorn/fax/fax_99', { token: alice }), 404, 'FAX_NOT_FOUND');
    const birch = (await ok(api('POST', 'auth/switch-organization', { token: alice, body: { organizationId: 'org_birch' } }))).token;
    await fails(api('POST', 'vorn/fax/list', { token: birch, body: {} }), 403, 'FAX_NOT_ENABLED');
  });

  it('marks an inbound fax read once and tells the organisation', async () => {
    const bob = openSocket(await tokenOf('bob@acme.test'));
    await bob.ready;
    const f = await ok(api('PATCH', 'vorn/fax/fax_1/read', { token: alice }));
    assert.ok(Date.parse(f.readAt) > 0);
    assert.equal((await eventOf(bob, 'fax:updated', (p) => p.fax?.id === 'fax_1')).fax.readAt, f.readAt);
    assert.equal((await ok(api('PATCH', 'vorn/fax/fax_1/read', { token: alice }))).readAt, f.readAt);
    const list = (await ok(api('POST', 'vorn/fax/list', { token: alice, body: {} }))).records;
    assert.deepEqual(
      list.filter((x: any) => x.direction === 'inbound' && !x.readAt).map((x: any) => x.id),
      ['fax_4'],
    );
  });

  it('refuses a send that is not a well-formed multipart fax', async () => {
    const pdf = { data: makePdf(1), name: 'a.pdf', type: 'application/pdf' };
    const cases: [Record<string, any>, number, string][] = [
      [{ toNumber: '12345', fromNumberId: 'fxn_1', file: pdf }, 400, 'INVALID_FAX_NUMBER'],
      [{ toNumber: '+1234567890123456', fromNumberId: 'fxn_1', file: pdf }, 400, 'INVALID_FAX_NUMBER'],
      [{ toNumber: '5125550100', fromNumberId: 'fxn_9', file: pdf }, 400, 'FAX_NUMBER_UNAVAILABLE'],
      [{ toNumber: '5125550100', fromNumberId: 'fxn_1' }, 400, 'FAX_FILE_MISSING'],
      [
        { toNumber: '5125550100', fromNumberId: 'fxn_1', file: { data: Buffer.from('hello'), name: 'a.pdf', type: 'application/pdf' } },
        400,
        'FAX_FILE_NOT_PDF',
      ],
      [
        {
          toNumber: '5125550100',
          fromNumberId: 'fxn_1',
          file: { data: Buffer.concat([makePdf(1), Buffer.alloc(15 * 1024 * 1024)]), name: 'big.pdf', type: 'application/pdf' },
        },
        413,
        'FAX_FILE_TOO_LARGE',
      ],
    ];
    for (const [parts, status, code] of cases)
      await fails(api('POST', 'vorn/fax/send', { token: alice, ...(await multipart(parts)) }), status, code);
    await fails(
      api('POST', 'vorn/fax/send', { token: alice, body: { toNumber: '5125550100', fromNumberId: 'fxn_1' } }),
      400,
      'VALIDATION_ERROR',
    );
    assert.equal((await ok(api('POST', 'vorn/fax/list', { token: alice, body: {} }))).records.length, 5);
  });

  it('sends a PDF: the record moves from queued through each page to sent, with fax:updated at each step', async () => {
    const sock = openSocket(alice);
    await sock.ready;
    await ctl('POST', 'fax/outcome', { stepMs: 30 });
    const body = await multipart({
      toNumber: '+15125550142',
      fromNumberId: 'fxn_2',
      file: { data: makePdf(3), name: 'referral.pdf', type: 'application/pdf' },
    });
    const queued = await ok(api('POST', 'vorn/fax/send', { token: alice, ...body }));
    assert.deepEqual(
      [queued.status, queued.direction, queued.pages, queued.localNumber, queued.fileName],
      ['queued', 'outbound', 0, '+15125550191', 'referral.pdf'],
    );
    const sent = await eventOf(sock, 'fax:updated', (p) => p.fax.id === queued.id && p.fax.status === 'sent');
    assert.deepEqual([sent.fax.pages, sent.fax.pagesSent], [3, 3]);
    const steps = sock.seen
      .filter((e) => e.event === 'fax:updated' && e.payload.fax.id === queued.id)
      .map((e) => `${e.payload.fax.status}:${e.payload.fax.pagesSent}`);
    assert.deepEqual(steps, ['queued:0', 'sending:0', 'sending:1', 'sending:2', 'sending:3', 'sent:3']);
    const stored = await fetchStored((await ok(api('GET', `vorn/fax/${queued.id}/document-url`, { token: alice }))).url);
    assert.equal(pdfPages(stored.raw), 3);

    await ctl('POST', 'fax/outcome', { outcome: 'failed', stepMs: 30, errorMessage: 'No answer' });
    const doomed = await ok(api('POST', 'vorn/fax/send', { token: alice, ...body }));
    const failed = await eventOf(sock, 'fax:updated', (p) => p.fax.id === doomed.id && p.fax.status === 'failed');
    assert.deepEqual([failed.fax.errorMessage, failed.fax.documentKey, failed.fax.pagesSent < 3], ['No answer', null, true]);
  });

  it('receives an inbound fax announced by the test control', async () => {
    const sock = openSocket(alice);
    await sock.ready;
    const { fax } = (await ctl('POST', 'fax/inbound', { from: '+15125550666', pages: 2 })).body;
    assert.equal((await eventOf(sock, 'fax:updated', (p) => p.fax.id === fax.id)).fax.status, 'received');
    const got = await ok(api('GET', `vorn/fax/${fax.id}`, { token: alice }));
    assert.deepEqual([got.direction, got.readAt, got.pages, got.localNumber], ['inbound', null, 2, '+15125550190']);
  });

  it('stores the document an inbound fax asks for: pages, one that needs a password, or no PDF at all', async () => {
    const stored = async (body: Record<string, unknown>) => {
      const { fax } = (await ctl('POST', 'fax/inbound', body)).body;
      return (await fetchStored((await ok(api('GET', `vorn/fax/${fax.id}/document-url`, { token: alice }))).url)).raw;
    };
    assert.equal(pdfPages(await stored({ pages: 3 })), 3);
    const locked = await stored({ pages: 3, document: 'encrypted' });
    assert.equal(pdfPages(locked), 3);
    assert.match(locked.toString('latin1'), /trailer\n<< \/Encrypt << \/Filter \/Standard /);
    const other = await stored({ document: 'not-pdf' });
    assert.notEqual(other.subarray(0, 5).toString('latin1'), '%PDF-');
    assert.equal((await ctl('POST', 'fax/inbound', { document: 'docx' })).status, 400);
  });
});
