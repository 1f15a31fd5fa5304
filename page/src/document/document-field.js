// A document's file identity as editor state, beside its format: its path and
// name, its base (the text and format as last read or written, and the file's
// stamp then), the edits since the base, what is known of the file on disk now,
// and whether the rest of the file is still arriving. Changed only by the named
// effects below and by the edits themselves, so that every change of it is a
// transaction the notepad hears of like an edit.
import { invertedEffects } from '@codemirror/commands';
import { ChangeSet, EditorState, StateEffect, StateField } from '@codemirror/state';
import { fileFormatField, plainFormat, sameFileFormat, setFileFormat } from '../editor/file-format-field.js';
import { sameStamp } from '../files/file-stamp.js';
import { UNTITLED, baseName } from '../file-names.js';

/** A new document is shown: `{ path, name, onDisk, loading, expected, writable }` (`onDisk` false: no file holds this text; `writable` false: the user may not write its file). */
export const opened = StateEffect.define();
/** The rest of the file arrived: the whole text is the base now. */
export const loaded = StateEffect.define();
/** The text was read from the file again, in place (document/reload-change.js): it is the base now, its stamp still to be looked at. */
export const reloaded = StateEffect.define();
/** The file's stamp as looked at now (null: no file there). */
export const stamped = StateEffect.define();
/** The watch saw the file change to this stamp (null: it is gone). */
export const diskChanged = StateEffect.define();
/** The user keeps this text over the file as it is at this stamp: the next save writes over it without asking. */
export const keptMine = StateEffect.define();
/** A save took the text: edits from now on are kept apart, for the base it will become. */
export const saveStarted = StateEffect.define();
export const saveFailed = StateEffect.define();
/** The save wrote `{ doc, format }` to `path`, leaving the file at `stamp`. */
export const saved = StateEffect.define();
/** A failed save put the file's own text back: its stamp moved `{ from, to }` with nothing else changed. */
export const restamped = StateEffect.define();
/** The user makes the text read-only (true) or editable again (false), whatever its file allows. */
export const readOnlyChosen = StateEffect.define();

const FILE_EFFECTS = [
  opened,
  loaded,
  reloaded,
  stamped,
  diskChanged,
  keptMine,
  saveStarted,
  saveFailed,
  saved,
  restamped,
  readOnlyChosen,
];

/** The file format after a transaction; only its encoding, mark and style count for `modified`. */
function formatAfter(transaction) {
  let format = transaction.startState.field(fileFormatField);
  for (const effect of transaction.effects) if (effect.is(setFileFormat)) format = effect.value;
  return format;
}

function withModified(file, doc, format) {
  const { base, edits } = file;
  const sameText = !file.loading && base !== null && doc.eq(base.doc);
  // Edits that lead back to the base's text are forgotten, so a change undone costs the draft nothing.
  const forgotten = sameText && edits && !edits.empty ? ChangeSet.empty(doc.length) : edits;
  const modified = !file.loading && (!sameText || !sameFileFormat(format, base.format));
  return { ...file, edits: forgotten, modified };
}

function freshFile(
  {
    path = null,
    name = path === null ? UNTITLED : baseName(path),
    onDisk = true,
    loading = false,
    expected,
    writable = true,
  },
  doc,
  format,
) {
  return {
    path,
    name,
    base: onDisk ? { doc, format, stamp: undefined } : null,
    edits: onDisk ? ChangeSet.empty(doc.length) : null,
    // While a save is under way: the edits made since it took the text.
    editsDuringSave: null,
    // The file's stamp as last read, written or seen changed (undefined: not known yet; null: no file there).
    stamp: undefined,
    // The stamp of the file this text may be written over without asking (that of its base, or of
    // another program's version the user chose to write over).
    expected,
    loading,
    modified: false,
    // Whether the user may write the file, as the program said when it was read; a text the user
    // may not write opens read-only, which the user may change.
    writable,
    readOnly: !writable,
  };
}

function updated(file, effect, doc, format) {
  const { value } = effect;
  if (effect.is(opened)) return freshFile(value, doc, format);
  if (effect.is(loaded))
    return { ...file, loading: false, base: { doc, format, stamp: undefined }, edits: ChangeSet.empty(doc.length) };
  if (effect.is(reloaded)) {
    return {
      ...file,
      loading: false,
      base: { doc, format, stamp: undefined },
      edits: ChangeSet.empty(doc.length),
      editsDuringSave: null,
      stamp: undefined,
      expected: undefined,
    };
  }
  if (effect.is(stamped)) {
    const base = file.base && file.base.stamp === undefined ? { ...file.base, stamp: value } : file.base;
    return { ...file, base, stamp: value, expected: value === null ? null : (file.expected ?? value) };
  }
  if (effect.is(diskChanged)) {
    // The text is then nowhere on disk: it counts as unsaved until it is saved again.
    if (value === null) return { ...file, base: null, edits: null, stamp: null, expected: null };
    return { ...file, stamp: value };
  }
  if (effect.is(keptMine)) return { ...file, expected: value };
  if (effect.is(saveStarted)) return { ...file, editsDuringSave: ChangeSet.empty(doc.length) };
  if (effect.is(saveFailed)) return { ...file, editsDuringSave: null };
  if (effect.is(saved)) {
    const { path, stamp } = value;
    const edits = file.editsDuringSave ?? ChangeSet.empty(value.doc.length);
    // A file just written under another name is the user's to write.
    const access = path === file.path ? {} : { writable: true, readOnly: false };
    return {
      ...file,
      path,
      name: baseName(path),
      base: { doc: value.doc, format: value.format, stamp },
      edits,
      editsDuringSave: null,
      stamp,
      expected: stamp,
      ...access,
    };
  }
  if (effect.is(readOnlyChosen)) return { ...file, readOnly: value };
  if (effect.is(restamped)) {
    const moved = (stamp) => (stamp && sameStamp(stamp, value.from) ? value.to : stamp);
    const base = file.base && { ...file.base, stamp: moved(file.base.stamp) };
    return { ...file, base, stamp: moved(file.stamp), expected: moved(file.expected) };
  }
  return file;
}

/** Undoing a reload gives the file format back with the text, and redoing it takes it again. */
const reloadFormatHistory = invertedEffects.of((transaction) => {
  const fromReload = transaction.effects.some((effect) => effect.is(reloaded));
  if (!(fromReload || transaction.isUserEvent('undo') || transaction.isUserEvent('redo'))) return [];
  if (!transaction.effects.some((effect) => effect.is(setFileFormat))) return [];
  return [setFileFormat.of(transaction.startState.field(fileFormatField))];
});

export const documentField = StateField.define({
  provide: (field) => [reloadFormatHistory, EditorState.readOnly.from(field, (file) => file.readOnly)],
  create: (state) => freshFile({}, state.doc, plainFormat),
  update(file, transaction) {
    const { effects, docChanged, changes, newDoc } = transaction;
    const ours = effects.filter((effect) => FILE_EFFECTS.some((type) => effect.is(type)));
    const formatSet = effects.some((effect) => effect.is(setFileFormat));
    if (ours.length === 0 && !formatSet && (!docChanged || file.loading)) return file;
    let next = file;
    // Parts of a file arriving are not edits.
    if (docChanged && !file.loading) {
      next = {
        ...next,
        edits: next.edits && next.edits.compose(changes),
        editsDuringSave: next.editsDuringSave && next.editsDuringSave.compose(changes),
      };
    }
    const format = formatAfter(transaction);
    for (const effect of ours) next = updated(next, effect, newDoc, format);
    return withModified(next, newDoc, format);
  },
});

/** Whether an editor update changed the document's file state (an edit of its text included). */
export function fileStateChanged(update) {
  return update.startState.field(documentField) !== update.state.field(documentField);
}

/** Whether the file changed under the document's text: it now holds what the text may not be written over without asking. */
export function changedUnderText(file) {
  const { path, stamp, expected } = file;
  return path !== null && stamp !== undefined && expected !== undefined && !sameStamp(stamp, expected);
}
