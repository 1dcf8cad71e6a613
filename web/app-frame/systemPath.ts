// Links opened from outside in mobile builds, mapped to a route path (the shell's links come
// through the dial-link opener).

export const HOME_PATH = '/';
let counter = 0;

export function resolveSystemPath(url: string, n: number, scheme = 'korvanet-orvik'): string {
  const text = String(url ?? '').trim();
  if (!text) return HOME_PATH;
  if (/^(tel|sips?):/i.test(text)) return `/calls/dialpad?to=${encodeURIComponent(text)}&n=${n}`;
  let rest = text;
  const m = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(text);
  if (m) {
    if (m[1].toLowerCase() !== scheme.toLowerCase()) return HOME_PATH;
    rest = text.slice(m[0].length);
    if (rest.startsWith('//')) rest = rest.slice(2);
  }
  const cut = rest.search(/[?#]/);
  const pathPart = cut < 0 ? rest : rest.slice(0, cut);
  let query = '';
  if (cut >= 0 && rest[cut] === '?') {
    const hash = rest.indexOf('#', cut);
    query = hash < 0 ? rest.slice(cut) : rest.slice(cut, hash);
  }
  const path = pathPart
    .split('/')
    .filter((s) => s && !/^\(.*\)$/.test(s))
    .join('/')
    .toLowerCase();
  if (path === '') return HOME_PATH;
  if (path === 'incoming-call' || path === 'calls/dialpad') return `/${path}${query}`;
  return HOME_PATH;
}

export function redirectSystemPath({ path }: { path: string; initial?: boolean }): string {
  counter += 1;
  try {
    return resolveSystemPath(path, Date.now() + counter);
  } catch {
    return HOME_PATH;
  }
}
