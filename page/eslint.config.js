// The page's lint rules: ESLint's recommended ones, for faults; the layout is Prettier's.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  { files: ['src/**/*.js'], ignores: ['src/offline/service-worker.js'], languageOptions: { globals: globals.browser } },
  { files: ['src/offline/service-worker.js'], languageOptions: { globals: globals.serviceworker } },
  { files: ['test/**/*.js', '*.config.js'], languageOptions: { globals: globals.node } },
];
