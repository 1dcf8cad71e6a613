// Helpers for the line end-to-end tests: the Calls tab's spoken line state, the edge's bindings, an
// in-page switch that cuts the SIP WebSocket, and the session token the page uses.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

import { rawInvite } from '../lib/rawSip.mjs';
import { STACK_STATE_DIR } from '../lib/stack-state.mjs';
import { control, waitFor } from '../session/support.mjs';

export { control, waitFor };

/** Installed before the app loads: SIP WebSockets (port 8444) can be cut, refused or frozen on demand. */
export function installSipSocketSwitch() {
  if (window.__orvikSipSwitch) return;
  const Native = window.WebSocket;
  const live = new Set();
  const sw = { down: false, opened: 0 };
  window.__orvikSipSwitch = sw;
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      const sip = String(url).includes(':8444');
      // While "down", a SIP connection goes to a host of the stack that speaks no SIP (allowed by the
      // shell's content policy) and fails like an unreachable edge.
      super(sip && sw.down ? 'wss://down.korvanet.localhost:8443/no-sip' : url, protocols);
      if (sip) {
        sw.opened += 1;
        live.add(this);
        this.addEventListener('close', () => live.delete(this));
        // a frozen socket stays open but nothing passes either way (a half-open connection)
        this.addEventListener('message', (e) => {
          if (this.frozen) e.stopImmediatePropagation();
        });
      }
    }
    send(data) {
      if (!this.frozen) super.send(data);
    }
  };
  sw.freeze = () => {
    for (const s of live) s.frozen = true;
  };
  sw.cut = () => {
    sw.down = true;
    for (const s of live) s.close(4000, 'edge down');
  };
  sw.restore = () => {
    sw.down = false;
  };
}

/**
 * Installed before the app loads: keeps the start line, Call-ID, CSeq and time of every SIP message the
 * page sends or receives over its SIP WebSockets (port 8444), and the ICE state changes of its calls.
 */
export function recordSipFrames() {
  if (window.__orvikSipFrames) return;
  const frames = [];
  window.__orvikSipFrames = frames;
  const note = (dir, data) => {
    if (typeof data !== 'string' || !/\S/.test(data)) return;
    const head = data.split('\r\n\r\n')[0];
    const header = (n) => new RegExp(`^(?:${n}):\\s*(.*)$`, 'im').exec(head)?.[1] ?? null;
    frames.push({
      at: Date.now(),
      dir,
      first: head.split('\r\n')[0],
      callId: header('call-id|i'),
      cseq: header('cseq'),
      body: data.split('\r\n\r\n')[1] ?? '',
    });
  };
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      super(url, protocols);
      if (!String(url).includes(':8444')) return;
      this.__sip = true;
      this.addEventListener('message', (e) => note('in', e.data));
    }
    send(data) {
      if (this.__sip) note('out', data);
      super.send(data);
    }
  };
  window.__orvikIce = [];
  const Pc = window.RTCPeerConnection;
  if (Pc) {
    window.RTCPeerConnection = class extends Pc {
      constructor(...args) {
        super(...args);
        this.addEventListener('iceconnectionstatechange', () => window.__orvikIce.push({ at: Date.now(), state: this.iceConnectionState }));
      }
    };
  }
}

export async function sipFrames(page) {
  return page.evaluate(() => window.__orvikSipFrames ?? []);
}

/** Installed before the app loads: keeps every distinct Calls tab label, to read the line's history. */
export function recordLineStates() {
  window.__orvikLineStates = [];
  const note = () => {
    const el = document.querySelector('[data-testid="tab-calls"]');
    const label = el ? el.getAttribute('aria-label') || '' : '';
    const all = window.__orvikLineStates;
    if (label && all[all.length - 1] !== label) all.push(label);
  };
  setInterval(note, 25);
}

export async function lineStates(page) {
  return page.evaluate(() => window.__orvikLineStates ?? []);
}

/** The Calls tab's accessibility label: it ends with the line's spoken state when there is one. */
export async function callsTabLabel(page) {
  return page.evaluate(() => {
    const el = document.querySelector('[data-testid="tab-calls"]');
    return el ? el.getAttribute('aria-label') || '' : '';
  });
}

export async function waitLineState(page, re, timeout = 30000) {
  return waitFor(async () => re.test(await callsTabLabel(page)), { timeout, what: `the Calls tab label to match ${re}` });
}

/** The edge's current bindings: [{aor, contact, instance, regId, expires}]. */
export async function bindings() {
  const r = await control('GET', 'sip/registrations');
  return Array.isArray(r.body?.registrations) ? r.body.registrations : [];
}

/** The binding of an extension, optionally only the one made by a given device instance id. */
export async function bindingOf(extension, instance = null) {
  return (
    (await bindings()).find(
      (b) =>
        String(b.aor)
          .replace(/^sips?:/, '')
          .split('@')[0] === String(extension) &&
        (!instance || String(b.instance).includes(instance)),
    ) ?? null
  );
}

/** The device's SIP instance id as the page stored it. */
export async function instanceIdOf(page) {
  return page.evaluate(() => window.localStorage.getItem('orvik.sip.instance-id'));
}

export async function waitBinding(extension, present, timeout = 30000, instance = null) {
  await waitFor(async () => !!(await bindingOf(extension, instance)) === present, {
    timeout,
    what: `${present ? 'a' : 'no'} binding of ${extension}`,
  });
}

/** Remembers the bearer token of the page's REST calls (to end its session from outside). */
export function trackBearer(page) {
  const seen = { token: null };
  page.on('request', (req) => {
    const auth = req.headers().authorization;
    if (auth && auth.startsWith('Bearer ')) seen.token = auth.slice(7);
  });
  return seen;
}

/** Page visibility hidden then visible again, as when the window is hidden and shown. */
export async function hideAndShow(page) {
  await page.evaluate(async () => {
    const set = (v) => Object.defineProperty(document, 'visibilityState', { value: v, configurable: true });
    const hidden = (v) => Object.defineProperty(document, 'hidden', { value: v, configurable: true });
    set('hidden');
    hidden(true);
    document.dispatchEvent(new Event('visibilitychange'));
    await new Promise((r) => setTimeout(r, 300));
    set('visible');
    hidden(false);
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

/** Ends a session on the service with its own bearer token (what signing out elsewhere does). */
export function logoutWithToken(token) {
  const ca = fs.readFileSync(path.join(STACK_STATE_DIR, 'certs', 'ca.pem'));
  return new Promise((resolve, reject) => {
    const req = https.request(
      {
        host: '127.0.0.1',
        port: 8443,
        servername: 'api.korvanet.localhost',
        method: 'POST',
        path: '/v2/portal/auth/logout',
        ca,
        headers: {
          Host: 'api.korvanet.localhost:8443',
          Authorization: `Bearer ${token}`,
          'Content-Type': 'application/json',
          'Content-Length': 2,
        },
      },
      (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode));
      },
    );
    req.on('error', reject);
    req.end('{}');
  });
}

/**
 * A desk phone (extension 1100 over TCP) calls the extension: answers whether the call rang on the page
 * (its Answer control showed) and the edge's final answer (487 once cancelled; 480 when no binding held).
 */
export async function ringsOnPage(page, extension) {
  let rang = false;
  const answer = await rawInvite({
    from: '1100',
    password: 'sip-1100-dev',
    to: String(extension),
    sdp: 'v=0\r\no=desk 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n',
    cancelAfterMs: 0,
    onRinging: async () => {
      await page.waitForSelector('[data-testid="in-call-answer"]', { visible: true, timeout: 10000 });
      rang = true;
    },
  });
  await waitFor(async () => !(await page.$('[data-testid="in-call-end"]')), { what: 'the call screen to go after the cancel' });
  return { rang, code: answer.code, seen: answer.seen };
}

/**
 * Freezes the SIP edge's WSS port (nftables, the test's own namespace) until the line leaves "connected",
 * then releases it; answers when the line is back, registered, and the edge holds its binding (within 5 s
 * of each other), with the times.
 */
export async function freezeUntilLineDown(page, { freezeTcpPort, port = 8444, extension, instance, connected, notConnected }) {
  const frozen = freezeTcpPort(port);
  const at = { frozen: Date.now() };
  try {
    await waitLineState(page, notConnected, 90000);
    at.down = Date.now();
  } finally {
    frozen.release();
    at.released = Date.now();
  }
  await waitLineState(page, connected, 60000);
  at.connected = Date.now();
  await waitBinding(extension, true, 5000, instance);
  at.bound = Date.now();
  return at;
}
