import assert from 'node:assert/strict';
import { test } from 'node:test';
import { wordsOf } from '../src/editor/spelling-marks.js';

test('words are cut as the checker cuts them: elisions kept whole, hyphens and digits between words', () => {
  const cases = [
    ['une maisonn bleue', ['une', 'maisonn', 'bleue']],
    ["l’été, l'hiver", ['l’été', "l'hiver"]],
    ['peut-être', ['peut', 'être']],
    ['mp3 et 42 chats', ['mp', 'et', 'chats']],
    // A letter and its combining accent (e + U+0301) are one word; a quote at a word's end is not part of it.
    ['café\u0301 « chats »', ['café\u0301', 'chats']],
    ["les enfants'", ['les', 'enfants']],
    ['ŒUVRE Ελλάδα', ['ŒUVRE', 'Ελλάδα']],
    ['', []],
    ['123 — !?', []],
  ];
  for (const [text, words] of cases)
    assert.deepEqual(
      wordsOf(text).map(({ word }) => word),
      words,
      text,
    );
});

test('each word carries its place in the document', () => {
  assert.deepEqual(wordsOf('un chatt', 10), [
    { from: 10, to: 12, word: 'un' },
    { from: 13, to: 18, word: 'chatt' },
  ]);
});
