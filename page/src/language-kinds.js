// Which colouring a file gets, from its name alone.
import { extensionOf } from './file-names.js';

const KIND_OF_EXTENSION = {
  md: 'markdown',
  markdown: 'markdown',
  json: 'json',
  html: 'html',
  htm: 'html',
  css: 'css',
  js: 'javascript',
  mjs: 'javascript',
  cjs: 'javascript',
  ini: 'ini',
  cfg: 'ini',
  conf: 'ini',
  properties: 'ini',
  csv: 'csv',
  tsv: 'tsv',
  log: 'log',
};

export const KIND_LABELS = {
  plain: 'Texte brut',
  markdown: 'Markdown',
  json: 'JSON',
  html: 'HTML',
  css: 'CSS',
  javascript: 'JavaScript',
  ini: 'INI',
  csv: 'CSV',
  tsv: 'TSV',
  log: 'Journal',
};

/** Above this size (in characters) colouring is off, so a huge file stays fluid. */
export const COLOURING_LIMIT = 2_000_000;

export function languageKindFor(name) {
  return KIND_OF_EXTENSION[extensionOf(name)] ?? 'plain';
}
