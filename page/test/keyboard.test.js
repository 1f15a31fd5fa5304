import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection, EditorState } from '@codemirror/state';
import { history } from '@codemirror/commands';
import { buildCommands } from '../src/commands.js';
import { fileFormatField } from '../src/editor/file-format-field.js';
import { appendedLines } from '../src/editor/appended-lines.js';
import { lineTarget } from '../src/editor/go-to-line.js';
import { associationQuestion } from '../src/files/associations.js';
import { commandForKey } from '../src/shortcuts.js';
import { itemMnemonics, mnemonicIndex, plainLetters } from '../src/ui/menu-bar.js';
import { menuDescription } from '../src/ui/menus.js';

test('go to line: a number or line:column, past the end is the last line, anything else is refused in French', () => {
  const refused = (typed) => ({
    error: `«\u00a0${typed}\u00a0» n’est pas un numéro de ligne\u00a0: tapez un nombre de 1 à 50.`,
  });
  const cases = [
    ['7', { line: 7, column: 1 }],
    ['  12 ', { line: 12, column: 1 }],
    ['007', { line: 7, column: 1 }],
    ['50', { line: 50, column: 1 }],
    ['51', { line: 50, column: 1 }],
    ['99999999999999999999999', { line: 50, column: 1 }],
    ['3:14', { line: 3, column: 14 }],
    ['3, 2', { line: 3, column: 2 }],
    ['', { error: 'Tapez un numéro de ligne, de 1 à 50.' }],
    ['   ', { error: 'Tapez un numéro de ligne, de 1 à 50.' }],
    ['abc', refused('abc')],
    ['0', refused('0')],
    ['-3', refused('-3')],
    ['+3', refused('+3')],
    ['4.5', refused('4.5')],
    ['1e3', refused('1e3')],
    ['3:0', refused('3:0')],
    ['3:', refused('3:')],
    ['٣', refused('٣')],
  ];
  for (const [typed, expected] of cases) assert.deepEqual(lineTarget(typed, 50), expected, JSON.stringify(typed));
  // Large counts are written the French way (a narrow no-break space between thousands).
  assert.equal(
    lineTarget('x', 12345).error,
    '«\u00a0x\u00a0» n’est pas un numéro de ligne\u00a0: tapez un nombre de 1 à 12\u202f345.',
  );
});

test('a caret taken to the end of a file still loading ends at the real end; any other selection stays where it is', () => {
  // The first part holds 'un\ndeux' (7 characters); the next one adds '\ntrois' (6).
  const cases = [
    ['a caret at the end (Ctrl+End) follows it', [[7, 7]], [[13, 13]], true],
    ['a selection to the end (Ctrl+Shift+End) grows with it', [[3, 7]], [[3, 13]], true],
    ['one made from the end backwards stays', [[7, 3]], [[7, 3]], false],
    ['a caret elsewhere stays', [[3, 3]], [[3, 3]], false],
    [
      'the main selection follows, the others stay',
      [
        [2, 2],
        [7, 7],
      ],
      [
        [2, 2],
        [13, 13],
      ],
      true,
    ],
    [
      'a caret at the end that is not the main one stays',
      [
        [7, 7],
        [2, 2],
      ],
      [
        [2, 2],
        [7, 7],
      ],
      false,
    ],
  ];
  for (const [name, ranges, expected, following] of cases) {
    const selection = EditorSelection.create(
      ranges.map(([anchor, head]) => EditorSelection.range(anchor, head)),
      ranges.length - 1,
    );
    const state = EditorState.create({
      doc: 'un\ndeux',
      selection,
      extensions: EditorState.allowMultipleSelections.of(true),
    });
    const appended = appendedLines(state, ['', 'trois']);
    const after = state.update(appended.spec).state;
    assert.equal(after.doc.toString(), 'un\ndeux\ntrois', name);
    assert.deepEqual(
      after.selection.ranges.map((range) => [range.anchor, range.head]),
      expected,
      name,
    );
    assert.equal(appended.following, following, name);
  }
  // A first part with nothing in it leaves the caret at the start of the file; an empty part moves nothing.
  const empty = EditorState.create({ doc: '' });
  assert.equal(empty.update(appendedLines(empty, ['début']).spec).state.selection.main.head, 0);
  const atEnd = EditorState.create({ doc: 'un', selection: { anchor: 2 } });
  assert.equal(appendedLines(atEnd, ['']).following, false);
});

test('each menu opens with Alt and a letter of its label that no other menu or Alt shortcut takes', () => {
  const menus = menuDescription(buildCommands({}), { recent: { paths: [] }, files: {} });
  const letters = menus.map((menu) => plainLetters(menu.mnemonic));
  assert.deepEqual(letters, ['f', 'e', 'a', 'i']);
  assert.equal(new Set(letters).size, menus.length);
  for (const menu of menus) {
    assert.ok(mnemonicIndex(menu.label, menu.mnemonic) >= 0, menu.label);
    const event = { key: menu.mnemonic, code: '', altKey: true, ctrlKey: false, shiftKey: false, metaKey: false };
    assert.equal(commandForKey(event), undefined, `Alt+${menu.mnemonic}`);
  }
  // The accented capital is typed without its accent.
  assert.deepEqual([mnemonicIndex('Édition', 'e'), mnemonicIndex('Aide', 'i'), mnemonicIndex('Aide', 'z')], [0, 1, -1]);
});

test('every item of every menu and submenu has its own access letter, a word’s first one when free', () => {
  const commands = buildCommands({
    editor: {
      state: EditorState.create({ extensions: [history(), fileFormatField] }),
      indentation: { tabs: true, width: 4 },
    },
    files: { readOnly: false },
    tabs: { canReopenTab: () => false },
    settings: { whitespace: { spaces: false, lineEnds: false } },
  });
  const recent = { paths: Array.from({ length: 10 }, (_, index) => `/home/moi/notes ${index}.txt`) };
  const menus = menuDescription(commands, { recent, files: {}, spelling: { menuItems: () => [] } });
  const lists = [];
  const walk = (items) => {
    lists.push(items.filter((item) => item.label));
    for (const item of items) if (item.submenu) walk(item.submenu());
  };
  for (const menu of menus) walk(menu.items());
  for (const items of lists) {
    const letters = itemMnemonics(items.map((item) => item.label)).map((at, index) => {
      assert.ok(at >= 0, items[index].label);
      return plainLetters([...items[index].label][at]);
    });
    assert.equal(new Set(letters).size, letters.length, letters.join(''));
  }
  assert.deepEqual(
    itemMnemonics(['Ouvrir…', 'Onglet suivant', 'Enregistrer sous…', 'Édition', 'Effacer', '1. a.txt', '?']),
    [0, 7, 0, 1, 1, 0, -1],
  );

  // The recent files wait in a submenu: the menu itself stays as short with ten of them.
  const file = menus[0].items();
  const recentFiles = file.find((item) => item.id === 'recentFiles');
  assert.deepEqual(
    recentFiles.submenu().map((item) => item.label.split(' ')[0]),
    ['1.', '2.', '3.', '4.', '5.', '6.', '7.', '8.', '9.', '10.', 'Vider'],
  );
  assert.equal(file.filter((item) => item.id === 'recent').length, 0);
  // One command makes a new tab (the other new thing is a window); with nothing done yet, Annuler and Rétablir have nothing to do.
  assert.deepEqual(
    file.filter((item) => /^Nouv/.test(item.label ?? '')).map((item) => item.id),
    ['newTab', 'newWindow'],
  );
  const edit = menus[1].items();
  assert.deepEqual(
    edit.filter((item) => ['undo', 'redo'].includes(item.id)).map((item) => item.disabled),
    [true, true],
  );
  // The byte-order mark is not a line ending: it has its own heading.
  const headings = edit.filter((item) => item.heading || item.id === 'bom').map((item) => item.heading ?? item.id);
  assert.deepEqual(headings.slice(-2), ['Marque d’ordre des octets', 'bom']);
});

test('the association question names every file type by what it is, and cancelling is the safe answer', () => {
  const question = associationQuestion();
  const names = question.list.map((entry) => entry.text);
  assert.equal(names[0], 'Texte brut (.txt)');
  // Any other extension named "Texte brut" would have no label of its own in language-kinds.js.
  assert.deepEqual(
    names.filter((name) => name.startsWith('Texte brut')),
    ['Texte brut (.txt)'],
  );
  assert.equal(question.cancelValue, 'cancel');
  assert.match(question.note, /Applications par défaut.*Ouvrir avec/);
});
