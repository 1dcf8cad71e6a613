// Recording on demand: whether the user's extension may start and stop recording during a call, and the
// toggle that asks the service to do so for the active call.
import { useQuery } from '@tanstack/react-query';
import { useCallback, useRef, useState } from 'react';

import { orgIdOf } from '../../session/accountScope';
import { useAuth } from '../../session/AuthProvider';
import { request } from '../../session/request';
import { useSip } from '../SipProvider';

export interface ExtensionRecordingFlags {
  canRecordOnDemand?: boolean;
  userFeatures?: { recordEnabled?: boolean; recordOnDemand?: boolean };
}

export const RECORDING_FLAGS_STALE_MS = 300000;

export function canRecordFrom(ext: ExtensionRecordingFlags | null | undefined): boolean {
  if (typeof ext?.canRecordOnDemand === 'boolean') return ext.canRecordOnDemand;
  return ext?.userFeatures?.recordEnabled === true && ext?.userFeatures?.recordOnDemand === true;
}

export function useCanRecordOnDemand(): { canRecord: boolean; isLoading: boolean } {
  const auth = useAuth() as unknown as { user: { organizationId?: unknown } | null; isAuthenticated: boolean };
  const orgId = orgIdOf(auth.user);
  const q = useQuery({
    queryKey: ['my-extension-recording-flags', orgId ?? null],
    queryFn: async () =>
      (
        (await request<{ data?: ExtensionRecordingFlags }>('/v2/portal/vorn/my/extension', { method: 'GET' })) as {
          data?: ExtensionRecordingFlags;
        }
      )?.data ?? null,
    enabled: !!auth.isAuthenticated,
    staleTime: RECORDING_FLAGS_STALE_MS,
    retry: false,
  });
  return { canRecord: canRecordFrom(q.data), isLoading: q.isLoading };
}

interface RecordingState {
  key: string | null;
  isRecording: boolean;
  error: string | null;
}

/** The recording flag of one call (the active call unless a key is given); a call change starts afresh. */
export function useRecordingToggle(callKey?: string | null) {
  const { getCallSessionIds } = useSip();
  const key = callKey ?? getCallSessionIds().active;
  const keyRef = useRef(key);
  keyRef.current = key;
  const busyRef = useRef<string | null>(null);
  const [state, setState] = useState<RecordingState>({ key: null, isRecording: false, error: null });
  const [busyKey, setBusyKey] = useState<string | null>(null);

  const toggle = useCallback(async () => {
    const k = keyRef.current;
    if (!k || busyRef.current === k) return;
    busyRef.current = k;
    setBusyKey(k);
    const wasRecording = state.key === k && state.isRecording;
    setState({ key: k, isRecording: wasRecording, error: null });
    try {
      const answer = await request<{ data?: { recording?: boolean } }>('/v2/portal/vorn/my/calls/recording', {
        method: 'POST',
        body: { action: wasRecording ? 'stop' : 'start' },
      });
      if (keyRef.current === k)
        setState({ key: k, isRecording: (answer as { data?: { recording?: boolean } })?.data?.recording === true, error: null });
    } catch (e) {
      const message = e instanceof Error && e.message ? e.message : 'Could not change recording';
      if (keyRef.current === k) setState({ key: k, isRecording: wasRecording, error: message });
    } finally {
      if (busyRef.current === k) {
        busyRef.current = null;
        setBusyKey(null);
      }
    }
  }, [state]);

  const mine = state.key === key;
  return { isRecording: mine && state.isRecording, isBusy: !!key && busyKey === key, error: mine ? state.error : null, toggle };
}
