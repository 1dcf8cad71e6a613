// Babel plugin: `react-native` is the web port's index, which re-exports some sixty components and
// APIs as `export { default as X } from './exports/X'`. Packages shipped as CommonJS (the router
// among them) require that index whole, and a re-export runs its module when the index runs, so the
// first require ran every one of them (the animation library, pickers, modals, switches) before the
// first screen. Here each re-export becomes a getter that runs its module when the name is first
// read: the same names with the same values, and modules nobody reads never run.
//
// Only that index is touched. A form of export other than a named re-export stops the build with a
// message, rather than changing what a later version of the index exports.
const INDEX_FILE = /[\\/]react-native-web[\\/]dist[\\/]index\.js$/;

module.exports = function lazyBarrel({ types: t }) {
  return {
    visitor: {
      Program(program, state) {
        const file = state.filename || '';
        if (!INDEX_FILE.test(file)) return;
        // Object.defineProperty(exports, name, { …properties })
        const defineOnExports = (name, properties) =>
          t.expressionStatement(
            t.callExpression(t.memberExpression(t.identifier('Object'), t.identifier('defineProperty')), [
              t.identifier('exports'),
              t.stringLiteral(name),
              t.objectExpression(properties.map(([key, value]) => t.objectProperty(t.identifier(key), value))),
            ]),
          );
        const getters = [];
        for (const statement of program.get('body')) {
          const node = statement.node;
          const reexport =
            t.isExportNamedDeclaration(node) && node.source && !node.declaration && node.specifiers.every((s) => t.isExportSpecifier(s));
          if (!reexport) {
            throw new Error(`${file}: only \`export { … } from '…'\` is expected here (tools/lazyBarrel.js)`);
          }
          for (const spec of node.specifiers) {
            const exported = t.isIdentifier(spec.exported) ? spec.exported.name : spec.exported.value;
            const load = t.memberExpression(
              t.callExpression(t.identifier('require'), [t.stringLiteral(node.source.value)]),
              t.identifier(spec.local.name),
            );
            getters.push(
              defineOnExports(exported, [
                ['enumerable', t.booleanLiteral(true)],
                ['get', t.functionExpression(null, [], t.blockStatement([t.returnStatement(load)]))],
              ]),
            );
          }
        }
        // Marked as an ES module, so `import X from` and `import * as` read it as the index it replaces.
        const esModule = defineOnExports('__esModule', [['value', t.booleanLiteral(true)]]);
        program.node.body = [esModule, ...getters];
      },
    },
  };
};
