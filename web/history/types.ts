// Call records and the recording, insights and follow-up data the service sends about them.

export type CdrDirection = 'inbound' | 'outbound' | 'internal' | null;

export interface CallerGeoFacts {
  city?: unknown;
  rateCenter?: unknown;
  region?: unknown;
  lineType?: unknown;
}

export interface CdrMetadata {
  analyticsBlocked?: unknown;
  outcome?: unknown;
  [key: string]: unknown;
}

/** One call record as the service sends it; the front end never writes one. */
export interface CdrRecord {
  id: string;
  callId?: string;
  direction: CdrDirection | string;
  isInternal?: boolean;
  billsec?: number;
  callDate: string;
  src: string;
  dst: string;
  remoteParty?: string | null;
  callType?: string;
  recordingPath?: string | null;
  origCaller?: string;
  transferredByExtension?: string;
  transferredByName?: string;
  transferredTo?: string;
  callerNameResolved?: string;
  callerNameSource?: string;
  callerGeo?: CallerGeoFacts;
  sentimentLabel?: string | null;
  metadata?: CdrMetadata;
}

export interface CallHistoryResult {
  records: CdrRecord[];
  degraded: boolean;
}

export interface CallRecordResult {
  record: CdrRecord | null;
  degraded: boolean;
}

export type RecordingScope = 'master' | 'segments';

export interface RecordingAudio {
  url: string;
  scope: RecordingScope;
}

export interface TranscriptSegment {
  speaker: string;
  start: number;
  text: string;
}

export interface CallInsights {
  status: 'pending' | 'processing' | 'completed' | 'failed' | string;
  scope?: RecordingScope;
  coversWholeCall?: boolean;
  durationSeconds?: number;
  summary?: string;
  sentiment?: { label?: string };
  transcript?: { text?: string; segments?: TranscriptSegment[] };
}

export interface CallFollowUp {
  id: string;
  text: string;
  done: boolean;
  source?: string;
  dueAt?: string | null;
  confidence?: number;
}

export interface MyFollowUpRow {
  followUp: CallFollowUp;
  callUniqueid: string;
  callCaller: string | null;
  callCallee: string | null;
  callRecordedAt: string | null;
}
