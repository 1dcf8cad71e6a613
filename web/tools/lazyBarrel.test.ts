import { transformSync } from '@babel/core';
import fs from 'fs';

const lazyBarrel = require('./lazyBarrel');

const INDEX = require.resolve('react-native-web/dist/index.js');
const SOURCE = fs.readFileSync(INDEX, 'utf8');

function compile(code: string, withPlugin: boolean, filename = INDEX): string {
  return (
    transformSync(code, {
      filename,
      babelrc: false,
      configFile: false,
      plugins: [...(withPlugin ? [lazyBarrel] : []), '@babel/plugin-transform-modules-commonjs'],
    })?.code ?? ''
  );
}

// Runs the index as a module whose every import is a stand-in recording that it was loaded.
function load(code: string): { exports: Record<string, unknown>; loaded: string[] } {
  const loaded: string[] = [];
  const fakeRequire = (id: string) => {
    loaded.push(id);
    return { default: { from: id }, __esModule: true };
  };
  const module = { exports: {} as Record<string, unknown> };
  new Function('require', 'module', 'exports', code)(fakeRequire, module, module.exports);
  return { exports: module.exports, loaded };
}

describe("the web port's index loads each export when it is read", () => {
  const eager = load(compile(SOURCE, false));
  const lazy = load(compile(SOURCE, true));

  it('exports the same names with the same values, and runs no module when it loads', () => {
    expect(eager.loaded.length).toBeGreaterThan(50);
    expect(lazy.loaded).toEqual([]);
    expect(Object.keys(lazy.exports).sort()).toEqual(Object.keys(eager.exports).sort());
    expect(lazy.exports.__esModule).toBe(true);
    for (const name of Object.keys(eager.exports)) expect(lazy.exports[name]).toEqual(eager.exports[name]);
  });

  it('runs a module the first time its name is read, and only that module', () => {
    const fresh = load(compile(SOURCE, true));
    expect(fresh.exports.Animated).toEqual({ from: './exports/Animated' });
    expect(fresh.loaded).toEqual(['./exports/Animated']);
    expect(Object.keys(fresh.exports)).toContain('View');
    expect(fresh.loaded).toEqual(['./exports/Animated']);
  });

  it('leaves other files alone', () => {
    const other = "export { default as View } from './exports/View';";
    expect(compile(other, true, '/app/ui/index.js')).toBe(compile(other, false, '/app/ui/index.js'));
  });

  it.each([
    ['a re-export of everything', "export * from './exports/View';"],
    ['an export of its own', 'export const version = 1;'],
    ['code that runs', "import './polyfill';"],
  ])('stops the build on %s', (_what, line) => {
    expect(() => compile(`${SOURCE}\n${line}\n`, true)).toThrow(/lazyBarrel/);
  });
});
