// "Make Orvik the default for phone links" (desktop shell on macOS and Linux): reads the status on
// mount and on every window focus; pressable only while the program is not the default.
import { Link2 } from 'lucide-react-native';
import React, { useCallback, useEffect, useState } from 'react';
import { ActivityIndicator } from 'react-native';

import { infoAlert } from '../../../ui/alerts';
import { Badge, ListItem } from '../../../ui/kit';
import { useColors } from '../../../ui/ThemeProvider';
import { brand } from '../../../ui/tokens';
import { getDialHandlerStatus, makeOrvikDefaultForPhoneLinks, offersDefaultHandlerRow, type DialHandlerStatus } from '../../dialHandler';

export const DEFAULT_NOT_CHANGED_TITLE = 'Default Not Changed';
export const DEFAULT_NOT_CHANGED_TEXT =
  'Your system did not switch phone links to Orvik. If it asked you to confirm, accept the change and try again.';

export function DefaultHandlerRow() {
  const c = useColors();
  const [status, setStatus] = useState<DialHandlerStatus | null>(null);
  const [busy, setBusy] = useState(false);

  const read = useCallback(() => {
    void getDialHandlerStatus().then(setStatus);
  }, []);

  useEffect(() => {
    read();
    if (typeof window === 'undefined') return;
    window.addEventListener('focus', read);
    return () => window.removeEventListener('focus', read);
  }, [read]);

  if (!offersDefaultHandlerRow(status)) return null;
  const isDefault = status?.isDefault === true;

  const make = async () => {
    setBusy(true);
    try {
      const now = await makeOrvikDefaultForPhoneLinks();
      setStatus((s) => ({ platform: s?.platform ?? 'macos', isDefault: now }));
      if (!now) infoAlert(DEFAULT_NOT_CHANGED_TITLE, DEFAULT_NOT_CHANGED_TEXT);
    } catch (e) {
      infoAlert(
        'Could Not Set Default',
        `Orvik could not be made the default for phone links.\n\n${e instanceof Error ? e.message : String(e)}`,
      );
    } finally {
      setBusy(false);
    }
  };

  return (
    <ListItem
      label="Make Orvik the default for phone links"
      testID="default-handler-row"
      icon={busy ? <ActivityIndicator size="small" color={brand.coral} /> : <Link2 size={20} color={c.text.helper} />}
      right={isDefault ? <Badge label="Default" variant="active" /> : undefined}
      onPress={isDefault || busy ? undefined : () => void make()}
      showChevron={!isDefault}
      bottomBorder={false}
    />
  );
}
