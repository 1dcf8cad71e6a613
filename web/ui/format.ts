// Formatters shared by many screens.

export function formatPhone(input: string): string {
  const text = input ?? '';
  const d = String(text).replace(/\D/g, '');
  if (d.length === 11 && d.startsWith('1')) return `+1 (${d.slice(1, 4)}) ${d.slice(4, 7)}-${d.slice(7)}`;
  if (d.length === 10) return `(${d.slice(0, 3)}) ${d.slice(3, 6)}-${d.slice(6)}`;
  return text;
}

type TimeValue = string | number | Date | null | undefined;

export function parseTimeValue(value: TimeValue): number | null {
  if (value == null || value === '') return null;
  if (value instanceof Date) {
    const t = value.getTime();
    return Number.isNaN(t) ? null : t;
  }
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  const first = Date.parse(value);
  if (!Number.isNaN(first)) return first;
  const second = Date.parse(value.replace(' ', 'T').replace(/([+-]\d{2})$/, '$1:00'));
  return Number.isNaN(second) ? null : second;
}

type Unit = 'minute' | 'hour' | 'day';
const SUFFIX: Record<Unit, string> = { minute: 'm', hour: 'h', day: 'd' };

function bucket(elapsedSec: number): { unit: Unit; value: number } {
  if (elapsedSec < 3600) return { unit: 'minute', value: Math.floor(elapsedSec / 60) };
  if (elapsedSec < 86400) return { unit: 'hour', value: Math.floor(elapsedSec / 3600) };
  return { unit: 'day', value: Math.floor(elapsedSec / 86400) };
}

interface RelativeOptions {
  now?: number;
  locale?: string;
}

// Making an Intl formatter costs far more than using one, and list rows format a time each: one
// formatter per locale and kind is kept.
const formatters = new Map<string, { format: (v: number, unit: Unit) => string }>();
function formatterFor(kind: string, locale: string | undefined, make: () => { format: (v: number, unit: Unit) => string }) {
  const key = `${kind}|${locale ?? ''}`;
  let f = formatters.get(key);
  if (!f) {
    f = make();
    formatters.set(key, f);
  }
  return f;
}

export function relativeTime(value: TimeValue, { now = Date.now(), locale }: RelativeOptions = {}): string {
  const t = parseTimeValue(value);
  if (t == null) return '';
  const elapsed = Math.floor((now - t) / 1000);
  if (elapsed < 60) return 'just now';
  const { unit, value: v } = bucket(elapsed);
  try {
    if (typeof Intl === 'undefined' || typeof Intl.RelativeTimeFormat !== 'function') throw new Error('missing');
    const rtf = formatterFor('relative', locale, () => {
      const f = new Intl.RelativeTimeFormat(locale, { numeric: 'auto', style: 'short' });
      return { format: (n, u) => f.format(n, u) };
    });
    return rtf.format(-v, unit);
  } catch {
    if (unit === 'day' && v === 1) return 'yesterday';
    return `${v}${SUFFIX[unit]} ago`;
  }
}

export function relativeTimeShort(value: TimeValue, { now = Date.now(), locale }: RelativeOptions = {}): string {
  const t = parseTimeValue(value);
  if (t == null) return '';
  const elapsed = Math.floor((now - t) / 1000);
  if (elapsed < 60) return 'now';
  const { unit, value: v } = bucket(elapsed);
  const fallback = `${v}${SUFFIX[unit]}`;
  try {
    if (typeof Intl === 'undefined' || typeof Intl.NumberFormat !== 'function') return fallback;
    const nf = formatterFor(`unit-${unit}`, locale, () => {
      const f = new Intl.NumberFormat(locale, { style: 'unit', unit, unitDisplay: 'narrow' });
      return { format: (n) => f.format(n) };
    });
    const out = nf.format(v, unit).replace(/\s+/g, '');
    return /^\d+$/.test(out) ? fallback : out;
  } catch {
    return fallback;
  }
}
