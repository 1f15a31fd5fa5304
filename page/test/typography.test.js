import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { tokenize } from 'espree';

const PAGE = new URL('..', import.meta.url).pathname;
// Not the interface: the editor's style sheet in JavaScript, the developer's console, the stand-in shell.
const NOT_SHOWN = new Set(['src/editor/theme.js', 'src/offline/keep-offline.js']);

const RULES = [
  [/ [;!?]/u, 'an ordinary space before ; ! or ? (U+202F)'],
  [/ :/u, 'an ordinary space before : (U+00A0)'],
  [/«(?![\u00a0\u202f])/u, 'no non-breaking space after «'],
  [/(?<![\u00a0\u202f])»/u, 'no non-breaking space before »'],
  [/\p{L}'\p{L}/u, 'a straight apostrophe (’)'],
];

/** Every text the page may show: its scripts' strings and templates, and its HTML's text and titles. */
function interfaceTexts() {
  const texts = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory() && entry.name !== 'dev') walk(path);
      else if (entry.name.endsWith('.js') && !NOT_SHOWN.has(relative(PAGE, path))) {
        const code = readFileSync(path, 'utf8');
        for (const token of tokenize(code, { ecmaVersion: 'latest', sourceType: 'module', loc: true })) {
          if (token.type !== 'String' && token.type !== 'Template') continue;
          // The escapes as the text has them: « \u00a0 » is the character.
          const text = token.value.replace(/\\u([0-9a-f]{4})/gi, (_, code) => String.fromCharCode(parseInt(code, 16)));
          texts.push({ where: `${relative(PAGE, path)}:${token.loc.start.line}`, text: text.replace(/\\'/g, "'") });
        }
      }
    }
  };
  walk(join(PAGE, 'src'));
  const html = readFileSync(join(PAGE, 'index.html'), 'utf8').replace(/&nbsp;/g, '\u00a0');
  for (const [, text] of html.matchAll(/>([^<]+)</g)) texts.push({ where: 'index.html', text });
  for (const [, text] of html.matchAll(/(?:title|aria-label|placeholder)="([^"]*)"/g))
    texts.push({ where: 'index.html', text });
  return texts;
}

test('the interface writes French typography: no ordinary space before ; ! ? : or inside « », one apostrophe', () => {
  const texts = interfaceTexts();
  assert.ok(texts.length > 300, 'the strings were found');
  const faults = texts.flatMap(({ where, text }) =>
    RULES.filter(([pattern]) => pattern.test(text)).map(([, why]) => `${where}: ${why}: ${JSON.stringify(text)}`),
  );
  assert.deepEqual(faults, []);
});
