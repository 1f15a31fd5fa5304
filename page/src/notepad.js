// The document the window shows: its model and the editor kept in step. Edits
// and format changes arrive as editor updates; a new document replaces the
// model whole. Who must follow along (the file watch, the drafts) listens here.
import { DocumentModel } from './document/document-model.js';
import { formatChanged } from './editor/file-format-field.js';
import { languageKindFor } from './language-kinds.js';

export class Notepad {
  constructor({ editor, view }) {
    this.editor = editor;
    this.view = view;
    this.model = new DocumentModel(editor.state);
    this.listeners = { replacing: [], changed: [] };
  }

  /**
   * `replacing(model)`: the model is about to be replaced; `changed(model, changes)`: its text,
   * format or base changed, `changes` being the edit's change set (null when the text is the same).
   */
  on(event, listener) {
    this.listeners[event].push(listener);
  }

  /** The editor's update listener: every change of text, selection or format. */
  editorChanged(update) {
    const { model } = this;
    model.state = update.state;
    this.view.showSelection(update.state);
    // Parts of a file arriving are not changes.
    if (model.loading || !(update.docChanged || formatChanged(update))) return;
    if (update.docChanged) model.noteEdit(update.changes);
    const wasModified = model.modified;
    if (model.updateModified() !== wasModified || formatChanged(update)) this.showDocument();
    this.emit('changed', model, update.changes);
  }

  /** After the model changed outside the editor (its base, name or stamp): shows it again. */
  refresh() {
    const { model } = this;
    model.state = this.editor.state;
    model.updateModified();
    this.view.showSelection(model.state);
    this.showDocument();
    if (!model.loading) this.emit('changed', model, null);
  }

  showDocument() {
    this.view.showDocument(this.model, this.editor.kind);
  }

  /**
   * Shows a new document: `onDisk` false marks text that no file holds yet, `loading` text whose
   * rest is still to come (`expectedLength` long in all). Returns its model.
   */
  showText({ text, format, name, path, onDisk, loading = false, expectedLength }) {
    this.emit('replacing', this.model);
    this.editor.load(text, format, languageKindFor(name), expectedLength);
    this.model = new DocumentModel(this.editor.state, { path, name, onDisk, loading });
    this.refresh();
    this.editor.focus();
    return this.model;
  }

  emit(event, ...values) {
    for (const listener of this.listeners[event]) listener(...values);
  }
}
