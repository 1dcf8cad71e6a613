// Test support: an in-memory SIP peer behind a real SIP.js Transport. The real UserAgent, Registerer,
// Inviter and Invitation talk to it; tests script its answers. Not part of the app bundle.
import { EmitterImpl, TransportState, type Transport } from 'sip.js';

export interface ParsedSip {
  raw: string;
  startLine: string;
  method: string | null;
  statusCode: number | null;
  headers: Array<[string, string]>;
  body: string;
  header(name: string): string | undefined;
  all(name: string): string[];
  /** The transport a message of the user agent arrived on. */
  on?: ScriptedTransport;
}

export function parseSip(raw: string): ParsedSip {
  const split = raw.indexOf('\r\n\r\n');
  const head = split >= 0 ? raw.slice(0, split) : raw;
  const body = split >= 0 ? raw.slice(split + 4) : '';
  const lines = head.split('\r\n');
  const startLine = lines[0];
  const headers: Array<[string, string]> = [];
  for (const l of lines.slice(1)) {
    const i = l.indexOf(':');
    if (i > 0) headers.push([l.slice(0, i).trim().toLowerCase(), l.slice(i + 1).trim()]);
  }
  const status = /^SIP\/2\.0 (\d{3})/.exec(startLine);
  return {
    raw,
    startLine,
    method: status ? null : startLine.split(' ')[0],
    statusCode: status ? Number(status[1]) : null,
    headers,
    body,
    header: (n) => headers.find(([k]) => k === n.toLowerCase())?.[1],
    all: (n) => headers.filter(([k]) => k === n.toLowerCase()).map(([, v]) => v),
  };
}

const REASONS: Record<number, string> = {
  100: 'Trying',
  180: 'Ringing',
  202: 'Accepted',
  405: 'Method Not Allowed',
  488: 'Not Acceptable Here',
  491: 'Request Pending',
  183: 'Session Progress',
  200: 'OK',
  401: 'Unauthorized',
  403: 'Forbidden',
  404: 'Not Found',
  423: 'Interval Too Brief',
  429: 'Too Many Requests',
  480: 'Temporarily Unavailable',
  486: 'Busy Here',
  487: 'Request Terminated',
  500: 'Server Internal Error',
  503: 'Service Unavailable',
  603: 'Decline',
};

export const FAKE_SDP =
  'v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 0\r\na=sendrecv\r\n';

let tagSeq = 0;

export class ScriptedSipServer {
  /** Final codes for the authenticated REGISTERs, in order; 200 once empty. */
  registerAnswers: number[] = [];
  /** Challenge every unauthenticated REGISTER first (as a digest registrar does). */
  challenge = true;
  /** Reject the next transport connects with this error text. */
  connectFailures: string[] = [];
  /** The next transport connects neither open nor fail (a black-holed edge). */
  hangingConnects = 0;
  /** Swallow REGISTERs without any answer. */
  silent = false;
  /** A half-open socket: everything the user agent sends vanishes, nothing comes back, no close is seen. */
  frozen = false;
  /** The far end's ACKs of the user agent's answers wait here instead of going out (a slow caller). */
  holdAcks = false;
  heldAcks: string[] = [];
  received: ParsedSip[] = [];
  transports: ScriptedTransport[] = [];
  /** The registrar's bindings by +sip.instance (RFC 5626): the transport each was last registered over. */
  bindings = new Map<string, ScriptedTransport>();
  onRequest: ((req: ParsedSip, t: ScriptedTransport) => void) | null = null;

  get current(): ScriptedTransport | undefined {
    return this.transports.filter((t) => t.state === TransportState.Connected).pop();
  }

  requests(method: string): ParsedSip[] {
    return this.received.filter((m) => m.method === method);
  }

  authorizedRegisters(): ParsedSip[] {
    return this.requests('REGISTER').filter((r) => r.header('authorization'));
  }

  receive(raw: string, t: ScriptedTransport): void {
    if (this.frozen || /^(\r\n)+$/.test(raw)) return;
    if (t.frozen) {
      t.held.push(raw);
      return;
    }
    const msg = parseSip(raw);
    msg.on = t;
    this.received.push(msg);
    if (msg.method === 'OPTIONS') {
      this.respond(msg, 200);
      return;
    }
    if (msg.method === 'REGISTER') {
      if (this.silent) return;
      if (this.challenge && !msg.header('authorization')) {
        this.respond(msg, 401, {
          headers: ['WWW-Authenticate: Digest realm="korvanet.localhost", nonce="n0nce", algorithm=MD5, qop="auth"'],
        });
        return;
      }
      const code = this.registerAnswers.length ? (this.registerAnswers.shift() as number) : 200;
      if (code === 200) this.bind(msg, t);
      const extra: string[] = [];
      if (code === 200) extra.push(`Contact: ${msg.header('contact')};expires=600`);
      if (code === 401) extra.push('WWW-Authenticate: Digest realm="korvanet.localhost", nonce="n0nce2", algorithm=MD5, qop="auth"');
      this.respond(msg, code, { headers: extra });
      return;
    }
    if (msg.method === 'ACK') return;
    if (msg.statusCode !== null && msg.statusCode >= 200 && msg.statusCode < 300 && /\bINVITE$/.test(msg.header('cseq') ?? ''))
      this.ack(msg, t);
    if (this.onRequest) this.onRequest(msg, t);
    else if (msg.method === 'BYE' || msg.method === 'CANCEL') this.respond(msg, 200);
  }

  private bind(msg: ParsedSip, t: ScriptedTransport): void {
    const contact = msg.header('contact') ?? '';
    const instance = /\+sip\.instance="([^"]+)"/.exec(contact)?.[1] ?? contact;
    if (/;expires=0\b/.test(contact)) this.bindings.delete(instance);
    else this.bindings.set(instance, t);
  }

  /**
   * A half-open socket like a frozen TCP connection: what the user agent sends on the current transport
   * waits in it, and `release` delivers it later, in order. Other transports pass as usual.
   */
  freezeCurrent(): ScriptedTransport {
    const t = this.current;
    if (!t) throw new Error('no connected transport');
    t.frozen = true;
    return t;
  }

  release(t: ScriptedTransport): void {
    t.frozen = false;
    for (const raw of t.held.splice(0)) this.receive(raw, t);
  }

  /** Answers a request the user agent sent. */
  respond(req: ParsedSip, code: number, o: { headers?: string[]; body?: string; toTag?: string } = {}): void {
    const lines = [`SIP/2.0 ${code} ${REASONS[code] ?? 'Whatever'}`];
    for (const v of req.all('via')) lines.push(`Via: ${v}`);
    lines.push(`From: ${req.header('from')}`);
    const to = req.header('to') ?? '';
    lines.push(`To: ${/;tag=/.test(to) || code === 100 ? to : `${to};tag=${o.toTag ?? `srv${++tagSeq}`}`}`);
    lines.push(`Call-ID: ${req.header('call-id')}`);
    lines.push(`CSeq: ${req.header('cseq')}`);
    if (req.method === 'INVITE' && code > 100 && code < 300) lines.push('Contact: <sip:far@127.0.0.1:8444;transport=wss>');
    for (const h of o.headers ?? []) lines.push(h);
    const body = o.body ?? '';
    if (body) lines.push('Content-Type: application/sdp');
    lines.push(`Content-Length: ${body.length}`);
    this.deliver(`${lines.join('\r\n')}\r\n\r\n${body}`);
  }

  /** The far end acknowledges the user agent's answer to its INVITE or re-INVITE (RFC 3261 13.2.2.4). */
  private ack(answer: ParsedSip, t: ScriptedTransport): void {
    const lines = [
      `ACK ${/<([^>]+)>/.exec(answer.header('contact') ?? '')?.[1] ?? 'sip:1001@127.0.0.1'} SIP/2.0`,
      `Via: SIP/2.0/WSS 127.0.0.1:8444;branch=z9hG4bKack${++tagSeq}`,
      'Max-Forwards: 70',
      `From: ${answer.header('from')}`,
      `To: ${answer.header('to')}`,
      `Call-ID: ${answer.header('call-id')}`,
      `CSeq: ${(answer.header('cseq') ?? '').split(' ')[0]} ACK`,
      'Content-Length: 0',
    ];
    const raw = `${lines.join('\r\n')}\r\n\r\n`;
    if (this.holdAcks) this.heldAcks.push(raw);
    // as a message off the socket: a task of its own, after the answer's own promise callbacks
    else setTimeout(() => this.deliver(raw, t), 0);
  }

  /** The held ACKs go out, in order. */
  releaseAcks(): void {
    this.holdAcks = false;
    for (const raw of this.heldAcks.splice(0)) this.deliver(raw);
  }

  /** Sends a request to the user agent (an INVITE, BYE, re-INVITE or CANCEL of the far end). */
  deliver(raw: string, t: ScriptedTransport | undefined = this.current): void {
    if (!t) throw new Error('no connected transport');
    queueMicrotask(() => {
      if (!t.frozen) t.inject(raw);
    });
  }

  /** Builds an INVITE from a far-end caller to the registered user. */
  invite(o: { fromUser: string; fromName?: string; toUser?: string; headers?: string[]; callId?: string; sdp?: string }): {
    callId: string;
    raw: string;
  } {
    const sdp = o.sdp ?? FAKE_SDP;
    const callId = o.callId ?? `call-${++tagSeq}`;
    const to = `sip:${o.toUser ?? '1001'}@korvanet.localhost`;
    const from = `${o.fromName ? `"${o.fromName}" ` : ''}<sip:${o.fromUser}@korvanet.localhost>;tag=far${tagSeq}`;
    const lines = [
      `INVITE ${to} SIP/2.0`,
      `Via: SIP/2.0/WSS 127.0.0.1:8444;branch=z9hG4bK${callId}`,
      'Max-Forwards: 70',
      `From: ${from}`,
      `To: <${to}>`,
      `Call-ID: ${callId}`,
      'CSeq: 1 INVITE',
      `Contact: <sip:${o.fromUser}@127.0.0.1:8444;transport=wss>`,
      ...(o.headers ?? []),
      'Content-Type: application/sdp',
      `Content-Length: ${sdp.length}`,
    ];
    const raw = `${lines.join('\r\n')}\r\n\r\n${sdp}`;
    this.deliver(raw);
    return { callId, raw };
  }

  /** A request inside an established dialog of a far-end caller (BYE, re-INVITE). */
  inDialog(
    method: string,
    dialog: { callId: string; fromHeader: string; toHeader: string; cseq: number; headers?: string[]; body?: string; contentType?: string },
  ): void {
    const body = dialog.body ?? '';
    const lines = [
      `${method} sip:1001@127.0.0.1 SIP/2.0`,
      `Via: SIP/2.0/WSS 127.0.0.1:8444;branch=z9hG4bK${method}${++tagSeq}`,
      'Max-Forwards: 70',
      `From: ${dialog.fromHeader}`,
      `To: ${dialog.toHeader}`,
      `Call-ID: ${dialog.callId}`,
      `CSeq: ${dialog.cseq} ${method}`,
      'Contact: <sip:far@127.0.0.1:8444;transport=wss>',
      ...(dialog.headers ?? []),
      ...(body ? [`Content-Type: ${dialog.contentType ?? 'application/sdp'}`] : []),
      `Content-Length: ${body.length}`,
    ];
    this.deliver(`${lines.join('\r\n')}\r\n\r\n${body}`);
  }

  /** The caller gives up on an INVITE built by `invite`. */
  cancel(inviteRaw: string): void {
    const head = inviteRaw
      .split('\r\n\r\n')[0]
      .split('\r\n')
      .filter((l) => !/^(Content-Type|Content-Length):/i.test(l))
      .map((l) => (l.startsWith('INVITE ') ? l.replace(/^INVITE/, 'CANCEL') : /^CSeq:/i.test(l) ? 'CSeq: 1 CANCEL' : l));
    this.deliver(`${head.join('\r\n')}\r\nContent-Length: 0\r\n\r\n`);
  }

  /** The edge drops the WebSocket. */
  drop(): void {
    this.current?.lose(new Error('WebSocket closed wss://sip.korvanet.localhost:8444 (code: 1006)'));
  }

  transportClass(): new (logger: unknown, options: unknown) => Transport {
    // eslint-disable-next-line @typescript-eslint/no-this-alias -- the class below has a this of its own
    const server = this;
    return class extends ScriptedTransport {
      constructor() {
        super(server);
      }
    };
  }
}

export class ScriptedTransport implements Transport {
  state: TransportState = TransportState.Disconnected;
  /** See `ScriptedSipServer.freezeCurrent`. */
  frozen = false;
  held: string[] = [];
  readonly stateChange = new EmitterImpl<TransportState>();
  onConnect: (() => void) | undefined;
  onDisconnect: ((error?: Error) => void) | undefined;
  onMessage: ((message: string) => void) | undefined;
  readonly protocol = 'WSS';

  constructor(private readonly server: ScriptedSipServer) {
    server.transports.push(this);
  }

  private to(s: TransportState): void {
    this.state = s;
    this.stateChange.emit(s);
  }

  connect(): Promise<void> {
    const failure = this.server.connectFailures.shift();
    this.to(TransportState.Connecting);
    if (this.server.hangingConnects > 0) {
      this.server.hangingConnects--;
      return new Promise<void>(() => undefined);
    }
    if (failure) {
      this.to(TransportState.Disconnected);
      return Promise.reject(new Error(failure));
    }
    this.to(TransportState.Connected);
    this.onConnect?.();
    return Promise.resolve();
  }

  disconnect(): Promise<void> {
    if (this.state === TransportState.Connected) {
      this.to(TransportState.Disconnecting);
      this.to(TransportState.Disconnected);
      this.onDisconnect?.();
    }
    return Promise.resolve();
  }

  lose(error: Error): void {
    if (this.state !== TransportState.Connected) return;
    this.to(TransportState.Disconnected);
    this.onDisconnect?.(error);
  }

  send(message: string): Promise<void> {
    if (this.state !== TransportState.Connected) return Promise.reject(new Error('Not connected.'));
    this.server.receive(message, this);
    return Promise.resolve();
  }

  inject(raw: string): void {
    if (this.state === TransportState.Connected) this.onMessage?.(raw);
  }

  isConnected(): boolean {
    return this.state === TransportState.Connected;
  }

  dispose(): Promise<void> {
    return this.disconnect();
  }
}

/** A media handler without WebRTC: answers fixed SDP (see mediaSdhFactory). */
export function fakeSdhFactory() {
  return mediaSdhFactory({ dtmf: 'none' }).factory;
}

export interface FakeDtmfSender {
  canInsertDTMF: boolean;
  toneBuffer: string;
  inserted: Array<{ tones: string; duration?: number; gap?: number }>;
  insertDTMF(tones: string, duration?: number, gap?: number): void;
}

export interface FakeMediaLeg {
  pc: {
    signalingState: RTCSignalingState;
    rollbacks: number;
    senders: Array<{
      track: { kind: string; enabled: boolean; id?: string };
      dtmf: FakeDtmfSender | null;
      replaceTrack?: (t: unknown) => Promise<void>;
    }>;
    /** The far end's audio as this leg receives it: one track named after the leg. */
    receivers: Array<{ track: { kind: string; id: string } }>;
  };
  /** Every local description this leg produced, after the modifiers ran. */
  offers: string[];
}

/**
 * A media handler without WebRTC that still runs the SDP modifiers SIP.js passes and exposes an audio
 * sender with a DTMF sender, so hold rewrites, the held microphone and DTMF can be observed.
 */
export function mediaSdhFactory(o: { dtmf?: 'rfc4733' | 'no-telephone-event' | 'none' } = {}) {
  const legs: FakeMediaLeg[] = [];
  // While set, every description waits for it: an offer or answer still being prepared (microphone, ICE).
  let gate: Promise<void> | null = null;
  /** Holds the descriptions made from now on until the answered function is called. */
  const holdDescriptions = (): (() => void) => {
    let open = () => undefined as void;
    gate = new Promise<void>((resolve) => (open = resolve));
    return () => {
      gate = null;
      open();
    };
  };
  const factory = () => {
    const dtmf: FakeDtmfSender | null =
      o.dtmf === 'none'
        ? null
        : {
            canInsertDTMF: o.dtmf !== 'no-telephone-event',
            toneBuffer: '',
            inserted: [],
            insertDTMF(tones, duration, gap) {
              this.inserted.push({ tones, duration, gap });
              this.toneBuffer = tones;
            },
          };
    const sender: FakeMediaLeg['pc']['senders'][number] = { track: { kind: 'audio', enabled: true, id: `mic-${legs.length}` }, dtmf };
    sender.replaceTrack = (t) => {
      sender.track = t as typeof sender.track;
      return Promise.resolve();
    };
    const leg: FakeMediaLeg = {
      pc: {
        signalingState: 'stable',
        rollbacks: 0,
        senders: [sender],
        receivers: [{ track: { kind: 'audio', id: `far-${legs.length}` } }],
      },
      offers: [],
    };
    legs.push(leg);
    const pc = {
      get signalingState() {
        return leg.pc.signalingState;
      },
      setLocalDescription: (d: { type: string }) => {
        if (d.type === 'rollback') {
          leg.pc.rollbacks++;
          leg.pc.signalingState = 'stable';
        }
        return Promise.resolve();
      },
      getReceivers: () => leg.pc.receivers as unknown as RTCRtpReceiver[],
      getSenders: () => leg.pc.senders,
      addEventListener: () => undefined,
    };
    let closed = false;
    return {
      get peerConnection() {
        return closed ? undefined : pc;
      },
      close: () => {
        closed = true;
      },
      getDescription: async (
        _options: unknown,
        modifiers?: Array<(d: { type: string; sdp: string }) => Promise<{ type: string; sdp: string }>>,
      ) => {
        if (gate) await gate;
        let d = { type: 'offer', sdp: FAKE_SDP };
        for (const m of modifiers ?? []) d = await m(d);
        leg.offers.push(d.sdp);
        return { body: d.sdp, contentType: 'application/sdp' };
      },
      hasDescription: (ct: string) => ct === 'application/sdp',
      setDescription: () => Promise.resolve(),
      sendDtmf: () => true,
    };
  };
  return { factory, legs, holdDescriptions };
}
