import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { excerptLine, readingExcerpt, readingWords } from '../src/editor/reading-mode.js';

const numbered = (count) => Text.of(Array.from({ length: count }, (_, index) => `ligne ${index + 1}`));

test('the excerpt starts at the caret’s line and holds at most so many lines and characters', () => {
  const doc = numbered(10_000);
  const cases = [
    // [from, bounds, first line, last line, cut]
    [1, {}, 1, 5000, false],
    [9000, {}, 9000, 10_000, false],
    [0, { lines: 3 }, 1, 3, false], // a line before the first is the first
    [20_000, {}, 10_000, 10_000, false], // and one past the last, the last
    [1, { chars: 'ligne 1\nligne 2\nlig'.length }, 1, 2, false], // whole lines only
  ];
  for (const [from, bounds, first, last, cut] of cases) {
    const excerpt = readingExcerpt(doc, from, bounds);
    assert.deepEqual([excerpt.from, excerpt.to, excerpt.cut], [first, last, cut], `from ${from}`);
    assert.equal(excerpt.text, doc.sliceString(doc.line(first).from, doc.line(last).to));
  }
});

test('a single line longer than the bound is shortened, not skipped', () => {
  const doc = Text.of(['x'.repeat(50), 'suite']);
  const excerpt = readingExcerpt(doc, 1, { chars: 10 });
  assert.deepEqual(excerpt, { from: 1, to: 1, text: 'x'.repeat(10), cut: true });
  assert.match(readingWords(excerpt, doc.lines).end, /^Fin de l’extrait, ligne 1 sur 2\./);
});

test('a place in the excerpt is found on its line, and the end says how to go on', () => {
  const doc = numbered(10_000);
  const excerpt = readingExcerpt(doc, 41, { lines: 10 });
  const start = (line) => excerpt.text.indexOf(`\nligne ${line}`) + 1;
  assert.deepEqual(
    [0, start(42), start(42) - 1, start(50), excerpt.text.length].map((offset) => excerptLine(excerpt, offset)),
    [41, 42, 41, 50, 50],
  );
  assert.deepEqual(readingWords(excerpt, doc.lines), {
    name: 'Mode lecture, lignes 41 à 50 sur 10\u202f000',
    end: 'Fin de l’extrait, ligne 50 sur 10\u202f000. Échap revient au texte à la ligne lue\u00a0; le mode lecture, rouvert de là, poursuit la lecture.',
  });
  assert.equal(readingWords(readingExcerpt(doc, 9995), doc.lines).end, 'Fin du document. Échap revient au texte.');
});
