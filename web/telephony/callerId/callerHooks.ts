// Hooks behind the in-call caller block: CRM enrichment, device contacts, the caller
// tiers and the call-context line.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';

import { peekBufferedCallByRemote } from '../../mobile/pushCalls';
import { recordSocketEvent, useSocket } from '../../session/SocketProvider';
import { formatPhone } from '../../ui/format';
import { describeCallContext } from '../callContext';
import type { CallContext } from '../types';
import { pickCallerInfo, type CallerInfo, type DeviceContactMatch } from './callerInfo';
import { DIRECTORY_QUEUES_KEY, DIRECTORY_STALE_MS, listQueues, useContactName, useOrgDirectory } from '../directory/directory';

export interface CallerEnrichment {
  callId: string;
  name?: string;
  company?: string;
  recordType?: string;
  photoUrl?: string;
  dealSummary?: string;
  accountUrl?: string;
  connectionId?: string;
  recordId?: string;
}

const ENRICHMENT_FIELDS = ['name', 'company', 'recordType', 'photoUrl', 'dealSummary', 'accountUrl', 'connectionId', 'recordId'] as const;

type Base = { callId?: string; name?: string; company?: string } | null;
type EnrichmentEvent = Partial<Record<(typeof ENRICHMENT_FIELDS)[number] | 'callId', unknown>>;

const text = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() ? v : undefined);

export function mergeEnrichment(base: Base, event: EnrichmentEvent | undefined): CallerEnrichment | undefined {
  if (!base && !event) return undefined;
  const callId = text(event?.callId) ?? text(base?.callId);
  if (!callId) return undefined;
  const out: CallerEnrichment = { callId };
  for (const f of ENRICHMENT_FIELDS) {
    const fromBase = f === 'name' || f === 'company' ? text(base?.[f]) : undefined;
    const value = text(event?.[f]) ?? fromBase;
    if (value) out[f] = value;
  }
  if (!out.name && !out.company && !out.photoUrl && !out.dealSummary) return undefined;
  return out;
}

function readBase(remote: string | null): Base {
  if (!remote) return null;
  const b = peekBufferedCallByRemote(remote) as unknown as { callId?: unknown; crmName?: unknown; crmCompany?: unknown } | null;
  if (!b) return null;
  return { callId: text(b.callId), name: text(b.crmName), company: text(b.crmCompany) };
}

export function useCallerEnrichment(remote: string | null): CallerEnrichment | undefined {
  const { socket } = useSocket();
  const [events, setEvents] = useState<Record<string, EnrichmentEvent>>({});
  const base = useMemo(() => readBase(remote), [remote]);
  useEffect(() => setEvents({}), [remote]);
  useEffect(() => {
    if (!socket) return undefined;
    const onEnriched = (e: unknown) => {
      recordSocketEvent('caller:enriched');
      const ev = e as EnrichmentEvent | null;
      const id = text(ev?.callId);
      if (ev && id) setEvents((prev) => ({ ...prev, [id]: ev }));
    };
    socket.on('caller:enriched', onEnriched);
    return () => {
      socket.off('caller:enriched', onEnriched);
    };
  }, [socket]);
  const baseId = base?.callId;
  return useMemo(() => (base ? mergeEnrichment(base, baseId ? events[baseId] : undefined) : undefined), [base, baseId, events]);
}

// The desktop web view never grants contacts access, so no device contact ever matches.
export function useDeviceContactsMatch(_number: string | null): {
  match: DeviceContactMatch | undefined;
  permissionStatus: 'denied';
} {
  return { match: undefined, permissionStatus: 'denied' };
}

export function useCallerInfo(o: { number: string | null; displayName: string | null; crmPayload?: CallerEnrichment }): CallerInfo {
  const { name: directoryName } = useContactName(o.number);
  const { match } = useDeviceContactsMatch(o.number);
  return pickCallerInfo({
    number: o.number,
    sipName: o.displayName,
    enrichment: o.crmPayload,
    directoryName,
    device: match,
    formatPhone,
  });
}

export function useCallContextLine(context: CallContext | null): string | null {
  const { data: extensions } = useOrgDirectory();
  const queueName = context?.context === 'queue' ? context.queue : undefined;
  const { data: queues } = useQuery({
    queryKey: DIRECTORY_QUEUES_KEY,
    queryFn: listQueues,
    enabled: !!queueName,
    staleTime: DIRECTORY_STALE_MS,
    retry: false,
  });
  return describeCallContext(context, {
    extensionName: (ext) => extensions?.find((e) => e.extension === ext)?.displayName,
    queueName: (q) => queues?.find((e) => e.name === q)?.displayName,
  });
}
