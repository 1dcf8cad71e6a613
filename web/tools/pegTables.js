// Babel plugin: the SIP library's message grammar is a parser generated in its compact form, which
// keeps each rule as an encoded string and decodes all of them (236 arrays) at the start of every
// parse call. The library parses every header of every SIP message on its own call, so a message
// cost milliseconds of main-thread time on the way to answering or connecting a call. The decoded
// rules depend on nothing but the strings: this moves their decoding to module scope, done once.
//
// Only the generated grammar file is touched. When its shape is not the one described here (a new
// version of the library), the build stops and says so rather than quietly losing the gain.
const GRAMMAR_FILE = /[\\/]sip\.js[\\/]lib[\\/]grammar[\\/]pegjs[\\/]dist[\\/]grammar\.js$/;

module.exports = function pegTables({ types: t }) {
  const fail = (file, what) => {
    throw new Error(`${file}: ${what}; tools/pegTables.js expects the generated parser of sip.js 0.21`);
  };
  return {
    visitor: {
      Program(program, state) {
        const file = state.filename || '';
        if (!GRAMMAR_FILE.test(file)) return;
        const parse = program.get('body').find((p) => p.isFunctionDeclaration() && p.node.id?.name === 'peg$parse');
        if (!parse) fail(file, 'no function peg$parse');
        const inner = parse.get('body.body');
        const decode = inner.find((p) => p.isFunctionDeclaration() && p.node.id?.name === 'peg$decode');
        const tables = inner
          .filter((p) => p.isVariableDeclaration())
          .flatMap((p) => p.get('declarations'))
          .find((d) => t.isIdentifier(d.node.id, { name: 'peg$bytecode' }));
        if (!decode || !tables) fail(file, 'no peg$decode or peg$bytecode inside peg$parse');
        // The decoder must stand on its own (its parameter and globals only) to move out.
        let closesOverParse = false;
        decode.traverse({
          ReferencedIdentifier(id) {
            if (id.scope.getBinding(id.node.name)?.scope === parse.scope) closesOverParse = true;
          },
        });
        const init = tables.node.init;
        const allDecoded =
          t.isArrayExpression(init) &&
          init.elements.every(
            (e) =>
              t.isCallExpression(e) &&
              t.isIdentifier(e.callee, { name: 'peg$decode' }) &&
              e.arguments.length === 1 &&
              t.isStringLiteral(e.arguments[0]),
          );
        if (closesOverParse || !allDecoded) fail(file, 'peg$bytecode is not a list of peg$decode("…") of literal strings');

        const sharedDecode = program.scope.generateUidIdentifier('pegDecode');
        const sharedTables = program.scope.generateUidIdentifier('pegBytecode');
        const decodeCopy = t.cloneNode(decode.node, true);
        decodeCopy.id = sharedDecode;
        const decoded = t.arrayExpression(init.elements.map((e) => t.callExpression(sharedDecode, [e.arguments[0]])));
        parse.insertBefore([decodeCopy, t.variableDeclaration('const', [t.variableDeclarator(sharedTables, decoded)])]);
        tables.get('init').replaceWith(t.cloneNode(sharedTables));
        decode.remove();
      },
    },
  };
};
