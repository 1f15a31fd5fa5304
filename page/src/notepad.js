// The documents the window holds, one tab each, and the one in front: its model
// and the editor kept in step. The editor shows one document at a time; a tab in
// the background keeps what the editor set aside (its view: text, undo history,
// selection, scroll position) until it comes to the front again. Edits and format
// changes, and every change of the document's file state, arrive as editor updates; a
// new document replaces the model whole. Who must follow along (the file watch, the
// drafts, the session, the tab bar) listens here.
import { documentField, fileStateChanged, opened } from './document/document-field.js';
import { DocumentModel } from './document/document-model.js';
import { formatChanged, plainFormat } from './editor/file-format-field.js';
import { languageKindFor } from './language-kinds.js';
import { TabList, untouched } from './tabs/tab-list.js';

// How many closed tabs can be reopened: each keeps its whole view (text and undo history).
const CLOSED_KEPT = 10;

export class Notepad {
  constructor({ editor, view, firstTabId = 1 }) {
    this.editor = editor;
    this.view = view;
    this.listeners = { replacing: [], changed: [], moved: [], shown: [], tabs: [], closed: [] };
    this.tabs = new TabList(firstTabId);
    // The tabs closed last, the latest at the end: { kept, index } each.
    this.closedTabs = [];
    const first = this.tabs.add(null);
    first.model = this.modelOf(first);
    this.tabs.active = first;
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
   * set (null when the text is the same); `moved(model)`: only its selection moved; `shown(model)`: a background tab came to the front;
   * `tabs()`: tabs were opened, closed or switched; `closed(tab)`: a tab is gone.
   */
  on(event, listener) {
    this.listeners[event].push(listener);
  }

  /** The editor's update listener: every change of text, selection, format or file state, and the one place that tells the listeners. */
  editorChanged(update) {
    const { model } = this;
    this.showSelection(update.state);
    const formatMoved = formatChanged(update);
    if (!(update.docChanged || formatMoved || fileStateChanged(update))) {
      if (update.selectionSet) this.emit('moved', model);
      return;
    }
    const before = update.startState.field(documentField);
    const after = update.state.field(documentField);
    // An edit shows the document again only when it marks or unmarks it; anything else always does.
    if (formatMoved || before.modified !== after.modified || !update.docChanged) this.showDocument();
    // Parts of a file arriving are not changes.
    if (after.loading) return;
    this.emit('changed', model, update.docChanged ? update.changes : null);
  }

  /** Changes the document in front by the named effects of document-field.js; false when `model` is no longer in front. */
  tell(model, ...effects) {
    if (model !== this.model) return false;
    this.editor.view.dispatch({ effects });
    return true;
  }

  showDocument() {
    this.view.showDocument(this.model, this.editor.kind, this.tab.huge);
  }

  /** The editor's selection in the status bar; a tab in the view of huge files shows its own there. */
  showSelection(state) {
    if (!this.tab.huge) this.view.showSelection(state);
  }

  /**
   * Shows a new document in the tab in front: `onDisk` false marks text that no file holds yet,
   * `loading` text whose rest is still to come (`expectedLength` long in all); `expected` is the
   * stamp of the file the text may be written over, when known; `writable` false opens it read-only;
   * `huge`, a file shown in the view of huge files (huge/huge-view.js) in place of the text. Returns its model.
   */
  showText({ text, format, name, path, onDisk, loading = false, expectedLength, expected, writable, huge = null }) {
    this.emit('replacing', this.model);
    this.model.freeze();
    this.editor.load(text, format, languageKindFor(name), expectedLength);
    this.tab.model = this.modelOf(this.tab);
    this.tab.huge = huge;
    this.tell(this.model, opened.of({ path, name, onDisk, loading, expected, writable }));
    this.showSelection(this.editor.state);
    this.emit('tabs');
    this.editor.focus();
    return this.model;
  }

  /** The model of the document `tab` holds, read from the editor when in front, else from what the tab keeps. */
  modelOf(tab) {
    return new DocumentModel(() => (tab.kept ? this.editor.stateOf(tab.kept) : this.editor.state));
  }

  /** Where `tab` stands (editor/create-editor.js `placeOf`): its selection and the line on top; in the view of huge files, its lines. */
  placeOf(tab) {
    return tab.huge ? tab.huge.place : this.editor.placeOf(tab.kept);
  }

  /** Whether the tab in front holds an empty document nobody has typed in. */
  untouched() {
    return untouched(this.model);
  }

  /** Opens an empty tab next to the one in front and shows it. */
  addTab() {
    const state = this.editor.createState('', plainFormat, 'plain');
    const tab = this.tabs.add(null);
    tab.kept = this.editor.keep(state);
    tab.model = this.modelOf(tab);
    this.switchTo(tab);
    return tab;
  }

  /** Brings `tab` to the front, the one there going to the background as it stands. */
  switchTo(tab) {
    const leaving = this.tabs.active;
    if (tab === leaving) return;
    if (leaving) {
      this.emit('replacing', leaving.model);
      leaving.kept = this.editor.setAside();
    }
    this.tabs.active = tab;
    this.editor.show(tab.kept);
    tab.kept = null;
    this.showSelection(this.editor.state);
    this.showDocument();
    this.emit('shown', tab.model);
    this.emit('tabs');
    this.editor.focus();
  }

  /**
   * Closes `tab` without asking; the last one closed leaves an empty document in its place. It
   * can be reopened as it was, unless nobody typed in it, its file was still arriving or it showed
   * a huge file (whose index the program lets go).
   */
  closeTab(tab) {
    const front = tab === this.tabs.active;
    if (front) this.emit('replacing', tab.model);
    const index = this.tabs.indexOf(tab);
    const next = this.tabs.remove(tab);
    tab.model.freeze();
    const kept = front ? this.editor.setAside() : tab.kept;
    if (untouched(tab.model) || tab.model.loading || tab.huge) this.editor.discard(kept);
    else this.closedTabs.push({ kept, index });
    if (this.closedTabs.length > CLOSED_KEPT) this.editor.discard(this.closedTabs.shift().kept);
    this.emit('closed', tab);
    if (this.tabs.length === 0) {
      this.addTab();
    } else if (next) {
      this.switchTo(next);
    } else {
      this.emit('tabs');
    }
  }

  /** Whether a closed tab can be reopened. */
  get canReopen() {
    return this.closedTabs.length > 0;
  }

  /**
   * Brings the tab closed last back where it was, as it was (text, file state, undo history,
   * selection, scroll), in place of a lone empty document; null when none was closed.
   */
  reopenClosed() {
    const closed = this.closedTabs.pop();
    if (!closed) return null;
    const empty = this.tabs.length === 1 && this.untouched() ? this.tab : null;
    const tab = this.tabs.add(null, closed.index);
    tab.kept = closed.kept;
    tab.model = this.modelOf(tab);
    this.switchTo(tab);
    if (empty) this.closeTab(empty);
    // Its draft and the session follow it as after any change.
    this.emit('changed', tab.model, null);
    return tab;
  }

  emit(event, ...values) {
    for (const listener of this.listeners[event]) listener(...values);
  }
}
