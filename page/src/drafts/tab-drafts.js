// The drafts of a window's tabs: each tab has its own keeper and its own draft,
// named after the window and the tab, so a tab in the background keeps its
// draft while another is edited. Callers speak of the tab in front, as they did
// of the one document; flush() covers every tab. The drafts of windows that are
// still open are theirs: only those of windows gone are offered.
import { DraftKeeper } from './draft-keeper.js';
import { leftOver, windowsOfDrafts } from './draft-claims.js';

export class TabDrafts {
  constructor({ store, notepad, windowId, windows, timers = globalThis, now = () => Date.now(), onError = () => {} }) {
    this.store = store;
    this.notepad = notepad;
    this.windowId = windowId;
    this.windows = windows;
    this.options = { store, timers, now, onError };
    this.keepers = new Map();
    notepad.on('changed', (model, changes) => this.documentChanged(model, changes));
    notepad.on('closed', (tab) => this.closed(tab));
  }

  /** The id of `tab`'s draft. */
  idOf(tab) {
    return `${this.windowId}.${tab.id}`;
  }

  keeperOf(tab) {
    let keeper = this.keepers.get(tab);
    if (!keeper) {
      keeper = new DraftKeeper({ ...this.options, draftId: this.idOf(tab) });
      this.keepers.set(tab, keeper);
    }
    return keeper;
  }

  get active() {
    return this.keeperOf(this.notepad.tab);
  }

  /** A document changed: the draft of the tab holding it follows. */
  documentChanged(model, changes) {
    const tab = [...this.notepad.tabs].find((each) => each.model === model) ?? this.notepad.tab;
    this.keeperOf(tab).documentChanged(model, changes);
  }

  /** Writes every tab's draft now; resolves once the store has them all. */
  flush() {
    return Promise.all([...this.keepers.values()].map((keeper) => keeper.flush()));
  }

  /** Forgets the draft of the tab in front. */
  discard() {
    return this.active.discard();
  }

  upToDate() {
    return this.active.upToDate();
  }

  /** Drafts left by windows that are gone (and taken by none open since), newest first. */
  async others() {
    // A draft restored or refused a moment ago is forgotten first.
    await this.active.settled();
    const { drafts } = await this.store.list();
    const open = await this.windows.which(windowsOfDrafts(drafts));
    return drafts.filter((draft) => leftOver(draft, open, this.windowId)).sort((a, b) => b.updatedAt - a.updatedAt);
  }

  textOf(draft) {
    return this.active.textOf(draft);
  }

  forget(id) {
    return this.active.forget(id);
  }

  /** A closed tab's draft goes: its text was saved or deliberately dropped. */
  closed(tab) {
    const keeper = this.keepers.get(tab);
    this.keepers.delete(tab);
    keeper?.discard();
  }
}
