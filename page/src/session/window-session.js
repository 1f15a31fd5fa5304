// Each window's session: the tabs it shows (each tab's file and the id of its
// draft) and which one is in front, written to the page's storage whenever that
// changes, so that it is on disk even if the program is killed. The window says
// it is alive every few seconds, like a draft keeper; a start without a launch
// file takes the session of the window that was active last among those gone.
import { ALIVE_FOR, HEARTBEAT } from '../drafts/draft-keeper.js';

/**
 * A window's record: `tabs` [{ path, name, draft, modified }] in order (`draft` the id of the tab's
 * draft, if it has one), `active` the index of the one in front; `closed` once the window closed
 * (else it is gone when no longer heard of).
 */
export function sessionRecord(id, tabs, active, updatedAt, closed = false) {
  return { id, tabs, active, updatedAt, closed };
}

/**
 * Among the windows' records, the one to bring back: the newest (by `updatedAt`) of those whose
 * window (or any of its tabs' drafts) has not been heard of for ALIVE_FOR ms, this window's own left out. `wait` is how long
 * to wait before the choice can be made: a window heard of lately with a newer record may have
 * just closed, or may be another window still open. `empty`: the records of windows gone that
 * held nothing worth bringing back (no file, no unsaved text).
 */
export function sessionToRestore(windows, alive, ownId, now) {
  // A window is heard of through its own heartbeat and through those of its tabs' drafts.
  const heardOf = (record) =>
    record.closed ? -Infinity : Math.max(alive.get(record.id) ?? -Infinity, ...record.tabs.map((tab) => alive.get(tab.draft) ?? -Infinity));
  const worth = (record) => record.tabs.some((tab) => tab.path !== null || tab.modified);
  const others = windows.filter((record) => record.id !== ownId);
  const dead = others.filter((record) => now - heardOf(record) >= ALIVE_FOR);
  const gone = dead.filter(worth);
  const newest = (records) => records.reduce((best, record) => (best === null || record.updatedAt > best.updatedAt ? record : best), null);
  const chosen = newest(gone);
  const pending = others.filter(
    (record) => worth(record) && now - heardOf(record) < ALIVE_FOR && (chosen === null || record.updatedAt > chosen.updatedAt),
  );
  const wait = pending.length === 0 ? 0 : Math.max(...pending.map(heardOf)) + ALIVE_FOR - now;
  return { chosen, wait, empty: dead.filter((record) => !worth(record)) };
}

export class WindowSession {
  constructor({ store, windowId, notepad, drafts, timers = globalThis, now = () => Date.now(), onError = () => {} }) {
    this.store = store;
    this.windowId = windowId;
    this.notepad = notepad;
    this.drafts = drafts;
    this.timers = timers;
    this.now = now;
    this.onError = onError;
    this.written = null;
    // The record as last changed.
    this.last = null;
    this.queue = Promise.resolve();
    this.heartbeatTimer = null;
    this.closing = false;
  }

  /** Starts following the tabs and saying the window is alive. */
  start() {
    const changed = () => this.changed();
    this.notepad.on('tabs', changed);
    this.notepad.on('changed', changed);
    this.changed();
    this.beat();
  }

  /** The record of the window as it is now, without its time. */
  current() {
    const tabs = [...this.notepad.tabs].map((tab) => ({
      path: tab.model.path,
      name: tab.model.name,
      draft: this.drafts.idOf(tab),
      modified: tab.model.modified,
    }));
    return { tabs, active: this.notepad.tabs.indexOf(this.notepad.tab) };
  }

  /** Writes the record if it differs from the one written last. */
  changed() {
    if (this.closing) return this.queue;
    const { tabs, active } = this.current();
    const key = JSON.stringify([tabs, active]);
    if (key === this.written) return this.queue;
    this.written = key;
    const now = this.now();
    this.last = sessionRecord(this.windowId, tabs, active, now);
    const record = this.last;
    return this.enqueue(() => this.store.putWindow(record, now));
  }

  /** Says the window is alive every HEARTBEAT ms; the record keeps the time of its last change. */
  beat() {
    this.heartbeatTimer = this.timers.setTimeout(() => {
      const record = this.last;
      if (record) this.enqueue(() => this.store.putWindow(record, this.now()));
      this.beat();
    }, HEARTBEAT);
  }

  /**
   * The window closes: its record is written as it is, and the window marked gone at once, so
   * that the next start need not wait to know it is closed.
   */
  close() {
    this.closing = true;
    this.timers.clearTimeout(this.heartbeatTimer);
    const { tabs, active } = this.current();
    return this.enqueue(() => this.store.putWindow(sessionRecord(this.windowId, tabs, active, this.now(), true), this.now()));
  }

  /**
   * Takes the session to bring back out of the store (another window starting meanwhile cannot
   * take it too); null when there is none.
   */
  async takeLatest() {
    let waited = false;
    for (;;) {
      const { windows, alive } = await this.store.listWindows();
      const { chosen, wait, empty } = sessionToRestore(windows, alive, this.windowId, this.now());
      for (const record of empty) this.enqueue(() => this.store.takeWindow(record.id));
      // Once: a window still heard of after that is open.
      if (wait > 0 && !waited) {
        waited = true;
        await new Promise((resolve) => this.timers.setTimeout(resolve, wait));
        continue;
      }
      if (chosen === null) return null;
      const taken = await this.store.takeWindow(chosen.id);
      if (taken) return taken;
    }
  }

  /** The drafts of the tabs of other windows' sessions: they come back with those tabs. */
  async draftsOfOtherSessions() {
    const { windows } = await this.store.listWindows();
    return new Set(windows.filter((record) => record.id !== this.windowId).flatMap((record) => record.tabs.map((tab) => tab.draft)));
  }

  enqueue(operation) {
    const run = this.queue.then(operation);
    this.queue = run.catch((error) => this.onError(error));
    return this.queue;
  }
}
