// Unsaved text survives a crash or a closed window as a draft in the web
// view's IndexedDB (drafts can be tens of megabytes, too big for
// localStorage). Each page session writes only its own draft, so drafts left
// by an earlier session wait untouched until the user restores or deletes them.

const DATABASE = 'tessavin-notepad';
const STORE = 'drafts';

function requestResult(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Drafts kept in IndexedDB, one record per session, keyed by `id`. */
export class IndexedDbDraftStore {
  constructor(indexedDB, databaseName = DATABASE) {
    this.indexedDB = indexedDB;
    this.databaseName = databaseName;
    this.database = null;
  }

  async open() {
    if (!this.database) {
      const request = this.indexedDB.open(this.databaseName, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE, { keyPath: 'id' });
      this.database = requestResult(request);
    }
    return this.database;
  }

  async transact(mode, work) {
    const database = await this.open();
    const transaction = database.transaction(STORE, mode);
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error ?? new Error('transaction aborted'));
    });
    const result = await requestResult(work(transaction.objectStore(STORE)));
    await done;
    return result;
  }

  list() {
    return this.transact('readonly', (store) => store.getAll());
  }

  put(draft) {
    return this.transact('readwrite', (store) => store.put(draft));
  }

  delete(id) {
    return this.transact('readwrite', (store) => store.delete(id));
  }
}

/** The same interface in memory, for pages without IndexedDB and for tests. */
export class MemoryDraftStore {
  constructor() {
    this.records = new Map();
  }

  async list() {
    return [...this.records.values()].map((draft) => ({ ...draft }));
  }

  async put(draft) {
    this.records.set(draft.id, { ...draft });
  }

  async delete(id) {
    this.records.delete(id);
  }
}

/** Debounce delay before a draft is written: longer for big texts, whose copy costs more. */
export function draftDelay(length) {
  if (length > 20_000_000) return 10_000;
  if (length > 1_000_000) return 3_000;
  return 500;
}

export function newSessionId(now = Date.now(), random = Math.random()) {
  return `${now.toString(36)}-${random.toString(36).slice(2, 10)}`;
}

/** While the user types, a write waits for a pause this long, up to MAX_WAITS delays in all. */
export const TYPING_PAUSE = 1000;
const MAX_WAITS = 3;

/**
 * Keeps the draft of this session in step with the document: `changed()` after
 * every edit, with a function that builds the draft record only when it is
 * written. A write waits for a pause in typing (copying a big text stalls the
 * page for a moment) but never much longer than its delay; writes run one after
 * another, so the store always ends in the state of the last call.
 */
export class DraftKeeper {
  constructor({ store, sessionId = newSessionId(), timers = globalThis, now = () => Date.now(), onError = () => {} }) {
    this.store = store;
    this.sessionId = sessionId;
    this.timers = timers;
    this.now = now;
    this.onError = onError;
    this.timer = null;
    this.pendingSnapshot = null;
    this.firstChange = 0;
    this.lastChange = 0;
    this.queue = Promise.resolve();
  }

  /** The document changed; `snapshot` gives the draft fields when called, or null when nothing needs keeping. */
  changed(snapshot, length = 0) {
    this.pendingSnapshot = snapshot;
    this.lastChange = this.now();
    if (this.timer !== null) return;
    this.firstChange = this.lastChange;
    const delay = draftDelay(length);
    this.schedule(delay, delay * MAX_WAITS);
  }

  schedule(delay, maxWait) {
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      const now = this.now();
      const typing = now - this.lastChange < TYPING_PAUSE;
      if (typing && now - this.firstChange < maxWait) this.schedule(TYPING_PAUSE, maxWait);
      else this.flush();
    }, delay);
  }

  /** Writes (or deletes) the draft now; resolves once the store has it. */
  flush() {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
    }
    const snapshot = this.pendingSnapshot;
    this.pendingSnapshot = null;
    if (snapshot === null) return this.queue;
    const fields = snapshot();
    return fields === null ? this.enqueue(() => this.store.delete(this.sessionId)) : this.write(fields);
  }

  /** Forgets this session's draft: the document was saved or deliberately dropped. */
  discard() {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
    }
    this.pendingSnapshot = null;
    return this.enqueue(() => this.store.delete(this.sessionId));
  }

  write(fields) {
    const draft = { ...fields, id: this.sessionId, updatedAt: this.now() };
    return this.enqueue(() => this.store.put(draft));
  }

  /** Drafts left by other sessions, newest first. */
  async others() {
    await this.queue;
    const drafts = await this.store.list();
    return drafts.filter((draft) => draft.id !== this.sessionId).sort((a, b) => b.updatedAt - a.updatedAt);
  }

  /** Removes another session's draft, once restored into this one or refused by the user. */
  forget(id) {
    return this.enqueue(() => this.store.delete(id));
  }

  enqueue(operation) {
    const run = this.queue.then(operation);
    this.queue = run.catch((error) => this.onError(error));
    return this.queue;
  }
}
