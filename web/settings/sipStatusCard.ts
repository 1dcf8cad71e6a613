// The registration status as Home's status card shows it: dot colour, label, whether "Retry" is
// offered, and the second line.
import type { SipStatus } from '../telephony';

export type StatusTone = 'success' | 'warning' | 'error';

export const SIP_STATUS_CARD: Record<SipStatus, { tone: StatusTone; label: string }> = {
  idle: { tone: 'warning', label: 'Not Registered' },
  connecting: { tone: 'warning', label: 'Connecting…' },
  registered: { tone: 'success', label: 'Registered' },
  unregistering: { tone: 'warning', label: 'Disconnecting…' },
  error: { tone: 'error', label: 'Reconnecting…' },
  server_error: { tone: 'error', label: 'Server Unavailable' },
  auth_error: { tone: 'error', label: 'Authentication Failed' },
  failed: { tone: 'error', label: 'Connection Failed' },
  wifi_only: { tone: 'warning', label: 'WiFi Required' },
};

export interface StatusCardModel {
  tone: StatusTone;
  label: string;
  retry: boolean;
  detail: { text: string; isError: boolean };
}

export function statusCardModel(
  status: string,
  errorDetail: string | null | undefined,
  extensionNumber: string | null | undefined,
): StatusCardModel {
  const row = SIP_STATUS_CARD[status as SipStatus] ?? SIP_STATUS_CARD.idle;
  let detail: StatusCardModel['detail'];
  if (errorDetail) detail = { text: errorDetail, isError: true };
  else if (extensionNumber)
    detail = { text: `Extension ${extensionNumber}${status === 'registered' ? ' · Ready to call' : ''}`, isError: false };
  else detail = { text: 'No extension assigned — contact your admin', isError: false };
  return { ...row, retry: status === 'failed' || status === 'auth_error', detail };
}
