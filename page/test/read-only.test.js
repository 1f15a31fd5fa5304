import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState } from '@codemirror/state';
import { documentField, opened, readOnlyChosen, saved } from '../src/document/document-field.js';
import { DocumentModel } from '../src/document/document-model.js';
import { fileFormatField, plainFormat } from '../src/editor/file-format-field.js';
import { editRefused, readOnlyRefusals } from '../src/editor/read-only.js';
import { savesAsAdministrator, savesElsewhere } from '../src/files/file-errors.js';

/** A document of `text` opened from a file the user may (or may not) write, with the refusals of read-only.js. */
function documentOf(text, { writable }) {
  let state = EditorState.create({
    doc: text,
    extensions: [fileFormatField.init(() => plainFormat), documentField, readOnlyRefusals(() => {})],
  });
  const model = new DocumentModel(() => state);
  const update = (spec) => {
    const transaction = state.update(spec);
    state = transaction.state;
    return transaction;
  };
  update({ effects: opened.of({ path: '/d/a.txt', writable }) });
  return { model, update, state: () => state };
}

describe('read-only documents', () => {
  test('a file the user may not write opens read-only; the user may change that, and a save under another name ends it', () => {
    const locked = documentOf('texte', { writable: false });
    assert.deepEqual([locked.model.readOnly, locked.state().readOnly], [true, true]);
    locked.update({ effects: readOnlyChosen.of(false) });
    assert.deepEqual([locked.model.readOnly, locked.state().readOnly], [false, false]);
    locked.update({ effects: readOnlyChosen.of(true) });
    locked.update({
      effects: saved.of({ path: '/d/a.txt', doc: locked.state().doc, format: plainFormat, stamp: null }),
    });
    assert.equal(locked.model.readOnly, true, 'saved over its own file: still as chosen');
    locked.update({
      effects: saved.of({ path: '/d/copie.txt', doc: locked.state().doc, format: plainFormat, stamp: null }),
    });
    assert.equal(locked.model.readOnly, false, 'a file just written is the user’s');

    const free = documentOf('texte', { writable: true });
    assert.equal(free.model.readOnly, false);
    free.update({ effects: readOnlyChosen.of(true) });
    assert.equal(free.state().readOnly, true);
    // A program that does not say whether the file is writable lets the user write.
    assert.equal(documentOf('texte', {}).model.readOnly, false);
  });

  test('the user’s edits of a read-only text are refused and told; the program’s own go through', () => {
    const cases = [
      { name: 'pasted from the menu', userEvent: 'input.paste', refused: true },
      { name: 'a version restored', userEvent: 'restore', refused: true },
      { name: 'replaced all', userEvent: 'input.replace.all', refused: true },
      { name: 'deleted', userEvent: 'delete.backward', refused: true },
      { name: 'read again from disk', userEvent: 'reload', refused: false },
      { name: 'a draft’s edits put back', userEvent: 'input.restore', refused: false },
      { name: 'the rest of the file arriving', userEvent: undefined, refused: false },
    ];
    for (const { name, userEvent, refused } of cases) {
      for (const writable of [false, true]) {
        const { update, state } = documentOf('texte', { writable });
        const transaction = update({ changes: { from: 0, insert: 'x' }, userEvent });
        const stopped = refused && !writable;
        assert.equal(state().doc.toString(), stopped ? 'texte' : 'xtexte', `${name}, writable ${writable}`);
        assert.equal(
          transaction.effects.some((effect) => effect.is(editRefused)),
          stopped,
          `${name} told`,
        );
      }
    }
  });

  test('a save refused for the file’s rights or a read-only disk is one that another name may take; the rights alone, the administrator', () => {
    const cases = [
      ['Écriture impossible\u00a0: Permission denied (os error 13)', true, true],
      ['Écriture impossible\u00a0: Operation not permitted (os error 1)', true, true],
      ['Écriture impossible\u00a0: Read-only file system (os error 30)', true, false],
      ['Écriture impossible\u00a0: le fichier est en écriture seule (os error 13)', true, false],
      ['Écriture impossible\u00a0: No space left on device (os error 28)', false, false],
      ['Écriture impossible\u00a0: No such file or directory (os error 2)', false, false],
      ['Écriture impossible\u00a0: (os error 130)', false, false],
      ['Écriture impossible\u00a0: (os error 113)', false, false],
    ];
    for (const [message, elsewhere, administrator] of cases) {
      assert.equal(savesElsewhere(message), elsewhere, message);
      assert.equal(savesAsAdministrator(message), administrator, message);
    }
  });
});
