// Turning a dial link (tel:, sip:, sips:) or another screen's plain number into the
// digits the dialpad shows. A link only ever prefills; the user still presses call.

const DIAL_LINK_RE = /^\s*(?:tel|sips?):/i;

export function isDialLink(value: unknown): value is string {
  return typeof value === 'string' && DIAL_LINK_RE.test(value);
}

function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The number part of a tel URI: parameters dropped, *67 (hide caller ID) kept in front,
// a leading "+" kept, then only dialable characters.
function telRule(raw: string): string {
  let text = safeDecode(raw);
  const cut = text.search(/[;?]/);
  if (cut >= 0) text = text.slice(0, cut);
  text = text.trim();
  let prefix = '';
  if (text.startsWith('*67')) {
    prefix = '*67';
    text = text.slice(3).trim();
  }
  const plus = text.startsWith('+') ? '+' : '';
  const kept = text.replace(/[^0-9*#]/g, '');
  if (!kept) return prefix;
  return prefix + plus + kept;
}

// RFC 3966 local numbers carry their prefix in ;phone-context=+<digits>.
function applyPhoneContext(number: string, afterScheme: string): string {
  if (!/^\d{5,}$/.test(number)) return number;
  const decoded = safeDecode(afterScheme);
  const m = /;phone-context=([^;?]*)/i.exec(decoded);
  if (!m) return number;
  const value = m[1].trim();
  if (!/^\+[\d().-]*\d[\d().-]*$/.test(value)) return number;
  const all = value.replace(/\D/g, '') + number;
  return all.length <= 15 ? `+${all}` : number;
}

export function dialpadPrefillFromParam(param: string): string {
  const text = param.trim();
  const tel = /^tel:/i.exec(text);
  if (tel) {
    const rest = text.slice(4);
    return applyPhoneContext(telRule(rest), rest);
  }
  const sip = /^sips?:/i.exec(text);
  if (sip) {
    const rest = safeDecode(text.slice(sip[0].length));
    const at = rest.indexOf('@');
    if (at <= 0) return '';
    let user = rest.slice(0, at);
    const cut = user.search(/[:;]/);
    if (cut >= 0) user = user.slice(0, cut);
    return telRule(user);
  }
  return text;
}

export interface DialpadRoute {
  pathname: '/(tabs)/calls/dialpad';
  params: { to: string; n: string };
}

export function dialpadRouteForLink(link: string, counter: number): DialpadRoute {
  return { pathname: '/(tabs)/calls/dialpad', params: { to: link, n: String(counter) } };
}
