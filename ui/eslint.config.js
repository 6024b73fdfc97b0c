// The page's lint: TypeScript and React hook rules, no import circles, and the layer
// boundaries (screens reach the store only through their port; the model stays pure).
import js from '@eslint/js';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import { importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// The folders of the screens, present and to come.
const screens = [
  'app',
  'views',
  'letter',
  'compose',
  'attachments',
  'organise',
  'settings',
  'data',
  'notices',
  'calendar',
  'contacts',
  'weather',
  'tour',
  'lock',
  'updates',
];
// A path that leaves its folder and enters one of these top-level folders.
const into = (folders) => `^(\\.\\./)+(${folders.join('|')})(/.*)?$`;

const storeOnlyThroughPort = {
  regex: '^(\\.\\./)+store(?!/port$)(/.*)?$',
  message: 'Screens reach the store through its port (store/port).',
};
// Screen tests may also build a store of their own with the store's test kit.
const storeThroughPortOrTestKit = {
  regex: '^(\\.\\./)+store(?!/(port|testEnv)$)(/.*)?$',
  message: storeOnlyThroughPort.message,
};
const viewsOnlyThroughTheirPort = {
  regex: into(['store']),
  message: 'Views reach the store through views/port.',
};
// The store is made from an environment the program's start builds: it reaches no screen's
// wiring, no notice route and no transport of its own.
const storeTakesItsEnvironment = {
  regex: into(['app', 'notices', 'compose', 'sync']),
  message: 'The store takes windows, notices, compose calls and transports from its environment (app/storeEnv).',
};
const modelStaysBelow = {
  regex: into(['bridge', 'storage', 'sync', 'accounts', 'store', 'theme', 'components', 'demo', 'import', ...screens]),
  message: 'The model is pure: it imports nothing above it.',
};

export default tseslint.config(
  { ignores: ['dist/', 'e2e/.screens/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks, 'import-x': importX },
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    settings: {
      'import-x/extensions': ['.ts', '.tsx'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createTypeScriptImportResolver()],
    },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      'import-x/no-cycle': ['error', { includeTypes: true }],
      // "_name" and the rest of a destructuring leave out a field on purpose.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', ignoreRestSiblings: true }],
    },
  },
  {
    files: ['**/*.mjs', '*.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['**/*.test.{ts,tsx}', 'vite.config.ts'],
    languageOptions: { globals: globals.vitest },
  },
  {
    files: screens.map((folder) => `${folder}/**/*.{ts,tsx}`),
    ignores: ['views/**'],
    rules: { 'no-restricted-imports': ['error', { patterns: [storeOnlyThroughPort] }] },
  },
  {
    files: screens.map((folder) => `${folder}/**/*.test.{ts,tsx}`),
    ignores: ['views/**'],
    rules: { 'no-restricted-imports': ['error', { patterns: [storeThroughPortOrTestKit] }] },
  },
  {
    files: ['views/**/*.{ts,tsx}'],
    ignores: ['views/port.ts'],
    rules: { 'no-restricted-imports': ['error', { patterns: [viewsOnlyThroughTheirPort] }] },
  },
  {
    files: ['store/**/*.{ts,tsx}'],
    ignores: ['store/**/*.test.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: [storeTakesItsEnvironment] }] },
  },
  {
    files: ['model/**/*.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: [modelStaysBelow] }] },
  },
);
