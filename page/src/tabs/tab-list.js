// The documents of a window in the order their tabs show them, and which one is
// in front. No DOM and no editor here: each entry is a plain tab object that
// whoever shows it fills in (its document model, and what the editor keeps of it
// while it is in the background).
import { undoDepth } from '@codemirror/commands';

export class TabList {
  /** `firstId`: the first tab's number (tabs' drafts are named after it). */
  constructor(firstId = 1) {
    this.tabs = [];
    this.active = null;
    this.nextId = firstId;
  }

  /** A new tab holding `model`, placed at `at` or right after the one in front (or last); it is not shown yet. */
  add(model, at = this.active ? this.tabs.indexOf(this.active) + 1 : this.tabs.length) {
    const tab = { id: this.nextId++, model, kept: null, huge: null };
    this.tabs.splice(Math.min(at, this.tabs.length), 0, tab);
    return tab;
  }

  /** Takes `tab` out; answers the tab to show instead when it was in front (its right neighbour, else its left one), else null. */
  remove(tab) {
    const index = this.tabs.indexOf(tab);
    if (index < 0) return null;
    this.tabs.splice(index, 1);
    if (tab !== this.active) return null;
    this.active = null;
    return this.tabs[Math.min(index, this.tabs.length - 1)] ?? null;
  }

  /** The tab `step` places away from the one in front, going round at either end. */
  neighbour(step) {
    const count = this.tabs.length;
    if (count === 0) return null;
    const index = this.tabs.indexOf(this.active);
    return this.tabs[(((index + step) % count) + count) % count];
  }

  /** The tab holding the file at `path`, if any. */
  withPath(path) {
    return this.tabs.find((tab) => tab.model.path === path) ?? null;
  }

  indexOf(tab) {
    return this.tabs.indexOf(tab);
  }

  get length() {
    return this.tabs.length;
  }

  [Symbol.iterator]() {
    return this.tabs[Symbol.iterator]();
  }
}

/** Whether a document is an empty one nobody has typed in: opening a file may take its place. */
export function untouched(model) {
  const { state } = model;
  return model.path === null && !model.modified && !model.loading && state.doc.length === 0 && undoDepth(state) === 0;
}
