// Helpers for the line end-to-end tests: the Calls tab's spoken line state, the edge's bindings, an
// in-page switch that cuts the SIP WebSocket, and the session token the page uses.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

import { WEB_DIR } from '../lib/serve.mjs';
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
        String(b.aor).replace(/^sips?:/, '').split('@')[0] === String(extension) &&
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
  const ca = fs.readFileSync(path.resolve(WEB_DIR, '..', 'devstack', '.state', 'certs', 'ca.pem'));
  return new Promise((resolve, reject) => {
    const req = https.request(
      {
        host: '127.0.0.1',
        port: 8443,
        servername: 'api.korvanet.localhost',
        method: 'POST',
        path: '/v2/portal/auth/logout',
        ca,
        headers: { Host: 'api.korvanet.localhost:8443', Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', 'Content-Length': 2 },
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
