import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { DraftKeeper, IndexedDbDraftStore, MemoryDraftStore, draftDelay } from '../src/drafts.js';

const STORES = [
  { name: 'IndexedDB', create: () => new IndexedDbDraftStore(new IDBFactory()) },
  { name: 'memory', create: () => new MemoryDraftStore() },
];

for (const { name, create } of STORES) {
  describe(`${name} draft store`, () => {
    test('puts, replaces, lists and deletes records by id', async () => {
      const store = create();
      const separators = new Uint8Array([0, 1, 2]);
      await store.put({ id: 'a', text: 'un', format: { style: 'mixed', separators } });
      await store.put({ id: 'b', text: 'deux' });
      await store.put({ id: 'a', text: 'un bis', format: { style: 'mixed', separators } });
      await store.delete('b');
      await store.delete('missing');
      const records = await store.list();
      assert.equal(records.length, 1);
      assert.equal(records[0].text, 'un bis');
      assert.deepEqual([...records[0].format.separators], [0, 1, 2]);
    });
  });
}

test('an IndexedDB draft outlives the page that wrote it', async () => {
  const factory = new IDBFactory();
  await new IndexedDbDraftStore(factory).put({ id: 'earlier', text: 'à garder', updatedAt: 1 });
  const records = await new IndexedDbDraftStore(factory).list();
  assert.deepEqual(records, [{ id: 'earlier', text: 'à garder', updatedAt: 1 }]);
});

// A clock and timers that move only when the test advances them.
function virtualTime() {
  let now = 0;
  let next = 1;
  const pending = new Map();
  return {
    now: () => now,
    setTimeout(run, delay) {
      pending.set(next, { run, at: now + delay, delay });
      return next++;
    },
    clearTimeout(id) {
      pending.delete(id);
    },
    delays: () => [...pending.values()].map((timer) => timer.delay),
    advance(milliseconds) {
      const end = now + milliseconds;
      for (;;) {
        const [id, timer] = [...pending.entries()].sort((a, b) => a[1].at - b[1].at)[0] ?? [];
        if (!timer || timer.at > end) break;
        pending.delete(id);
        now = timer.at;
        timer.run();
      }
      now = end;
    },
  };
}

function keeper(options = {}) {
  const store = new MemoryDraftStore();
  const time = virtualTime();
  const drafts = new DraftKeeper({ store, sessionId: 'me', timers: time, now: time.now, ...options });
  return { store, time, drafts };
}

describe('draft keeper', () => {
  test('writes the latest text once after a burst of edits, built only then', async () => {
    const { store, time, drafts } = keeper();
    let built = 0;
    for (const text of ['a', 'ab', 'abc']) {
      drafts.changed(() => {
        built++;
        return { name: 'Sans titre', path: null, text };
      });
    }
    assert.equal(time.delays().length, 1);
    time.advance(1000);
    assert.equal(built, 0, 'the burst ended too recently');
    time.advance(500);
    assert.equal(built, 1);
    await drafts.flush();
    assert.deepEqual(await store.list(), [{ id: 'me', name: 'Sans titre', path: null, text: 'abc', updatedAt: 1500 }]);
  });

  test('while typing goes on, a write waits for a pause, but never past three delays', async () => {
    const writes = [];
    const { store, time, drafts } = keeper();
    store.put = async (draft) => writes.push(`${draft.text}@${draft.updatedAt}`);
    const type = (text) => drafts.changed(() => ({ text }), 5_000_000);
    type('a');
    time.advance(2500);
    type('ab');
    time.advance(600);
    await drafts.queue;
    assert.deepEqual(writes, [], 'typing 0.6 s ago postpones the write');
    time.advance(1000);
    await drafts.queue;
    assert.deepEqual(writes, ['ab@4000'], 'written once the pause lasts');
    for (let at = 0; at < 12_000; at += 200) {
      type(`long${at}`);
      time.advance(200);
    }
    await drafts.flush();
    // Typed from 4.1 s to 16.1 s: written 9 s after the first change, then the rest at the end.
    assert.deepEqual(writes.slice(1), ['long8800@13100', 'long11800@16100']);
  });

  test('a document back to its saved text removes the draft', async () => {
    const { store, drafts } = keeper();
    drafts.changed(() => ({ text: 'modifié' }));
    await drafts.flush();
    drafts.changed(() => null);
    await drafts.flush();
    assert.deepEqual(await store.list(), []);
  });

  test('discard cancels a pending write', async () => {
    const { store, time, drafts } = keeper();
    drafts.changed(() => ({ text: 'jeté' }));
    await drafts.discard();
    time.advance(60_000);
    await drafts.flush();
    assert.deepEqual(await store.list(), []);
  });

  test('drafts of earlier sessions are listed newest first and left alone', async () => {
    const { store, drafts } = keeper();
    await store.put({ id: 'old', text: 'vieux', updatedAt: 10 });
    await store.put({ id: 'new', text: 'récent', updatedAt: 20 });
    drafts.changed(() => ({ text: 'le mien' }));
    await drafts.flush();
    await drafts.discard();
    assert.deepEqual((await drafts.others()).map((draft) => draft.id), ['new', 'old']);
    await drafts.forget('old');
    assert.deepEqual((await store.list()).map((draft) => draft.id), ['new']);
  });

  test('restoring writes under this session before the old record goes', async () => {
    const { store, drafts } = keeper();
    await store.put({ id: 'old', text: 'à restaurer', updatedAt: 10 });
    const seen = [];
    const put = store.put.bind(store);
    const remove = store.delete.bind(store);
    store.put = async (draft) => (seen.push(`put ${draft.id}`), put(draft));
    store.delete = async (id) => (seen.push(`delete ${id}`), remove(id));
    drafts.changed(() => ({ text: 'à restaurer' }));
    drafts.flush();
    await drafts.forget('old');
    assert.deepEqual(seen, ['put me', 'delete old']);
  });

  test('a failing store is reported and later writes still run', async () => {
    const errors = [];
    const { store, drafts } = keeper({ onError: (error) => errors.push(error.message) });
    const put = store.put.bind(store);
    store.put = async () => {
      throw new Error('QuotaExceededError');
    };
    drafts.changed(() => ({ text: 'trop gros' }));
    await drafts.flush();
    store.put = put;
    drafts.changed(() => ({ text: 'plus petit' }));
    await drafts.flush();
    assert.deepEqual(errors, ['QuotaExceededError']);
    assert.equal((await store.list())[0].text, 'plus petit');
  });

  test('big documents wait longer before their copy is written', () => {
    const delays = [0, 1_000_000, 1_000_001, 50_000_000].map(draftDelay);
    assert.deepEqual(delays, [500, 500, 3000, 10_000]);
    const { time, drafts } = keeper();
    drafts.changed(() => ({ text: '' }), 50_000_000);
    assert.deepEqual(time.delays(), [10_000]);
  });
});
