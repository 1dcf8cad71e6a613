import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { io as connect, type Socket } from 'socket.io-client';
import { agent, api, API_ORIGIN, ctl, login, reset, restartService } from './helpers.js';

const sockets: Socket[] = [];
function open(token: string): Socket & { ready: Promise<any> } {
  const s: any = connect(API_ORIGIN, {
    transports: ['websocket'],
    auth: { token },
    agent: agent as any,
    reconnectionDelay: 100,
    reconnectionDelayMax: 200,
  });
  s.ready = new Promise((res) => s.once('session:ready', res));
  sockets.push(s);
  return s;
}
const once = <T>(s: Socket, ev: string, ms = 5000) =>
  new Promise<T>((res, rej) => {
    const t = setTimeout(() => rej(new Error(`no ${ev}`)), ms);
    s.once(ev, (p: T) => {
      clearTimeout(t);
      res(p);
    });
  });

describe('realtime socket', () => {
  before(reset);
  after(() => sockets.forEach((s) => s.close()));

  it('refuses a bad token with a coded error', async () => {
    const s = open('not.a.token');
    const err: any = await once(s, 'connect_error');
    assert.equal(err.data?.code, 'TOKEN_INVALID');
    s.close();
  });

  it('sends session:ready, delivers emitted events to the right user only, and reconnects after a drop', async () => {
    const alice = open((await login('alice@acme.test')).token);
    const bob = open((await login('bob@acme.test')).token);
    const ready: any = await alice.ready;
    assert.equal(ready.organizationId, 'org_acme');
    assert.ok(ready.rooms.includes('org:org_acme'));
    await bob.ready;

    const seenByBob: unknown[] = [];
    bob.on('message:inbound', (p) => seenByBob.push(p));
    const got = once<any>(alice, 'message:inbound');
    const r = await ctl('POST', 'socket/emit', {
      email: 'alice@acme.test',
      event: 'message:inbound',
      payload: { conversationId: 'c1', to: '+15125550100' },
    });
    assert.equal(r.body.delivered, 1);
    assert.equal((await got).conversationId, 'c1');

    const orgWide = Promise.all([once<any>(alice, 'fax:updated'), once<any>(bob, 'fax:updated')]);
    await ctl('POST', 'socket/emit', { organizationId: 'org_acme', event: 'fax:updated', payload: { id: 'fax_1' } });
    await orgWide;
    assert.deepEqual(seenByBob, []);

    const again = once<any>(alice, 'session:ready', 8000);
    assert.equal((await ctl('POST', 'socket/drop', { email: 'alice@acme.test' })).body.dropped, 1);
    assert.equal((await again).organizationId, 'org_acme');
    assert.equal(alice.connected, true);
  });

  it(
    'survives a restart of the service: its sockets close at the stop, sessions stay, clients come back',
    { skip: process.env.DEVSTACK_API_ORIGIN ? "restarts the stack's own service" : false },
    async () => {
      const alice = await login('alice@acme.test');
      const gone = await login('bob@acme.test');
      assert.equal((await api('POST', 'auth/logout', { token: gone.token, body: {} })).status, 200);
      const s = open(alice.token);
      await s.ready;
      const closed = new Promise<string>((res) => s.once('disconnect', res));
      const back = new Promise<any>((res) => s.once('connect', () => s.once('session:ready', res)));
      // the old process closes its sockets and exits on the stop signal (restartService waits 5 s at most)
      await restartService();
      assert.equal(await closed, 'transport close');
      assert.equal((await back).organizationId, 'org_acme');
      assert.equal((await api('GET', 'auth/session', { token: alice.token })).status, 200);
      const refreshed = await api('POST', 'auth/refresh', { body: { refreshToken: alice.refreshToken } });
      assert.equal(refreshed.status, 200);
      assert.equal((await api('GET', 'auth/session', { token: refreshed.body.token })).status, 200);
      // a session ended before the restart stays ended
      assert.equal((await api('POST', 'auth/refresh', { body: { refreshToken: gone.refreshToken } })).status, 401);
      // a reset still forgets every session, also across the next restart
      await reset();
      await restartService();
      assert.equal((await api('GET', 'auth/session', { token: alice.token })).status, 401);
    },
  );

  it('relays conversation presence and typing to the other viewers', async () => {
    const alice = open((await login('alice@acme.test')).token);
    const bob = open((await login('bob@acme.test')).token);
    await Promise.all([alice.ready, bob.ready]);
    alice.emit('presence:join', { conversationId: 'conv_x' });
    await once(alice, 'presence:update');
    const seen = once<any>(alice, 'presence:update');
    bob.emit('presence:join', { conversationId: 'conv_x' });
    assert.deepEqual((await seen).viewers.map((v: any) => v.userId).sort(), ['usr_alice', 'usr_bob']);
    const typing = once<any>(alice, 'presence:update');
    bob.emit('presence:typing', { conversationId: 'conv_x', typing: true });
    assert.equal((await typing).viewers.find((v: any) => v.userId === 'usr_bob').typing, true);
  });
});
