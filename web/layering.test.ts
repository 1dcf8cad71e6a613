// The folder layering: a lower layer never imports a higher one, so the frame (which composes the
// session, telephony and the routes) can own the session gate without an import cycle.
import fs from 'fs';
import path from 'path';

const WEB = path.resolve(__dirname, '../..');

function sources(dir: string): string[] {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return e.name === 'node_modules' || e.name === 'testing' ? [] : sources(p);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [p] : [];
  });
}

function importsOf(file: string): string[] {
  const text = fs.readFileSync(file, 'utf8');
  const specs = [...text.matchAll(/(?:from\s+|import\s+|require\()['"](\.[^'"]+)['"]/g)].map((m) => m[1]);
  return specs.map((s) => path.relative(WEB, path.resolve(path.dirname(file), s)));
}

const within = (target: string, folder: string) => target === folder || target.startsWith(`${folder}/`);

describe('lower layers never import higher ones', () => {
  it.each([
    ['session', [], ['ui/frame', 'src/services', 'routes', 'telephony', 'settings', 'desktop/DesktopShell']],
    ['ui', ['ui/frame'], ['ui/frame', 'session', 'telephony', 'settings', 'src/services', 'routes']],
    ['src/preferences', [], ['session', 'ui/frame', 'src/services', 'telephony']],
    ['src/telemetry', [], ['session', 'ui/frame', 'src/services', 'telephony']],
  ])('%s imports nothing of the layers above it', (folder, skipped, forbidden) => {
    const offending = sources(path.join(WEB, folder))
      .filter((f) => !skipped.some((s) => within(path.relative(WEB, f), s)))
      .flatMap((f) => importsOf(f).filter((t) => forbidden.some((x) => within(t, x))).map((t) => `${path.relative(WEB, f)} → ${t}`));
    expect(offending).toEqual([]);
  });
});
