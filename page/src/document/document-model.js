// One document as a tab holds it, read-only: its editor state, and from that
// state the file it belongs to, the text and format as last loaded or saved (its
// base) and what is known of that file on disk (document-field.js). Only
// editor transactions change it. No DOM and no calls to the program here.
import { fileFormatField, fileTextOf } from '../editor/file-format-field.js';
import { languageKindFor } from '../language-kinds.js';
import { changedUnderText, documentField } from './document-field.js';

export class DocumentModel {
  /** `stateOf()` answers the editor state showing the document now. */
  constructor(stateOf) {
    this.stateOf = stateOf;
  }

  /** The document is gone from its tab: it keeps the state it had last. */
  freeze() {
    const state = this.stateOf();
    this.stateOf = () => state;
  }

  get state() {
    return this.stateOf();
  }

  get file() {
    return this.state.field(documentField);
  }

  get path() {
    return this.file.path;
  }

  get name() {
    return this.file.name;
  }

  /** The document and format as last loaded or saved, and the file's stamp then; null when nothing on disk matches the document. */
  get base() {
    return this.file.base;
  }

  /** The edits since the base, as one change set from its document to this one. */
  get edits() {
    return this.file.edits;
  }

  /** The file's stamp as last read, written or seen changed (undefined: unknown; null: no file there). */
  get stamp() {
    return this.file.stamp;
  }

  /** The stamp of the file this text may be written over without asking. */
  get expected() {
    return this.file.expected;
  }

  /** True while the rest of a file arrives: the text is not the user's yet. */
  get loading() {
    return this.file.loading;
  }

  /** Whether the text or format differs from the base (text no file holds always does). */
  get modified() {
    return this.file.modified;
  }

  /** Whether the text refuses edits: its file may not be written, or the user chose so. */
  get readOnly() {
    return this.file.readOnly;
  }

  /** Whether another program changed the file under this text, and the user has not chosen to write over it. */
  get changedUnderText() {
    return changedUnderText(this.file);
  }

  get format() {
    return this.state.field(fileFormatField);
  }

  get kind() {
    return languageKindFor(this.name);
  }

  /** The whole file text to write. */
  fileText(state = this.state) {
    return fileTextOf(state, this.base);
  }
}
