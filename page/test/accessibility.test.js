import { test } from 'node:test';
import assert from 'node:assert/strict';
import { diskChanged, opened, readOnlyChosen, reloaded, saved } from '../src/document/document-field.js';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import {
  SPOKEN_MOST,
  announcementsOf,
  documentLabel,
  modifiedChange,
  positionSummary,
  spokenTexts,
} from '../src/editor/accessibility.js';
import { setFileFormat } from '../src/editor/file-format-field.js';
import { decodeFileText } from '../src/text-format.js';
import { documentOn } from './editor-stand-in.js';

function notes(raw = 'un\r\ndeux\r\ntrois') {
  const { text, format } = decodeFileText(raw);
  return { format, ...documentOn(text, format, { path: '/d/notes.txt' }) };
}

test('the text is named after its document, its changes and whether it may change', () => {
  const { update, tell, model } = notes();
  assert.equal(documentLabel(model.file), 'Document notes.txt');
  update({ changes: { from: 0, insert: 'x' } });
  assert.equal(documentLabel(model.file), 'Document notes.txt, modifié');
  tell(readOnlyChosen.of(true));
  assert.equal(documentLabel(model.file), 'Document notes.txt, modifié, lecture seule');
});

test('a save, a new encoding and new line endings are said, other changes are not', () => {
  const { update, format, model } = notes();
  const cases = [
    [{ changes: { from: 0, insert: 'x' } }, []],
    [{ effects: saved.of({ path: '/d/notes.txt', doc: model.state.doc, format, stamp: null }) }, ['Enregistré']],
    [{ effects: setFileFormat.of({ ...format, encoding: 'ISO-8859-1' }) }, ['Encodage\u00a0: ISO-8859-1']],
    [{ effects: setFileFormat.of({ ...format, bom: true }) }, ['Encodage\u00a0: UTF-8 avec BOM']],
    [{ effects: setFileFormat.of({ ...format, style: 'LF' }) }, ['Fins de ligne\u00a0: LF']],
    [{ effects: setFileFormat.of(format) }, []],
  ];
  for (const [spec, said] of cases) {
    const transaction = update(spec);
    assert.deepEqual(announcementsOf(transaction), said, JSON.stringify(spec));
    update({ effects: setFileFormat.of(format) });
  }
});

test('the text becoming modified, or back as its file holds it, is said once, typing on is not', () => {
  const { update, format, model } = notes();
  const said = (spec) => {
    const transaction = update(spec);
    return modifiedChange({
      startState: transaction.startState,
      state: transaction.state,
      transactions: [transaction],
    });
  };
  const savedNow = () => saved.of({ path: '/d/notes.txt', doc: model.state.doc, format, stamp: null });
  const cases = [
    ['the first key', { changes: { from: 0, insert: 'x' } }, 'Modifié'],
    ['the next key', { changes: { from: 1, insert: 'y' } }, null],
    ['an edit back to the file’s text', { changes: { from: 0, to: 2 } }, 'Non modifié'],
    ['a new encoding', { effects: setFileFormat.of({ ...format, encoding: 'ISO-8859-1' }) }, 'Modifié'],
    ['the encoding back', { effects: setFileFormat.of(format) }, 'Non modifié'],
    ['another key', { changes: { from: 0, insert: 'z' } }, 'Modifié'],
    // « Enregistré » says it, and the other changes are no edits of the user.
    ['a save', () => ({ effects: savedNow() }), null],
    ['a key after the save', { changes: { from: 0, insert: 'w' } }, 'Modifié'],
    ['the text read again', { changes: { from: 0, to: 1 }, effects: reloaded.of(null) }, null],
    ['the file gone from the disk', { effects: diskChanged.of(null) }, null],
    [
      'another document shown',
      { changes: { from: 0, insert: 'v' }, effects: opened.of({ path: '/d/other.txt' }) },
      null,
    ],
  ];
  for (const [label, spec, expected] of cases)
    assert.equal(said(typeof spec === 'function' ? spec() : spec), expected, label);
});

test('the position summary says line, column, encoding, line endings and read-only state', () => {
  const { update, tell, model } = notes();
  update({ selection: { anchor: 6 } });
  const state = () => model.state;
  assert.equal(positionSummary(state()), 'Ligne 2 sur 3, colonne 4, UTF-8, fins de ligne CRLF, modifiable');
  tell(readOnlyChosen.of(true));
  assert.equal(
    positionSummary(state(), new Map([['UTF-8', 'Unicode (UTF-8)']])),
    'Ligne 2 sur 3, colonne 4, Unicode (UTF-8), fins de ligne CRLF, lecture seule',
  );
});

test('every announcement is handed on to be spoken, in order, cut to a bounded length', () => {
  const state = EditorState.create({ doc: 'un' });
  const said = (...texts) => state.update({ effects: texts.map((text) => EditorView.announce.of(text)) });
  const long = '\u00e9'.repeat(SPOKEN_MOST - 1) + '\u{1F600}\u{1F600}';
  const cases = [
    ['none', [state.update({ changes: { from: 0, insert: 'x' } })], []],
    ['two in one transaction', [said('Occurrence actuelle.', '1 sur 12')], ['Occurrence actuelle.', '1 sur 12']],
    ['one per transaction', [said('Enregistré'), said('Ligne 40')], ['Enregistré', 'Ligne 40']],
    ['blank ones', [said('', ' \u00a0')], []],
    // Cut between characters, never inside a surrogate pair.
    ['a long one', [said(long)], ['\u00e9'.repeat(SPOKEN_MOST - 1) + '\u{1F600}']],
  ];
  for (const [label, transactions, expected] of cases) assert.deepEqual(spokenTexts(transactions), expected, label);
});
