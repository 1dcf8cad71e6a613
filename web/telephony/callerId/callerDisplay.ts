// What call lists and the SMS inbox show for a caller: name, where the name came
// from, place, line type and (for foreign numbers) the country. Pure functions;
// every outside value is cleaned first because caller data comes from carriers.
import { cleanDisplayText } from './displayName';

export type CallerNameSource = 'cnam' | 'observed' | 'contact' | 'clid';
export type LineType = 'mobile' | 'landline' | 'voip';

export interface CallerGeo {
  city?: unknown;
  rateCenter?: unknown;
  region?: unknown;
  lineType?: unknown;
}

export interface CallerDisplay {
  primary: string;
  secondary: string | null;
  name: string | null;
  nameSource: 'directory' | 'server' | 'none';
  geoLabel: string | null;
  lineTypeLabel: string | null;
}

export interface SmsSenderDisplay {
  title: string;
  titleSource: 'saved' | 'directory' | 'server' | 'none';
  geoLabel: string | null;
  provenance: string | null;
}

export { cleanDisplayText };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function formatGeoLabel(geo: unknown): string | null {
  if (!isRecord(geo)) return null;
  const place = cleanDisplayText(geo.city) ?? cleanDisplayText(geo.rateCenter);
  const region = cleanDisplayText(geo.region);
  if (place && region) return `${place}, ${region}`;
  return place ?? region ?? null;
}

const LINE_TYPE_LABELS: Record<string, string> = { mobile: 'Mobile', landline: 'Landline', voip: 'VoIP' };

export function formatLineType(geo: unknown): string | null {
  if (!isRecord(geo) || typeof geo.lineType !== 'string') return null;
  return LINE_TYPE_LABELS[geo.lineType.trim().toLowerCase()] ?? null;
}

export function buildCallerDisplay(input: {
  directoryName?: unknown;
  resolvedName?: unknown;
  geo?: unknown;
  numberLabel: string;
}): CallerDisplay {
  const directoryName = cleanDisplayText(input.directoryName);
  const serverName = directoryName ? null : cleanDisplayText(input.resolvedName);
  const name = directoryName ?? serverName;
  const nameSource = directoryName ? 'directory' : serverName ? 'server' : 'none';
  const geoLabel = formatGeoLabel(input.geo);
  const lineTypeLabel = formatLineType(input.geo);
  const numberText = cleanDisplayText(input.numberLabel);
  const numberLine = numberText && geoLabel ? `${numberText} \u00B7 ${geoLabel}` : (numberText ?? geoLabel ?? null);
  if (name) {
    return { primary: name, secondary: numberLine, name, nameSource, geoLabel, lineTypeLabel };
  }
  return {
    primary: numberLine ?? input.numberLabel,
    secondary: null,
    name: null,
    nameSource,
    geoLabel,
    lineTypeLabel,
  };
}

const SERVER_PROVENANCE: Record<CallerNameSource, string> = {
  cnam: 'Carrier CNAM',
  observed: 'Caller ID from an earlier call',
  contact: 'Saved text-message contact',
  clid: 'Caller ID (unverified)',
};

export function callerNameProvenance(nameSource: unknown, callerNameSource: unknown): string | null {
  if (nameSource === 'directory') return 'Your directory';
  if (nameSource === 'server' && typeof callerNameSource === 'string') {
    return SERVER_PROVENANCE[callerNameSource as CallerNameSource] ?? null;
  }
  return null;
}

export function buildSmsSenderDisplay(input: {
  savedName?: unknown;
  directoryName?: unknown;
  callerNameResolved?: unknown;
  callerNameSource?: unknown;
  callerGeo?: unknown;
  numberLabel: string;
  phone?: string | null;
}): SmsSenderDisplay {
  const geoLabel = formatGeoLabel(input.callerGeo) ?? internationalCountry(input.phone);
  const saved = cleanDisplayText(input.savedName);
  if (saved) return { title: saved, titleSource: 'saved', geoLabel, provenance: null };
  const directory = cleanDisplayText(input.directoryName);
  if (directory) return { title: directory, titleSource: 'directory', geoLabel, provenance: null };
  const source = input.callerNameSource;
  const server = typeof source === 'string' && source && source !== 'clid' ? cleanDisplayText(input.callerNameResolved) : null;
  if (server) {
    return { title: server, titleSource: 'server', geoLabel, provenance: callerNameProvenance('server', source) };
  }
  return {
    title: cleanDisplayText(input.numberLabel) ?? input.numberLabel,
    titleSource: 'none',
    geoLabel,
    provenance: null,
  };
}

export interface CallerSearchRecord {
  src?: unknown;
  dst?: unknown;
  callerNameResolved?: unknown;
  callerGeo?: unknown;
}

export function matchesCallerSearch(record: CallerSearchRecord, query: string): boolean {
  const q = (query ?? '').trim().toLowerCase();
  if (!q) return true;
  const fields = [
    typeof record.src === 'string' ? record.src : null,
    typeof record.dst === 'string' ? record.dst : null,
    cleanDisplayText(record.callerNameResolved),
    formatGeoLabel(record.callerGeo),
  ];
  return fields.some((f) => f !== null && f.toLowerCase().includes(q));
}

// International calling codes (ITU-T E.164) → country. Code 1 (North America) is left out on purpose.
const COUNTRY_CODES: Record<string, string> = {
  '7': 'Russia',
  '20': 'Egypt',
  '27': 'South Africa',
  '30': 'Greece',
  '31': 'Netherlands',
  '32': 'Belgium',
  '33': 'France',
  '34': 'Spain',
  '36': 'Hungary',
  '39': 'Italy',
  '40': 'Romania',
  '41': 'Switzerland',
  '43': 'Austria',
  '44': 'United Kingdom',
  '45': 'Denmark',
  '46': 'Sweden',
  '47': 'Norway',
  '48': 'Poland',
  '49': 'Germany',
  '51': 'Peru',
  '52': 'Mexico',
  '53': 'Cuba',
  '54': 'Argentina',
  '55': 'Brazil',
  '56': 'Chile',
  '57': 'Colombia',
  '58': 'Venezuela',
  '60': 'Malaysia',
  '61': 'Australia',
  '62': 'Indonesia',
  '63': 'Philippines',
  '64': 'New Zealand',
  '65': 'Singapore',
  '66': 'Thailand',
  '81': 'Japan',
  '82': 'South Korea',
  '84': 'Vietnam',
  '86': 'China',
  '90': 'Turkey',
  '91': 'India',
  '92': 'Pakistan',
  '93': 'Afghanistan',
  '94': 'Sri Lanka',
  '95': 'Myanmar',
  '98': 'Iran',
  '211': 'South Sudan',
  '212': 'Morocco',
  '213': 'Algeria',
  '216': 'Tunisia',
  '218': 'Libya',
  '220': 'Gambia',
  '221': 'Senegal',
  '225': "C\u00F4te d'Ivoire",
  '233': 'Ghana',
  '234': 'Nigeria',
  '237': 'Cameroon',
  '243': 'Congo - Kinshasa',
  '250': 'Rwanda',
  '251': 'Ethiopia',
  '254': 'Kenya',
  '255': 'Tanzania',
  '256': 'Uganda',
  '260': 'Zambia',
  '263': 'Zimbabwe',
  '351': 'Portugal',
  '352': 'Luxembourg',
  '353': 'Ireland',
  '354': 'Iceland',
  '355': 'Albania',
  '356': 'Malta',
  '357': 'Cyprus',
  '358': 'Finland',
  '359': 'Bulgaria',
  '370': 'Lithuania',
  '371': 'Latvia',
  '372': 'Estonia',
  '373': 'Moldova',
  '374': 'Armenia',
  '375': 'Belarus',
  '380': 'Ukraine',
  '381': 'Serbia',
  '382': 'Montenegro',
  '385': 'Croatia',
  '386': 'Slovenia',
  '387': 'Bosnia & Herzegovina',
  '389': 'North Macedonia',
  '420': 'Czechia',
  '421': 'Slovakia',
  '501': 'Belize',
  '502': 'Guatemala',
  '503': 'El Salvador',
  '504': 'Honduras',
  '505': 'Nicaragua',
  '506': 'Costa Rica',
  '507': 'Panama',
  '509': 'Haiti',
  '591': 'Bolivia',
  '593': 'Ecuador',
  '595': 'Paraguay',
  '598': 'Uruguay',
  '852': 'Hong Kong',
  '853': 'Macao',
  '855': 'Cambodia',
  '880': 'Bangladesh',
  '886': 'Taiwan',
  '961': 'Lebanon',
  '962': 'Jordan',
  '963': 'Syria',
  '964': 'Iraq',
  '965': 'Kuwait',
  '966': 'Saudi Arabia',
  '967': 'Yemen',
  '968': 'Oman',
  '970': 'Palestinian Territories',
  '971': 'United Arab Emirates',
  '972': 'Israel',
  '973': 'Bahrain',
  '974': 'Qatar',
  '977': 'Nepal',
  '992': 'Tajikistan',
  '993': 'Turkmenistan',
  '994': 'Azerbaijan',
  '995': 'Georgia',
  '998': 'Uzbekistan',
};

export const INTERNATIONAL_COUNTRY_COUNT = Object.keys(COUNTRY_CODES).length;

export function internationalCountry(number: string | null | undefined): string | null {
  if (typeof number !== 'string') return null;
  const text = number.trim();
  let digits: string;
  if (/^\+\d{6,15}$/.test(text)) digits = text.slice(1);
  else if (/^011\d{6,15}$/.test(text)) digits = text.slice(3);
  else return null;
  if (digits.startsWith('1')) return null;
  for (let len = 1; len <= 3; len++) {
    const hit = COUNTRY_CODES[digits.slice(0, len)];
    if (hit) return hit;
  }
  return null;
}
