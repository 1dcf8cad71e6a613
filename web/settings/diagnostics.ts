// The facts the diagnostics screen shows for support: build rows first, then the realtime rows.
import type { SocketDiagnostics } from '../session/SocketProvider';

export interface DiagnosticsRow {
  label: string;
  value: string;
}

/** ISO text with a blank for the "T", to the second, no zone; "—" when missing. */
export function diagTime(iso: string | null | undefined): string {
  return iso ? iso.replace('T', ' ').slice(0, 19) : '—';
}

const known = (v: unknown, fallback: string): string => (typeof v === 'string' && v ? v : fallback);

export interface BuildFacts {
  appVersion: string;
  runtimeVersion?: unknown;
  bundleId?: unknown;
  updateId?: unknown;
  channel?: unknown;
  createdAt?: Date | null;
  nativeBuildVersion?: unknown;
  deviceName?: unknown;
  osVersion?: unknown;
}

export function buildRows(f: BuildFacts): DiagnosticsRow[] {
  return [
    { label: 'App version', value: f.appVersion },
    { label: 'Runtime version', value: known(f.runtimeVersion, 'unknown') },
    { label: 'Bundle ID', value: known(f.bundleId, 'unknown') },
    { label: 'Update ID', value: known(f.updateId, 'embedded (no OTA)') },
    { label: 'OTA channel', value: known(f.channel, 'unknown') },
    { label: 'OTA enabled', value: 'no (web build)' },
    { label: 'Created at', value: f.createdAt ? f.createdAt.toISOString() : 'n/a' },
    { label: 'Native build version', value: known(f.nativeBuildVersion, 'unknown') },
    { label: 'Device / OS', value: `${known(f.deviceName, '—')} (${known(f.osVersion, '?')})` },
  ];
}

const counted = (d: SocketDiagnostics, name: string): string => {
  const e = d.received[name];
  return e && e.count > 0 ? `${e.count} × (last ${diagTime(e.lastAt)})` : 'none received';
};

export function realtimeRows(d: SocketDiagnostics, connected: boolean): DiagnosticsRow[] {
  return [
    {
      label: 'Socket',
      value: `${connected ? 'connected' : 'DISCONNECTED'} (${d.lastTransition ?? 'no transition yet'} @ ${diagTime(d.lastTransitionAt)})`,
    },
    { label: 'Rooms (session:ready)', value: d.rooms.length ? d.rooms.join('\n') : 'NONE — realtime is deaf' },
    { label: 'Rooms acked at', value: diagTime(d.sessionReadyAt) },
    { label: 'message:inbound', value: counted(d, 'message:inbound') },
    { label: 'message:sent', value: counted(d, 'message:sent') },
    { label: 'message:status', value: counted(d, 'message:status') },
  ];
}

export const copyAllText = (rows: DiagnosticsRow[]): string => rows.map((r) => `${r.label}: ${r.value}`).join('\n');
