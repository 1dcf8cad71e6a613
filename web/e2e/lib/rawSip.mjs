// A raw SIP caller over TCP to the local edge (127.0.0.1:5060): sends one INVITE with any body,
// answers the edge's digest challenge, and reports every response. For offers and cancels no
// SIP library would send.
import crypto from 'node:crypto';
import net from 'node:net';

/** An audio offer of G.711 µ-law from a desk phone that sends nothing. */
export const PCMU_OFFER =
  'v=0\r\no=raw 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n';

const md5 = (s) => crypto.createHash('md5').update(s).digest('hex');
const REALM = 'korvanet.localhost';

function parseResponses(buffer) {
  const out = [];
  let rest = buffer;
  for (;;) {
    const end = rest.indexOf('\r\n\r\n');
    if (end < 0) break;
    const head = rest.slice(0, end);
    const len = Number(/\r\ncontent-length:\s*(\d+)/i.exec(head)?.[1] ?? 0);
    if (rest.length < end + 4 + len) break;
    const [status, ...lines] = head.split('\r\n');
    const headers = {};
    for (const l of lines) {
      const i = l.indexOf(':');
      headers[l.slice(0, i).trim().toLowerCase()] = l.slice(i + 1).trim();
    }
    out.push({ code: Number(status.split(' ')[1]), status, headers });
    rest = rest.slice(end + 4 + len);
  }
  return { out, rest };
}

/**
 * Calls `to` as extension `from` (password `password`; `fromName` is the From display name as it
 * goes on the wire) with `sdp` as the offer. `cancelAfterMs` after the call rings, `onRinging` runs
 * and then the call is cancelled. Resolves with the final response's code and every status line.
 */
export function rawInvite({ from, fromName = null, password, to, sdp, cancelAfterMs = null, onRinging = null, timeout = 15000 }) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(5060, '127.0.0.1');
    const callId = `${crypto.randomBytes(8).toString('hex')}@raw`;
    const fromTag = crypto.randomBytes(4).toString('hex');
    const uri = `sip:${to}@${REALM}`;
    const seen = [];
    let buffer = '';
    let cseq = 1;
    let branch = '';
    let authed = false;
    let cancelTimer = null;
    const timer = setTimeout(() => finish(new Error(`no final answer within ${timeout} ms: ${seen.join(' | ')}`)), timeout);

    const local = () => `${socket.localAddress}:${socket.localPort}`;
    const via = (b) => `Via: SIP/2.0/TCP ${local()};rport;branch=${b}`;
    const common = (method, n, b) => [
      via(b),
      'Max-Forwards: 70',
      `From: ${fromName === null ? '' : `${fromName} `}<sip:${from}@${REALM}>;tag=${fromTag}`,
      `To: <${uri}>`,
      `Call-ID: ${callId}`,
      `CSeq: ${n} ${method}`,
    ];
    const send = (lines, body = '') => socket.write(`${lines.join('\r\n')}\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);

    const invite = (auth) => {
      branch = `z9hG4bK${crypto.randomBytes(6).toString('hex')}`;
      const lines = [`INVITE ${uri} SIP/2.0`, ...common('INVITE', cseq, branch), `Contact: <sip:${from}@${local()};transport=tcp>`];
      if (auth) lines.push(auth);
      if (sdp !== '') lines.push('Content-Type: application/sdp');
      send(lines, sdp);
    };
    const ack = (toHeader) =>
      send([
        `ACK ${uri} SIP/2.0`,
        via(branch),
        'Max-Forwards: 70',
        `From: ${fromName === null ? '' : `${fromName} `}<sip:${from}@${REALM}>;tag=${fromTag}`,
        `To: ${toHeader}`,
        `Call-ID: ${callId}`,
        `CSeq: ${cseq} ACK`,
      ]);
    const cancel = () => send([`CANCEL ${uri} SIP/2.0`, ...common('CANCEL', cseq, branch)]);

    function finish(error, value) {
      clearTimeout(timer);
      clearTimeout(cancelTimer);
      socket.destroy();
      if (error) reject(error);
      else resolve(value);
    }

    socket.on('connect', () => invite(null));
    socket.on('error', (e) => finish(e));
    socket.on('data', (d) => {
      const parsed = parseResponses(buffer + d.toString('utf8'));
      buffer = parsed.rest;
      for (const r of parsed.out) {
        if (!/INVITE/.test(r.headers.cseq ?? '')) continue;
        seen.push(r.status);
        if (r.code === 180 && cancelAfterMs !== null && !cancelTimer) {
          // onRinging may look at the page first; the cancel follows once it has
          cancelTimer = setTimeout(() => void Promise.resolve(onRinging?.()).finally(cancel), cancelAfterMs);
        }
        if (r.code < 200) continue;
        ack(r.headers.to);
        if ((r.code === 407 || r.code === 401) && !authed) {
          authed = true;
          const challenge = r.headers['proxy-authenticate'] ?? r.headers['www-authenticate'];
          const nonce = /nonce="([^"]+)"/.exec(challenge)[1];
          const qop = /qop="?([^",]+)/.exec(challenge)?.[1];
          const ha1 = md5(`${from}:${REALM}:${password}`);
          const ha2 = md5(`INVITE:${uri}`);
          const cnonce = crypto.randomBytes(4).toString('hex');
          const response = qop ? md5(`${ha1}:${nonce}:00000001:${cnonce}:auth:${ha2}`) : md5(`${ha1}:${nonce}:${ha2}`);
          const header = r.code === 407 ? 'Proxy-Authorization' : 'Authorization';
          cseq += 1;
          invite(
            `${header}: Digest username="${from}", realm="${REALM}", nonce="${nonce}", uri="${uri}", response="${response}", algorithm=MD5` +
              (qop ? `, qop=auth, nc=00000001, cnonce="${cnonce}"` : ''),
          );
          continue;
        }
        finish(null, { code: r.code, seen });
      }
    });
  });
}
