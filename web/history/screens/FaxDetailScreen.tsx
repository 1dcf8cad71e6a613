// One fax: its facts, the document drawn in the page, and Download / Share to the system browser.
// An unread inbound fax is marked read once while the screen shows it.
import { useLocalSearchParams } from 'expo-router';
import React, { useEffect, useRef } from 'react';
import { ActivityIndicator, StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { OrvikApiError } from '../../session/request';
import { infoAlert } from '../../ui/alerts';
import { formatPhone } from '../../ui/format';
import { Badge, Button, EmptyState } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';
import { FaxPdfViewer } from '../fax/FaxPdfViewer';
import { detailBadgeVariant, faxDocumentWanted, isUnreadInbound, sanitizeFaxRouteId, statusTitle, type FaxRecord } from '../fax/rules';
import { openInNewWindow } from '../openAddress';
import { useFaxDocument, useFaxList, useFaxRecord, useMarkFaxRead } from '../queries/fax';
import { goBack, ScreenHeader } from './ScreenHeader';

const FAX_LIST = '/(tabs)/messages/fax';

const dateText = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime())
    ? ''
    : d.toLocaleString(undefined, { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });
};

async function hand(url: string | undefined, failure: [string, string]) {
  try {
    await openInNewWindow(url);
  } catch {
    infoAlert(failure[0], failure[1]);
  }
}

const HAND_OFFS: { label: string; a11y: string; failure: [string, string] }[] = [
  { label: 'Download', a11y: 'Download fax PDF', failure: ['Download failed', 'Could not download the fax PDF. Please try again.'] },
  { label: 'Share', a11y: 'Share fax PDF', failure: ['Share failed', 'Could not share the fax PDF. Please try again.'] },
];

function Fact({ label, children }: { label: string; children: React.ReactNode }) {
  const c = useColors();
  return (
    <View style={styles.fact}>
      <Text variant="helper" style={{ width: 64 }}>
        {label}
      </Text>
      <View style={{ flex: 1, alignItems: 'flex-start' }}>
        {typeof children === 'string' ? <Text color={c.text.primary}>{children}</Text> : children}
      </View>
    </View>
  );
}

export function FaxDetailScreen() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const params = useLocalSearchParams<{ id?: string | string[] }>();
  const id = sanitizeFaxRouteId(params.id);
  const list = useFaxList();
  const cached = id ? list.data?.records.find((f) => f.id === id) : undefined;
  const single = useFaxRecord(id, !cached);
  const record: FaxRecord | undefined = cached ?? single.data;
  const wanted = !!record && faxDocumentWanted(record);
  const documentUrl = useFaxDocument(id, wanted);
  const markRead = useMarkFaxRead();
  const marked = useRef<string | null>(null);

  useEffect(() => {
    if (!id || !record || !isUnreadInbound(record) || marked.current === id) return;
    marked.current = id;
    markRead.mutate(id);
  }, [id, record, markRead]);

  if (!record) {
    const status = single.error instanceof OrvikApiError ? single.error.statusCode : null;
    let body: React.ReactNode;
    if (!id || status === 404)
      body = (
        <EmptyState
          title="Fax not found"
          description="This fax may have been deleted, or the link is no longer valid."
          ctaLabel="Back"
          ctaOnPress={() => goBack(FAX_LIST)}
        />
      );
    else if (status === 403)
      body = (
        <EmptyState
          title="Fax unavailable"
          description="Your account doesn't have access to this fax."
          ctaLabel="Back"
          ctaOnPress={() => goBack(FAX_LIST)}
        />
      );
    else if (single.isError)
      body = (
        <EmptyState
          title="Couldn't load this fax"
          description="Check your connection and try again."
          onRetry={() => void single.refetch()}
          retrying={single.isFetching}
        />
      );
    else body = <ActivityIndicator accessibilityLabel="Loading fax" color={c.text.helper} />;
    return (
      <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
        <ScreenHeader title="Fax" fallback={FAX_LIST} />
        <View style={styles.center}>{body}</View>
      </View>
    );
  }

  const inbound = record.direction === 'inbound';
  const url = documentUrl.data;
  let viewer: React.ReactNode;
  if (!wanted) {
    viewer = (
      <Text variant="helper" style={styles.note}>
        {!inbound && record.status === 'failed' ? 'No document available — fax did not complete.' : 'Document not available for this fax.'}
      </Text>
    );
  } else if (url) {
    viewer = <FaxPdfViewer url={url} />;
  } else if (documentUrl.isError) {
    viewer = (
      <View style={[styles.center, { gap: spacing.md }]}>
        <Text color={c.text.body}>Could not load the fax document.</Text>
        <Button
          label="Try again"
          variant="secondary"
          loading={documentUrl.isFetching}
          disabled={documentUrl.isFetching}
          onPress={() => void documentUrl.refetch()}
        />
      </View>
    );
  } else {
    viewer = (
      <View style={styles.center}>
        <ActivityIndicator accessibilityLabel="Loading fax document" color={c.text.helper} />
      </View>
    );
  }

  return (
    <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
      <ScreenHeader title={inbound ? 'Received Fax' : 'Sent Fax'} fallback={FAX_LIST} />
      <View style={[styles.facts, { borderBottomColor: c.border.default }]}>
        <Fact label={inbound ? 'From' : 'To'}>
          <Text semibold color={c.text.primary}>
            {formatPhone(record.remoteNumber)}
          </Text>
        </Fact>
        <Fact label="Via">{formatPhone(record.localNumber)}</Fact>
        <Fact label="Date">{dateText(record.createdAt)}</Fact>
        <Fact label="Pages">{record.pages > 0 ? String(record.pages) : '—'}</Fact>
        <Fact label="Status">
          <Badge label={statusTitle(record.status)} variant={detailBadgeVariant(record.status)} />
        </Fact>
        {record.errorMessage ? <Text color={c.semantic.error}>{record.errorMessage}</Text> : null}
      </View>
      <View style={{ flex: 1 }}>{viewer}</View>
      {wanted ? (
        <View style={[styles.bar, { borderTopColor: c.border.default, paddingBottom: Math.max(insets.bottom, spacing.sm) }]}>
          {HAND_OFFS.map((h, i) => (
            <React.Fragment key={h.label}>
              {i > 0 ? <View style={{ width: 1, alignSelf: 'stretch', backgroundColor: c.border.default }} /> : null}
              <Button
                label={h.label}
                variant="ghost"
                accessibilityLabel={h.a11y}
                disabled={!url}
                style={{ flex: 1 }}
                onPress={() => void hand(url, h.failure)}
              />
            </React.Fragment>
          ))}
        </View>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: spacing.xl },
  facts: { padding: spacing.lg, gap: spacing.sm, borderBottomWidth: StyleSheet.hairlineWidth },
  fact: { flexDirection: 'row', alignItems: 'center', gap: spacing.md },
  note: { textAlign: 'center', padding: spacing.xl },
  bar: { flexDirection: 'row', alignItems: 'center', borderTopWidth: StyleSheet.hairlineWidth, paddingTop: spacing.sm },
});
