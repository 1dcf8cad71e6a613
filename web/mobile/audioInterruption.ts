// Holding a call while another app takes the audio (a phone call from the carrier, an alarm) and
// resuming it when the audio comes back. Phone builds enable it; the desktop passes enabled false,
// so the hook does nothing there.
import { useCallback, useEffect, useRef } from 'react';

import { addBreadcrumb } from '../src/telemetry';

export const INTERRUPTION_HOLD_SETTLE_MS = 1_000;
export const HOLD_CONFIRM_TIMEOUT_MS = 10_000;
export const AUDIO_FOCUS_EVENT = 'onAudioFocusChange';
export const IOS_AUDIO_INTERRUPTION_EVENT = 'AudioSessionInterruption';

export type FocusChange = 'loss' | 'loss-transient' | 'gain' | 'ignore';

export function classifyAudioFocus(event: unknown): FocusChange {
  if (!event || typeof event !== 'object') return 'ignore';
  const { eventCode, eventText } = event as { eventCode?: unknown; eventText?: unknown };
  if (typeof eventCode === 'number') {
    if (eventCode === -1) return 'loss';
    if (eventCode === -2) return 'loss-transient';
    return eventCode >= 1 && eventCode <= 4 ? 'gain' : 'ignore';
  }
  if (eventText === 'AUDIOFOCUS_LOSS') return 'loss';
  if (eventText === 'AUDIOFOCUS_LOSS_TRANSIENT') return 'loss-transient';
  return typeof eventText === 'string' && eventText.startsWith('AUDIOFOCUS_GAIN') ? 'gain' : 'ignore';
}

export function classifyIOSInterruption(event: unknown): Exclude<FocusChange, 'loss'> {
  if (!event || typeof event !== 'object') return 'ignore';
  const { type, reason } = event as { type?: unknown; reason?: unknown };
  if (type === 'began') return reason === undefined || reason === null || reason === 'default' ? 'loss-transient' : 'ignore';
  return type === 'ended' ? 'gain' : 'ignore';
}

export const hasNativeIOSAudioInterruption = (): boolean => false;

/** No native audio session here: nothing is subscribed and the answer does nothing. */
export const subscribeIOSAudioInterruption =
  (_listener: (event: unknown) => void): (() => void) =>
  () =>
    undefined;

export interface InterruptionHoldInput {
  enabled: boolean;
  inCall: boolean;
  established: boolean;
  isOnHold: boolean;
  isEligible: () => boolean;
  setHold: (hold: boolean) => void;
}

type HoldState = 'none' | 'holding' | 'held';

/**
 * Drives the hold from focus changes. Answers the focus handler that a phone build's audio-focus
 * subscription calls; with enabled false every change is ignored.
 */
export function useAudioInterruptionHold(input: InterruptionHoldInput): (change: FocusChange) => void {
  const latest = useRef(input);
  latest.current = input;
  const loss = useRef<'loss-transient' | null>(null);
  const state = useRef<HoldState>('none');
  const resumeDue = useRef(false);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);
  const confirm = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clear = (t: typeof settle) => {
    if (t.current) clearTimeout(t.current);
    t.current = null;
  };

  const resume = useCallback(() => {
    const now = latest.current;
    if (state.current === 'held' && now.established && now.isOnHold) {
      state.current = 'none';
      addBreadcrumb('sip', 'audio focus regained — resuming held call');
      now.setHold(false);
    }
  }, []);

  const startSettle = useCallback(() => {
    if (settle.current) return;
    settle.current = setTimeout(() => {
      settle.current = null;
      const now = latest.current;
      if (!loss.current || state.current !== 'none' || !now.enabled || !now.established || now.isOnHold || !now.isEligible()) return;
      state.current = 'holding';
      resumeDue.current = false;
      addBreadcrumb('sip', 'audio focus lost — holding call');
      clear(confirm);
      confirm.current = setTimeout(() => {
        confirm.current = null;
        if (state.current === 'holding') state.current = 'none';
      }, HOLD_CONFIRM_TIMEOUT_MS);
      now.setHold(true);
    }, INTERRUPTION_HOLD_SETTLE_MS);
  }, []);

  const onFocusChange = useCallback(
    (change: FocusChange) => {
      if (!latest.current.enabled) return;
      if (change === 'loss') {
        addBreadcrumb('sip', 'audio focus lost permanently — ignored, call not held');
      } else if (change === 'loss-transient') {
        loss.current = 'loss-transient';
        startSettle();
      } else if (change === 'gain') {
        const wasTransient = loss.current === 'loss-transient';
        loss.current = null;
        clear(settle);
        if (!wasTransient) return;
        if (state.current === 'holding') resumeDue.current = true;
        else resume();
      }
    },
    [resume, startSettle],
  );

  const { enabled, inCall, established, isOnHold } = input;

  useEffect(() => {
    if (enabled && established && loss.current) startSettle();
  }, [enabled, established, startSettle]);

  useEffect(() => {
    if (isOnHold && state.current === 'holding') {
      state.current = 'held';
      clear(confirm);
      if (resumeDue.current) {
        resumeDue.current = false;
        resume();
      }
    } else if (!isOnHold && state.current === 'held') {
      state.current = 'none';
      loss.current = null;
    }
  }, [isOnHold, resume]);

  useEffect(() => {
    if (inCall) return;
    loss.current = null;
    state.current = 'none';
    resumeDue.current = false;
    clear(settle);
    clear(confirm);
  }, [inCall]);

  useEffect(() => () => clear(confirm), []);

  return onFocusChange;
}
