import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Transaction } from '@codemirror/state';
import {
  diskChanged,
  keptMine,
  restamped,
  saveFailed,
  saveStarted,
  saved,
  stamped,
} from '../src/document/document-field.js';
import { fileFormatField, setFileFormat } from '../src/editor/file-format-field.js';
import { decodeFileText } from '../src/text-format.js';
import { documentOn, notepadWithStandIn } from './editor-stand-in.js';

const STAMP_AFTER_SAVE = { size: 4, modified: '2', changed: '2', inode: '7', device: '1' };

/** `raw` read from `path` as a document of its own (document-field.js). */
function fileDocument(raw, file = { path: '/d/a.txt' }) {
  const { text, format } = decodeFileText(raw);
  return documentOn(text, format, file);
}

describe('document model', () => {
  test('counts as modified exactly when the text or the bytes it saves to differ from the base', () => {
    const format = decodeFileText('un\r\ndeux\r\n').format;
    const cases = [
      { name: 'as loaded', spec: {}, modified: false },
      { name: 'text typed', spec: { changes: { from: 0, insert: 'x' } }, modified: true },
      { name: 'same length, other text', spec: { changes: { from: 0, to: 1, insert: 'U' } }, modified: true },
      { name: 'mark added', spec: { effects: setFileFormat.of({ ...format, bom: true }) }, modified: true },
      {
        name: 'other line endings',
        spec: { effects: setFileFormat.of({ ...format, style: 'LF', fill: 0 }) },
        modified: true,
      },
      {
        name: 'other encoding',
        spec: { effects: setFileFormat.of({ ...format, encoding: 'ISO-8859-1' }) },
        modified: true,
      },
      { name: 'same format set again', spec: { effects: setFileFormat.of({ ...format }) }, modified: false },
    ];
    for (const { name, spec, modified } of cases) {
      const { model, update } = fileDocument('un\r\ndeux\r\n', { path: '/d/notes.txt' });
      update(spec);
      assert.equal(model.modified, modified, name);
    }
  });

  test('text typed back to the base is unmodified; text no file holds never is, unless still loading', () => {
    const { model, update } = fileDocument('abc');
    update({ changes: { from: 3, insert: 'd' } });
    update({ changes: { from: 3, to: 4 } });
    assert.equal(model.modified, false);

    assert.equal(fileDocument('abc', { name: 'déposé.txt', onDisk: false }).model.modified, true);
    const loading = fileDocument('abc', { path: '/d/a.txt', loading: true });
    loading.update({ changes: { from: 3, insert: ' et la suite' } });
    assert.equal(loading.model.modified, false);
    assert.equal(loading.model.edits.length, 3, 'parts arriving are not edits');
  });

  test('takes its name from its path, and a save makes the written text its base', () => {
    const { model, update, tell } = fileDocument('', {});
    assert.deepEqual([model.name, model.kind], ['Sans titre', 'plain']);
    update({ changes: { from: 0, insert: '# Titre\n' } });
    const written = model.state;
    tell(saved.of({ path: '/d/notes.md', doc: written.doc, format: model.format, stamp: STAMP_AFTER_SAVE }));
    assert.deepEqual(
      [model.path, model.name, model.kind, model.modified],
      ['/d/notes.md', 'notes.md', 'markdown', false],
    );
    assert.equal(model.base.doc, written.doc);
  });
});

const typed = ({ model, update }, from, insert) => update({ changes: { from, insert } }) && model;

describe('edits since the base', () => {
  const leadsToDocument = (model) => model.edits.apply(model.base.doc).eq(model.state.doc);

  test('lead from the base to the document, through a save that ends with text typed meanwhile', () => {
    const document = fileDocument('abc');
    const { model, tell } = document;
    typed(document, 3, 'd');
    assert.ok(leadsToDocument(model));
    const written = model.state;
    tell(saveStarted.of(null));
    typed(document, 0, '>');
    tell(saved.of({ path: '/d/a.txt', doc: written.doc, format: model.format, stamp: STAMP_AFTER_SAVE }));
    assert.equal(model.base.doc.toString(), 'abcd');
    assert.deepEqual(
      [model.base.stamp, model.stamp, model.expected],
      [STAMP_AFTER_SAVE, STAMP_AFTER_SAVE, STAMP_AFTER_SAVE],
    );
    assert.ok(leadsToDocument(model));
    assert.equal(model.edits.empty, false);
  });

  test('are forgotten once the text is back to the base, however it got there', () => {
    const { model, update } = fileDocument('abc');
    const all = (insert) => {
      update({ changes: { from: 0, to: model.state.doc.length, insert } });
      return model.modified;
    };
    assert.equal(all(''), true);
    assert.equal(all('abc'), false);
    assert.ok(model.edits.empty, 'no edit left to store');
  });

  test('a failed save keeps them, and a stamp known later belongs to the base only if none was', () => {
    const document = fileDocument('abc');
    const { model, tell } = document;
    tell(stamped.of(STAMP_AFTER_SAVE));
    typed(document, 0, 'x');
    tell(saveStarted.of(null));
    typed(document, 0, 'y');
    tell(saveFailed.of(null));
    typed(document, 0, 'z');
    assert.ok(leadsToDocument(model));
    const later = { ...STAMP_AFTER_SAVE, size: 99 };
    tell(stamped.of(later));
    assert.deepEqual([model.base.stamp, model.stamp, model.expected], [STAMP_AFTER_SAVE, later, STAMP_AFTER_SAVE]);
  });
});

describe('a document’s file on disk', () => {
  const FIRST = { size: 3, modified: '1', changed: '1', inode: '7', device: '1' };
  const OTHER = { ...FIRST, size: 9, modified: '5', changed: '5' };
  const RESTORED = { ...FIRST, modified: '6', changed: '6' };
  const facts = ({ model }) => ({
    stamp: model.stamp,
    base: model.base?.stamp,
    expected: model.expected,
    changedUnderText: model.changedUnderText,
    modified: model.modified,
  });

  test('follows the effects that tell it, and knows when the file changed under the text', () => {
    const cases = [
      {
        name: 'read, its stamp taken',
        effects: [],
        facts: { stamp: FIRST, base: FIRST, expected: FIRST, changedUnderText: false, modified: true },
      },
      {
        name: 'another program wrote it',
        effects: [diskChanged.of(OTHER)],
        facts: { stamp: OTHER, base: FIRST, expected: FIRST, changedUnderText: true, modified: true },
      },
      {
        name: 'the user keeps the text',
        effects: [diskChanged.of(OTHER), keptMine.of(OTHER)],
        facts: { stamp: OTHER, base: FIRST, expected: OTHER, changedUnderText: false, modified: true },
      },
      {
        name: 'the file went',
        effects: [diskChanged.of(null)],
        facts: { stamp: null, base: undefined, expected: null, changedUnderText: false, modified: true },
      },
      {
        name: 'a failed save put its text back',
        effects: [restamped.of({ from: FIRST, to: RESTORED })],
        facts: { stamp: RESTORED, base: RESTORED, expected: RESTORED, changedUnderText: false, modified: true },
      },
      {
        name: 'put back over another program’s version',
        effects: [diskChanged.of(OTHER), restamped.of({ from: OTHER, to: RESTORED })],
        facts: { stamp: RESTORED, base: FIRST, expected: FIRST, changedUnderText: true, modified: true },
      },
      {
        name: 'looked at and found gone',
        effects: [stamped.of(null)],
        facts: { stamp: null, base: FIRST, expected: null, changedUnderText: false, modified: true },
      },
    ];
    for (const { name, effects, facts: expected } of cases) {
      const document = fileDocument('abc');
      document.tell(stamped.of(FIRST));
      typed(document, 0, '>');
      document.tell(...effects);
      assert.deepEqual(facts(document), expected, name);
    }
  });

  test('text restored over a file gives the stamp it may be written over; the file found since tells whether it changed', () => {
    const cases = [
      { name: 'the same file', expected: FIRST, found: FIRST, changedUnderText: false },
      { name: 'changed since', expected: FIRST, found: OTHER, changedUnderText: true },
      { name: 'a draft that kept no stamp', expected: undefined, found: OTHER, changedUnderText: false },
      { name: 'gone since', expected: FIRST, found: null, changedUnderText: false },
    ];
    for (const { name, expected, found, changedUnderText } of cases) {
      const document = fileDocument('texte', { path: '/d/a.txt', onDisk: false, expected });
      assert.equal(document.model.changedUnderText, false, `${name}: nothing known of the file yet`);
      document.tell(stamped.of(found));
      assert.deepEqual([document.model.changedUnderText, document.model.modified], [changedUnderText, true], name);
    }
  });
});

function notepadOn(raw, { path = '/d/note.txt', loading = false } = {}) {
  const { notepad, editor, shown } = notepadWithStandIn();
  const changes = [];
  notepad.on('changed', (model) => changes.push(model.modified));
  const { text, format } = decodeFileText(raw);
  notepad.showText({ text, format, name: 'note.txt', path, onDisk: true, loading });
  shown.length = 0;
  changes.length = 0;
  return { notepad, editor, shown, changes };
}

describe('notepad', () => {
  test('a format change is reported by its own transaction, and setting it back unmarks the document', () => {
    const { notepad, editor, shown, changes } = notepadOn('un\r\n');
    const format = editor.state.field(fileFormatField);
    editor.dispatch({ effects: setFileFormat.of({ ...format, style: 'LF', fill: 0 }) });
    assert.equal(notepad.model.modified, true);
    editor.dispatch({ effects: setFileFormat.of(format) });
    assert.equal(notepad.model.modified, false);
    assert.deepEqual(shown, ['*note.txt', 'note.txt']);
    assert.deepEqual(changes, [true, false]);
  });

  test('typing shows the mark once, and every edit reaches the listeners', () => {
    const { editor, shown, changes } = notepadOn('un');
    for (const insert of ['a', 'b', 'c']) editor.dispatch({ changes: { from: 0, insert } });
    assert.deepEqual(shown, ['*note.txt']);
    assert.deepEqual(changes, [true, true, true]);
  });

  test('parts of a file arriving are not edits', () => {
    const { notepad, editor, shown, changes } = notepadOn('début\n', { loading: true });
    editor.dispatch({
      changes: { from: editor.state.doc.length, insert: 'suite\n' },
      annotations: Transaction.addToHistory.of(false),
    });
    assert.equal(notepad.model.modified, false);
    assert.deepEqual([shown, changes], [[], []]);
  });

  test('a new document replaces the model, after its listeners had the old one', () => {
    const { notepad } = notepadOn('un');
    const old = notepad.model;
    const replaced = [];
    notepad.on('replacing', (model) => replaced.push(model));
    const model = notepad.showText({
      text: 'déposé',
      format: notepad.model.format,
      name: 'd.txt',
      path: null,
      onDisk: false,
    });
    assert.deepEqual(replaced, [old]);
    assert.notEqual(model, old);
    assert.equal(notepad.model, model);
    assert.equal(model.modified, true);
  });
});
