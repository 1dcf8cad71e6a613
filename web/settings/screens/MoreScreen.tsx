// The More tab: the settings list. For now it holds the account section (the organisation and the
// switch between organisations) and sign-out with its confirmation sheet.
import { useQueryClient } from '@tanstack/react-query';
import { Building2, Check, ChevronRight, LogOut } from 'lucide-react-native';
import React, { useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { orgIdOf } from '../../session/accountScope';
import { useAuth, type AvailableOrganization, type SessionUser } from '../../session/AuthProvider';
import { isOrgSwitchError } from '../../session/orgSwitchError';
import { infoAlert } from '../../ui/alerts';
import { BottomSheet, Button, ListItem, ScreenContainer } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, radius, semantic, spacing } from '../../ui/tokens';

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

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  const c = useColors();
  return (
    <View style={{ gap: spacing.sm }}>
      <Text variant="section" style={styles.sectionTitle}>
        {title}
      </Text>
      <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>{children}</View>
    </View>
  );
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
          You'll need to re-pair this device using a QR code or provisioning code from Quorvel. Your calls and messages
          won't be affected.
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

export function MoreScreen() {
  const [signOutOpen, setSignOutOpen] = useState(false);
  return (
    <ScreenContainer>
      <Text variant="heading" accessibilityRole="header">
        More
      </Text>
      <Section title="ACCOUNT">
        <OrganizationRows />
      </Section>
      <Button label="Sign Out" variant="danger" onPress={() => setSignOutOpen(true)} />
      <SignOutSheet visible={signOutOpen} onClose={() => setSignOutOpen(false)} />
    </ScreenContainer>
  );
}

const styles = StyleSheet.create({
  sectionTitle: { letterSpacing: 1, paddingHorizontal: 4 },
  card: { borderRadius: radius.lg, borderWidth: 1, overflow: 'hidden' },
  orgRow: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingVertical: 12, paddingLeft: 54, paddingRight: 16 },
  signOutSheet: { width: '100%', maxWidth: 360, alignSelf: 'center' },
  signOutBody: { alignItems: 'center', gap: spacing.md },
  signOutIcon: { width: 56, height: 56, borderRadius: 28, alignItems: 'center', justifyContent: 'center' },
  signOutTitle: { fontSize: 20, textAlign: 'center' },
  fullWidth: { alignSelf: 'stretch' },
});
