import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState, Transaction } from '@codemirror/state';
import { DocumentModel } from '../src/document/document-model.js';
import { fileFormatField, setFileFormat } from '../src/editor/file-format-field.js';
import { decodeFileText } from '../src/text-format.js';
import { notepadWithStandIn } from './editor-stand-in.js';

const STAMP_AFTER_SAVE = { size: 4, modified: '2', changed: '2', inode: '7', device: '1' };

function stateOf(raw) {
  const { text, format } = decodeFileText(raw);
  return EditorState.create({ doc: text, extensions: [fileFormatField.init(() => format)] });
}

describe('document model', () => {
  test('counts as modified exactly when the text or the bytes it saves to differ from the base', () => {
    const base = stateOf('un\r\ndeux\r\n');
    const format = base.field(fileFormatField);
    const cases = [
      { name: 'as loaded', spec: {}, modified: false },
      { name: 'text typed', spec: { changes: { from: 0, insert: 'x' } }, modified: true },
      { name: 'same length, other text', spec: { changes: { from: 0, to: 1, insert: 'U' } }, modified: true },
      { name: 'mark added', spec: { effects: setFileFormat.of({ ...format, bom: true }) }, modified: true },
      { name: 'other line endings', spec: { effects: setFileFormat.of({ ...format, style: 'LF', fill: 0 }) }, modified: true },
      { name: 'other encoding', spec: { effects: setFileFormat.of({ ...format, encoding: 'ISO-8859-1' }) }, modified: true },
      { name: 'same format set again', spec: { effects: setFileFormat.of({ ...format }) }, modified: false },
    ];
    for (const { name, spec, modified } of cases) {
      const model = new DocumentModel(base, { path: '/d/notes.txt' });
      model.state = base.update(spec).state;
      assert.equal(model.updateModified(), modified, name);
    }
  });

  test('text typed back to the base is unmodified; text no file holds never is, unless still loading', () => {
    const base = stateOf('abc');
    const model = new DocumentModel(base, { path: '/d/a.txt' });
    const typed = base.update({ changes: { from: 3, insert: 'd' } }).state;
    model.state = typed.update({ changes: { from: 3, to: 4 } }).state;
    assert.equal(model.updateModified(), false);

    assert.equal(new DocumentModel(base, { name: 'déposé.txt', onDisk: false }).updateModified(), true);
    assert.equal(new DocumentModel(base, { path: '/d/a.txt', onDisk: false, loading: true }).updateModified(), false);
  });

  test('takes its name from its path, and a save makes the written text its base', () => {
    const model = new DocumentModel(stateOf(''));
    assert.deepEqual([model.name, model.kind], ['Sans titre', 'plain']);
    const written = stateOf('# Titre\n');
    model.savedAs('/d/notes.md', written);
    assert.deepEqual([model.path, model.name, model.kind], ['/d/notes.md', 'notes.md', 'markdown']);
    assert.equal(model.base.doc, written.doc);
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

describe('edits since the base', () => {
  const typed = (model, from, insert) => {
    const transaction = model.state.update({ changes: { from, insert } });
    model.state = transaction.state;
    model.noteEdit(transaction.changes);
  };
  const leadsToDocument = (model) => model.edits.apply(model.base.doc).eq(model.state.doc);

  test('lead from the base to the document, through a save that ends with text typed meanwhile', () => {
    const model = new DocumentModel(stateOf('abc'), { path: '/d/a.txt' });
    typed(model, 3, 'd');
    assert.ok(leadsToDocument(model));
    const written = model.state;
    model.startSave(written);
    typed(model, 0, '>');
    model.stamp = STAMP_AFTER_SAVE;
    model.savedAs('/d/a.txt', written);
    assert.equal(model.base.doc.toString(), 'abcd');
    assert.deepEqual(model.base.stamp, STAMP_AFTER_SAVE);
    assert.ok(leadsToDocument(model));
    assert.equal(model.edits.empty, false);
  });

  test('are forgotten once the text is back to the base, however it got there', () => {
    const model = new DocumentModel(stateOf('abc'), { path: '/d/a.txt' });
    const all = (insert) => {
      const transaction = model.state.update({ changes: { from: 0, to: model.state.doc.length, insert } });
      model.state = transaction.state;
      model.noteEdit(transaction.changes);
      return model.updateModified();
    };
    assert.equal(all(''), true);
    assert.equal(all('abc'), false);
    assert.ok(model.edits.empty, 'no edit left to store');
  });

  test('a failed save keeps them, and a stamp known later belongs to the base only if none was', () => {
    const model = new DocumentModel(stateOf('abc'), { path: '/d/a.txt' });
    model.setStamp(STAMP_AFTER_SAVE);
    typed(model, 0, 'x');
    model.startSave(model.state);
    typed(model, 0, 'y');
    model.saveFailed();
    typed(model, 0, 'z');
    assert.ok(leadsToDocument(model));
    model.setStamp({ ...STAMP_AFTER_SAVE, size: 99 });
    assert.deepEqual(model.base.stamp, STAMP_AFTER_SAVE);
    model.diskChanged();
    assert.equal(model.base.stamp, null);
  });
});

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
    editor.dispatch({ changes: { from: editor.state.doc.length, insert: 'suite\n' }, annotations: Transaction.addToHistory.of(false) });
    assert.equal(notepad.model.modified, false);
    assert.deepEqual([shown, changes], [[], []]);
  });

  test('a new document replaces the model, after its listeners had the old one', () => {
    const { notepad } = notepadOn('un');
    const old = notepad.model;
    const replaced = [];
    notepad.on('replacing', (model) => replaced.push(model));
    const model = notepad.showText({ text: 'déposé', format: notepad.model.format, name: 'd.txt', path: null, onDisk: false });
    assert.deepEqual(replaced, [old]);
    assert.notEqual(model, old);
    assert.equal(notepad.model, model);
    assert.equal(model.modified, true);
  });
});
