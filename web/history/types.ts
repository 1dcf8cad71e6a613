// The call record as the service sends it; the front end never writes one.
export interface CdrCallerGeo {
  city?: string | null;
  rateCenter?: string | null;
  region?: string | null;
  lineType?: string | null;
}

export interface CdrRecord {
  id: string;
  callId?: string;
  direction: 'inbound' | 'outbound' | 'internal' | null | (string & {});
  isInternal?: boolean;
  billsec?: number;
  callDate: string;
  src?: string;
  dst?: string;
  remoteParty?: string | null;
  callType?: string;
  recordingPath?: string | null;
  origCaller?: string;
  transferredByExtension?: string;
  transferredByName?: string;
  transferredTo?: string;
  callerNameResolved?: string;
  callerNameSource?: string;
  callerGeo?: CdrCallerGeo | null;
  sentimentLabel?: string | null;
  metadata?: { analyticsBlocked?: boolean; outcome?: string; [key: string]: unknown } | null;
}

/** The history list: newest first; `degraded` when the service answered from its own cache. */
export interface RecentCallsResult {
  records: CdrRecord[];
  degraded: boolean;
}
