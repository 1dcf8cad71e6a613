// The words a call record is shown in: its endpoints, its type and the transfer and forwarding notes.
export const CALL_ENDPOINT_LABELS: Record<string, string> = {
  voice_agent: 'Ulvo AI Agent',
  voiceagent: 'Ulvo AI Agent',
  ulvo_agent: 'Ulvo AI Agent',
  voicemail: 'Voicemail',
  voicemailmain: 'Voicemail',
  voicemail_check: 'Voicemail',
  vm: 'Voicemail',
  voicemail_other: 'Voicemail (another mailbox)',
  voicemail_deposit: 'Voicemail (leave a message)',
  voicemail_deposit_direct: 'Voicemail (leave a message)',
  echo_test: 'Echo Test',
  'echo test': 'Echo Test',
  directory: 'Company Directory',
  park: 'Call Park',
  parking: 'Call Park',
  retrieve: 'Parked Call Pickup',
  call_pickup: 'Call Pickup',
  directed_pickup: 'Call Pickup',
  dnd_toggle: 'Do Not Disturb',
  cfa_toggle: 'Call Forwarding',
  cfa_set: 'Call Forwarding',
  cfb_toggle: 'Call Forwarding (busy)',
  cfna_toggle: 'Call Forwarding (no answer)',
  paging: 'Paging',
  intercom: 'Intercom',
  queue: 'Call Queue',
  ring_group: 'Ring Group',
  conference: 'Conference',
  ivr_menu: 'IVR Menu',
  route_mode_toggle: 'Day / Night Mode',
  record_on_demand: 'Call Recording',
  blocked_numbers: 'Blocked Numbers',
  hot_desk_login: 'Hot Desking Log In',
  hot_desk_logout: 'Hot Desking Log Out',
  queue_agent_login: 'Queue Agent Log In',
  queue_agent_logout: 'Queue Agent Log Out',
  queue_agent_pause: 'Queue Agent Pause',
  hangup: 'Hangup',
  external: 'External Number',
  extension: 'Extension',
};

export const CALL_TYPE_LABELS: Record<string, string> = {
  voice: 'Voice',
  voice_agent: 'Ulvo AI',
  voicemail: 'Voicemail',
  fax: 'Fax',
  conference: 'Conference',
  call: 'Call',
};

const ACRONYMS = new Set([
  'ai',
  'api',
  'cid',
  'crm',
  'did',
  'dnd',
  'dtmf',
  'e911',
  'id',
  'ivr',
  'mms',
  'pbx',
  'pin',
  'pstn',
  'sip',
  'sms',
  'tts',
  'url',
  'vm',
]);

export function humanizeToken(value: string | null | undefined): string {
  if (value == null) return '';
  const s = String(value);
  if (!s.trim()) return '';
  if (/\s/.test(s.trim()) && /[A-Z]/.test(s)) return s.trim();
  return s
    .split(/[\s_-]+/)
    .filter(Boolean)
    .map((w) => (ACRONYMS.has(w.toLowerCase()) ? w.toUpperCase() : w.charAt(0).toUpperCase() + w.slice(1).toLowerCase()))
    .join(' ');
}

export function formatCallEndpoint(
  token: string | null | undefined,
  opts: {
    tenantPrefix?: string | null;
    ulvoAgentName?: string | null;
    formatNumber?: (n: string) => string | null | undefined;
    fallback?: string;
  } = {},
): string {
  const fallback = opts.fallback ?? '—';
  if (token == null || !String(token).trim()) return fallback;
  let t = String(token).trim();
  let removed = false;
  if (opts.tenantPrefix) {
    const p = `${opts.tenantPrefix}-`;
    if (t.toLowerCase().startsWith(p.toLowerCase())) {
      t = t.slice(p.length);
      removed = true;
    }
  }
  if (!removed) {
    const m = /^[A-Za-z][A-Za-z0-9-]{0,63}-(\d{1,15})$/.exec(t);
    if (m) t = m[1];
  }
  if (!/[A-Za-z]/.test(t)) {
    if (/^\+?\d+$/.test(t)) {
      const f = opts.formatNumber ? opts.formatNumber(t) : undefined;
      return f ? f : t;
    }
    return /\d/.test(t) ? t : fallback;
  }
  const label = CALL_ENDPOINT_LABELS[t.toLowerCase()];
  if (label) {
    if (label === 'Ulvo AI Agent' && opts.ulvoAgentName && opts.ulvoAgentName.trim()) {
      return `Ulvo AI Agent: ${opts.ulvoAgentName.trim()}`;
    }
    return label;
  }
  return humanizeToken(t) || fallback;
}

export function formatCallType(type: string | null | undefined, fallback = '—'): string {
  if (type == null || !String(type).trim()) return fallback;
  const key = String(type).trim().toLowerCase();
  return CALL_TYPE_LABELS[key] ?? (humanizeToken(String(type)) || fallback);
}

export function formatTransferredBy(r: { transferredByExtension?: string | null; transferredByName?: string | null }): string | null {
  const ext = (r.transferredByExtension ?? '').trim();
  const name = (r.transferredByName ?? '').trim();
  if (name && ext) return `Transferred by ${name} (x${ext})`;
  if (ext) return `Transferred by x${ext}`;
  if (name) return `Transferred by ${name}`;
  return null;
}

export function formatTransferredTo(r: { transferredTo?: string | null }): string | null {
  const v = (r.transferredTo ?? '').trim();
  if (!v) return null;
  return /^\d{2,6}$/.test(v) ? `Transferred to x${v}` : `Transferred to ${v}`;
}

export function formatTransferNote(r: {
  transferredByExtension?: string | null;
  transferredByName?: string | null;
  transferredTo?: string | null;
}): string | null {
  return formatTransferredBy(r) ?? formatTransferredTo(r);
}

export function formatForwardedFrom(
  record: {
    origCaller?: string | null;
    src?: string | null;
    transferredByExtension?: string | null;
    transferredByName?: string | null;
    transferredTo?: string | null;
  },
  opts: { name?: string | null; formatNumber?: (n: string) => string | null | undefined } = {},
): string | null {
  const orig = (record.origCaller ?? '').trim();
  if (!orig) return null;
  if (formatTransferNote(record)) return null;
  const srcDigits = String(record.src ?? '').replace(/\D/g, '');
  if (srcDigits && srcDigits === orig.replace(/\D/g, '')) return null;
  const label = (opts.name ?? '').trim() || formatCallEndpoint(orig, { formatNumber: opts.formatNumber, fallback: '' });
  return label ? `Forwarded from ${label}` : null;
}
