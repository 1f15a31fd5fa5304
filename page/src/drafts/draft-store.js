// Where drafts are kept: the web view's IndexedDB, or memory where there is
// none. A transaction of IndexedDB is on disk once it completes (measured: a
// SIGKILL of the program and of its web and network processes right after the
// `complete` event loses nothing, where localStorage needs up to a second), so
// every write is one transaction and resolves only then.
//
// Three stores: `drafts`, one record per page session (what its draft is);
// `draft-chunks`, the pieces of the drafts kept as whole text, keyed by
// [session, number]; `sessions`, when each session with a draft was last alive.

const DATABASE = 'tessavin-notepad';
const VERSION = 2;
const DRAFTS = 'drafts';
const CHUNKS = 'draft-chunks';
const SESSIONS = 'sessions';

function requestResult(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** A session's whole key range in the chunk store. */
function chunksOf(IDBKeyRange, id) {
  return IDBKeyRange.bound([id, 0], [id, Infinity]);
}

export class IndexedDbDraftStore {
  constructor(indexedDB, IDBKeyRange, databaseName = DATABASE) {
    this.indexedDB = indexedDB;
    this.IDBKeyRange = IDBKeyRange;
    this.databaseName = databaseName;
    this.database = null;
  }

  async open() {
    if (!this.database) {
      const request = this.indexedDB.open(this.databaseName, VERSION);
      // Version 1 had the drafts store alone, its records holding their whole text: they stay readable.
      request.onupgradeneeded = () => {
        const database = request.result;
        const create = (name, keyPath) => database.objectStoreNames.contains(name) || database.createObjectStore(name, { keyPath });
        create(DRAFTS, 'id');
        create(CHUNKS, ['session', 'number']);
        create(SESSIONS, 'id');
      };
      this.database = requestResult(request);
    }
    return this.database;
  }

  /** Runs `work(stores)` in one transaction and resolves with its result once the transaction completed. */
  async transact(mode, work) {
    const database = await this.open();
    const transaction = database.transaction([DRAFTS, CHUNKS, SESSIONS], mode);
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error ?? new Error('transaction aborted'));
    });
    const stores = {
      drafts: transaction.objectStore(DRAFTS),
      chunks: transaction.objectStore(CHUNKS),
      sessions: transaction.objectStore(SESSIONS),
    };
    const result = await work(stores);
    await done;
    return result;
  }

  /** Every draft record, and when each session was last alive (a Map of id to milliseconds). */
  list() {
    return this.transact('readonly', async ({ drafts, sessions }) => {
      const [records, alive] = await Promise.all([requestResult(drafts.getAll()), requestResult(sessions.getAll())]);
      return { drafts: records, alive: new Map(alive.map((session) => [session.id, session.aliveAt])) };
    });
  }

  /**
   * Puts a session's draft record with the chunks it adds (`put`: [{ number, text }]) and without
   * those it no longer uses (`drop`: numbers, or 'all' for every chunk of the session).
   */
  write(draft, { put = [], drop = [] } = {}) {
    return this.transact('readwrite', ({ drafts, chunks, sessions }) => {
      if (drop === 'all') chunks.delete(chunksOf(this.IDBKeyRange, draft.id));
      else for (const number of drop) chunks.delete([draft.id, number]);
      for (const { number, text } of put) chunks.put({ session: draft.id, number, text });
      drafts.put(draft);
      sessions.put({ id: draft.id, aliveAt: draft.updatedAt });
    });
  }

  /** Removes a session's draft, its chunks and its heartbeat. */
  delete(id) {
    return this.transact('readwrite', ({ drafts, chunks, sessions }) => {
      drafts.delete(id);
      chunks.delete(chunksOf(this.IDBKeyRange, id));
      sessions.delete(id);
    });
  }

  /** The texts of a session's chunks, in the order of `numbers`; a missing one is undefined. */
  chunks(id, numbers) {
    return this.transact('readonly', ({ chunks }) =>
      Promise.all(numbers.map((number) => requestResult(chunks.get([id, number])).then((chunk) => chunk?.text))),
    );
  }

  /** Marks a session alive at `now`; resolves with whether its draft record is still there. */
  heartbeat(id, now) {
    return this.transact('readwrite', async ({ drafts, sessions }) => {
      sessions.put({ id, aliveAt: now });
      return (await requestResult(drafts.getKey(id))) !== undefined;
    });
  }
}

/** The same interface in memory, for pages without IndexedDB and for tests. */
export class MemoryDraftStore {
  constructor() {
    this.records = new Map();
    this.pieces = new Map();
    this.alive = new Map();
  }

  async list() {
    return { drafts: [...this.records.values()].map((draft) => structuredClone(draft)), alive: new Map(this.alive) };
  }

  async write(draft, { put = [], drop = [] } = {}) {
    const pieces = this.pieces.get(draft.id) ?? new Map();
    if (drop === 'all') pieces.clear();
    else for (const number of drop) pieces.delete(number);
    for (const { number, text } of put) pieces.set(number, text);
    this.pieces.set(draft.id, pieces);
    this.records.set(draft.id, structuredClone(draft));
    this.alive.set(draft.id, draft.updatedAt);
  }

  async delete(id) {
    this.records.delete(id);
    this.pieces.delete(id);
    this.alive.delete(id);
  }

  async chunks(id, numbers) {
    return numbers.map((number) => this.pieces.get(id)?.get(number));
  }

  async heartbeat(id, now) {
    this.alive.set(id, now);
    return this.records.has(id);
  }
}
