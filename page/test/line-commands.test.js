import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { undo } from '@codemirror/commands';
import { EditorSelection, EditorState } from '@codemirror/state';
import { history } from '@codemirror/commands';
import {
  dateTimeText,
  joinedLines,
  lowerCase,
  reworkCase,
  reworkLines,
  sortedLines,
  titleCase,
  trimmedLines,
  upperCase,
  withoutDuplicates,
} from '../src/editor/line-commands.js';
import { commandForKey, shortcutLabel } from '../src/shortcuts.js';

describe('line reworking', () => {
  test('sorting goes the French way: case and accents aside, numbers by value', () => {
    const cases = [
      [['école', 'Élan', 'eau'], 'ascending', ['eau', 'école', 'Élan']],
      [['école', 'Élan', 'eau'], 'descending', ['Élan', 'école', 'eau']],
      [['Zoé', 'zèbre', 'Ève', 'étape', 'abricot'], 'ascending', ['abricot', 'étape', 'Ève', 'zèbre', 'Zoé']],
      [['2', '10', '1'], 'ascending', ['1', '10', '2']],
      [['2', '10', '1'], 'numeric', ['1', '2', '10']],
      [
        ['10 pommes', 'sans nombre', '-3 degrés', '1,5 litre', '2.25 kg', '−4'],
        'numeric',
        ['−4', '-3 degrés', '1,5 litre', '2.25 kg', '10 pommes', 'sans nombre'],
      ],
      // Lines alike but for case keep their order, whichever way.
      [['eau', 'Eau', 'b'], 'ascending', ['b', 'eau', 'Eau']],
      [[''], 'numeric', ['']],
    ];
    for (const [lines, order, expected] of cases)
      assert.deepEqual(sortedLines(lines, order), expected, `${order} ${lines}`);
  });

  test('duplicates, trailing spaces and joins', () => {
    assert.deepEqual(withoutDuplicates(['b', 'a', 'b', 'B', '', 'a', '']), ['b', 'a', 'B', '']);
    assert.deepEqual(trimmedLines(['a  ', 'b\t', ' c ', 'd\u00a0', '   ']), ['a', 'b', ' c', 'd', '']);
    assert.deepEqual(joinedLines(['un  ', '   deux', '', '\ttrois ']), ['un deux trois']);
    assert.deepEqual(joinedLines(['  seule ']), ['  seule']);
  });

  test('case: capitals, small letters and a capital at each word', () => {
    const cases = [
      ['l’été à paris', 'L’ÉTÉ À PARIS', 'l’été à paris', 'L’été À Paris'],
      ["L'ÉTÉ À PARIS", "L'ÉTÉ À PARIS", "l'été à paris", "L'été À Paris"],
      ['jean-pierre, 2e étage', 'JEAN-PIERRE, 2E ÉTAGE', 'jean-pierre, 2e étage', 'Jean-Pierre, 2e Étage'],
      ['œuvre straße', 'ŒUVRE STRASSE', 'œuvre straße', 'Œuvre Straße'],
    ];
    for (const [text, upper, lower, title] of cases) {
      assert.deepEqual([upperCase(text), lowerCase(text), titleCase(text)], [upper, lower, title], text);
    }
  });

  test('the date and time are written the French way', () => {
    assert.equal(dateTimeText(new Date(2026, 11, 15, 14, 32, 59)), '15/12/2026 14:32');
    assert.equal(dateTimeText(new Date(2027, 0, 3, 9, 5)), '03/01/2027 09:05');
  });
});

describe('line commands on the document', () => {
  const stateOf = (text, selection) =>
    EditorState.create({ doc: text, selection, extensions: [history(), EditorState.allowMultipleSelections.of(true)] });
  const run = (state, spec) => (spec ? state.update(spec).state : state);
  const sortUp = (lines) => sortedLines(lines, 'ascending');

  test('work on the selected lines whole, or on every line when nothing is selected', () => {
    const text = 'c\nb\na\nz\ny';
    const cases = [
      // [selection, result, what is selected after]
      [EditorSelection.cursor(0), 'a\nb\nc\ny\nz', ''],
      // From within « b » to within « a »: both lines whole.
      [EditorSelection.range(3, 5), 'c\na\nb\nz\ny', 'a\nb'],
      // A selection ending at the start of a line leaves that line out.
      [EditorSelection.range(0, 4), 'b\nc\na\nz\ny', 'b\nc'],
      // Two selections: each block on its own.
      [
        EditorSelection.create([EditorSelection.range(0, 3), EditorSelection.range(7, 9)]),
        'b\nc\na\ny\nz',
        'b\nc|y\nz',
      ],
    ];
    for (const [selection, expected, selected] of cases) {
      const after = run(stateOf(text, selection), reworkLines(stateOf(text, selection), sortUp));
      assert.equal(after.doc.toString(), expected, selected);
      assert.equal(after.selection.ranges.map((range) => after.sliceDoc(range.from, range.to)).join('|'), selected);
    }
  });

  test('are one undoable change, kept apart from the typing before; nothing to change makes none', () => {
    let state = stateOf('b  \na', EditorSelection.cursor(0));
    state = state.update({ changes: { from: 0, insert: 'x' }, userEvent: 'input.type' }).state;
    state = run(state, reworkLines(state, trimmedLines));
    state = run(state, reworkLines(state, sortUp));
    assert.equal(state.doc.toString(), 'a\nxb');
    const undone = (count) => {
      let each = state;
      for (let step = 0; step < count; step++)
        undo({ state: each, dispatch: (transaction) => (each = transaction.state) });
      return each.doc.toString();
    };
    assert.deepEqual([undone(1), undone(2), undone(3)], ['xb\na', 'xb  \na', 'b  \na']);
    assert.equal(reworkLines(stateOf('a\nb'), sortUp), null);
    assert.equal(reworkCase(stateOf('ABC'), upperCase), null);
  });

  test('join takes a lone selected line with the next; case changes only the selected text, or all of it', () => {
    const joined = stateOf('un\ndeux\ntrois', EditorSelection.range(0, 1));
    assert.equal(run(joined, reworkLines(joined, joinedLines, { pairs: true })).doc.toString(), 'un deux\ntrois');
    const partly = stateOf('l’été à paris', EditorSelection.range(8, 13));
    assert.equal(run(partly, reworkCase(partly, upperCase)).doc.toString(), 'l’été à PARIS');
    const all = stateOf('l’été à paris');
    assert.equal(run(all, reworkCase(all, titleCase)).doc.toString(), 'L’été À Paris');
  });

  test('the line break at the end of the text stays there', () => {
    for (const [text, expected] of [
      ['c\nb\na\n', 'a\nb\nc\n'],
      ['b\na\n\n', '\na\nb\n'],
      ['\n', '\n'],
    ]) {
      assert.equal(
        run(stateOf(text), reworkLines(stateOf(text), sortUp)).doc.toString(),
        expected,
        JSON.stringify(text),
      );
    }
    const everything = stateOf('b  \na\n', EditorSelection.range(0, 6));
    assert.equal(run(everything, reworkLines(everything, sortUp)).doc.toString(), 'a\nb  \n');
  });

  test('the line ends of the document are kept', () => {
    const state = EditorState.create({ doc: 'b\r\na\r\n', extensions: [EditorState.lineSeparator.of('\r\n')] });
    assert.equal(run(state, reworkLines(state, sortUp)).sliceDoc(), 'a\r\nb\r\n');
  });
});

test('the keys of reopening a tab and of the date', () => {
  const key = (key, more = {}) => ({
    key,
    code: '',
    ctrlKey: false,
    altKey: false,
    metaKey: false,
    shiftKey: false,
    ...more,
  });
  assert.equal(commandForKey(key('T', { ctrlKey: true, shiftKey: true })), 'reopenClosedTab');
  assert.equal(commandForKey(key('t', { ctrlKey: true })), 'newTab');
  assert.equal(commandForKey(key('F5')), 'insertDateTime');
  assert.equal(commandForKey(key('F5', { ctrlKey: true })), undefined);
  assert.deepEqual(
    ['reopenClosedTab', 'insertDateTime', 'moveLineUp', 'duplicateLine', 'deleteLine'].map(shortcutLabel),
    ['Ctrl+Maj+T', 'F5', 'Alt+Haut', 'Alt+Maj+Bas', 'Ctrl+Maj+K'],
  );
});
