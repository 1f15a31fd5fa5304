// The documents the window holds, one tab each, and the one in front: its model
// and the editor kept in step. The editor shows one document at a time; a tab in
// the background keeps what the editor set aside (its view: text, undo history,
// selection, scroll position) until it comes to the front again. Edits and format
// changes arrive as editor updates; a new document replaces the model whole. Who
// must follow along (the file watch, the drafts, the session, the tab bar) listens here.
import { DocumentModel } from './document/document-model.js';
import { formatChanged, plainFormat } from './editor/file-format-field.js';
import { UNTITLED } from './file-names.js';
import { languageKindFor } from './language-kinds.js';
import { TabList, untouched } from './tabs/tab-list.js';

export class Notepad {
  constructor({ editor, view, firstTabId = 1 }) {
    this.editor = editor;
    this.view = view;
    this.listeners = { replacing: [], changed: [], shown: [], tabs: [], closed: [] };
    this.tabs = new TabList(firstTabId);
    this.tabs.active = this.tabs.add(new DocumentModel(editor.state));
  }

  /** The tab in front. */
  get tab() {
    return this.tabs.active;
  }

  /** The document in front. */
  get model() {
    return this.tabs.active.model;
  }

  /**
   * `replacing(model)`: the model leaves the screen (replaced, closed or sent to the background);
   * `changed(model, changes)`: its text, format or base changed, `changes` being the edit's change
   * set (null when the text is the same); `shown(model)`: a background tab came to the front;
   * `tabs()`: tabs were opened, closed or switched; `closed(tab)`: a tab is gone.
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
   * Shows a new document in the tab in front: `onDisk` false marks text that no file holds yet,
   * `loading` text whose rest is still to come (`expectedLength` long in all). Returns its model.
   */
  showText({ text, format, name, path, onDisk, loading = false, expectedLength }) {
    this.emit('replacing', this.model);
    this.editor.load(text, format, languageKindFor(name), expectedLength);
    this.tab.model = new DocumentModel(this.editor.state, { path, name, onDisk, loading });
    this.refresh();
    this.emit('tabs');
    this.editor.focus();
    return this.model;
  }

  /** Whether the tab in front holds an empty document nobody has typed in. */
  untouched() {
    return untouched(this.model);
  }

  /** Opens an empty tab next to the one in front and shows it. */
  addTab() {
    const state = this.editor.createState('', plainFormat, 'plain');
    const tab = this.tabs.add(new DocumentModel(state, { name: UNTITLED }));
    tab.kept = this.editor.keep(state);
    this.switchTo(tab);
    return tab;
  }

  /** Brings `tab` to the front, the one there going to the background as it stands. */
  switchTo(tab) {
    const leaving = this.tabs.active;
    if (tab === leaving) return;
    if (leaving) {
      this.emit('replacing', leaving.model);
      leaving.model.state = this.editor.state;
      leaving.kept = this.editor.setAside();
    }
    this.tabs.active = tab;
    this.editor.show(tab.kept);
    tab.kept = null;
    tab.model.state = this.editor.state;
    this.view.showSelection(this.editor.state);
    this.showDocument();
    this.emit('shown', tab.model);
    this.emit('tabs');
    this.editor.focus();
  }

  /** Closes `tab` without asking; the last one closed leaves an empty document in its place. */
  closeTab(tab) {
    if (tab === this.tabs.active) this.emit('replacing', tab.model);
    const next = this.tabs.remove(tab);
    if (tab.kept) this.editor.discard(tab.kept);
    this.emit('closed', tab);
    if (this.tabs.length === 0) {
      this.addTab();
    } else if (next) {
      this.switchTo(next);
    } else {
      this.emit('tabs');
    }
  }

  emit(event, ...values) {
    for (const listener of this.listeners[event]) listener(...values);
  }
}
