// Where drafts are kept: the web view's IndexedDB, or memory where there is
// none. A transaction of IndexedDB is on disk once it completes (measured: a
// SIGKILL of the program and of its web and network processes right after the
// `complete` event loses nothing, where localStorage needs up to a second), so
// every write is one transaction and resolves only then.
//
// Three stores: `drafts`, one record per draft (one per tab that has unsaved
// text; `heldBy` names the window that took one back, see draft-claims.js);
// `draft-chunks`, the pieces of the drafts kept as whole text, keyed by
// [draft, number]; `windows`, each window's tabs as it last showed them.

const DATABASE = 'tessavin-notepad';
const VERSION = 3;
const DRAFTS = 'drafts';
const CHUNKS = 'draft-chunks';
const WINDOWS = 'windows';
/** How many times a transaction is tried before its failure is told: over about 3 s, 50 ms apart at first, then twice as long each time. */
const TRANSACTION_ATTEMPTS = 7;

function requestResult(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('la base de données de la page a refusé l’opération'));
  });
}

/** `draft` held by `holder`, or null when it is gone or held by another window than `seen`. */
function claimed(draft, holder, seen) {
  if (draft === undefined || draft === null || (draft.heldBy ?? null) !== seen) return null;
  return { ...draft, heldBy: holder };
}

/** A draft's whole key range in the chunk store. */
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
      // Version 1 had the drafts store alone, its records holding their whole text: they stay
      // readable. Versions 2 and 3 made a `sessions` store, of when each window was last alive,
      // which nothing reads any longer (the program tells which windows are open).
      request.onupgradeneeded = () => {
        const database = request.result;
        const create = (name, keyPath) =>
          database.objectStoreNames.contains(name) || database.createObjectStore(name, { keyPath });
        create(DRAFTS, 'id');
        create(CHUNKS, ['session', 'number']);
        create(WINDOWS, 'id');
      };
      this.database = requestResult(request).then((database) => {
        // A connection the browser closed (its storage failing) is opened again at the next use.
        database.onclose = () => (this.database = null);
        return database;
      });
      this.database.catch(() => (this.database = null));
    }
    return this.database;
  }

  /**
   * Runs `work(stores)` in one transaction and resolves with its result once the transaction
   * completed. Every window of the program (each its own process) writes to the same database,
   * and a transaction may fail while another process holds it: a failed transaction changed
   * nothing, so it is tried again a few times before the failure is told.
   */
  async transact(mode, work) {
    for (let attempt = 1; ; attempt++) {
      try {
        return await this.transactOnce(mode, work);
      } catch (error) {
        if (attempt >= TRANSACTION_ATTEMPTS) throw error;
        await new Promise((resolve) => setTimeout(resolve, 50 * 2 ** (attempt - 1)));
      }
    }
  }

  async transactOnce(mode, work) {
    const database = await this.open();
    const transaction = database.transaction([DRAFTS, CHUNKS, WINDOWS], mode);
    const failed = () => transaction.error ?? new Error('la base de données de la page a refusé l’opération');
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(failed());
      transaction.onabort = () => reject(failed());
    });
    // Told through the result below; a transaction that failed before it was used is not an unhandled failure.
    done.catch(() => {});
    const stores = {
      drafts: transaction.objectStore(DRAFTS),
      chunks: transaction.objectStore(CHUNKS),
      windows: transaction.objectStore(WINDOWS),
    };
    const [result] = await Promise.all([work(stores), done]);
    return result;
  }

  /** Every draft record, as `{ drafts }`. */
  list() {
    return this.transact('readonly', async ({ drafts }) => ({ drafts: await requestResult(drafts.getAll()) }));
  }

  /**
   * Puts a draft's record with the chunks it adds (`put`: [{ number, text }]) and without
   * those it no longer uses (`drop`: numbers, or 'all' for every chunk of the draft).
   */
  write(draft, { put = [], drop = [] } = {}) {
    return this.transact('readwrite', ({ drafts, chunks }) => {
      if (drop === 'all') chunks.delete(chunksOf(this.IDBKeyRange, draft.id));
      else for (const number of drop) chunks.delete([draft.id, number]);
      // Stored chunks name their draft `session` (the key path since the store's first version).
      for (const { number, text } of put) chunks.put({ session: draft.id, number, text });
      drafts.put(draft);
    });
  }

  /** Removes a draft and its chunks. */
  delete(id) {
    return this.transact('readwrite', ({ drafts, chunks }) => {
      drafts.delete(id);
      chunks.delete(chunksOf(this.IDBKeyRange, id));
    });
  }

  /**
   * Takes a draft for the window `holder`, in one transaction: answers its record, now held, or
   * null when it is gone or held by another window than `seen` (the holder it had when that
   * window was found gone). Of two windows taking the same draft, only one gets it.
   */
  claim(id, holder, seen = null) {
    return this.transact('readwrite', ({ drafts }) => {
      const request = drafts.get(id);
      return new Promise((resolve, reject) => {
        request.onsuccess = () => {
          const held = claimed(request.result, holder, seen);
          if (held) drafts.put(held);
          resolve(held);
        };
        request.onerror = () =>
          reject(request.error ?? new Error('la base de données de la page a refusé l’opération'));
      });
    });
  }

  /** The texts of a draft's chunks, in the order of `numbers`; a missing one is undefined. */
  chunks(id, numbers) {
    return this.transact('readonly', ({ chunks }) =>
      Promise.all(numbers.map((number) => requestResult(chunks.get([id, number])).then((chunk) => chunk?.text))),
    );
  }

  /** Puts a window's record (its tabs). */
  putWindow(record) {
    return this.transact('readwrite', ({ windows }) => {
      windows.put(record);
    });
  }

  /** Every window's record, as `{ windows }`. */
  listWindows() {
    return this.transact('readonly', async ({ windows }) => ({ windows: await requestResult(windows.getAll()) }));
  }

  /**
   * Takes a window's record out of the store, in one transaction: of two windows taking the same
   * one, only one gets it (the other gets null).
   */
  takeWindow(id) {
    return this.transact('readwrite', ({ windows }) => {
      const request = windows.get(id);
      // Deleted from the request's own event, while the transaction is sure to be active.
      return new Promise((resolve, reject) => {
        request.onsuccess = () => {
          if (request.result !== undefined) windows.delete(id);
          resolve(request.result ?? null);
        };
        request.onerror = () =>
          reject(request.error ?? new Error('la base de données de la page a refusé l’opération'));
      });
    });
  }
}

/** The same interface in memory, for pages without IndexedDB and for tests. */
export class MemoryDraftStore {
  constructor() {
    this.records = new Map();
    this.pieces = new Map();
    this.windows = new Map();
  }

  async list() {
    return { drafts: [...this.records.values()].map((draft) => structuredClone(draft)) };
  }

  async write(draft, { put = [], drop = [] } = {}) {
    const pieces = this.pieces.get(draft.id) ?? new Map();
    if (drop === 'all') pieces.clear();
    else for (const number of drop) pieces.delete(number);
    for (const { number, text } of put) pieces.set(number, text);
    this.pieces.set(draft.id, pieces);
    this.records.set(draft.id, structuredClone(draft));
  }

  async delete(id) {
    this.records.delete(id);
    this.pieces.delete(id);
  }

  async claim(id, holder, seen = null) {
    const held = claimed(this.records.get(id), holder, seen);
    if (held) this.records.set(id, held);
    return structuredClone(held);
  }

  async chunks(id, numbers) {
    return numbers.map((number) => this.pieces.get(id)?.get(number));
  }

  async putWindow(record) {
    this.windows.set(record.id, structuredClone(record));
  }

  async listWindows() {
    return { windows: [...this.windows.values()].map((record) => structuredClone(record)) };
  }

  async takeWindow(id) {
    const record = this.windows.get(id) ?? null;
    this.windows.delete(id);
    return record;
  }
}
