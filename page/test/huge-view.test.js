import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MOST_EXTRACTED, extractRange, lineNumberOf } from '../src/huge/huge-view.js';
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
