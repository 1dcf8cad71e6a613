// The folder layering of the front end, from the ground up: the design system (ui/) and the shell
// bridge (desktop/); the services (src/); the subsystems and the mobile platform's pieces (mobile/);
// the app frame, which composes them; the routes. A lower layer never imports a higher one, a
// subsystem is reached through its public index.ts, and test support (testing/) stays out of
// production. Each rule lists the imports that break it.
import fs from 'fs';
import path from 'path';

const WEB = __dirname;
const SKIPPED = new Set(['node_modules', 'dist', 'e2e', '.expo']);

/** Subsystems: each has a public index.ts, the only way in from outside. */
const SUBSYSTEMS = ['session', 'telephony', 'messaging', 'history', 'settings'];
/**
 * Modules of a subsystem that its neighbours still import by path. Through the index they would bring
 * the SIP stack, the socket and the network view into rule modules and their tests, whose stand-ins
 * replace these very modules by path. A debt: a module nobody imports by path any more leaves the list.
 */
const REACHED_BY_PATH = [
  'session/AuthProvider',
  'session/SocketProvider',
  'session/accountScope',
  'session/appState',
  'session/bootIdentity',
  'session/declineCapability',
  'session/identity',
  'session/orgSwitchBridge',
  'session/orgSwitchError',
  'session/pushRegistration',
  'session/request',
  'session/telemetry',
  'session/tokenStorage',
  'telephony/callRecordLabels',
  'telephony/calls/wake/preInvite',
  'telephony/callerId/callerDisplay',
  'telephony/directory/directory',
  'telephony/media/callAudio',
];
/** The mobile platform's pieces (call kit, gates, push): used by path like desktop/, but they use the subsystems. */
const MOBILE = 'mobile';
const SERVICES = ['src/config', 'src/preferences', 'src/security', 'src/services', 'src/telemetry'];
const APP_FRAME = 'app-frame';
/** Every folder with sources, so a new one fails here until it is given its place. */
const FOLDERS = ['ui', 'desktop', ...SERVICES, ...SUBSYSTEMS, MOBILE, APP_FRAME, 'routes', 'tools'];

interface Edge {
  from: string;
  to: string;
  line: string;
}

const isTest = (rel: string) => /\.test\.tsx?$/.test(rel);
const inTesting = (rel: string) => rel.split('/').includes('testing');
const within = (rel: string, folder: string) => rel === folder || rel.startsWith(`${folder}/`);
const isIndex = (rel: string) => SUBSYSTEMS.some((s) => rel === s || rel === `${s}/index`);
const folderOf = (rel: string) => FOLDERS.find((f) => within(rel, f));

function files(dir: string): string[] {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return SKIPPED.has(e.name) ? [] : files(p);
    return /\.tsx?$/.test(e.name) ? [path.relative(WEB, p)] : [];
  });
}

const SPECIFIER = /(?:\bfrom\s+|\bimport\s+|\bimport\(\s*|\brequire\(\s*|\bjest\.mock\(\s*)['"](\.[^'"]+)['"]/g;

function edgesOf(rel: string): Edge[] {
  const text = fs.readFileSync(path.join(WEB, rel), 'utf8');
  return [...text.matchAll(SPECIFIER)].map((m) => ({
    from: rel,
    to: path.relative(WEB, path.resolve(path.dirname(path.join(WEB, rel)), m[1])),
    line: `${rel} → ${m[1]}`,
  }));
}

const ALL = files(WEB).filter((f) => f.includes('/'));
const EDGES = ALL.flatMap(edgesOf);
const PRODUCTION = EDGES.filter((e) => !isTest(e.from) && !inTesting(e.from));
const offending = (edges: Edge[]) => edges.map((e) => e.line).sort();

describe('front-end layering', () => {
  it('every folder with sources has its place in the layering', () => {
    expect([...new Set(ALL.filter((f) => !folderOf(f)).map((f) => path.dirname(f)))]).toEqual([]);
  });

  // What each folder must not import, lowest first (the subsystems' rule on each other is the next one).
  it.each<[string, string[]]>([
    ['ui', [...SUBSYSTEMS, MOBILE, ...SERVICES, APP_FRAME, 'routes']],
    ['desktop', [...SUBSYSTEMS, MOBILE, 'src/preferences', 'src/services', APP_FRAME, 'routes']],
    ...['src/config', 'src/preferences', 'src/security', 'src/telemetry'].map((s): [string, string[]] => [
      s,
      [...SUBSYSTEMS, MOBILE, 'src/services', 'ui/frame', APP_FRAME, 'routes'],
    ]),
    ['src/services', [...SUBSYSTEMS.filter((s) => s !== 'session'), MOBILE, APP_FRAME, 'routes']],
    ['session', ['telephony', 'messaging', 'history', 'settings', 'src/services', 'desktop/DesktopShell', APP_FRAME, 'routes']],
    ...[...SUBSYSTEMS.filter((s) => s !== 'session'), MOBILE].map((s): [string, string[]] => [s, [APP_FRAME, 'routes']]),
    [APP_FRAME, ['routes']],
    ['tools', FOLDERS.filter((f) => f !== 'tools')],
  ])('%s imports nothing of the layers above it', (folder, forbidden) => {
    const bad = PRODUCTION.filter((e) => within(e.from, folder) && forbidden.some((x) => within(e.to, x)));
    expect(offending(bad)).toEqual([]);
  });

  it('the app frame reaches the subsystems only through their index.ts', () => {
    const bad = PRODUCTION.filter((e) => within(e.from, APP_FRAME) && SUBSYSTEMS.some((s) => within(e.to, s)) && !isIndex(e.to));
    expect(offending(bad)).toEqual([]);
  });

  it('a subsystem is reached from outside through its index.ts, or one of the modules still reached by path', () => {
    const bad = PRODUCTION.filter((e) => {
      const target = SUBSYSTEMS.find((s) => within(e.to, s));
      if (!target || within(e.from, target) || within(e.from, 'routes')) return false;
      return !isIndex(e.to) && !REACHED_BY_PATH.includes(e.to);
    });
    expect(offending(bad)).toEqual([]);
  });

  it('the modules reached by path are all still reached so (the list only shrinks)', () => {
    const used = new Set(PRODUCTION.filter((e) => !within(e.from, 'routes') && !within(e.from, e.to.split('/')[0])).map((e) => e.to));
    expect(REACHED_BY_PATH.filter((m) => !used.has(m))).toEqual([]);
  });

  it('the session uses only those mobile pieces that use no subsystem (no loop back into the session)', () => {
    const reachesSubsystem = (file: string) =>
      PRODUCTION.some((e) => e.from.replace(/\.tsx?$/, '') === file && SUBSYSTEMS.some((s) => within(e.to, s)));
    const bad = PRODUCTION.filter((e) => within(e.from, 'session') && within(e.to, MOBILE) && reachesSubsystem(e.to));
    expect(offending(bad)).toEqual([]);
  });

  it('nothing but the routes imports the app frame', () => {
    const bad = PRODUCTION.filter((e) => within(e.to, APP_FRAME) && !within(e.from, APP_FRAME) && !within(e.from, 'routes'));
    expect(offending(bad)).toEqual([]);
  });

  it('testing/ folders are imported by tests only', () => {
    const bad = PRODUCTION.filter((e) => inTesting(e.to));
    expect(offending(bad)).toEqual([]);
  });

  it('sees the imports it judges', () => {
    // A guard against a pattern that stops matching: imports of each form the rules read.
    expect(EDGES.some((e) => e.from === 'routes/_layout.tsx' && within(e.to, APP_FRAME))).toBe(true);
    expect(PRODUCTION.some((e) => e.from === 'history/services.ts' && e.to === 'telephony')).toBe(true);
    expect(EDGES.some((e) => e.from === 'mobile/startup.test.tsx' && e.to === 'app-frame/RootFrame')).toBe(true);
  });
});
