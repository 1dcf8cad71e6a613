// babel-preset-expo ships inside the expo package (not hoisted in this tree), so it is
// resolved from there; Metro and Jest share this file. Under Jest, dynamic import() becomes a
// deferred require(): Jest's CommonJS runtime cannot load native dynamic imports, while Metro
// keeps them so the shell's plug-in interfaces stay in their own split files. Outside Jest each
// icon is imported from its own module (tools/iconImports.js). Both decode the SIP grammar's rule
// tables once per load instead of once per parse (tools/pegTables.js) and load each re-export of the
// web port's index when it is first read (tools/lazyBarrel.js).
const path = require('path');

const iconImports = require('./tools/iconImports');
const lazyBarrel = require('./tools/lazyBarrel');
const pegTables = require('./tools/pegTables');

const expoDir = path.dirname(require.resolve('expo/package.json'));

function dynamicImportToRequire({ types: t }) {
  return {
    visitor: {
      CallExpression(p) {
        if (p.node.callee.type !== 'Import') return;
        const resolved = t.callExpression(t.memberExpression(t.identifier('Promise'), t.identifier('resolve')), []);
        const load = t.arrowFunctionExpression([], t.callExpression(t.identifier('require'), p.node.arguments));
        p.replaceWith(t.callExpression(t.memberExpression(resolved, t.identifier('then')), [load]));
      },
    },
  };
}

module.exports = function (api) {
  const isTest = api.cache.using(() => process.env.NODE_ENV === 'test');
  return {
    // import.meta is rewritten because Metro's chunks run as classic scripts (the document
    // library names it only on its Node branches).
    presets: [[require.resolve('babel-preset-expo', { paths: [expoDir] }), { unstable_transformImportMeta: true }]],
    plugins: isTest ? [dynamicImportToRequire, pegTables, lazyBarrel] : [iconImports, pegTables, lazyBarrel],
  };
};
