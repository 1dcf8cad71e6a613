// The local stack's lint: typescript-eslint's recommended set.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

export default defineConfig(
  { ignores: ['node_modules/', '.state/'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // the stand-in keeps the service's JSON as loose records (state.ts's Rec) and so do its tests
      '@typescript-eslint/no-explicit-any': 'off',
      // a leading underscore marks a parameter a signature needs but this body does not read
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', ignoreRestSiblings: true }],
    },
  },
);
