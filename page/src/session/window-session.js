// Each window's session: the tabs it shows (each tab's file, the id of its draft
// and where it stands) and which one is in front, written to the page's storage
// whenever that changes, so that it is on disk even if the program is killed (a
// caret or a scroll that moved, a moment after it stopped). A start without a
// launch file takes the session of the window that changed last among those gone
// (closed, or no longer open as the system knows it: see open-windows.js).
import { untilDue } from '../pauses.js';

/** How long after a caret or scroll movement its place is written: not at every key or wheel step. */
export const PLACE_DELAY_MS = 1000;
/** …but never longer than this after the first movement it holds: typing on and on still keeps the place. */
export const PLACE_WAIT_MS = 5000;

/**
 * A window's record: `tabs` [{ path, name, draft, modified, place, huge }] in order (`draft` the id
 * of the tab's draft, if it has one; `place` its selection and the line on top, `{ anchor, head, top }`;
 * `huge` true for a file in the view of huge files, whose `place` is `{ top, line }`, line numbers),
 * `active` the index of the one in front; `closed` once the window closed.
 */
export function sessionRecord(id, tabs, active, updatedAt, closed = false) {
  return { id, tabs, active, updatedAt, closed };
}

/**
 * Among the windows' records, the one to bring back: the newest (by `updatedAt`) of those whose
 * window is gone (closed, or not in `open`), this window's own left out. `empty`: the records of
 * windows gone that held nothing worth bringing back (no file, no unsaved text).
 */
export function sessionToRestore(windows, open, ownId) {
  const worth = (record) => record.tabs.some((tab) => tab.path !== null || tab.modified);
  const gone = windows.filter((record) => record.id !== ownId && (record.closed || !open.has(record.id)));
  const chosen = gone
    .filter(worth)
    .reduce((best, record) => (best === null || record.updatedAt > best.updatedAt ? record : best), null);
  return { chosen, empty: gone.filter((record) => !worth(record)) };
}

/** A tab's kept place in a text of `length` characters now: positions past its end at its end. */
export function placeWithin({ anchor, head, top }, length) {
  const within = (position) => Math.min(Number.isInteger(position) && position > 0 ? position : 0, length);
  return { anchor: within(anchor), head: within(head), top: within(top) };
}

/** What a record says but where its tabs stand, to compare with the one written last. */
const recordKey = (tabs, active) =>
  JSON.stringify([tabs, active], (key, value) => (key === 'place' ? undefined : value));
const placesKey = (tabs) => JSON.stringify(tabs.map((tab) => tab.place));

export class WindowSession {
  constructor({
    store,
    windowId,
    windows,
    notepad,
    drafts,
    now = () => Date.now(),
    onError = () => {},
    timers = globalThis,
  }) {
    this.timers = timers;
    this.store = store;
    this.windowId = windowId;
    this.windows = windows;
    this.notepad = notepad;
    this.drafts = drafts;
    this.now = now;
    this.onError = onError;
    this.written = null;
    this.placesWritten = null;
    this.placeTimer = null;
    this.movedAt = null;
    this.firstMovedAt = null;
    this.queue = Promise.resolve();
    this.closing = false;
    this.started = false;
  }

  /** Starts following the tabs. */
  start() {
    this.started = true;
    const changed = () => this.changed();
    this.notepad.on('tabs', changed);
    this.notepad.on('changed', changed);
    this.notepad.on('moved', changed);
    this.changed();
  }

  /**
   * The record of the window as it is now, without its time; without the tabs' places when
   * `places` is false (reading where the tab in front stands lays the editor out at once).
   */
  current(places = true) {
    const tabs = [...this.notepad.tabs].map((tab) => ({
      path: tab.model.path,
      name: tab.model.name,
      draft: this.drafts.idOf(tab),
      modified: tab.model.modified,
      ...(places && { place: this.notepad.placeOf(tab) }),
      ...(tab.huge ? { huge: true } : {}),
    }));
    return { tabs, active: this.notepad.tabs.indexOf(this.notepad.tab) };
  }

  /**
   * Writes the record if it differs from the one written last; a tab that only moved its caret
   * or scrolled is written a moment later.
   */
  changed() {
    // A resumed window's record still names its tabs until they are back (a scroll meanwhile).
    if (this.closing || !this.started) return this.queue;
    const { tabs, active } = this.current(false);
    if (recordKey(tabs, active) === this.written) {
      // Whether the places moved is seen when they are due: a key need not lay the editor out.
      this.movedAt = this.now();
      if (this.placeTimer === null) {
        this.firstMovedAt = this.movedAt;
        this.armPlace(PLACE_DELAY_MS);
      }
      return this.queue;
    }
    return this.write();
  }

  /** The place is written once the movements pause, or once the first of them waited its longest. */
  armPlace(delay) {
    this.placeTimer = this.timers.setTimeout(() => {
      this.placeTimer = null;
      const left = untilDue(this.now(), this.firstMovedAt, this.movedAt, PLACE_DELAY_MS, PLACE_WAIT_MS);
      if (left > 0) this.armPlace(left);
      else if (placesKey(this.current().tabs) !== this.placesWritten) this.write();
      else this.movedAt = null;
    }, delay);
  }

  write() {
    this.timers.clearTimeout(this.placeTimer);
    this.placeTimer = null;
    if (this.closing) return this.queue;
    const { tabs, active } = this.current();
    const key = recordKey(tabs, active);
    // A place written late is dated when it moved: the window whose text changed after that is
    // still the one that changed last.
    const at = key === this.written && this.movedAt !== null ? this.movedAt : this.now();
    this.written = key;
    this.placesWritten = placesKey(tabs);
    this.movedAt = null;
    const record = sessionRecord(this.windowId, tabs, active, at);
    return this.enqueue(() => this.store.putWindow(record));
  }

  /**
   * The window closes: its record is written as it is, marked closed, so that a start meanwhile
   * (before this window's process has ended) already takes it as gone.
   */
  close() {
    this.closing = true;
    this.timers.clearTimeout(this.placeTimer);
    const { tabs, active } = this.current();
    return this.enqueue(() => this.store.putWindow(sessionRecord(this.windowId, tabs, active, this.now(), true)));
  }

  /**
   * Takes the session to bring back out of the store (another window starting meanwhile cannot
   * take it too); null when there is none.
   */
  async takeLatest() {
    for (;;) {
      const { windows } = await this.store.listWindows();
      const open = await this.windows.which(windows.map((record) => record.id));
      const { chosen, empty } = sessionToRestore(windows, open, this.windowId);
      for (const record of empty) this.enqueue(() => this.store.takeWindow(record.id));
      if (chosen === null) return null;
      const taken = await this.store.takeWindow(chosen.id);
      if (taken) return taken;
    }
  }

  enqueue(operation) {
    const run = this.queue.then(operation);
    this.queue = run.catch((error) => this.onError(error));
    return this.queue;
  }
}
