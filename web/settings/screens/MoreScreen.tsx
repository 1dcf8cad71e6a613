// The More tab: the settings list, top to bottom — the user's card, profile and emergency location,
// the organisation, calling options, notifications (and, outside the shell, the browser's own), sounds,
// appearance, about, and sign-out.
import { useQueryClient } from '@tanstack/react-query';
import { useLocalSearchParams, useNavigation, useRouter } from 'expo-router';
import {
  Ban,
  Bell,
  BellOff,
  Building2,
  Check,
  ChevronRight,
  EyeOff,
  Headphones,
  KeyRound,
  LogOut,
  MapPin,
  PhoneCall,
  User,
  Volume2,
  Wifi,
} from 'lucide-react-native';
import React, { useEffect, useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { isDesktopClass, isDesktopShell } from '../../desktop/platform';
import { useAppVersion } from '../../desktop/shell';
import { orgIdOf } from '../../session/accountScope';
import { useAuth, type AvailableOrganization, type SessionUser } from '../../session/AuthProvider';
import { isOrgSwitchError } from '../../session/orgSwitchError';
import { usePreferences } from '../../src/preferences';
import { infoAlert } from '../../ui/alerts';
import { BottomSheet, Button, KorvanetIcon, ListItem, ScreenContainer } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors, useTheme } from '../../ui/ThemeProvider';
import { brand, semantic, spacing } from '../../ui/tokens';
import { versionLine } from '../../session';
import Constants from 'expo-constants';
import { VOICEMAIL_PIN_COPY } from '../../history';
import { showBlockedNumbersEntry } from '../blockedNumbers';
import { useServerDnd } from '../queries/dnd';
import { e911CountLabel, useMyE911 } from '../queries/myE911';
import { AboutSection } from './more/AboutSection';
import { AppearanceSegments } from './more/AppearanceSegments';
import { BrowserNotificationsNote, BrowserNotificationsSection } from './more/BrowserNotificationsSection';
import { DefaultHandlerRow } from './more/DefaultHandlerRow';
import { EmergencyLocationSheet } from './more/EmergencyLocationSheet';
import { Section, SwitchRow } from './more/rows';
import { UserCard } from './more/UserCard';

const SWITCH_FAILED_TITLE = 'Switch Failed';
const SWITCH_FAILED_FALLBACK = 'Could not switch organization. Please try again.';

/** The text a failed switch shows: the switch's own reason, or the general one. */
export function switchFailureMessage(error: unknown): string {
  return isOrgSwitchError(error) ? error.message : SWITCH_FAILED_FALLBACK;
}

/** The name of the user's current organisation: from the organisation list, else from the user. */
export function currentOrganizationName(user: SessionUser | null, orgs: AvailableOrganization[]): string | null {
  const id = orgIdOf(user);
  const listed = id === null ? undefined : orgs.find((o) => String(o.orgId) === id);
  if (listed?.name) return String(listed.name);
  const own = user?.organizationName;
  return typeof own === 'string' && own ? own : null;
}

function OrganizationRows() {
  const c = useColors();
  const { user, availableOrgs, switchOrg } = useAuth();
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [switchingTo, setSwitchingTo] = useState<string | null>(null);
  const name = currentOrganizationName(user, availableOrgs);
  const currentId = orgIdOf(user);

  if (availableOrgs.length <= 1) {
    return (
      <ListItem
        label="Organization"
        icon={<Building2 size={20} color={c.text.helper} />}
        right={<Text variant="helper">{name ?? '—'}</Text>}
        bottomBorder={false}
      />
    );
  }

  const choose = async (orgId: string) => {
    if (orgId === currentId) {
      setOpen(false);
      return;
    }
    setSwitchingTo(orgId);
    try {
      await switchOrg(orgId);
      await queryClient.invalidateQueries();
    } catch (error) {
      infoAlert(SWITCH_FAILED_TITLE, switchFailureMessage(error));
    } finally {
      setSwitchingTo(null);
      setOpen(false);
    }
  };

  return (
    <>
      <ListItem
        label="Switch Organization"
        icon={<Building2 size={20} color={c.text.helper} />}
        right={<Text variant="helper">{name ?? ''}</Text>}
        accessibilityLabel={`Switch organization, current: ${name ?? 'none'}`}
        accessibilityHint={open ? 'Hides the organization list' : 'Shows your organizations'}
        onPress={() => setOpen((v) => !v)}
        bottomBorder={open}
      />
      {open ? (
        <View accessibilityRole="radiogroup" accessibilityLabel="Organizations">
          {availableOrgs.map((org, i) => {
            const id = String(org.orgId);
            const current = id === currentId;
            const pending = id === switchingTo;
            return (
              <Pressable
                key={id}
                accessibilityRole="radio"
                accessibilityLabel={String(org.name)}
                aria-checked={current}
                aria-busy={pending}
                disabled={switchingTo !== null}
                onPress={() => void choose(id)}
                style={[
                  styles.orgRow,
                  current ? { backgroundColor: brand.coralTint15 } : null,
                  i < availableOrgs.length - 1 ? { borderBottomWidth: 1, borderBottomColor: c.border.default } : null,
                ]}
              >
                <Text style={{ flex: 1 }} semibold={current} color={current ? c.text.primary : c.text.body} numberOfLines={1}>
                  {String(org.name)}
                </Text>
                {pending ? (
                  <ActivityIndicator size="small" color={brand.coral} />
                ) : current ? (
                  <Check size={18} color={brand.coral} />
                ) : (
                  <ChevronRight size={18} color={c.text.disabled} />
                )}
              </Pressable>
            );
          })}
        </View>
      ) : null}
    </>
  );
}

function SignOutSheet({ visible, onClose }: { visible: boolean; onClose: () => void }) {
  const { logout } = useAuth();
  return (
    <BottomSheet visible={visible} onClose={onClose} variant="center" hideClose sheetStyle={styles.signOutSheet} testID="sign-out-sheet">
      <View style={styles.signOutBody}>
        <View style={[styles.signOutIcon, { backgroundColor: `${semantic.error}18` }]}>
          <LogOut size={26} color={semantic.error} />
        </View>
        <Text variant="heading" accessibilityRole="header" style={styles.signOutTitle}>
          Sign out of Orvik?
        </Text>
        <Text variant="helper" style={{ textAlign: 'center' }}>
          You'll need to re-pair this device using a QR code or provisioning code from Quorvel. Your calls and messages won't be affected.
        </Text>
        <Button
          label="Sign Out"
          variant="danger"
          style={styles.fullWidth}
          onPress={() => {
            onClose();
            void logout();
          }}
        />
        <Button label="Cancel" variant="secondary" style={styles.fullWidth} onPress={onClose} />
      </View>
    </BottomSheet>
  );
}

function ProfileRows({ onOpenE911 }: { onOpenE911: () => void }) {
  const c = useColors();
  const router = useRouter();
  const count = e911CountLabel(useMyE911().data?.length ?? 0);
  return (
    <>
      <ListItem label="Edit Profile" icon={<User size={20} color={c.text.helper} />} onPress={() => router.push('/profile-edit')} />
      <ListItem
        label="Emergency Location (E911)"
        icon={<MapPin size={20} color={c.text.helper} />}
        right={count ? <Text variant="helper">{count}</Text> : undefined}
        onPress={onOpenE911}
        bottomBorder={false}
      />
    </>
  );
}

function CallingRows() {
  const c = useColors();
  const router = useRouter();
  const { user } = useAuth();
  const { preferences, setPreference } = usePreferences();
  const dnd = useServerDnd();
  return (
    <>
      <SwitchRow
        label="Do Not Disturb"
        Icon={BellOff}
        value={dnd.enabled}
        onChange={dnd.setEnabled}
        hint={dnd.enabled ? 'Incoming calls will go to voicemail' : undefined}
      />
      <SwitchRow
        label="Wi-Fi Only Calling"
        Icon={Wifi}
        value={preferences.wifiOnlyCalling}
        onChange={(v) => setPreference('wifiOnlyCalling', v)}
        hint="Prevents VoIP calls over cellular data"
      />
      <SwitchRow
        label="Start on Speaker"
        Icon={Volume2}
        value={preferences.defaultSpeakerMode}
        onChange={(v) => setPreference('defaultSpeakerMode', v)}
        hint="New calls begin on speakerphone"
      />
      <SwitchRow
        label="Hide Caller ID"
        Icon={EyeOff}
        value={preferences.hideCallerId}
        onChange={(v) => setPreference('hideCallerId', v)}
        hint="Calls show your company number, never your personal mobile. Enable to hide it (*67)"
      />
      {showBlockedNumbersEntry(user) ? (
        <ListItem label="Blocked Numbers" icon={<Ban size={20} color={c.text.helper} />} onPress={() => router.push('/blocked-numbers')} />
      ) : null}
      {user?.extensionId || user?.extensionNumber ? (
        <ListItem
          label={VOICEMAIL_PIN_COPY.rowLabel}
          icon={<KeyRound size={20} color={c.text.helper} />}
          onPress={() => router.push('/voicemail-pin')}
        />
      ) : null}
      {isDesktopClass() ? (
        <ListItem
          label="Audio Devices"
          icon={<Headphones size={20} color={c.text.helper} />}
          onPress={() => router.push('/audio-devices')}
          bottomBorder={isDesktopShell()}
        />
      ) : null}
      {isDesktopShell() ? <DefaultHandlerRow /> : null}
    </>
  );
}

function Footer() {
  const { resolvedScheme } = useTheme();
  const version = useAppVersion();
  return (
    <View style={styles.footer}>
      <View style={{ opacity: 0.4 }}>
        <KorvanetIcon size={28} variant={resolvedScheme === 'light' ? 'dark' : 'light'} />
      </View>
      <Text variant="caption" semibold style={{ letterSpacing: 3 }}>
        KORVANET
      </Text>
      <Text variant="caption">{`Orvik ${versionLine(version, Constants.expoConfig?.runtimeVersion, null)}`}</Text>
    </View>
  );
}

export function MoreScreen() {
  const c = useColors();
  const router = useRouter();
  const { user, availableOrgs } = useAuth();
  const { preferences, setPreference } = usePreferences();
  const navigation = useNavigation();
  const params = useLocalSearchParams<{ e911?: string }>();
  const [signOutOpen, setSignOutOpen] = useState(false);
  const [e911Open, setE911Open] = useState(false);

  // Onboarding links here with e911=1: open the sheet once and drop the parameter.
  useEffect(() => {
    if (params.e911 !== '1') return;
    setE911Open(true);
    // this screen's own route: the onboarding modal may still hold the focus
    (navigation.setParams as unknown as (p: Record<string, undefined>) => void)({ e911: undefined });
  }, [params.e911, navigation]);

  return (
    <ScreenContainer>
      <Text variant="heading" accessibilityRole="header">
        More
      </Text>
      <UserCard organizationName={currentOrganizationName(user, availableOrgs)} />
      <Section title="PROFILE">
        <ProfileRows onOpenE911={() => setE911Open(true)} />
      </Section>
      <Section title="ACCOUNT">
        <OrganizationRows />
      </Section>
      <Section title="CALLING">
        <CallingRows />
      </Section>
      <View style={{ gap: spacing.sm }}>
        <Section title="NOTIFICATIONS">
          <ListItem
            label="Push Notifications"
            icon={<Bell size={20} color={c.text.helper} />}
            onPress={() => router.push('/notification-prefs')}
            bottomBorder={false}
          />
        </Section>
        <BrowserNotificationsNote />
      </View>
      <BrowserNotificationsSection />
      <Section title="SOUND">
        <SwitchRow label="DTMF Tones" Icon={PhoneCall} value={preferences.toneDialpad} onChange={(v) => setPreference('toneDialpad', v)} />
        <SwitchRow
          label="Call Control Sounds"
          Icon={Volume2}
          value={preferences.toneCallControl}
          onChange={(v) => setPreference('toneCallControl', v)}
          last
        />
      </Section>
      <View style={{ gap: spacing.sm }}>
        <Text variant="section" style={{ letterSpacing: 1, paddingHorizontal: 4 }}>
          APPEARANCE
        </Text>
        <AppearanceSegments />
      </View>
      <AboutSection />
      <Button label="Sign Out" variant="danger" onPress={() => setSignOutOpen(true)} />
      <Footer />
      <SignOutSheet visible={signOutOpen} onClose={() => setSignOutOpen(false)} />
      <EmergencyLocationSheet visible={e911Open} onClose={() => setE911Open(false)} />
    </ScreenContainer>
  );
}

const styles = StyleSheet.create({
  footer: { alignItems: 'center', gap: spacing.xs, paddingBottom: spacing.lg },
  orgRow: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingVertical: 12, paddingLeft: 54, paddingRight: 16 },
  signOutSheet: { width: '100%', maxWidth: 360, alignSelf: 'center' },
  signOutBody: { alignItems: 'center', gap: spacing.md },
  signOutIcon: { width: 56, height: 56, borderRadius: 28, alignItems: 'center', justifyContent: 'center' },
  signOutTitle: { fontSize: 20, textAlign: 'center' },
  fullWidth: { alignSelf: 'stretch' },
});
