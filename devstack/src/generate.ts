// Large fixtures for benchmarks: the base fixture with a big organisation's data added, made the same way
// every time for the same sizes. Everything goes to Acme and alice's extension 1001 (or, for the inbox,
// Acme's main number and Maria's conversation), the account the benchmarks sign in with.
import { type Rec } from './state.js';

export interface FixtureSizes {
  /** entries of Acme's directory */
  directory?: number;
  /** call records of extension 1001 */
  calls?: number;
  /** messages in 1001's voicemail box */
  voicemail?: number;
  /** faxes of Acme */
  faxes?: number;
  /** open follow-ups of 1001's calls */
  followUps?: number;
  /** conversations in Acme's inbox */
  conversations?: number;
  /** messages in Maria's conversation */
  messages?: number;
}

export const FIXTURE_SIZE_KEYS = ['directory', 'calls', 'voicemail', 'faxes', 'followUps', 'conversations', 'messages'] as const;
export const MAX_FIXTURE_SIZE = 100_000;

const ORG = 'org_acme';
const EXTENSION = 'ext_1001';
// Generated records are older than the base fixture's, so the fixture's own rows stay at the top.
const NEWEST = Date.parse('2026-01-02T23:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

const FIRST = [
  'Ava',
  'Ben',
  'Chloe',
  'Dan',
  'Ella',
  'Finn',
  'Grace',
  'Hugo',
  'Isla',
  'Jack',
  'Kira',
  'Liam',
  'Maya',
  'Noah',
  'Olive',
  'Paul',
  'Quinn',
  'Rosa',
  'Sam',
  'Tara',
  'Uma',
  'Vic',
  'Wren',
  'Xavi',
  'Yara',
  'Zane',
];
const LAST = [
  'Adams',
  'Brooks',
  'Carter',
  'Diaz',
  'Evans',
  'Foster',
  'Garcia',
  'Hayes',
  'Ito',
  'Jones',
  'Khan',
  'Lopez',
  'Moreau',
  'Nguyen',
  'Ortiz',
  'Patel',
  'Quist',
  'Reyes',
  'Silva',
  'Turner',
  'Usman',
  'Vance',
  'Walsh',
  'Young',
  'Zhou',
];
const CITIES = [
  { city: 'Austin', rateCenter: 'AUSTIN', region: 'TX' },
  { city: 'Dallas', rateCenter: 'DALLAS', region: 'TX' },
  { city: 'Boston', rateCenter: 'BOSTON', region: 'MA' },
  { city: null, rateCenter: 'SAN MARCOS', region: 'TX' },
];
const LINE_TYPES = ['mobile', 'landline', 'voip'];
const TRANSCRIPTS = [
  'Hi, this is about my appointment next week, please call me back.',
  'Calling to confirm the delivery for Thursday morning.',
  'Could you send over the invoice again? The first one did not arrive.',
  'Just checking in on the estimate we talked about. Thanks!',
];
const FOLLOW_UPS = [
  'Call back about the estimate',
  'Send the signed form',
  'Book the follow-up visit',
  'Confirm the new address',
  'E-mail the quote',
];

/** A small seeded generator (mulberry32): the same seed gives the same records on every machine. */
function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n: number) => Math.floor(next() * n),
    pick: <T>(xs: readonly T[]) => xs[Math.floor(next() * xs.length)],
  };
}

const person = (r: ReturnType<typeof random>) => ({ first: r.pick(FIRST), last: r.pick(LAST) });
const caller = (i: number) => `+1512556${String(i % 10000).padStart(4, '0')}`;

function directory(fx: Rec, n: number) {
  const have = fx.extensions.filter((e: Rec) => e.orgId === ORG).length;
  const r = random(1);
  for (let i = 0; i < n - have; i++) {
    const { first, last } = person(r);
    const extension = `3${String(i).padStart(5, '0')}`;
    // Now and then an entry without a name, shown as "Extension <number>".
    const named = i % 37 !== 36;
    fx.extensions.push({
      id: `ext_g${i}`,
      orgId: ORG,
      extension,
      ...(named ? { displayName: `${first} ${last}`, email: `${first}.${last}.${i}@acme.test`.toLowerCase() } : {}),
      userId: null,
      sipPassword: `sip-${extension}-dev`,
      voicemailPin: null,
      voicemailEnabled: true,
      recordEnabled: false,
      recordOnDemand: false,
    });
  }
}

function calls(fx: Rec, n: number) {
  const have = fx.cdrs.filter((c: Rec) => c.extensionId === EXTENSION).length;
  const r = random(2);
  for (let i = 0; i < n - have; i++) {
    const at = NEWEST - i * 7 * 60_000;
    const roll = r.int(10);
    const direction = roll < 4 ? 'inbound' : roll < 8 ? 'outbound' : roll < 9 ? 'internal' : null;
    const answered = r.int(4) > 0;
    const other = direction === 'internal' ? String(1002 + r.int(3)) : caller(i);
    const known = r.int(3) === 0;
    const { first, last } = person(r);
    fx.cdrs.push({
      id: `cdr_1001_g${i}`,
      extensionId: EXTENSION,
      orgId: ORG,
      callId: `${Math.floor(at / 1000)}.${i}`,
      direction,
      isInternal: direction === 'internal',
      billsec: answered ? 5 + r.int(900) : 0,
      callDate: iso(at),
      src: direction === 'outbound' ? '1001' : other,
      dst: direction === 'outbound' ? other : '1001',
      remoteParty: other,
      callType: 'voice',
      recordingPath: answered && i % 25 === 0 ? `recordings/cdr_1001_g${i}.wav` : null,
      sentimentLabel: null,
      metadata: !answered && direction === 'inbound' && r.int(4) === 0 ? { outcome: 'declined' } : {},
      ...(known ? { callerNameResolved: `${first} ${last}`, callerNameSource: 'cnam' } : {}),
      ...(direction !== 'internal' ? { callerGeo: { ...r.pick(CITIES), lineType: r.pick(LINE_TYPES) } } : {}),
    });
  }
}

function voicemail(fx: Rec, n: number) {
  const have = fx.voicemail.filter((v: Rec) => v.extensionId === EXTENSION).length;
  const r = random(3);
  for (let i = 0; i < n - have; i++) {
    const named = r.int(3) > 0;
    const { first, last } = person(r);
    const status = r.pick(['completed', 'completed', 'completed', 'failed', 'processing', 'skipped']);
    fx.voicemail.push({
      id: `vm_1001_g${i}`,
      extensionId: EXTENSION,
      isRead: i >= 20,
      callerName: named ? `${first} ${last}` : null,
      callerNumber: caller(i),
      durationSeconds: 3 + r.int(180),
      recordedAt: iso(NEWEST - i * 11 * 60_000),
      transcription: status === 'completed' ? r.pick(TRANSCRIPTS) : null,
      transcriptionStatus: status,
    });
  }
}

function faxes(fx: Rec, n: number) {
  const have = fx.faxes.filter((f: Rec) => f.orgId === ORG).length;
  const numbers = fx.faxNumbers.filter((x: Rec) => x.orgId === ORG).map((x: Rec) => x.number);
  const r = random(4);
  for (let i = 0; i < n - have; i++) {
    const inbound = r.int(2) === 0;
    const status = inbound ? r.pick(['received', 'received', 'received', 'partial']) : r.pick(['sent', 'sent', 'sent', 'failed']);
    const pages = 1 + r.int(12);
    const pagesSent = status === 'received' || status === 'sent' ? pages : Math.floor(pages / 2);
    const at = iso(NEWEST - i * 13 * 60_000);
    fx.faxes.push({
      id: `fax_g${i}`,
      orgId: ORG,
      direction: inbound ? 'inbound' : 'outbound',
      status,
      remoteNumber: `+1512557${String(i % 10000).padStart(4, '0')}`,
      localNumber: r.pick(numbers),
      fileName: inbound ? null : `document-${i}.pdf`,
      pages,
      pagesSent,
      createdAt: at,
      // The newest few inbound faxes are unread, as after a morning away.
      readAt: inbound && i < 60 ? null : at,
      errorMessage:
        status === 'failed' ? 'The receiving fax machine did not answer.' : status === 'partial' ? 'The sending machine hung up.' : null,
      documentKey: status === 'failed' ? null : `faxes/fax_g${i}.pdf`,
    });
  }
}

function followUps(fx: Rec, n: number) {
  const calls = fx.cdrs.filter((c: Rec) => c.extensionId === EXTENSION);
  const have = calls.reduce((k: number, c: Rec) => k + (fx.followUps[c.id] ?? []).filter((f: Rec) => !f.done).length, 0);
  const r = random(5);
  for (let i = 0; i < n - have; i++) {
    const call = calls[i % calls.length];
    (fx.followUps[call.id] ??= []).push({
      id: `fu_g${i}`,
      text: `${r.pick(FOLLOW_UPS)} (${i + 1})`,
      done: false,
      source: r.int(3) > 0 ? 'ai' : 'manual',
      dueAt: r.int(2) === 0 ? iso(NEWEST + (1 + r.int(14)) * 86_400_000) : null,
      confidence: Math.round(r.next() * 100) / 100,
    });
  }
}

function conversations(fx: Rec, n: number) {
  const acme = new Set(fx.contacts.filter((c: Rec) => c.orgId === ORG).map((c: Rec) => c.id));
  const extra = fx.extraConversations;
  const fixed = fx.conversations.filter((s: Rec) => acme.has(s.contactId)).length;
  if (extra.orgId === ORG) extra.count = Math.max(extra.count, n - fixed);
}

function messages(fx: Rec, n: number) {
  // Maria's conversation, the fixture's first, is the one with many messages already.
  const spec = fx.conversations[0];
  spec.messageCount = Math.max(spec.messageCount, n);
}

/** The base fixture (left unchanged) with the given sizes reached; a size below the base's count adds nothing. */
export function generateFixture(base: Rec, sizes: FixtureSizes): Rec {
  const fx = structuredClone(base);
  if (sizes.directory) directory(fx, sizes.directory);
  if (sizes.calls) calls(fx, sizes.calls);
  if (sizes.voicemail) voicemail(fx, sizes.voicemail);
  if (sizes.faxes) faxes(fx, sizes.faxes);
  if (sizes.followUps) followUps(fx, sizes.followUps);
  if (sizes.conversations) conversations(fx, sizes.conversations);
  if (sizes.messages) messages(fx, sizes.messages);
  return fx;
}
