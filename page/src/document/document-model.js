// One document as a tab holds it: its editor state, the file it belongs to, the
// text and format as last loaded or saved (its base), and what is known of that
// file on disk. No DOM and no calls to the program here.
import { ChangeSet } from '@codemirror/state';
import { fileFormatField, fileTextOf, sameFileFormat } from '../editor/file-format-field.js';
import { UNTITLED, baseName } from '../file-names.js';
import { languageKindFor } from '../language-kinds.js';

export class DocumentModel {
  /** `onDisk` false: no file holds this text yet, so it counts as modified from the start. */
  constructor(state, { path = null, name = path === null ? UNTITLED : baseName(path), onDisk = true, loading = false } = {}) {
    // The editor state showing the document, kept current by whoever shows it.
    this.state = state;
    this.path = path;
    this.name = name;
    // The document and format as last loaded or saved, and the stamp of the file holding them
    // (undefined until known, null once the file is seen to hold something else); null when
    // nothing on disk matches the document.
    this.base = null;
    // The edits since the base, as one change set from its document to this one.
    this.edits = null;
    // While a save is under way: the edits made since it took the text.
    this.editsDuringSave = null;
    if (onDisk) this.setBase(state.doc, state.field(fileFormatField));
    // True while the rest of a file arrives: the text is not the user's yet.
    this.loading = loading;
    this.modified = false;
    // The file as last read or written (its stamp; null: no file there; undefined: unknown).
    this.stamp = undefined;
    // The pending watch_file call: the stamp it waits to change, and a generation that tells
    // its answer from the answer of a watch let go since.
    this.watch = { generation: 0, path: null, stamp: undefined };
    // The save under way, which the file's own change on disk must not be taken for.
    this.saving = null;
  }

  get format() {
    return this.state.field(fileFormatField);
  }

  get kind() {
    return languageKindFor(this.name);
  }

  /** The base is now `doc` and `format`, as just read or written; its file's stamp is not known yet. */
  setBase(doc, format, stamp = undefined) {
    this.base = { doc, format, stamp };
    this.edits = ChangeSet.empty(doc.length);
  }

  /** The text now differs from what the file holds. */
  dropBase() {
    this.base = null;
    this.edits = null;
  }

  /** An edit of the document (a transaction's changes). */
  noteEdit(changes) {
    if (this.edits) this.edits = this.edits.compose(changes);
    if (this.editsDuringSave) this.editsDuringSave = this.editsDuringSave.compose(changes);
  }

  /**
   * Works out `modified` again: whether the text or format differs from the base (text no file
   * holds always does). Edits that lead back to the base's text are forgotten, so a change undone
   * costs the draft nothing.
   */
  updateModified() {
    const { base, edits, state } = this;
    const sameText = !this.loading && base !== null && state.doc.eq(base.doc);
    if (sameText && edits && !edits.empty) this.edits = ChangeSet.empty(state.doc.length);
    this.modified = !this.loading && (!sameText || !sameFileFormat(this.format, base.format));
    return this.modified;
  }

  /** A save takes `state`'s text: edits from now on are kept apart, for the base it will become. */
  startSave(state) {
    this.editsDuringSave = ChangeSet.empty(state.doc.length);
  }

  /** The save started with `state` failed. */
  saveFailed() {
    this.editsDuringSave = null;
  }

  /** The save started with `state` wrote it to `path`: it is the base now (its stamp, `this.stamp`, taken). */
  savedAs(path, state) {
    const edits = this.editsDuringSave;
    this.path = path;
    this.name = baseName(path);
    this.setBase(state.doc, state.field(fileFormatField), this.stamp);
    if (edits) this.edits = edits;
    this.editsDuringSave = null;
  }

  /** The file's stamp is known: the base's too when that is the first one taken since it was read or written. */
  setStamp(stamp) {
    this.stamp = stamp;
    if (this.base && this.base.stamp === undefined) this.base.stamp = stamp;
  }

  /** The file on disk changed behind the page's back: it no longer holds the base. */
  diskChanged() {
    if (this.base) this.base.stamp = null;
  }

  /** The whole file text to write. */
  fileText(state = this.state) {
    return fileTextOf(state, this.base);
  }
}
