// Media-device helpers for the audio-devices screen.
export interface AudioDevice {
  deviceId: string;
  label: string;
  kind: 'audioinput' | 'audiooutput';
}

export const SYSTEM_DEFAULT_ID = '__default__';

function media(): MediaDevices | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
}

export async function listDevices(): Promise<AudioDevice[]> {
  const md = media();
  if (!md || typeof md.enumerateDevices !== 'function') return [];
  try {
    const all = await md.enumerateDevices();
    return all
      .filter((d) => d.kind === 'audioinput' || d.kind === 'audiooutput')
      .map((d) => ({ deviceId: d.deviceId, label: d.label, kind: d.kind as AudioDevice['kind'] }));
  } catch {
    return [];
  }
}

export function onDeviceChange(listener: () => void): () => void {
  const md = media();
  if (!md || typeof md.addEventListener !== 'function') return () => undefined;
  md.addEventListener('devicechange', listener);
  return () => md.removeEventListener('devicechange', listener);
}

export function supportsOutputSelection(): boolean {
  return typeof HTMLMediaElement !== 'undefined' && 'setSinkId' in HTMLMediaElement.prototype;
}

// Device labels stay blank until the page has had microphone access once.
export async function unlockDeviceLabels(): Promise<boolean> {
  const md = media();
  if (!md || typeof md.getUserMedia !== 'function') return false;
  try {
    const stream = await md.getUserMedia({ audio: true });
    stream.getTracks().forEach((t) => t.stop());
    return true;
  } catch {
    return false;
  }
}

export interface DeviceRow {
  id: string;
  label: string;
}

// "System Default" first, then the real devices of one kind; blank labels become "Device <n>".
export function deviceRows(devices: readonly AudioDevice[], kind: AudioDevice['kind']): DeviceRow[] {
  const rows: DeviceRow[] = [{ id: SYSTEM_DEFAULT_ID, label: 'System Default' }];
  let n = 0;
  for (const d of devices) {
    if (d.kind !== kind || !d.deviceId || d.deviceId === 'default') continue;
    n += 1;
    rows.push({ id: d.deviceId, label: d.label.trim() ? d.label : `Device ${n}` });
  }
  return rows;
}

export function needsLabelUnlock(devices: readonly AudioDevice[]): boolean {
  return devices.length > 0 && devices.every((d) => !d.label.trim());
}
