import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { api, ctl, login, MFA_CODE, PASSWORD, reset } from './helpers.js';

const claims = (t: string) => JSON.parse(Buffer.from(t.split('.')[1], 'base64url').toString());

describe('sign-in, session and organisation', () => {
  before(reset);

  it('signs in with e-mail and password and reads the session with the token', async () => {
    const d = await login('alice@acme.test');
    assert.deepEqual({ sub: claims(d.token).sub, orgId: claims(d.token).orgId }, { sub: 'usr_alice', orgId: 'org_acme' });
    assert.equal(d.user.extensionNumber, '1001');
    assert.deepEqual(d.user.subscribedProducts.sort(), ['plorn', 'vorn']);
    const s = await api('GET', 'auth/session', { token: d.token });
    assert.equal(s.status, 200);
    assert.equal(s.body.success, true);
    assert.equal(s.body.data.user.email, 'alice@acme.test');
    assert.deepEqual(
      s.body.data.availableOrganizations.map((o: any) => [o.orgId, o.name]),
      [
        ['org_acme', 'Acme Dental'],
        ['org_birch', 'Birch Legal'],
      ],
    );
  });

  it('answers coded errors for bad credentials, bad tokens and malformed bodies', async () => {
    const cases: [string, string, Parameters<typeof api>[2], number, string][] = [
      ['POST', 'auth/mobile/login', { body: { email: 'alice@acme.test', password: 'wrong' } }, 401, 'INVALID_CREDENTIALS'],
      ['POST', 'auth/mobile/login', { body: { email: 42, password: PASSWORD } }, 400, 'VALIDATION_ERROR'],
      [
        'POST',
        'auth/mobile/login',
        { raw: Buffer.from('{"email":'), headers: { 'content-type': 'application/json' } },
        400,
        'INVALID_JSON',
      ],
      ['GET', 'auth/session', {}, 401, 'TOKEN_MISSING'],
      ['GET', 'auth/session', { token: 'a.b.c' }, 401, 'TOKEN_INVALID'],
      ['POST', 'auth/refresh', { body: {} }, 400, 'REFRESH_TOKEN_MISSING'],
      ['POST', 'auth/refresh', { body: { refreshToken: 'rt_nope' } }, 401, 'REFRESH_TOKEN_INVALID'],
      ['GET', 'nothing/here', {}, 404, 'ROUTE_NOT_FOUND'],
    ];
    for (const [method, path, opts, status, code] of cases) {
      const r = await api(method, path, opts);
      assert.equal(r.status, status, `${method} ${path}`);
      assert.equal(r.body.code, code, `${method} ${path}`);
      assert.equal(typeof r.body.message, 'string');
      assert.equal(typeof r.body.error, 'string');
    }
    const rec = await ctl('GET', 'requests?path=/v2/portal/auth/mobile/login');
    assert.ok(
      rec.body.requests.some((q: any) => q.parseError && q.body === '{"email":'),
      'unparseable body is recorded',
    );
  });

  it('expires access tokens with a coded 401 and refreshes without rotating the refresh token', async () => {
    await ctl('POST', 'token-ttl', { seconds: 1 });
    const d = await login('bob@acme.test');
    await ctl('POST', 'token-ttl', { seconds: 3600 });
    await new Promise((r) => setTimeout(r, 1100));
    const expired = await api('GET', 'auth/session', { token: d.token });
    assert.equal(expired.status, 401);
    assert.equal(expired.body.code, 'TOKEN_EXPIRED');
    for (let i = 0; i < 2; i++) {
      const r = await api('POST', 'auth/refresh', { body: { refreshToken: d.refreshToken } });
      assert.equal(r.status, 200);
      assert.equal(typeof r.body.token, 'string');
      assert.equal(r.body.refreshToken, undefined);
      assert.equal((await api('GET', 'auth/session', { token: r.body.token })).status, 200);
    }
  });

  it('runs the MFA challenge, forced MFA setup and provisioning', async () => {
    const erin = await api('POST', 'auth/mobile/login', { body: { email: 'erin@acme.test', password: PASSWORD } });
    assert.equal(erin.body.data.requiresMfa, true);
    assert.equal(erin.body.data.token, undefined);
    const bad = await api('POST', 'auth/mobile/2fa/verify', { body: { tempToken: erin.body.data.tempToken, code: '000000' } });
    assert.equal(bad.status, 401);
    assert.equal(bad.body.code, 'MFA_CODE_INVALID');
    const ok = await api('POST', 'auth/mobile/2fa/verify', { body: { tempToken: erin.body.data.tempToken, code: MFA_CODE } });
    assert.equal(ok.body.data.user.email, 'erin@acme.test');
    assert.ok(ok.body.data.token && ok.body.data.refreshToken);

    const frank = await api('POST', 'auth/mobile/login', { body: { email: 'frank@acme.test', password: PASSWORD } });
    assert.equal(frank.body.data.requiresMfaSetup, true);
    const init = await api('POST', 'auth/mobile/2fa/setup-init', { body: { tempToken: frank.body.data.tempToken } });
    assert.match(init.body.data.qrCode, /^data:image\//);
    const done = await api('POST', 'auth/mobile/2fa/setup-complete', {
      body: { tempToken: frank.body.data.tempToken, secret: init.body.data.secret, code: MFA_CODE },
    });
    assert.equal(done.body.data.user.email, 'frank@acme.test');
    assert.equal(done.body.data.backupCodes.length, 8);

    const prov = await api('POST', 'auth/mobile/provision', { body: { provisionToken: 'orvik:v1:acme:bob:Q7M2-K9XD-4HTR' } });
    assert.equal(prov.body.data.user.email, 'bob@acme.test');
    const provMfa = await api('POST', 'auth/mobile/provision', { body: { provisionToken: 'orvik:v1:acme:erin:W5UC-1KGR-P8ZL' } });
    assert.equal(provMfa.body.data.requiresMfa, true);
    const provBad = await api('POST', 'auth/mobile/provision', { body: { provisionToken: 'orvik:v1:nope' } });
    assert.equal(provBad.status, 401);
    assert.equal(provBad.body.code, 'PROVISION_CODE_INVALID');
  });

  it('switches organisation, and later refreshes mint tokens for the new one', async () => {
    const d = await login('alice@acme.test');
    const sw = await api('POST', 'auth/switch-organization', { token: d.token, body: { organizationId: 'org_birch' } });
    assert.equal(sw.status, 200);
    assert.equal(claims(sw.body.data.token).orgId, 'org_birch');
    const s = await api('GET', 'auth/session', { token: sw.body.data.token });
    assert.equal(s.body.data.user.organizationId, 'org_birch');
    assert.equal(s.body.data.user.extensionNumber, '2001');
    const r = await api('POST', 'auth/refresh', { body: { refreshToken: d.refreshToken } });
    assert.equal(claims(r.body.token).orgId, 'org_birch');
    const bob = await login('bob@acme.test');
    const denied = await api('POST', 'auth/switch-organization', { token: bob.token, body: { organizationId: 'org_birch' } });
    assert.equal(denied.status, 403);
    assert.equal(denied.body.code, 'ORG_ACCESS_DENIED');
  });

  it('logout revokes the session and its refresh token', async () => {
    const d = await login('carol@acme.test');
    assert.equal((await api('POST', 'auth/logout', { token: d.token })).status, 200);
    assert.equal((await api('GET', 'auth/session', { token: d.token })).body.code, 'TOKEN_REVOKED');
    assert.equal((await api('POST', 'auth/refresh', { body: { refreshToken: d.refreshToken } })).status, 401);
  });

  it('serves CORS for the app origin with Retry-After exposed, and injected faults', async () => {
    const pre = await api('OPTIONS', 'auth/session', {
      headers: {
        origin: 'orvik://localhost',
        'access-control-request-method': 'GET',
        'access-control-request-headers': 'authorization,x-client',
      },
    });
    assert.equal(pre.status, 204);
    assert.equal(pre.headers['access-control-allow-origin'], 'orvik://localhost');
    const d = await login('bob@acme.test');
    await ctl('POST', 'faults', {
      path: 'auth/session',
      method: 'GET',
      count: 2,
      status: 503,
      code: 'UNAVAILABLE',
      message: 'Try later',
      retryAfter: 2,
    });
    for (let i = 0; i < 2; i++) {
      const r = await api('GET', 'auth/session', { token: d.token, headers: { origin: 'orvik://localhost' } });
      assert.equal(r.status, 503);
      assert.equal(r.headers['retry-after'], '2');
      assert.match(String(r.headers['access-control-expose-headers']), /Retry-After/);
      assert.deepEqual([r.body.code, r.body.message], ['UNAVAILABLE', 'Try later']);
    }
    assert.equal((await api('GET', 'auth/session', { token: d.token })).status, 200);
  });
});
