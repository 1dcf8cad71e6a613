// ABOUT: the maker's pages, the line's status badge, the manual update check and the way to
// diagnostics.
import { useRouter } from 'expo-router';
import { BookOpen, FileText, HelpCircle, Info, RefreshCw, Shield, Signal } from 'lucide-react-native';
import React, { useCallback, useState } from 'react';
import { ActivityIndicator, Linking } from 'react-native';

import { isDesktopShell } from '../../../desktop/platform';
import { useAppVersion } from '../../../desktop/shell';
import { buildConfig } from '../../../src/config/buildConfig';
import { reportError } from '../../../src/telemetry';
import { useSip, type SipStatus } from '../../../telephony';
import { confirmAlert, infoAlert } from '../../../ui/alerts';
import { Badge, ListItem, type BadgeVariant } from '../../../ui/kit';
import { useColors } from '../../../ui/ThemeProvider';
import { brand } from '../../../ui/tokens';
import { checkAndDownloadUpdate, updateCheckFailureCopy } from '../../../desktop/autoUpdate';
import { applyShellUpdate, UPDATES_OFF_OUTSIDE_SHELL, useRestartWhenIdle } from '../../updateCheck';
import { Section } from './rows';

export const SIP_STATUS_BADGE: Record<SipStatus, { label: string; variant: BadgeVariant }> = {
  registered: { label: 'Registered', variant: 'active' },
  connecting: { label: 'Connecting…', variant: 'pending' },
  wifi_only: { label: 'Wi-Fi Only', variant: 'pending' },
  error: { label: 'Reconnecting…', variant: 'error' },
  failed: { label: 'Failed', variant: 'error' },
  unregistering: { label: 'Stopping…', variant: 'pending' },
  idle: { label: 'Offline', variant: 'inactive' },
  server_error: { label: 'Offline', variant: 'inactive' },
  auth_error: { label: 'Offline', variant: 'inactive' },
};

const PAGES = [
  { label: 'Help & Support', path: '/support', Icon: HelpCircle },
  { label: 'Documentation', path: '/docs/orvik/', Icon: BookOpen },
  { label: 'Terms of Service', path: '/legal/terms', Icon: FileText },
  { label: 'Privacy Policy', path: '/legal/privacy', Icon: Shield },
];

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function AboutSection() {
  const c = useColors();
  const router = useRouter();
  const version = useAppVersion();
  const { sipStatus, callState } = useSip();
  const [checking, setChecking] = useState(false);
  const badge = SIP_STATUS_BADGE[sipStatus] ?? SIP_STATUS_BADGE.idle;

  const restartFailed = useCallback((e: unknown) => {
    infoAlert('Update Failed', `Orvik could not install the update.\n\n${errorText(e)}`);
  }, []);
  const restartNow = useRestartWhenIdle(callState, applyShellUpdate, restartFailed);

  const check = async () => {
    if (!isDesktopShell()) {
      infoAlert('Check for Updates', UPDATES_OFF_OUTSIDE_SHELL);
      return;
    }
    setChecking(true);
    try {
      const result = await checkAndDownloadUpdate();
      if (result.status === 'none') infoAlert('Up to Date', `Orvik v${version} is the latest version.`);
      else if (result.status === 'error') {
        const copy = updateCheckFailureCopy(result.kind);
        infoAlert(copy.title, copy.message);
      } else {
        confirmAlert({
          title: 'Update Ready',
          message: `Update to v${result.version} is ready — restart now?`,
          confirmText: 'Restart Now',
          cancelText: 'Later',
          onConfirm: restartNow,
        });
      }
    } catch (e) {
      reportError(e, { tags: { feature: 'desktop-update-check' } });
      infoAlert('Check Failed', `Could not check for updates.\n\n${errorText(e)}`);
    } finally {
      setChecking(false);
    }
  };

  return (
    <Section title="ABOUT">
      {PAGES.map(({ label, path, Icon }) => (
        <ListItem
          key={path}
          label={label}
          accessibilityRole="link"
          icon={<Icon size={20} color={c.text.helper} />}
          onPress={() => void Linking.openURL(`${buildConfig.publicWebOrigin}${path}`).catch(() => undefined)}
        />
      ))}
      <ListItem
        label="SIP Status"
        icon={<Signal size={20} color={c.text.helper} />}
        right={<Badge label={badge.label} variant={badge.variant} />}
        testID="sip-status-row"
      />
      <ListItem
        label={checking ? 'Checking for Updates…' : 'Check for Updates'}
        icon={checking ? <ActivityIndicator size="small" color={brand.coral} /> : <RefreshCw size={20} color={c.text.helper} />}
        showChevron={!checking}
        disabled={checking}
        onPress={() => {
          if (!checking) void check();
        }}
      />
      <ListItem
        label={`About Orvik (v${version})`}
        icon={<Info size={20} color={c.text.helper} />}
        onPress={() => router.push('/diagnostics')}
        bottomBorder={false}
      />
    </Section>
  );
}
