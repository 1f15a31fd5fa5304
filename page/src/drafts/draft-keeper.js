// Unsaved text survives a crash or a closed window as a draft. Each keeper
// (one per tab) writes only its own draft, a moment after each edit: a write costs
// what was edited (see draft-records.js), so it need not wait for typing to
// stop. Drafts left by windows that are gone wait untouched until the user
// restores or deletes them (see tab-drafts.js).
import { ChangeSet } from '@codemirror/state';
import { editsRecord, keepsEdits, rechunk, textOf, textRecord } from './draft-records.js';
import { untilDue } from '../pauses.js';

/** A write waits for a pause in typing this long (ms)… */
export const WRITE_PAUSE = 150;
/** …but never longer than this after the first edit it holds: text typed 0.5 s before a crash is kept. */
export const WRITE_WAIT = 300;

/** A window's id: lowercase letters and digits around one hyphen, as the program takes them. */
export function newWindowId(now = Date.now(), random = Math.random()) {
  return `${now.toString(36)}-${random.toString(36).slice(2, 10) || '0'}`;
}

/**
 * Keeps the draft named `draftId` in step with the document: `documentChanged()`
 * after every change. Writes run one after another, each from the document as it
 * is when the write starts, so the store always ends in the state of the last one.
 */
export class DraftKeeper {
  constructor({ store, draftId = newWindowId(), timers = globalThis, now = () => Date.now(), onError = () => {} }) {
    this.store = store;
    this.draftId = draftId;
    this.timers = timers;
    this.now = now;
    this.onError = onError;
    // The document the draft follows, and whether the store is behind it.
    this.model = null;
    this.dirty = false;
    this.firstChange = 0;
    this.lastChange = 0;
    this.timer = null;
    this.queue = Promise.resolve();
    this.writeQueued = false;
    // What the store holds for this draft: null (nothing), { kind: 'edits' }, { kind: 'text',
    // model, layout } (the chunks of that model's text), or { kind: 'unknown' } after a failed write.
    this.stored = null;
    // For a text draft: the changes from the stored text to the document.
    this.sinceStored = null;
    this.nextChunk = 0;
  }

  /** The document changed; `changes` lead from its previous text to this one (null: the text is the same). */
  documentChanged(model, changes) {
    if (model !== this.model) {
      this.model = model;
      this.sinceStored = null;
    } else if (changes && this.sinceStored) {
      // Changes that do not follow on (none should) leave the next text write to start afresh.
      this.sinceStored = this.sinceStored.newLength === changes.length ? this.sinceStored.compose(changes) : null;
    }
    this.dirty = true;
    this.lastChange = this.now();
    if (this.timer === null && !this.writeQueued) {
      this.firstChange = this.lastChange;
      this.arm(WRITE_PAUSE);
    }
  }

  arm(delay) {
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      const left = untilDue(this.now(), this.firstChange, this.lastChange, WRITE_PAUSE, WRITE_WAIT);
      if (left > 0) this.arm(left);
      else this.flush();
    }, delay);
  }

  cancelTimer() {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
    }
  }

  /** Writes (or deletes) the draft now, after the write under way; resolves once the store has it. */
  flush() {
    this.cancelTimer();
    if (!this.writeQueued) {
      this.writeQueued = true;
      this.enqueue(() => {
        this.writeQueued = false;
        return this.write();
      });
    }
    return this.queue;
  }

  async write() {
    const { model } = this;
    if (!this.dirty || model === null) return;
    this.dirty = false;
    const id = this.draftId;
    const updatedAt = this.now();
    try {
      if (!model.modified) {
        if (this.stored !== null) await this.store.delete(id);
        this.stored = null;
        return;
      }
      // Everything below up to the store's call reads the document as it is now.
      if (keepsEdits(model)) {
        const drop = this.stored === null || this.stored.kind === 'edits' ? [] : 'all';
        this.stored = { kind: 'edits' };
        this.sinceStored = null;
        await this.store.write({ ...editsRecord(model), id, updatedAt }, { drop });
      } else {
        const stored = this.stored?.kind === 'text' && this.stored.model === model ? this.stored : null;
        const { doc } = model.state;
        const { layout, put, drop } = rechunk(
          stored?.layout ?? [],
          stored ? this.sinceStored : null,
          doc,
          () => this.nextChunk++,
        );
        this.stored = { kind: 'text', model, layout };
        this.sinceStored = ChangeSet.empty(doc.length);
        await this.store.write({ ...textRecord(model, layout), id, updatedAt }, { put, drop });
      }
    } catch (error) {
      // The store holds what it held before this write: the next one starts afresh.
      this.stored = { kind: 'unknown' };
      this.dirty = true;
      throw error;
    }
  }

  /** Whether the store holds this draft as the document is now. */
  upToDate() {
    return !this.dirty && this.stored?.kind !== 'unknown';
  }

  /** Forgets this draft: the document was saved or deliberately dropped. */
  discard() {
    this.cancelTimer();
    this.dirty = false;
    return this.enqueue(async () => {
      await this.store.delete(this.draftId);
      this.stored = null;
    });
  }

  /** Resolves once the writes and removals asked so far are done. */
  settled() {
    return this.queue;
  }

  /** The text of another tab's draft kept as text. */
  async textOf(draft) {
    return textOf(draft, draft.kind === 'text' ? await this.store.chunks(draft.id, draft.chunks) : []);
  }

  /** Removes another tab's draft, once restored into this one or refused by the user. */
  forget(id) {
    return this.enqueue(() => this.store.delete(id));
  }

  enqueue(operation) {
    const run = this.queue.then(operation);
    this.queue = run.catch((error) => this.onError(error));
    return this.queue;
  }
}
