import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MOST_EXTRACTED,
  extractRange,
  hugeStatus,
  lineNumberOf,
  moveTo,
  selectedLines,
} from '../src/huge/huge-view.js';
import { pastEditorsLimit, fileError } from '../src/files/file-errors.js';

test('a line number is a whole number within the file, as typed', () => {
  const cases = [
    ['1', 1],
    [' 42 ', 42],
    ['1 000', 1000],
    ['1\u202f000\u202f000', 1000000],
    ['0', null],
    ['-3', null],
    ['2.5', null],
    ['', null],
    ['douze', null],
  ];
  for (const [text, expected] of cases) assert.equal(lineNumberOf(text, 1000000), expected, text);
  assert.equal(lineNumberOf('1001', 1000), null);
});

test('an extract takes a range in order, within the file and its bound', () => {
  const lines = 5000000;
  assert.deepEqual(extractRange('10', '20', lines), { first: 10, last: 20 });
  assert.deepEqual(extractRange('7', '7', lines), { first: 7, last: 7 });
  assert.equal(extractRange('20', '10', lines).error, 'La dernière ligne vient avant la première.');
  assert.match(extractRange('1', '6000000', lines).error, /de 1 à 5/);
  assert.equal(
    extractRange('1', String(MOST_EXTRACTED + 1), lines).error,
    `Au plus ${(1000000).toLocaleString('fr-FR')} lignes à la fois.`,
  );
  assert.deepEqual(extractRange('1', String(MOST_EXTRACTED), lines), { first: 1, last: MOST_EXTRACTED });
});

test('a file refused for its size or its lines opens in the huge view, no other refusal does', () => {
  const refused = (shellText) => pastEditorsLimit(fileError('open', '/tmp/a.log', new Error(shellText)));
  assert.equal(
    refused('Lecture impossible de /tmp/a.log : fichier trop volumineux (2,1 Go ; 560 Mo au plus) (os error 27)'),
    true,
  );
  assert.equal(
    refused(
      'Lecture impossible de /tmp/a.log : fichier trop long (28 000 001 lignes ; 26 254 545 au plus pour sa taille)',
    ),
    true,
  );
  assert.equal(refused('Lecture impossible de /tmp/a.log : No such file or directory (os error 2)'), false);
});

test('the keys move the current line, scroll only to keep it on screen, and Maj selects from where it was', () => {
  const screen = { rows: 10, lines: 100 };
  // [label, from { top, line, anchor }, action, extend, expected { top, line, anchor }]
  const cases = [
    ['down within the screen', { top: 0, line: 3, anchor: null }, 'down', false, { top: 0, line: 4, anchor: null }],
    [
      'down past the screen scrolls one line',
      { top: 0, line: 9, anchor: null },
      'down',
      false,
      { top: 1, line: 10, anchor: null },
    ],
    [
      'up at the top of the file stays',
      { top: 0, line: 0, anchor: null },
      'up',
      false,
      { top: 0, line: 0, anchor: null },
    ],
    ['up above the screen', { top: 20, line: 20, anchor: null }, 'up', false, { top: 19, line: 19, anchor: null }],
    [
      'a page down moves both by a screen less a line',
      { top: 0, line: 2, anchor: null },
      'pageDown',
      false,
      { top: 9, line: 11, anchor: null },
    ],
    [
      'a page down near the end stops at the last line',
      { top: 90, line: 95, anchor: null },
      'pageDown',
      false,
      { top: 90, line: 99, anchor: null },
    ],
    ['a page up near the start', { top: 4, line: 6, anchor: null }, 'pageUp', false, { top: 0, line: 0, anchor: null }],
    ['the end', { top: 0, line: 0, anchor: null }, 'end', false, { top: 90, line: 99, anchor: null }],
    ['the start', { top: 50, line: 55, anchor: null }, 'home', false, { top: 0, line: 0, anchor: null }],
    [
      'Maj starts a selection where the line was',
      { top: 0, line: 3, anchor: null },
      'pageDown',
      true,
      { top: 9, line: 12, anchor: 3 },
    ],
    ['Maj goes on from the same start', { top: 9, line: 12, anchor: 3 }, 'up', true, { top: 9, line: 11, anchor: 3 }],
    [
      'a move without Maj drops the selection',
      { top: 9, line: 12, anchor: 3 },
      'down',
      false,
      { top: 9, line: 13, anchor: null },
    ],
    [
      'all: every line, the screen kept',
      { top: 40, line: 45, anchor: null },
      'all',
      false,
      { top: 40, line: 99, anchor: 0 },
    ],
  ];
  for (const [label, from, action, extend, expected] of cases)
    assert.deepEqual(moveTo(from, action, { ...screen, extend }), expected, label);
  assert.deepEqual(moveTo({ top: 0, line: 0, anchor: null }, 'all', { rows: 10, lines: 0 }), {
    top: 0,
    line: 0,
    anchor: null,
  });
  assert.deepEqual(moveTo({ top: 0, line: 0, anchor: null }, 'end', { rows: 10, lines: 4 }), {
    top: 0,
    line: 3,
    anchor: null,
  });
});

test('the status bar says the line, the selection or how far the file is read, the French way', () => {
  const read = { done: true, indexed: 10, size: 10 };
  const status = (file) => hugeStatus({ encoding: 'UTF-8', anchor: null, progress: read, ...file });
  assert.deepEqual(status({ line: 1233, lines: 5000000 }), {
    position: 'Ligne 1\u202f234 sur 5\u202f000\u202f000',
    count: '',
    encoding: 'UTF-8',
  });
  assert.equal(status({ line: 0, lines: 0 }).position, 'Fichier vide');
  assert.equal(status({ line: 9, anchor: 9, lines: 20 }).count, '1 ligne sélectionnée');
  assert.equal(status({ line: 2, anchor: 1001, lines: 2000 }).count, '1\u202f000 lignes sélectionnées');
  assert.equal(
    status({ line: 0, lines: 20, progress: { done: false, indexed: 1, size: 3 } }).count,
    'Lecture des lignes\u00a0: 33\u00a0%',
  );
  assert.deepEqual(selectedLines({ line: 2, anchor: 7 }), { first: 2, last: 7 });
  assert.equal(selectedLines({ line: 2, anchor: null }), null);
});
