// The CodeMirror language support for each kind of file.
import { StreamLanguage } from '@codemirror/language';
import { markdown } from '@codemirror/lang-markdown';
import { json } from '@codemirror/lang-json';
import { html } from '@codemirror/lang-html';
import { css } from '@codemirror/lang-css';
import { javascript } from '@codemirror/lang-javascript';
import { properties } from '@codemirror/legacy-modes/mode/properties';
import { delimitedMode } from '../modes/delimited.js';
import { logMode } from '../modes/log.js';

const SUPPORT = {
  markdown: () => markdown(),
  json: () => json(),
  html: () => html(),
  css: () => css(),
  javascript: () => javascript(),
  ini: () => StreamLanguage.define(properties),
  csv: () => StreamLanguage.define(delimitedMode(',')),
  tsv: () => StreamLanguage.define(delimitedMode('\t')),
  log: () => StreamLanguage.define(logMode),
};

/** The extension for a kind of file; none for plain text. */
export function languageSupport(kind) {
  return SUPPORT[kind]?.() ?? [];
}
