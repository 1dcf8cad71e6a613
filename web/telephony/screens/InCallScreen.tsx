// The full-screen "/in-call" route: who is on the line, the call's state and controls,
// answer/end, the waiting-call banner and held-call pill; it leaves by itself when the call is over.
import { router, useNavigationContainerRef } from 'expo-router';
import { Headphones, Mic, MicOff, Pause, Phone, PhoneForwarded, Volume2, Bluetooth, Circle, Smartphone } from 'lucide-react-native';
import React, { useCallback, useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Linking, Pressable, StyleSheet, View } from 'react-native';
// the back control's glyph
import { ChevronDown } from 'lucide-react-native';

import { BottomSheet, Avatar } from '../../ui/kit';
import { confirmAlert, infoAlert } from '../../ui/alerts';
import { callEndedExit, type NavState } from '../../ui/frame/callSurface';
import { OfflineBanner } from '../../ui/OfflineBanner';
import { PoliteAnnouncement } from '../../ui/PoliteAnnouncement';
import { TabletColumn } from '../../ui/TabletColumn';
import { formatPhone } from '../../ui/format';
import { onWhite } from '../../ui/ink';
import { openAppSettings, useHaptic } from '../../ui/hooks';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, product, spacing, typography } from '../../ui/tokens';
import { INBOUND_RING_BLOCKED_COPY, useInboundRingBlocked } from '../media/callAudio';
import { usePreInviteEnded } from '../calls/wake/preInvite';
import { callPhaseAnnouncement } from '../spokenPhrases';
import { useSip } from '../SipProvider';
import { report } from '../diagnostics/telemetry';
import { formatCallerLocation } from '../callerId/areaCodes';
import { CrmActivityPanel } from './parts/CrmActivityPanel';
import { safeCrmAccountUrl } from '../crm/crm';
import { useCanRecordOnDemand, useRecordingToggle } from '../calls/recording';
import { callerInitial } from '../callerId/callerInfo';
import { useCallContextLine, useCallerEnrichment, useCallerInfo } from '../callerId/callerHooks';
import { inCallActivitySeen, inCallStateLine, pendingCallerLabel, shouldDismissInCall } from './parts/callRules';
import { DialpadScreen } from './DialpadScreen';
import { DialpadIcon } from './parts/DialpadIcon';
import { useCallControlFeedback } from './parts/useCallControlFeedback';
import { useBackKeys } from './parts/useBackKeys';
import { useCallTimer } from './parts/useCallTimer';
import { useDialpadKeyboard } from './parts/useDialpadKeyboard';

export type AudioRoute = 'earpiece' | 'speaker' | 'bluetooth' | 'headset';
export const AUDIO_ROUTE_LABELS: Record<AudioRoute, string> = {
  earpiece: 'Earpiece',
  speaker: 'Speaker',
  bluetooth: 'Bluetooth',
  headset: 'Headphones',
};
const DEFAULT_ROUTES: AudioRoute[] = ['earpiece', 'speaker'];
const RECORD_NOT_ENABLED_HINT = "On-demand recording isn't enabled for your extension. Ask your administrator.";

export function isMicrophoneAnswerFailure(error: unknown): boolean {
  const e = error as { name?: unknown; message?: unknown } | null;
  const name = typeof e?.name === 'string' ? e.name : '';
  const message = typeof e?.message === 'string' ? e.message : '';
  return name === 'NotAllowedError' || name === 'SecurityError' || /permission|denied/i.test(message);
}

interface NavigationLike {
  isReady: () => boolean;
  getRootState: () => unknown;
  dispatch: (action: object) => void;
}

// Leaves the call routes: pops them when something sits below, else goes to the tabs.
export function leaveCallSurface(nav: NavigationLike | null | undefined): void {
  try {
    const state = nav?.isReady() ? (nav.getRootState() as NavState) : null;
    const exit = callEndedExit(state);
    if (exit?.kind === 'pop') {
      nav!.dispatch({ type: 'POP', payload: { count: exit.count }, target: exit.targetKey });
    } else if (exit?.kind === 'tabs') {
      if (router.canDismiss()) router.dismissAll();
      router.replace('/(tabs)');
    } else if (router.canGoBack()) {
      router.back();
    } else {
      router.replace('/(tabs)');
    }
  } catch {
    router.replace('/(tabs)');
  }
}

function EndGlyph({ size = 30 }: { size?: number }) {
  return <Phone size={size} color="#FFFFFF" fill="#FFFFFF" style={{ transform: [{ rotate: '135deg' }] }} />;
}

interface TileProps {
  label: string;
  icon: React.ReactNode;
  active?: boolean;
  activeColor: string;
  disabled?: boolean;
  busy?: boolean;
  accessibilityLabel: string;
  onPress: () => void;
  testID: string;
}

function ControlTile({ label, icon, active, activeColor, disabled, busy, accessibilityLabel, onPress, testID }: TileProps) {
  const c = useColors();
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={accessibilityLabel}
      aria-pressed={active === undefined ? undefined : !!active}
      aria-busy={!!busy}
      aria-disabled={!!disabled}
      disabled={disabled}
      onPress={onPress}
      style={[styles.tile, disabled ? { opacity: 0.4 } : null]}
    >
      <View style={[styles.bubble, { backgroundColor: active ? `${activeColor}33` : c.bg.elevated }]}>{icon}</View>
      <Text numberOfLines={1} size={typography.size.xs} color={active ? activeColor : c.text.body}>
        {label}
      </Text>
    </Pressable>
  );
}

export function InCallScreen() {
  const c = useColors();
  const haptic = useHaptic();
  const nav = useNavigationContainerRef();
  const sip = useSip();
  const {
    callState,
    remoteParty,
    remoteNumber,
    callContext,
    isMuted,
    isSpeaker,
    isOnHold,
    isHoldChanging,
    direction,
    pendingCall,
    hasHeldCall,
    heldRemoteParty,
    callStartedAt,
  } = sip;
  const sounds = useCallControlFeedback();
  const ringBlocked = useInboundRingBlocked();
  const enrichment = useCallerEnrichment(remoteNumber);
  const caller = useCallerInfo({ number: remoteNumber, displayName: remoteParty, crmPayload: enrichment });
  const contextLine = useCallContextLine(callContext);
  const location = formatCallerLocation(remoteNumber);
  // the length of the call in front, also when a swap or a promotion brought an older call back
  const timer = useCallTimer(callState === 'established', { startedAt: callStartedAt });

  const [keypadOpen, setKeypadOpen] = useState(false);
  const [sentDigits, setSentDigits] = useState('');
  const [pickerOpen, setPickerOpen] = useState(false);
  const [route, setRoute] = useState<AudioRoute>('earpiece');
  const [routes, setRoutes] = useState<AudioRoute[]>(DEFAULT_ROUTES);
  const [recordHint, setRecordHint] = useState<string | null>(null);
  const { canRecord } = useCanRecordOnDemand();
  const recording = useRecordingToggle();
  const crmUrl = caller.source === 'crm' ? safeCrmAccountUrl(enrichment?.accountUrl) : undefined;
  const activitySeen = useRef(false);
  // router.push has no guard of its own: a double press would stack two transfer screens.
  const transferOpening = useRef(false);
  const left = useRef(false);

  const hasPending = !!pendingCall;
  const established = callState === 'established';
  const inboundRinging = callState === 'ringing' && direction === 'inbound';

  const leave = useCallback(() => {
    if (left.current) return;
    left.current = true;
    leaveCallSurface(nav as unknown as NavigationLike);
  }, [nav]);

  useEffect(() => {
    if (inCallActivitySeen(callState, hasPending)) activitySeen.current = true;
    if (shouldDismissInCall(callState, hasPending, activitySeen.current)) leave();
  }, [callState, hasPending, leave]);
  usePreInviteEnded(leave);

  useEffect(() => {
    if (callState !== 'idle') return;
    setRoute('earpiece');
    setRoutes(DEFAULT_ROUTES);
    setKeypadOpen(false);
    setSentDigits('');
  }, [callState]);

  // The audio-output tile only labels the route on the desktop; it follows the speaker flag.
  useEffect(() => {
    if (established) setRoute(isSpeaker ? 'speaker' : 'earpiece');
  }, [established, isSpeaker]);

  useEffect(() => {
    if (!established) setKeypadOpen(false);
  }, [established]);

  // phase changes are spoken through a polite live region (see PoliteAnnouncement)
  const [announcement, setAnnouncement] = useState<string | null>(null);
  useEffect(() => {
    const text = callPhaseAnnouncement(callState, isOnHold);
    if (text) setAnnouncement(text);
  }, [callState, isOnHold]);

  const endCall = useCallback(() => {
    haptic.callControl('heavy');
    sounds.playHangup();
    sip.hangup();
  }, [haptic, sounds, sip]);

  const answerCall = useCallback(async () => {
    haptic.callControl('medium');
    sounds.playAnswer();
    try {
      await sip.answer();
    } catch (error) {
      if (isMicrophoneAnswerFailure(error)) {
        confirmAlert({
          title: 'Microphone Required',
          message: 'Enable microphone access in Settings to answer calls.',
          confirmText: 'Open Settings',
          onConfirm: () => void openAppSettings(),
        });
        return;
      }
      const e = error as { name?: unknown; message?: unknown } | null;
      const message = typeof e?.message === 'string' ? e.message : '';
      report(error, {
        tags: { sipPhase: 'answer', feature: 'in-call-answer' },
        extra: { name: typeof e?.name === 'string' ? e.name : undefined, message },
      });
      infoAlert('Could not answer', message || 'Audio setup failed. Try again.');
    }
  }, [haptic, sounds, sip]);

  const sendKey = useCallback(
    (k: string) => {
      sip.sendDtmf(k);
      setSentDigits((d) => d + k);
    },
    [sip],
  );
  const closeKeypad = useCallback(() => {
    setKeypadOpen(false);
    setSentDigits('');
  }, []);
  // Enter is swallowed on the in-call keypad so it can never reach the end button.
  useDialpadKeyboard({ onDigit: sendKey, onSubmit: () => undefined, enabled: keypadOpen && established });

  // Back to the app during a call, the banner leading back here. Only for a call that is up: a ringing
  // or waiting call brings this screen straight back.
  const canLeave = established && !hasPending;
  const goBack = useCallback(() => {
    if (keypadOpen) closeKeypad();
    else leaveCallSurface(nav as unknown as NavigationLike);
  }, [keypadOpen, closeKeypad, nav]);
  useBackKeys(goBack, canLeave && !pickerOpen);

  const stateLine = inCallStateLine(callState, isOnHold, timer);
  const showNumber = caller.source !== 'unknown' && !!caller.number;

  // a call it has seen is over (a ringing call cancelled by the caller): nothing of it stays on
  // screen, no nameless party and no hang-up, while the route goes away
  if (shouldDismissInCall(callState, hasPending, activitySeen.current)) {
    return <View testID="in-call-over" style={[styles.root, { backgroundColor: c.bg.page }]} />;
  }

  return (
    <TabletColumn>
      <View style={[styles.root, { backgroundColor: c.bg.page }]}>
        <OfflineBanner />
        {canLeave ? (
          <Pressable
            testID="in-call-back"
            accessibilityRole="button"
            accessibilityLabel="Back"
            aria-keyshortcuts="Escape Alt+ArrowLeft"
            onPress={() => leaveCallSurface(nav as unknown as NavigationLike)}
            style={styles.back}
          >
            <ChevronDown size={26} color={c.text.primary} />
          </Pressable>
        ) : null}
        {pendingCall ? (
          <View testID="waiting-call-banner" style={[styles.waiting, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
            <Text
              semibold
              numberOfLines={2}
              color={c.text.primary}
            >{`Incoming: ${pendingCallerLabel(pendingCall.from, formatPhone)}`}</Text>
            <View style={styles.waitingButtons}>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel="Decline incoming call"
                onPress={() => {
                  haptic.callControl('light');
                  sip.declinePending();
                }}
                style={[styles.waitingButton, { backgroundColor: onWhite(c.semantic.error) }]}
              >
                <Text semibold color="#FFFFFF">
                  Decline
                </Text>
              </Pressable>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel="End current call and answer incoming"
                onPress={() => {
                  haptic.callControl('light');
                  void sip.acceptPendingEndActive();
                }}
                style={[styles.waitingButton, { borderWidth: 1, borderColor: c.border.input }]}
              >
                <Text semibold color={c.text.primary}>
                  {'End & Answer'}
                </Text>
              </Pressable>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel="Hold current call and answer incoming"
                onPress={() => {
                  haptic.callControl('medium');
                  void sip.acceptPendingHoldActive();
                }}
                style={[styles.waitingButton, { backgroundColor: onWhite(c.semantic.success) }]}
              >
                <Text semibold color="#FFFFFF">
                  {'Hold & Answer'}
                </Text>
              </Pressable>
            </View>
          </View>
        ) : null}
        {hasHeldCall ? (
          <Pressable
            testID="held-call-pill"
            accessibilityRole="button"
            accessibilityLabel={`On hold: ${heldRemoteParty ? formatPhone(heldRemoteParty) : 'Unknown'}. Tap to swap calls.`}
            disabled={isHoldChanging}
            onPress={() => {
              haptic.callControl('medium');
              void sip.swapCalls();
            }}
            style={[styles.heldPill, { backgroundColor: c.bg.elevated }]}
          >
            <Pause size={14} color={c.semantic.warning} />
            <Text size={typography.size.sm} color={c.text.primary}>
              {`On hold: ${heldRemoteParty ? formatPhone(heldRemoteParty) : 'Unknown'}`}
            </Text>
            <Text size={typography.size.sm} semibold color={product.vorn}>
              Swap
            </Text>
          </Pressable>
        ) : null}

        <View style={styles.caller}>
          <PoliteAnnouncement text={announcement} testID="in-call-announcement" />
          <Avatar
            size={96}
            bg={product.vorn}
            initials={callerInitial(caller.displayName)}
            imageUrl={caller.photoUrl}
            accessibilityLabel={caller.photoUrl ? (caller.displayName ? `Photo of ${caller.displayName}` : 'Caller photo') : undefined}
          />
          <Text testID="in-call-name" numberOfLines={1} size={typography.size['2xl']} semibold color={c.text.primary}>
            {caller.displayName}
          </Text>
          {caller.company ? (
            <Text variant="helper" numberOfLines={1}>
              {caller.company}
            </Text>
          ) : null}
          {showNumber ? (
            <Text testID="in-call-number" color={c.text.body}>
              {formatPhone(caller.number!)}
            </Text>
          ) : null}
          {contextLine ? (
            inboundRinging ? (
              <Text testID="in-call-context" variant="helper">
                {contextLine}
              </Text>
            ) : (
              <View style={[styles.contextPill, { borderColor: c.border.input }]}>
                <Text testID="in-call-context" size={typography.size.xs} color={c.text.helper}>
                  {contextLine}
                </Text>
              </View>
            )
          ) : null}
          {location ? (
            <Text testID="in-call-location" variant="helper">
              {location}
            </Text>
          ) : null}
          {caller.source === 'crm' ? (
            <>
              {enrichment?.dealSummary ? (
                <Text numberOfLines={2} variant="helper" style={{ textAlign: 'center' }}>
                  {enrichment.dealSummary}
                </Text>
              ) : null}
              {crmUrl ? (
                <Pressable
                  accessibilityRole="link"
                  accessibilityLabel="Open CRM record"
                  onPress={() => {
                    haptic.callControl('light');
                    Linking.openURL(crmUrl).catch((e) => report(e, { tags: { feature: 'in-call-crm-link' } }));
                  }}
                  style={[styles.contextPill, { borderColor: c.border.input }]}
                >
                  <Text size={typography.size.sm} color={product.vorn}>
                    Open in CRM
                  </Text>
                </Pressable>
              ) : null}
              <Text size={typography.size.xs} color={c.text.helper}>
                {enrichment?.recordType ? `CRM \u00b7 ${enrichment.recordType}` : 'CRM'}
              </Text>
            </>
          ) : caller.source === 'device' ? (
            <Text size={typography.size.xs} color={c.text.helper}>
              Contacts
            </Text>
          ) : null}
          <Text testID="in-call-state" color={c.text.helper} style={{ marginTop: spacing.sm }}>
            {stateLine}
          </Text>
          {inboundRinging && ringBlocked ? (
            <Text accessibilityRole="alert" variant="helper" color={c.semantic.warning} style={{ textAlign: 'center' }}>
              {INBOUND_RING_BLOCKED_COPY}
            </Text>
          ) : null}
        </View>

        {established && keypadOpen ? (
          <DialpadScreen
            digits={sentDigits}
            onDigit={sendKey}
            showLetters
            size="md"
            onClose={closeKeypad}
            action={{
              icon: <EndGlyph />,
              backgroundColor: c.semantic.error,
              onPress: endCall,
              accessibilityLabel: 'End call',
            }}
          />
        ) : (
          <View style={styles.lower}>
            {established && caller.source === 'crm' ? <CrmActivityPanel payload={enrichment} /> : null}
            {established ? (
              <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
                <View style={styles.tileRow}>
                  <ControlTile
                    testID="tile-mute"
                    label={isMuted ? 'Unmute' : 'Mute'}
                    icon={isMuted ? <MicOff size={22} color={brand.coral} /> : <Mic size={22} color={c.text.primary} />}
                    active={isMuted}
                    activeColor={brand.coral}
                    accessibilityLabel="Mute microphone"
                    onPress={() => {
                      haptic.callControl('light');
                      sip.toggleMute();
                    }}
                  />
                  <ControlTile
                    testID="tile-audio"
                    label={AUDIO_ROUTE_LABELS[route]}
                    icon={<Volume2 size={22} color={route === 'speaker' || route === 'bluetooth' ? product.vorn : c.text.primary} />}
                    active={route === 'speaker' || route === 'bluetooth'}
                    activeColor={product.vorn}
                    accessibilityLabel={`Audio output: ${AUDIO_ROUTE_LABELS[route]}, tap to change`}
                    onPress={() => {
                      haptic.callControl('light');
                      setPickerOpen(true);
                    }}
                  />
                  <ControlTile
                    testID="tile-keypad"
                    label="Keypad"
                    icon={<DialpadIcon color={c.text.primary} />}
                    active={keypadOpen}
                    activeColor={product.vorn}
                    accessibilityLabel="Open keypad"
                    onPress={() => {
                      haptic.callControl('light');
                      setKeypadOpen(true);
                    }}
                  />
                </View>
                <View style={[styles.hairline, { backgroundColor: c.border.default }]} />
                <View style={styles.tileRow}>
                  <ControlTile
                    testID="tile-hold"
                    label={isOnHold ? 'Resume' : 'Hold'}
                    icon={<Pause size={22} color={isOnHold ? c.semantic.warning : c.text.primary} />}
                    active={isOnHold}
                    activeColor={c.semantic.warning}
                    disabled={isHoldChanging}
                    busy={isHoldChanging}
                    accessibilityLabel="Hold call"
                    onPress={() => {
                      haptic.callControl('light');
                      void sip.toggleHold();
                    }}
                  />
                  <ControlTile
                    testID="tile-transfer"
                    label="Transfer"
                    icon={<PhoneForwarded size={22} color={c.text.primary} />}
                    activeColor={product.vorn}
                    accessibilityLabel="Transfer call"
                    onPress={() => {
                      if (transferOpening.current) return;
                      transferOpening.current = true;
                      setTimeout(() => (transferOpening.current = false), 1000);
                      haptic.callControl('light');
                      router.push('/transfer');
                    }}
                  />
                  <ControlTile
                    testID="tile-record"
                    label={recording.isRecording ? 'Recording' : 'Record'}
                    icon={
                      <Circle
                        size={22}
                        color={recording.isRecording ? brand.coral : c.text.primary}
                        fill={recording.isRecording ? brand.coral : 'transparent'}
                      />
                    }
                    active={recording.isRecording}
                    activeColor={brand.coral}
                    disabled={recording.isBusy}
                    busy={recording.isBusy}
                    accessibilityLabel={canRecord ? 'Record this call' : 'Record call \u2014 not enabled for your extension'}
                    onPress={() => {
                      haptic.callControl('light');
                      if (canRecord) void recording.toggle();
                      else setRecordHint(RECORD_NOT_ENABLED_HINT);
                    }}
                  />
                </View>
                {recordHint || recording.error ? (
                  <Text
                    accessibilityRole="alert"
                    aria-live="polite"
                    numberOfLines={2}
                    variant="helper"
                    style={{ textAlign: 'center', marginTop: spacing.sm }}
                  >
                    {recording.error ?? recordHint}
                  </Text>
                ) : null}
              </View>
            ) : null}
            {/* The end button stands in the middle in every state: it must not move from under a mouse
                that heads for it right after Answer. */}
            <View style={styles.buttons}>
              {inboundRinging ? (
                <Pressable
                  testID="in-call-answer"
                  accessibilityRole="button"
                  accessibilityLabel="Answer call"
                  onPress={() => void answerCall()}
                  style={[styles.round, { backgroundColor: onWhite(c.semantic.success, { icon: true }) }]}
                >
                  <Phone size={30} color="#FFFFFF" fill="#FFFFFF" />
                </Pressable>
              ) : null}
              <Pressable
                testID="in-call-end"
                accessibilityRole="button"
                accessibilityLabel={inboundRinging ? 'Decline call' : 'End call'}
                onPress={endCall}
                style={[styles.round, { backgroundColor: c.semantic.error }]}
              >
                <EndGlyph />
              </Pressable>
              {inboundRinging ? <View aria-hidden style={styles.round} /> : null}
            </View>
          </View>
        )}

        {callState === 'terminating' ? (
          <View accessible accessibilityLabel="Ending call" accessibilityViewIsModal aria-modal style={styles.overlay}>
            <ActivityIndicator color="#FFFFFF" size="large" />
            <Text color="#FFFFFF" style={{ marginTop: spacing.md }}>
              {'Ending call\u2026'}
            </Text>
          </View>
        ) : null}

        <BottomSheet visible={pickerOpen} onClose={() => setPickerOpen(false)} title="Audio Output" closeLabel="Close audio output picker">
          <View accessibilityRole="radiogroup">
            {routes.map((r) => {
              const Icon = r === 'speaker' ? Volume2 : r === 'bluetooth' ? Bluetooth : r === 'headset' ? Headphones : Smartphone;
              return (
                <Pressable
                  key={r}
                  accessibilityRole="radio"
                  aria-checked={r === route}
                  onPress={() => {
                    haptic.callControl('light');
                    setPickerOpen(false);
                    setRoute(r);
                  }}
                  style={styles.routeRow}
                >
                  <Icon size={20} color={c.text.primary} />
                  <Text style={{ flex: 1 }} color={c.text.primary}>
                    {AUDIO_ROUTE_LABELS[r]}
                  </Text>
                  {r === route ? <Text color={brand.coral}>{'\u2713'}</Text> : null}
                </Pressable>
              );
            })}
          </View>
        </BottomSheet>
      </View>
    </TabletColumn>
  );
}

const styles = StyleSheet.create({
  root: { flex: 1 },
  back: {
    position: 'absolute',
    top: spacing.sm,
    left: spacing.sm,
    width: 44,
    height: 44,
    alignItems: 'center',
    justifyContent: 'center',
    zIndex: 1,
  },
  waiting: { margin: spacing.lg, padding: spacing.md, borderRadius: 12, borderWidth: 1, gap: spacing.sm },
  waitingButtons: { flexDirection: 'row', gap: spacing.sm },
  waitingButton: { flex: 1, minHeight: 44, borderRadius: 10, alignItems: 'center', justifyContent: 'center', paddingHorizontal: 6 },
  heldPill: {
    alignSelf: 'center',
    flexDirection: 'row',
    alignItems: 'center',
    gap: 8,
    paddingHorizontal: 14,
    paddingVertical: 8,
    borderRadius: 999,
    marginTop: spacing.sm,
  },
  caller: { alignItems: 'center', paddingHorizontal: spacing.xl, paddingTop: spacing['3xl'], gap: 4 },
  contextPill: { borderWidth: 1, borderRadius: 999, paddingHorizontal: 10, paddingVertical: 3, marginTop: 4 },
  lower: { flex: 1, justifyContent: 'flex-end', paddingBottom: spacing['3xl'], gap: spacing['2xl'] },
  card: { marginHorizontal: spacing.lg, borderRadius: 16, borderWidth: 1, paddingVertical: spacing.md },
  tileRow: { flexDirection: 'row', justifyContent: 'space-around', paddingVertical: spacing.sm },
  hairline: { height: StyleSheet.hairlineWidth, marginHorizontal: spacing.lg },
  tile: { alignItems: 'center', gap: 6, width: 88 },
  bubble: { width: 48, height: 48, borderRadius: 24, alignItems: 'center', justifyContent: 'center' },
  buttons: { flexDirection: 'row', justifyContent: 'center', gap: spacing['3xl'] },
  round: { width: 72, height: 72, borderRadius: 36, alignItems: 'center', justifyContent: 'center' },
  overlay: { ...StyleSheet.absoluteFillObject, backgroundColor: 'rgba(0,0,0,0.5)', alignItems: 'center', justifyContent: 'center' },
  routeRow: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingVertical: 14 },
});
