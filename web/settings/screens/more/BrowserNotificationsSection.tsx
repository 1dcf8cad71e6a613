// Outside the shell: whether this browser may show Orvik's notifications, and the press that asks it.
// The shell shows its own notifications, so none of this is drawn there.
import { BellRing } from 'lucide-react-native';
import React, { useCallback, useEffect, useState } from 'react';
import { ActivityIndicator } from 'react-native';

import { isDesktopShell } from '../../../desktop/platform';
import { isIosSafariTab, requestPermission } from '../../../desktop/shell';
import { Badge, ListItem } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { BROWSER_NOTIFICATIONS_COPY, browserNotificationState, browserNotificationsRow } from '../../browserNotifications';
import { Section } from './rows';

const readState = () => browserNotificationState(undefined, isIosSafariTab());

export function BrowserNotificationsSection() {
  const c = useColors();
  const [state, setState] = useState(readState);
  const [asking, setAsking] = useState(false);

  // the user may change the site's setting in the browser meanwhile
  useEffect(() => {
    if (typeof window === 'undefined') return undefined;
    const onFocus = () => setState(readState());
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);

  const ask = useCallback(async () => {
    setAsking(true);
    try {
      setState(browserNotificationState(await requestPermission(), isIosSafariTab()));
    } finally {
      setAsking(false);
    }
  }, []);

  if (isDesktopShell()) return null;
  const row = browserNotificationsRow(state);
  return (
    <Section title={BROWSER_NOTIFICATIONS_COPY.section}>
      <ListItem
        label={BROWSER_NOTIFICATIONS_COPY.label}
        icon={asking ? <ActivityIndicator size="small" color={c.text.helper} /> : <BellRing size={20} color={c.text.helper} />}
        right={<Badge label={row.badge} variant={row.variant} />}
        onPress={row.asks ? () => void ask() : undefined}
        disabled={asking}
        showChevron={row.asks}
        testID="browser-notifications-row"
        accessibilityLabel={`${BROWSER_NOTIFICATIONS_COPY.label}, ${row.badge}`}
        accessibilityHint={row.hint}
        bottomBorder={false}
      />
      {row.hint && !row.asks ? (
        <Text variant="caption" style={{ paddingHorizontal: 16, paddingBottom: 14 }}>
          {row.hint}
        </Text>
      ) : null}
    </Section>
  );
}

/** The note under NOTIFICATIONS outside the shell: push goes to the phone, this browser shows its own. */
export function BrowserNotificationsNote() {
  if (isDesktopShell()) return null;
  return (
    <Text variant="caption" style={{ paddingHorizontal: 4 }}>
      {BROWSER_NOTIFICATIONS_COPY.note}
    </Text>
  );
}
