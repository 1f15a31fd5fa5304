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

// Timers run only when the test says so.
function manualTimers() {
  const pending = new Map();
  let next = 1;
  return {
    setTimeout(run, delay) {
      pending.set(next, { run, delay });
      return next++;
    },
    clearTimeout(id) {
      pending.delete(id);
    },
    delays: () => [...pending.values()].map((timer) => timer.delay),
    runAll() {
      const timers = [...pending.values()];
      pending.clear();
      for (const timer of timers) timer.run();
    },
  };
}

function keeper(options = {}) {
  const store = new MemoryDraftStore();
  const timers = manualTimers();
  let clock = 1000;
  const drafts = new DraftKeeper({ store, sessionId: 'me', timers, now: () => clock++, ...options });
  return { store, timers, drafts };
}

describe('draft keeper', () => {
  test('writes the latest text once after a burst of edits, built only then', async () => {
    const { store, timers, drafts } = keeper();
    let built = 0;
    for (const text of ['a', 'ab', 'abc']) {
      drafts.changed(() => {
        built++;
        return { name: 'Sans titre', path: null, text };
      });
    }
    assert.equal(timers.delays().length, 1);
    assert.equal(built, 0);
    timers.runAll();
    await drafts.flush();
    assert.equal(built, 1);
    assert.deepEqual(await store.list(), [{ id: 'me', name: 'Sans titre', path: null, text: 'abc', updatedAt: 1000 }]);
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
    const { store, timers, drafts } = keeper();
    drafts.changed(() => ({ text: 'jeté' }));
    await drafts.discard();
    timers.runAll();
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
    const { timers, drafts } = keeper();
    drafts.changed(() => ({ text: '' }), 50_000_000);
    assert.deepEqual(timers.delays(), [10_000]);
  });
});
