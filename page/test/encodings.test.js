import assert from 'node:assert/strict';
import { test } from 'node:test';

import { TextEncodings, unencodableQuestion } from '../src/files/encodings.js';
import { fileErrorMessage } from '../src/files/file-errors.js';
import { LastFolder, folderOf } from '../src/files/last-folder.js';
import { decodeFileText, encodingLabel } from '../src/text-format.js';

const LABELS = new Map([
  ['UTF-8', 'UTF-8'],
  ['UTF-16LE', 'UTF-16 LE'],
  ['WINDOWS-1252', 'Windows-1252'],
]);

test('the status bar names the encoding by its label, with the mark only where there can be one', () => {
  const cases = [
    [{ encoding: 'UTF-8', bom: false }, LABELS, 'UTF-8'],
    [{ encoding: 'UTF-8', bom: true }, LABELS, 'UTF-8 avec BOM'],
    [{ encoding: 'UTF-16LE', bom: true }, LABELS, 'UTF-16 LE avec BOM'],
    [{ encoding: 'UTF-16LE', bom: false }, LABELS, 'UTF-16 LE'],
    [{ encoding: 'WINDOWS-1252', bom: false }, LABELS, 'Windows-1252'],
    // A single-byte encoding has no mark: the program drops it, so it is not shown.
    [{ encoding: 'WINDOWS-1252', bom: true }, LABELS, 'Windows-1252'],
    // Before the program answered, the name stands in for the label.
    [{ encoding: 'ISO-8859-15', bom: false }, new Map(), 'ISO-8859-15'],
  ];
  for (const [format, labels, expected] of cases)
    assert.equal(encodingLabel(format, labels), expected, JSON.stringify(format));
});

test('the format keeps the encoding the file was read in', () => {
  const { text, format } = decodeFileText('\uFEFFcafé\r\n', 'UTF-16LE');
  assert.equal(text, 'café\r\n');
  assert.deepEqual([format.encoding, format.bom, format.style], ['UTF-16LE', true, 'CRLF']);
  assert.equal(decodeFileText('x').format.encoding, 'UTF-8');
});

test('the unencodable question names the character, its line and the encoding', () => {
  const question = unencodableQuestion({ character: 'œ', codePoint: 0x153, line: 3, column: 7 }, 'ISO-8859-1');
  assert.match(question.message, /^Le caractère «\u00a0œ\u00a0» \(ligne 3\) n’existe pas en ISO-8859-1\. /);
  assert.deepEqual(
    question.choices.map(({ label, value }) => [label, value]),
    [
      ['Enregistrer en UTF-8', 'utf8'],
      ['Annuler', 'cancel'],
    ],
  );
  assert.equal(question.cancelValue, 'cancel');

  // Characters that would not be seen are named by their code.
  const cases = [
    [{ character: '\u200B', codePoint: 0x200b, line: 1 }, 'Le caractère U+200B (ligne 1)'],
    [{ character: '\u00A0', codePoint: 0xa0, line: 2 }, 'Le caractère U+00A0 (ligne 2)'],
    [{ character: '😀', codePoint: 0x1f600, line: 12 }, 'Le caractère «\u00a0😀\u00a0» (ligne 12)'],
  ];
  for (const [where, start] of cases)
    assert.ok(unencodableQuestion(where, 'Windows-1252').message.startsWith(start), start);
});

test('common failures get a French sentence naming the file, the program’s text as detail', () => {
  const read = (reason) => `Lecture impossible de /home/moi/notes.txt : ${reason}`;
  const write = (reason) => `Écriture impossible : ${reason}`;
  const cases = [
    [
      'open',
      read('Permission denied (os error 13)'),
      'Impossible d’ouvrir notes.txt\u00a0: vous n’avez pas le droit de le lire.',
    ],
    // The system's message may be in French: the error number decides.
    [
      'open',
      read('Permission non accordée (os error 13)'),
      'Impossible d’ouvrir notes.txt\u00a0: vous n’avez pas le droit de le lire.',
    ],
    [
      'save',
      write('Permission denied (os error 13)'),
      'Impossible d’enregistrer notes.txt\u00a0: vous n’avez pas le droit d’y écrire.',
    ],
    [
      'save',
      write('Operation not permitted (os error 1)'),
      'Impossible d’enregistrer notes.txt\u00a0: vous n’avez pas le droit d’y écrire.',
    ],
    [
      'save',
      write(
        'fichier en écriture seule : son ancien contenu ne peut pas être mis à l’abri pendant l’enregistrement (os error 13)',
      ),
      'Impossible d’enregistrer notes.txt\u00a0: il est en écriture seule, son contenu actuel ne peut pas être mis à l’abri pendant l’enregistrement.',
    ],
    [
      'save',
      write('No space left on device (os error 28)'),
      'Impossible d’enregistrer notes.txt\u00a0: le disque est plein.',
    ],
    [
      'save',
      write('Disk quota exceeded (os error 122)'),
      'Impossible d’enregistrer notes.txt\u00a0: le disque est plein.',
    ],
    [
      'save',
      write('Read-only file system (os error 30)'),
      'Impossible d’enregistrer notes.txt\u00a0: le disque est en lecture seule.',
    ],
    [
      'open',
      read('No such file or directory (os error 2)'),
      'Impossible d’ouvrir notes.txt\u00a0: il n’existe pas (ou plus).',
    ],
    [
      'save',
      write('No such file or directory (os error 2)'),
      'Impossible d’enregistrer notes.txt\u00a0: son dossier n’existe pas (ou plus).',
    ],
    [
      'save',
      write(
        'l’enregistrement en tant qu’administrateur n’a pas été autorisé (Error executing command as another user: Not authorized)',
      ),
      'Impossible d’enregistrer notes.txt\u00a0: l’administrateur ne l’a pas autorisé.',
    ],
    [
      'open',
      read('Is a directory (os error 21)'),
      'Impossible d’ouvrir notes.txt\u00a0: c’est un dossier, pas un fichier.',
    ],
    ['open', read('File too large (os error 27)'), 'Impossible d’ouvrir notes.txt\u00a0: il est trop volumineux.'],
    ['open', read('out of memory'), 'Impossible d’ouvrir notes.txt\u00a0: il est trop volumineux.'],
    [
      'open',
      read('fichier trop volumineux (1,1 Go ; 600 Mo au plus) (os error 27)'),
      'Impossible d’ouvrir notes.txt\u00a0: il est trop volumineux pour l’éditeur (1,1 Go\u202f; 600 Mo au plus).',
    ],
    [
      'open',
      read('fichier trop long (30\u202F000\u202F001 lignes ; 27\u202F272\u202F727 au plus pour sa taille)'),
      'Impossible d’ouvrir notes.txt\u00a0: il a trop de lignes pour l’éditeur (30\u202F000\u202F001\u202f; 27\u202F272\u202F727 au plus pour sa taille).',
    ],
    [
      'open',
      read('le fichier ne semble pas être du texte (type image/png) : octet nul à la position 8'),
      'Impossible d’ouvrir notes.txt\u00a0: ce n’est pas un fichier texte.',
    ],
    [
      'open',
      read('octet 0x81 invalide en Windows-1252 à la position 4 (ligne 3)'),
      'Impossible d’ouvrir notes.txt\u00a0: son contenu n’est pas du texte valide en Windows-1252.',
    ],
    [
      'open',
      read('octets 0x00 0xDC invalides en UTF-16 LE à la position 4 (ligne 3)'),
      'Impossible d’ouvrir notes.txt\u00a0: son contenu n’est pas du texte valide en UTF-16 LE.',
    ],
    [
      'open',
      read('le fichier se termine au milieu d’un caractère UTF-16 LE à la position 2 (ligne 1)'),
      'Impossible d’ouvrir notes.txt\u00a0: son contenu n’est pas du texte valide en UTF-16 LE.',
    ],
  ];
  for (const [action, shellText, expected] of cases) {
    assert.deepEqual(
      fileErrorMessage(action, '/home/moi/notes.txt', shellText),
      { text: expected, detail: shellText },
      shellText,
    );
  }
  // The program's French sentence first: only the system's own words go to the detail.
  assert.deepEqual(
    fileErrorMessage('save', '/home/moi/notes.txt', write('permission refusée — Permission denied (os error 13)')),
    {
      text: 'Impossible d’enregistrer notes.txt\u00a0: vous n’avez pas le droit d’y écrire.',
      detail: 'Permission denied (os error 13)',
    },
  );
});

test('a failure without a sentence of its own keeps the program’s text', () => {
  const cases = [
    ['open', 'Lecture impossible de /a/b.txt : trop de fichiers en cours d’ouverture (8 au plus)'],
    ['save', 'Écriture impossible : File name too long (os error 36)'],
    // Writing has no "not text" case: the text is ours.
    ['save', 'Écriture impossible : le fichier ne semble pas être du texte'],
  ];
  for (const [action, shellText] of cases) {
    assert.deepEqual(fileErrorMessage(action, '/a/b.txt', shellText), { text: shellText, detail: '' });
  }
  // Its French sentence stays in front, the system's words go to the smaller print.
  const cases2 = [
    [
      'Écriture impossible : nom de fichier trop long — File name too long (os error 36)',
      { text: 'Écriture impossible : nom de fichier trop long', detail: 'File name too long (os error 36)' },
    ],
    [
      'Surveillance impossible de /a — b.txt : trop de liens — Too many links (os error 31)',
      { text: 'Surveillance impossible de /a — b.txt : trop de liens', detail: 'Too many links (os error 31)' },
    ],
  ];
  for (const [shellText, expected] of cases2)
    assert.deepEqual(fileErrorMessage('save', '/a/b.txt', shellText), expected, shellText);
});

test('the launch file’s failure names the file from the program’s text', () => {
  const shellText =
    'Lecture impossible de /tmp/x/image.png : le fichier ne semble pas être du texte (type image/png) : octet nul à la position 8';
  assert.equal(
    fileErrorMessage('open', null, shellText).text,
    'Impossible d’ouvrir image.png\u00a0: ce n’est pas un fichier texte.',
  );
});

test('dialogs start in the document’s folder, else the last one used', () => {
  assert.deepEqual(['/home/moi/notes.txt', '/notes.txt', 'notes.txt'].map(folderOf), ['/home/moi', '/', null]);
  assert.deepEqual(
    ['file:///home/d%E9j%E0/caf%E9.txt', 'file:///caf%E9.txt', 'file://localhost/caf%E9.txt'].map(folderOf),
    ['file:///home/d%E9j%E0', 'file:///', 'file://localhost/'],
    'a name that is not UTF-8 keeps its folder in the URL form',
  );

  const storage = new Map();
  const folders = new LastFolder({
    getItem: (key) => storage.get(key) ?? null,
    setItem: (key, value) => storage.set(key, value),
  });
  assert.equal(folders.startFor(null), null);
  folders.used('/home/moi/textes/a.txt');
  assert.equal(folders.startFor(null), '/home/moi/textes');
  assert.equal(folders.startFor('/srv/b.txt'), '/srv');

  const refusing = new LastFolder({
    getItem: () => {
      throw new Error('SecurityError');
    },
    setItem: () => {
      throw new Error('QuotaExceededError');
    },
  });
  refusing.used('/home/moi/a.txt');
  assert.equal(refusing.startFor(null), null);
});

test('the encodings are asked once, and again after a failure', async () => {
  const answers = [
    () => Promise.reject(new Error('pas encore')),
    async () => [{ name: 'WINDOWS-1252', label: 'Windows-1252' }],
  ];
  let calls = 0;
  const encodings = new TextEncodings(() => answers[calls++]());
  await assert.rejects(encodings.load(), /pas encore/);
  assert.equal(encodings.labelOf('WINDOWS-1252'), 'WINDOWS-1252');
  await encodings.load();
  await encodings.load();
  assert.equal(calls, 2);
  assert.equal(encodings.labelOf('WINDOWS-1252'), 'Windows-1252');
});

test('the encodings are offered by region, in French, and found by a filter', async () => {
  const { byRegion, matchesFilter, statusName, REGIONS } = await import('../src/files/encodings.js');
  const list = [
    { name: 'UTF-8', label: 'UTF-8', region: 'Unicode', saves: true },
    { name: 'WINDOWS-1251', label: 'Windows-1251', region: 'Cyrillique', saves: true },
    { name: 'WINDOWS-1252', label: 'Windows-1252', region: 'Europe de l’Ouest', saves: true },
    { name: 'KOI8-R', label: 'KOI8-R', region: 'Cyrillique', saves: true },
    { name: 'WINDOWS-1255', label: 'Windows-1255', region: 'Hébreu', saves: true },
  ];
  // Regions in their fixed order, Unicode last; the program's order within each.
  assert.deepEqual(
    byRegion(list).map(({ region, encodings }) => [region, encodings.map(({ name }) => name)]),
    [
      ['Europe de l’Ouest', ['WINDOWS-1252']],
      ['Cyrillique', ['WINDOWS-1251', 'KOI8-R']],
      ['Hébreu', ['WINDOWS-1255']],
      ['Unicode', ['UTF-8']],
    ],
  );
  assert.equal(REGIONS.length, 15);
  const cases = [
    ['cyrillique', ['WINDOWS-1251', 'KOI8-R']],
    ['1251', ['WINDOWS-1251']],
    ['hebreu', ['WINDOWS-1255']],
    ['  koi8 ', ['KOI8-R']],
    ['', list.map(({ name }) => name)],
    ['shift', []],
  ];
  for (const [filter, names] of cases) {
    assert.deepEqual(
      list.filter((encoding) => matchesFilter(encoding, filter)).map(({ name }) => name),
      names,
      filter,
    );
  }
  assert.equal(statusName(list[1]), 'Cyrillique (Windows-1251)');
  assert.equal(statusName(list[0]), 'UTF-8');
});

test('the program’s list gives the status bar its French names and the messages their labels', async () => {
  const { unsureNotice } = await import('../src/files/encodings.js');
  const encodings = new TextEncodings(async () => [
    { name: 'UTF-16LE', label: 'UTF-16 LE', region: 'Unicode', saves: true },
    { name: 'SHIFT_JIS', label: 'Shift_JIS', region: 'Japonais', saves: true },
  ]);
  await encodings.load();
  assert.equal(encodings.statusNameOf('SHIFT_JIS'), 'Japonais (Shift_JIS)');
  assert.equal(encodingLabel({ encoding: 'UTF-16LE', bom: true }, encodings.labels), 'UTF-16 LE avec BOM');
  assert.equal(encodings.labelOf('SHIFT_JIS'), 'Shift_JIS');
  assert.equal(encodings.statusNameOf('KOI8-R'), 'KOI8-R');

  let chosen = 0;
  const notice = unsureNotice('Cyrillique (Windows-1251)', () => (chosen += 1));
  assert.match(notice.text, /^Encodage choisi\u00a0: Cyrillique \(Windows-1251\)\./);
  assert.deepEqual(
    notice.actions.map(({ label }) => label),
    ['Choisir un autre encodage…'],
  );
  notice.actions[0].run();
  assert.equal(chosen, 1);
});
