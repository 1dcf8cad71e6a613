import { transformSync } from '@babel/core';
import fs from 'fs';

const pegTables = require('./pegTables');

const GRAMMAR = require.resolve('sip.js/lib/grammar/pegjs/dist/grammar.js');
const SOURCE = fs.readFileSync(GRAMMAR, 'utf8');

type Parse = (input: string, options: { startRule: string; data?: unknown }) => void;

function compile(code: string, plugins: unknown[], filename = GRAMMAR): string {
  return (
    transformSync(code, {
      filename,
      babelrc: false,
      configFile: false,
      plugins: [...(plugins as never[]), '@babel/plugin-transform-modules-commonjs'],
    })?.code ?? ''
  );
}

// The generated parser as a module of its own, beside the library's real classes it builds.
function load(withPlugin: boolean): Parse {
  const code = compile(SOURCE, withPlugin ? [pegTables] : []);
  const deps: Record<string, unknown> = {
    '../../name-addr-header.js': require('sip.js/lib/grammar/name-addr-header.js'),
    '../../uri.js': require('sip.js/lib/grammar/uri.js'),
  };
  const module = { exports: {} as { parse: Parse } };
  new Function('require', 'module', 'exports', code)((id: string) => deps[id], module, module.exports);
  return module.exports.parse;
}

const original = load(false);
const hoisted = load(true);

function outcome(parse: Parse, rule: string, input: string): unknown {
  const options: { startRule: string; data?: unknown } = { startRule: rule };
  try {
    parse(input, options);
    return options.data;
  } catch (e) {
    return { failed: (e as Error).message };
  }
}

describe('SIP grammar rule tables decoded once', () => {
  it.each([
    ['Contact', '<sip:8d3k@9n5kdqg1mfsm.invalid;transport=ws>;expires=600', true],
    ['Contact', '"Bob" <sip:1002@korvanet.localhost>;+sip.instance="<urn:uuid:1>"', true],
    ['Via', 'SIP/2.0/WSS 9n5kdqg1mfsm.invalid;branch=z9hG4bK4404793;received=127.0.0.1;rport=54321', true],
    ['Record_Route', '<sip:127.0.0.1:8443;transport=ws;r2=on;lr=on;ftag=abc123>', true],
    ['Name_Addr_Header', '"Alice" <sip:1001@korvanet.localhost>;tag=abc123', true],
    ['SIP_URI', 'sips:1001@korvanet.localhost:5061;transport=tls?subject=hi', true],
    ['Request_Response', 'SIP/2.0 180 Ringing', true],
    ['Request_Response', 'INVITE sip:1002@korvanet.localhost SIP/2.0', true],
    ['Contact', '<sip:broken@', false],
    ['Via', 'not a via header', false],
  ])('%s %s parses as before', (rule, input, valid) => {
    const before = outcome(original, rule, input);
    expect(outcome(hoisted, rule, input)).toEqual(before);
    expect(before).toEqual(valid ? expect.anything() : { failed: expect.any(String) });
    if (valid) expect(before).not.toHaveProperty('failed');
  });

  it('decodes no rule table on a parse call', () => {
    const splitsDuring = (parse: Parse): number => {
      const split = jest.spyOn(String.prototype, 'split');
      parse('SIP/2.0 200 OK', { startRule: 'Request_Response' });
      const calls = split.mock.calls.length;
      split.mockRestore();
      return calls;
    };
    const before = splitsDuring(original);
    expect(before).toBeGreaterThan(200);
    expect(splitsDuring(hoisted)).toBe(0);
  });

  it('leaves every other file alone and stops the build on a grammar of another shape', () => {
    const other = 'function peg$parse() { const peg$bytecode = [peg$decode("x")]; function peg$decode(s) { return s; } }';
    expect(compile(other, [pegTables], '/app/src/grammar.js')).toBe(compile(other, [], '/app/src/grammar.js'));
    const changed = SOURCE.replace('const peg$bytecode = [', 'const peg$bytecode = [someOtherTable, ');
    expect(() => compile(changed, [pegTables])).toThrow(/expects the generated parser of sip\.js/);
  });
});
