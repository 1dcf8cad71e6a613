import { transformSync } from '@babel/core';
import fs from 'fs';
import path from 'path';

const iconImports = require('./iconImports');

const ICONS_DIR = path.join(path.dirname(path.dirname(require.resolve('lucide-react-native'))), 'esm', 'icons');

function rewrite(code: string): string {
  return (
    transformSync(code, {
      filename: 'screen.tsx',
      babelrc: false,
      configFile: false,
      plugins: [['@babel/plugin-syntax-typescript', { isTSX: true }], iconImports],
    })?.code ?? ''
  );
}

describe('icon imports for the export', () => {
  it.each([
    ['a plain name', "import { Phone } from 'lucide-react-native';", ["import Phone from 'lucide-react-native/icons/phone';"]],
    ['a renamed binding', "import { Phone as Call } from 'lucide-react-native';", ["import Call from 'lucide-react-native/icons/phone';"]],
    [
      'the Icon-suffixed alias',
      "import { MessageSquareIcon } from 'lucide-react-native';",
      ["import MessageSquareIcon from 'lucide-react-native/icons/message-square';"],
    ],
    [
      'several names with a type',
      "import { PhoneIncoming, type LucideIcon, Mic } from 'lucide-react-native';",
      [
        "import { type LucideIcon } from 'lucide-react-native';",
        "import PhoneIncoming from 'lucide-react-native/icons/phone-incoming';",
        "import Mic from 'lucide-react-native/icons/mic';",
      ],
    ],
    [
      'a type-only import',
      "import type { LucideProps } from 'lucide-react-native';",
      ["import type { LucideProps } from 'lucide-react-native';"],
    ],
    ['another package', "import { Phone } from 'other-icons';", ["import { Phone } from 'other-icons';"]],
  ])('%s', (_what, input, expected) => {
    expect(rewrite(input).replace(/"/g, "'").split('\n')).toEqual(expected);
  });

  it('points every icon the app imports at a module of the package', () => {
    const names = new Set<string>();
    const walk = (dir: string): void => {
      for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (e.isDirectory()) {
          if (!['node_modules', 'dist', '.expo', 'e2e'].includes(e.name)) walk(p);
        } else if (/\.tsx?$/.test(e.name)) {
          const text = fs.readFileSync(p, 'utf8');
          for (const m of text.matchAll(/import \{([^}]*)\} from 'lucide-react-native'/g)) {
            for (const spec of m[1].split(',')) {
              const name = spec.trim().split(/\s+as\s+/)[0];
              if (name && !name.startsWith('type ')) names.add(name);
            }
          }
        }
      }
    };
    walk(path.join(__dirname, '..'));
    expect(names.size).toBeGreaterThan(0);
    const code = rewrite(`import { ${[...names].join(', ')} } from 'lucide-react-native';`);
    expect(code).not.toMatch(/from ['"]lucide-react-native['"]/);
    for (const m of code.matchAll(/lucide-react-native\/icons\/([a-z0-9-]+)/g)) {
      expect(fs.existsSync(path.join(ICONS_DIR, `${m[1]}.mjs`))).toBe(true);
    }
  });
});
