// The front end's lint: the React hooks rules, and typescript-eslint's recommended set.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig(
  // generated at build time (pdfjs is copied from its package, sw-register.js from its template)
  { ignores: ['node_modules/', 'dist/', '.expo/', 'public/pdfjs-*/', 'public/sw-register.js'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    plugins: { 'react-hooks': reactHooks },
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // a leading underscore marks a parameter a signature needs but this body does not read
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', ignoreRestSiblings: true }],
      // Metro bundles a static asset (sound, font) only when a require() names it
      '@typescript-eslint/no-require-imports': ['error', { allow: ['\\.(mp3|woff2|png)$'] }],
    },
  },
  {
    // Build and Jest configuration and the Babel plugins are CommonJS modules run by Node.
    files: ['**/*.js'],
    ignores: ['public/**'],
    languageOptions: { sourceType: 'commonjs', parserOptions: { ecmaFeatures: { globalReturn: true } } },
    rules: { '@typescript-eslint/no-require-imports': 'off' },
  },
  {
    // Jest hoists mock factories above the imports, so a factory (and a module loaded afresh after
    // jest.resetModules or in isolateModules) can only load its modules with require().
    files: ['**/*.test.ts', '**/*.test.tsx', '**/testing/**', 'jest.setup.js'],
    languageOptions: { globals: globals.jest },
    rules: { '@typescript-eslint/no-require-imports': 'off' },
  },
  {
    // Functions passed to page.evaluate run in the page, where Metro's module table is `__r`.
    files: ['e2e/**'],
    languageOptions: { globals: { __r: 'readonly' } },
  },
  {
    files: ['public/sw.js'],
    languageOptions: { globals: globals.serviceworker },
  },
  {
    // the build replaces this placeholder with the hosted host name
    files: ['public-templates/sw-register.js'],
    languageOptions: { globals: { __HOSTED_HOST__: 'readonly' } },
  },
);
