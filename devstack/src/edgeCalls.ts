// Call records fed by the SIP edge: Kamailio reports every finished or failed call between
// extensions as a SIP MESSAGE over UDP on loopback; each side gets its own record.
import { createSocket, type Socket } from 'node:dgram';
import { state, type Rec } from './state.js';

export const EDGE_CDR_PORT = 5095;

export interface EdgeCallReport {
  event: 'answered' | 'failed';
  caller: string;
  callee: string;
  callId: string;
  /** Seconds since the epoch, with fractions: INVITE received, answered, ended. */
  startedAt: number;
  answeredAt?: number;
  endedAt: number;
  code?: number;
  /** The caller withheld its number: the callee's record names no one. */
  withheld?: boolean;
}

/** The report's body: one key=value per line (SIP user parts cannot hold a line break). */
export function parseEdgeReport(body: string): EdgeCallReport | null {
  const kv = new Map<string, string>();
  for (const line of body.split(/\r?\n/)) {
    const at = line.indexOf('=');
    if (at > 0) kv.set(line.slice(0, at).trim(), line.slice(at + 1).trim());
  }
  const num = (k: string) => {
    const v = Number(kv.get(k));
    return Number.isFinite(v) && v > 0 ? v : undefined;
  };
  const event = kv.get('event');
  const caller = kv.get('caller') ?? '';
  const callee = kv.get('callee') ?? '';
  const startedAt = num('t0');
  const endedAt = num('t1');
  if ((event !== 'answered' && event !== 'failed') || !caller || !callee || !startedAt || !endedAt) return null;
  return {
    event,
    caller,
    callee,
    callId: (kv.get('callid') ?? '').slice(0, 128),
    startedAt,
    answeredAt: num('ta'),
    endedAt,
    code: num('code'),
    withheld: kv.get('withheld') === '1',
  };
}

const extensionByNumber = (n: string): Rec | undefined => (state.data.extensions as Rec[]).find((e) => e.extension === n);

/** Adds the caller's outbound and the callee's inbound record; parties that are no extension get none. */
export function recordEdgeCall(r: EdgeCallReport): Rec[] {
  const from = extensionByNumber(r.caller);
  const to = extensionByNumber(r.callee);
  const answered = r.event === 'answered' && r.answeredAt !== undefined;
  // An answered call is never 0 s long: 0 is how clients tell an unanswered call.
  const billsec = answered ? Math.max(1, Math.round(r.endedAt - r.answeredAt!)) : 0;
  const internal = !!from && !!to && from.orgId === to.orgId;
  const callDate = new Date(r.startedAt * 1000).toISOString();
  const seq = ++state.seq;
  const made: Rec[] = [];
  const base = {
    callId: r.callId || `edge-${seq}`,
    isInternal: internal,
    billsec,
    callDate,
    src: r.caller,
    dst: r.callee,
    callType: 'voice',
    recordingPath: null,
    sentimentLabel: null,
  };
  if (from)
    made.push({
      ...base,
      id: `cdr_${from.extension}_e${seq}`,
      extensionId: from.id,
      orgId: from.orgId,
      direction: 'outbound',
      remoteParty: r.callee,
      metadata: {},
    });
  if (to) {
    const declined = !answered && r.code === 603;
    const caller = r.withheld ? 'anonymous' : r.caller;
    made.push({
      ...base,
      src: caller,
      isInternal: internal && !r.withheld,
      id: `cdr_${to.extension}_e${seq}`,
      extensionId: to.id,
      orgId: to.orgId,
      direction: 'inbound',
      remoteParty: caller,
      metadata: declined ? { outcome: 'declined' } : {},
    });
  }
  (state.data.cdrs as Rec[]).push(...made);
  return made;
}

function answer(request: string): string | null {
  const [head] = request.split('\r\n\r\n');
  const lines = head.split('\r\n');
  if (!/^MESSAGE /.test(lines[0] ?? '')) return null;
  const keep = lines
    .filter((l) => /^(via|v|from|f|to|t|call-id|i|cseq):/i.test(l))
    .map((l) => (/^(to|t):/i.test(l) && !/;tag=/i.test(l) ? `${l};tag=cdr` : l));
  return ['SIP/2.0 200 OK', ...keep, 'Content-Length: 0', '', ''].join('\r\n');
}

export function listenForEdgeCalls(port = EDGE_CDR_PORT, host = '127.0.0.1'): Promise<Socket> {
  const socket = createSocket('udp4');
  socket.on('message', (msg, from) => {
    const text = msg.toString('utf8');
    const reply = answer(text);
    if (!reply) return;
    socket.send(reply, from.port, from.address);
    // Retransmissions of one report carry the same Call-ID and CSeq; record it once.
    const key = /\r\n(?:call-id|i):\s*(\S+)/i.exec(text)?.[1] ?? '';
    if (seen.has(key)) return;
    seen.add(key);
    if (seen.size > 1000) seen.delete(seen.values().next().value!);
    const report = parseEdgeReport(text.slice(text.indexOf('\r\n\r\n') + 4));
    if (report) recordEdgeCall(report);
    else console.error('[devstack] unreadable call report from the edge');
  });
  const seen = new Set<string>();
  return new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(port, host, () => resolve(socket));
  });
}
