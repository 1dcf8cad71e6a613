// The "/transfer" route: holds the caller while the user hands the call to a typed number or a directory
// extension, at once (blind) or after talking to the target first (attended). Leaving by any path
// releases the hold or ends the consult, once.
import { router } from 'expo-router';
import { Delete, Phone, X } from 'lucide-react-native';
import React, { useCallback, useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, TextInput, View } from 'react-native';

import { infoAlert } from '../../ui/alerts';
import { onWhite, textOnFill, useInk } from '../../ui/ink';
import { isCallEpisodeOver } from '../../ui/frame/callSurface';
import { TabletColumn } from '../../ui/TabletColumn';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, spacing, typography } from '../../ui/tokens';
import { useSip } from '../SipProvider';
import { zeroBecomesPlus } from './parts/callRules';
import { Dialpad } from './parts/Dialpad';
import { useOrgDirectory, type DirectoryExtension } from '../directory/directory';
import { useDialpadKeyboard } from './parts/useDialpadKeyboard';

type Mode = 'blind' | 'attended';
type Tab = 'dialpad' | 'directory';

export const digitCount = (t: string) => t.replace(/\D/g, '').length;

export function filterDirectory(entries: readonly DirectoryExtension[], search: string): DirectoryExtension[] {
  if (!search.trim()) return [...entries];
  const q = search.toLowerCase();
  return entries.filter(
    (e) => e.extension.includes(q) || (e.displayName ?? '').toLowerCase().includes(q) || (e.email ?? '').toLowerCase().includes(q),
  );
}

// A route remount creates a new screen; the old one's release must see that it was replaced.
let mountGeneration = 0;

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

export function TransferScreen() {
  const c = useColors();
  // the product colour as text, and as a fill under white, shaded to read in this appearance
  const ink = useInk();
  const vornFill = onWhite(product.vorn);
  const sip = useSip();
  const { consultState, consultRemoteParty, isOnHold, callState, pendingCall } = sip;
  const directory = useOrgDirectory();
  const [mode, setMode] = useState<Mode>('blind');
  const [tab, setTab] = useState<Tab>('dialpad');
  const [target, setTarget] = useState('');
  const [search, setSearch] = useState('');
  const [working, setWorking] = useState(false);
  const committed = useRef(false);
  const left = useRef(false);
  const mounted = useRef(false);
  const workingRef = useRef(false);
  const latest = useRef({ sip, callState, pendingCall, consultState });
  latest.current = { sip, callState, pendingCall, consultState };

  const leave = useCallback(() => {
    if (left.current) return;
    left.current = true;
    // When the call is over the in-call screen removes both call routes itself.
    if (isCallEpisodeOver(latest.current.callState, !!latest.current.pendingCall)) return;
    if (router.canGoBack()) router.back();
  }, []);

  useEffect(() => {
    mounted.current = true;
    const generation = ++mountGeneration;
    void latest.current.sip.beginTransferHold();
    return () => {
      mounted.current = false;
      setTimeout(() => {
        if (generation !== mountGeneration || committed.current) return;
        const { sip: s, consultState: cs } = latest.current;
        if (cs !== 'idle') void s.cancelConsult();
        else void s.endTransferHold();
      }, 0);
    };
  }, []);

  const previousConsult = useRef(consultState);
  useEffect(() => {
    if (previousConsult.current !== 'idle' && consultState === 'idle' && !committed.current) leave();
    previousConsult.current = consultState;
  }, [consultState, leave]);

  const begin = () => {
    if (workingRef.current) return false;
    workingRef.current = true;
    setWorking(true);
    return true;
  };
  const end = () => {
    workingRef.current = false;
    if (mounted.current) setWorking(false);
  };

  const submit = async (raw: string) => {
    if (digitCount(raw) < 3) {
      infoAlert('Invalid Target', 'Enter at least a 3-digit extension or phone number.');
      return;
    }
    if (!begin()) return;
    if (mode === 'blind') {
      committed.current = true;
      try {
        await sip.blindTransfer(raw.trim());
        leave();
      } catch (e) {
        committed.current = false;
        if (!mounted.current) void sip.endTransferHold();
        infoAlert(
          'Transfer failed',
          e instanceof Error ? messageOf(e, 'Transfer failed. Please try again.') : 'Transfer failed. Please try again.',
        );
      } finally {
        end();
      }
      return;
    }
    try {
      await sip.startConsult(raw.trim());
    } catch (e) {
      infoAlert('Consult failed', messageOf(e, 'Could not start consult call. Please try again.'));
    } finally {
      end();
    }
  };

  const complete = async () => {
    if (!begin()) return;
    committed.current = true;
    try {
      const ok = await sip.completeAttendedTransfer();
      if (ok) leave();
      else {
        committed.current = false;
        if (latest.current.consultState === 'idle') leave();
      }
    } finally {
      end();
    }
  };

  const consulting = consultState !== 'idle';
  const canSubmit = digitCount(target) >= 3 && !working;
  useDialpadKeyboard({
    onDigit: (k) => setTarget((t) => t + k),
    onLongPressZero: () => setTarget(zeroBecomesPlus),
    onBackspace: () => setTarget((t) => t.slice(0, -1)),
    onSubmit: () => {
      if (canSubmit) void submit(target);
    },
    enabled: tab === 'dialpad' && !consulting && !working,
  });

  if (consulting) {
    const initial = consultRemoteParty ? consultRemoteParty.charAt(0).toUpperCase() : '?';
    const stateText = consultState === 'established' ? 'Connected' : consultState === 'ringing' ? 'Ringing\u2026' : 'Connecting\u2026';
    return (
      <TabletColumn>
        <View style={[styles.root, { backgroundColor: c.bg.page }]}>
          <View style={styles.header}>
            <Text semibold size={typography.size.lg} color={c.text.primary}>
              Attended Transfer
            </Text>
          </View>
          <View style={styles.consult}>
            <View style={[styles.avatar, { backgroundColor: vornFill }]}>
              <Text semibold size={typography.size['3xl']} color="#FFFFFF">
                {initial}
              </Text>
            </View>
            <Text semibold size={typography.size.xl} color={c.text.primary}>
              {consultRemoteParty}
            </Text>
            <Text testID="consult-state" color={c.text.helper}>
              {stateText}
            </Text>
            <Text variant="helper">Primary caller is on hold</Text>
          </View>
          <View style={styles.consultButtons}>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Complete transfer"
              aria-disabled={consultState !== 'established' || working}
              disabled={consultState !== 'established' || working}
              onPress={() => void complete()}
              style={[styles.action, { backgroundColor: vornFill, opacity: consultState === 'established' ? 1 : 0.5 }]}
            >
              <Text semibold color="#FFFFFF">
                Complete Transfer
              </Text>
            </Pressable>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Cancel consult, return to primary call"
              onPress={() => void sip.cancelConsult()}
              style={styles.cancel}
            >
              <Text semibold color={c.semantic.error}>
                {'Cancel \u2014 Return to Primary Call'}
              </Text>
            </Pressable>
          </View>
        </View>
      </TabletColumn>
    );
  }

  const entries = filterDirectory(directory.data ?? [], search);
  const verb = mode === 'blind' ? 'Transfer' : 'Consult';
  return (
    <TabletColumn>
      <View style={[styles.root, { backgroundColor: c.bg.page }]}>
        <View style={styles.header}>
          <Pressable accessibilityRole="button" accessibilityLabel="Cancel transfer" onPress={leave} style={styles.close}>
            <X size={22} color={c.text.primary} />
          </Pressable>
          <View style={{ flex: 1, alignItems: 'center' }}>
            <Text semibold size={typography.size.lg} color={c.text.primary}>
              Transfer Call
            </Text>
            {isOnHold ? <Text variant="helper">Caller is on hold</Text> : null}
          </View>
          <View style={styles.close}>{working ? <ActivityIndicator size="small" /> : null}</View>
        </View>
        <View accessibilityRole="radiogroup" style={styles.modeRow}>
          {(['blind', 'attended'] as const).map((m) => (
            <Pressable
              key={m}
              accessibilityRole="radio"
              aria-checked={mode === m}
              accessibilityLabel={m === 'blind' ? 'Blind transfer' : 'Attended (warm) transfer'}
              onPress={() => setMode(m)}
              style={[styles.mode, { borderColor: product.vorn }, mode === m ? { backgroundColor: vornFill } : null]}
            >
              <Text bold={mode === m} color={mode === m ? '#FFFFFF' : c.text.primary}>
                {m === 'blind' ? 'Blind' : 'Attended'}
              </Text>
            </Pressable>
          ))}
        </View>
        <View accessibilityRole="tablist" style={[styles.tabs, { borderColor: c.border.default }]}>
          {(['dialpad', 'directory'] as const).map((t) => (
            <Pressable
              key={t}
              accessibilityRole="tab"
              aria-selected={tab === t}
              accessibilityLabel={t === 'dialpad' ? 'Dial a number' : 'Choose from directory'}
              onPress={() => setTab(t)}
              style={[styles.tab, tab === t ? { borderBottomColor: product.vorn, borderBottomWidth: 2 } : null]}
            >
              <Text semibold={tab === t} color={tab === t ? ink.vorn : c.text.body}>
                {t === 'dialpad' ? 'Dialpad' : 'Directory'}
              </Text>
            </Pressable>
          ))}
        </View>
        {tab === 'dialpad' ? (
          <View style={styles.dialpad}>
            <View style={styles.targetLine}>
              <Text testID="transfer-target" medium size={typography.size['3xl']} color={c.text.primary} style={{ letterSpacing: 2 }}>
                {target}
              </Text>
              {target ? (
                <Pressable
                  accessibilityRole="button"
                  accessibilityLabel="Delete last digit"
                  onPress={() => setTarget((t) => t.slice(0, -1))}
                  style={styles.delete}
                >
                  <Delete size={22} color={c.text.body} />
                </Pressable>
              ) : null}
            </View>
            <Dialpad
              size="md"
              showLetters={false}
              playTone={false}
              onDigit={(k) => setTarget((t) => t + k)}
              onLongPressZero={() => setTarget(zeroBecomesPlus)}
            />
            <Pressable
              accessibilityRole="button"
              accessibilityLabel={mode === 'blind' ? 'Transfer call' : 'Start consult call'}
              aria-disabled={!canSubmit}
              disabled={!canSubmit}
              onPress={() => void submit(target)}
              style={[styles.action, { backgroundColor: vornFill, opacity: canSubmit ? 1 : 0.4 }]}
            >
              <Text semibold color="#FFFFFF">
                {verb}
              </Text>
            </Pressable>
          </View>
        ) : (
          <View style={{ flex: 1 }}>
            <TextInput
              autoFocus
              value={search}
              onChangeText={setSearch}
              placeholder={'Search by name or extension\u2026'}
              accessibilityLabel="Search by name or extension"
              style={[styles.search, { borderColor: c.border.input, color: c.text.primary }]}
            />
            {directory.isLoading ? (
              <ActivityIndicator style={{ marginTop: spacing.lg }} />
            ) : directory.isError ? (
              <View style={styles.empty}>
                <Text variant="helper">{"Couldn't load the directory."}</Text>
                <Pressable
                  accessibilityRole="button"
                  aria-busy={directory.isFetching}
                  onPress={() => void directory.refetch()}
                  style={[styles.retry, { borderColor: c.border.input }]}
                >
                  {directory.isFetching ? <ActivityIndicator size="small" /> : <Text color={c.text.primary}>Try again</Text>}
                </Pressable>
              </View>
            ) : (
              <ScrollView>
                {entries.length === 0 ? (
                  <Text variant="helper" style={{ textAlign: 'center', marginTop: spacing.lg }}>
                    {search.trim() ? `No extensions match "${search.trim()}".` : 'No extensions found.'}
                  </Text>
                ) : (
                  entries.map((e) => (
                    <Pressable
                      key={e.id}
                      accessibilityRole="button"
                      accessibilityLabel={`${verb} ${e.displayName || e.extension}, extension ${e.extension}`}
                      aria-disabled={working}
                      disabled={working}
                      onPress={() => void submit(e.extension)}
                      style={[styles.row, { borderColor: c.border.default }]}
                    >
                      <View style={[styles.badge, { backgroundColor: `${product.vorn}22` }]}>
                        <Text semibold size={typography.size.sm} color={textOnFill(product.vorn, `${product.vorn}22`, c)}>
                          {e.extension}
                        </Text>
                      </View>
                      <View style={{ flex: 1 }}>
                        <Text color={c.text.primary}>{e.displayName || `Extension ${e.extension}`}</Text>
                        {e.displayName && e.email ? <Text variant="helper">{e.email}</Text> : null}
                      </View>
                      <Phone size={18} color={ink.vorn} />
                    </Pressable>
                  ))
                )}
              </ScrollView>
            )}
          </View>
        )}
      </View>
    </TabletColumn>
  );
}

const styles = StyleSheet.create({
  root: { flex: 1 },
  header: {
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    minHeight: 56,
    justifyContent: 'center',
  },
  close: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  modeRow: { flexDirection: 'row', gap: spacing.sm, paddingHorizontal: spacing.lg },
  mode: { flex: 1, minHeight: 40, borderWidth: 1, borderRadius: 10, alignItems: 'center', justifyContent: 'center' },
  tabs: { flexDirection: 'row', borderBottomWidth: StyleSheet.hairlineWidth, marginTop: spacing.md },
  tab: { flex: 1, alignItems: 'center', paddingVertical: spacing.md },
  dialpad: { flex: 1, alignItems: 'center', justifyContent: 'flex-end', gap: spacing.lg, paddingBottom: spacing['2xl'] },
  targetLine: { minHeight: 48, flexDirection: 'row', alignItems: 'center', gap: spacing.sm },
  delete: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  action: { minHeight: 52, minWidth: 200, borderRadius: 26, alignItems: 'center', justifyContent: 'center', paddingHorizontal: spacing.xl },
  consult: { flex: 1, alignItems: 'center', justifyContent: 'center', gap: spacing.sm },
  avatar: { width: 96, height: 96, borderRadius: 48, alignItems: 'center', justifyContent: 'center' },
  consultButtons: { alignItems: 'center', gap: spacing.md, paddingBottom: spacing['3xl'] },
  cancel: { minHeight: 44, justifyContent: 'center', paddingHorizontal: spacing.lg },
  search: {
    margin: spacing.lg,
    borderWidth: 1,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingVertical: 10,
    fontSize: typography.size.base,
  },
  empty: { alignItems: 'center', gap: spacing.md, marginTop: spacing.lg },
  retry: { minHeight: 44, minWidth: 120, borderWidth: 1, borderRadius: 10, alignItems: 'center', justifyContent: 'center' },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.md,
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  badge: { borderRadius: 8, paddingHorizontal: 8, paddingVertical: 4, minWidth: 48, alignItems: 'center' },
});
