// Babel plugin for the export: rewrites `import { Phone } from 'lucide-react-native'` into the
// icon's own module (`lucide-react-native/icons/phone`). Metro keeps every module an import names,
// and the package's index names all of its icons, so without this the bundle carries the full set.
// Names come from the package's own index, aliases included; a name it does not list stays on the
// original import.
const fs = require('fs');
const path = require('path');

const PACKAGE = 'lucide-react-native';

let iconFiles = null;
function iconFileOf(name) {
  if (!iconFiles) {
    // the package exports no package.json; its CommonJS entry sits at dist/cjs/ beside dist/esm/
    const dist = path.dirname(path.dirname(require.resolve(PACKAGE)));
    const index = fs.readFileSync(path.join(dist, 'esm', 'lucide-react-native.mjs'), 'utf8');
    iconFiles = new Map();
    for (const m of index.matchAll(/export \{([^}]*)\} from '\.\/icons\/([a-z0-9-]+)\.mjs';/g)) {
      for (const spec of m[1].split(',')) {
        const alias = /default as (\w+)/.exec(spec.trim());
        if (alias) iconFiles.set(alias[1], m[2]);
      }
    }
  }
  return iconFiles.get(name);
}

module.exports = function iconImports({ types: t }) {
  return {
    visitor: {
      ImportDeclaration(p) {
        const { node } = p;
        if (node.source.value !== PACKAGE || node.importKind === 'type') return;
        const direct = [];
        const rest = [];
        for (const spec of node.specifiers) {
          const file =
            t.isImportSpecifier(spec) && spec.importKind !== 'type' ? iconFileOf(spec.imported.name ?? spec.imported.value) : undefined;
          if (file)
            direct.push(
              t.importDeclaration([t.importDefaultSpecifier(t.identifier(spec.local.name))], t.stringLiteral(`${PACKAGE}/icons/${file}`)),
            );
          else rest.push(spec);
        }
        if (direct.length === 0) return;
        if (rest.length > 0) p.insertAfter(direct);
        else p.replaceWithMultiple(direct);
        if (rest.length > 0) node.specifiers = rest;
      },
    },
  };
};
