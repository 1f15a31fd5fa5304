import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { ChangeSet, Text } from '@codemirror/state';
import { diskChanged, restamped, saved, stamped } from '../src/document/document-field.js';
import { setFileFormat } from '../src/editor/file-format-field.js';
import { DraftKeeper, WRITE_PAUSE, WRITE_WAIT } from '../src/drafts/draft-keeper.js';
import {
  CHUNK_LENGTH,
  EDITS_LIMIT,
  editsListing,
  editsOn,
  editsRecord,
  keepsEdits,
  rechunk,
  restoredFormat,
  textOf,
} from '../src/drafts/draft-records.js';
import { IndexedDbDraftStore, MemoryDraftStore } from '../src/drafts/draft-store.js';
import { TabDrafts } from '../src/drafts/tab-drafts.js';
import { decodeFileText } from '../src/text-format.js';
import { documentOn, notepadWithStandIn } from './editor-stand-in.js';
import { openWindows } from './open-windows-stand-in.js';

const STAMP = {
  size: 10,
  modified: '1700000000000000000',
  changed: '1700000000000000000',
  inode: '42',
  device: '2049',
};

// A document as the page holds it: `raw` read from `path` (null: text no file holds), its stamp
// known unless `known` is false.
const documents = new WeakMap();
function documentOf(raw, { path = '/d/note.txt', stamp = STAMP, known = true } = {}) {
  const { text, format } = decodeFileText(raw);
  const document = documentOn(text, format, {
    path,
    name: path === null ? 'Sans titre' : undefined,
    onDisk: path !== null,
  });
  if (path !== null && known) document.tell(stamped.of(stamp));
  documents.set(document.model, document);
  return document.model;
}

/** Edits the document as the editor would report it; returns the change set. */
function edit(model, spec) {
  return documents.get(model).update(spec).changes;
}

/** Tells the document an effect of document-field.js. */
function tell(model, ...effects) {
  documents.get(model).tell(...effects);
}

const STORES = [
  { name: 'IndexedDB', create: () => new IndexedDbDraftStore(new IDBFactory(), IDBKeyRange) },
  { name: 'memory', create: () => new MemoryDraftStore() },
];

for (const { name, create } of STORES) {
  describe(`${name} draft store`, () => {
    test('writes a record with its chunks in one go, drops chunks by number or all, and deletes everything of a draft', async () => {
      const store = create();
      const separators = new Uint8Array([0, 1, 2]);
      await store.write(
        { id: 'a', updatedAt: 1, format: { style: 'mixed', separators } },
        {
          put: [
            { number: 0, text: 'un ' },
            { number: 1, text: 'deux' },
          ],
        },
      );
      await store.write({ id: 'b', updatedAt: 2 }, { put: [{ number: 0, text: 'autre' }] });
      assert.deepEqual(await store.chunks('a', [1, 0, 7]), ['deux', 'un ', undefined]);

      await store.write(
        { id: 'a', updatedAt: 3, format: { style: 'mixed', separators } },
        { put: [{ number: 2, text: 'trois' }], drop: [0] },
      );
      assert.deepEqual(await store.chunks('a', [0, 1, 2]), [undefined, 'deux', 'trois']);
      await store.write({ id: 'a', updatedAt: 4 }, { put: [{ number: 3, text: 'neuf' }], drop: 'all' });
      assert.deepEqual(await store.chunks('a', [1, 2, 3]), [undefined, undefined, 'neuf']);

      const { drafts } = await store.list();
      assert.deepEqual(drafts.map((draft) => [draft.id, draft.updatedAt]).sort(), [
        ['a', 4],
        ['b', 2],
      ]);

      await store.delete('a');
      await store.delete('missing');
      assert.deepEqual(
        (await store.list()).drafts.map((draft) => draft.id),
        ['b'],
      );
      assert.deepEqual(await store.chunks('a', [3]), [undefined]);
      assert.deepEqual(await store.chunks('b', [0]), ['autre'], 'another draft’s chunks stay');
    });

    test('a window record is put, listed, and taken out by one taker only', async () => {
      const store = create();
      await store.putWindow({ id: 'w', tabs: [{ path: '/a' }], active: 0, updatedAt: 3 });
      assert.deepEqual(
        (await store.listWindows()).windows.map((record) => record.id),
        ['w'],
      );
      const [first, second] = await Promise.all([store.takeWindow('w'), store.takeWindow('w')]);
      assert.deepEqual([first?.tabs, second], [[{ path: '/a' }], null]);
      assert.deepEqual((await store.listWindows()).windows, []);
    });

    test('a draft is claimed by one window only, and only from the holder it was seen with', async () => {
      const store = create();
      await store.write({ id: 'gone.1', updatedAt: 1 }, { put: [{ number: 0, text: 'texte' }] });
      const [first, second] = await Promise.all([store.claim('gone.1', 'a'), store.claim('gone.1', 'b')]);
      assert.deepEqual([first?.heldBy, second], ['a', null]);
      assert.equal(await store.claim('gone.1', 'c'), null, 'held by a: not free to a window that saw it unheld');
      assert.equal((await store.claim('gone.1', 'c', 'a'))?.heldBy, 'c', 'a being gone, c takes it over');
      assert.deepEqual(
        (await store.list()).drafts.map((draft) => draft.heldBy),
        ['c'],
      );
      assert.deepEqual(await store.chunks('gone.1', [0]), ['texte'], 'its text stays');
      assert.equal(await store.claim('missing', 'a'), null);
    });
  });
}

describe('IndexedDB drafts across page loads', () => {
  test('a draft outlives the page that wrote it', async () => {
    const factory = new IDBFactory();
    await new IndexedDbDraftStore(factory, IDBKeyRange).write(
      { id: 'earlier', kind: 'text', chunks: [0], length: 8, updatedAt: 1 },
      { put: [{ number: 0, text: 'à garder' }] },
    );
    const later = new IndexedDbDraftStore(factory, IDBKeyRange);
    const [draft] = (await later.list()).drafts;
    assert.equal(textOf(draft, await later.chunks(draft.id, draft.chunks)), 'à garder');
  });

  test('a transaction refused (another window holding the database) is tried again, and told after a few tries', async () => {
    const store = new IndexedDbDraftStore(new IDBFactory(), IDBKeyRange);
    const database = await store.open();
    const transaction = database.transaction.bind(database);
    let refusals = 2;
    database.transaction = (...args) => {
      const refused = transaction(...args);
      if (refusals-- > 0) refused.abort();
      return refused;
    };
    await store.write({ id: 'a', updatedAt: 1 });
    assert.deepEqual(
      (await store.list()).drafts.map((draft) => draft.id),
      ['a'],
    );
    refusals = Infinity;
    await assert.rejects(store.delete('a'));
    refusals = 0;
    assert.deepEqual(
      (await store.list()).drafts.map((draft) => draft.id),
      ['a'],
      'a refused transaction changed nothing',
    );
  });

  test('drafts written before the chunks and tabs existed are still offered and read', async () => {
    const factory = new IDBFactory();
    await new Promise((resolve, reject) => {
      const request = factory.open('tessavin-notepad', 1);
      request.onupgradeneeded = () =>
        request.result
          .createObjectStore('drafts', { keyPath: 'id' })
          .put({ id: 'v1', name: 'vieux.txt', text: 'ancien texte', updatedAt: 3 });
      request.onsuccess = () => {
        request.result.close();
        resolve();
      };
      request.onerror = () => reject(request.error);
    });
    const { notepad } = notepadWithStandIn();
    const drafts = new TabDrafts({
      store: new IndexedDbDraftStore(factory, IDBKeyRange),
      notepad,
      windowId: 'me-1',
      windows: openWindows('me-1'),
    });
    const [draft] = await drafts.others();
    assert.equal(draft.id, 'v1');
    assert.equal(await drafts.textOf(draft), 'ancien texte');
  });
});

// A pseudo-random sequence, the same on every run.
function randomFrom(seed) {
  let state = seed;
  return (limit) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % limit;
  };
}

describe('draft records', () => {
  test('chunks of a text follow random edits, and only chunks near an edit are written again', () => {
    const random = randomFrom(7);
    let number = 0;
    const newNumber = () => number++;
    let doc = Text.of(['x'.repeat(3 * CHUNK_LENGTH + 123)]);
    let { layout, put } = rechunk([], null, doc, newNumber);
    const texts = new Map(put.map((chunk) => [chunk.number, chunk.text]));
    for (let step = 0; step < 300; step++) {
      const from = random(doc.length + 1);
      const to = Math.min(doc.length, from + (random(4) === 0 ? random(2 * CHUNK_LENGTH) : random(3)));
      const insert = random(5) === 0 ? 'y\n'.repeat(random(CHUNK_LENGTH)) : 'abc\n'.slice(random(4));
      const changes = ChangeSet.of({ from, to, insert }, doc.length);
      doc = changes.apply(doc);
      const result = rechunk(layout, changes, doc, newNumber);
      if (to - from <= 2 && insert.length <= 4)
        assert.ok(result.put.length <= 3, `step ${step}: a small edit rewrote ${result.put.length} chunks`);
      for (const dropped of result.drop) texts.delete(dropped);
      for (const chunk of result.put) texts.set(chunk.number, chunk.text);
      layout = result.layout;
      assert.equal(layout.map((chunk) => texts.get(chunk.number)).join(''), doc.toString(), `step ${step}`);
      assert.ok(layout.every((chunk) => chunk.length > 0 && chunk.length <= CHUNK_LENGTH));
    }
  });

  test('an edits record stores the edits, and brings the same text and format back on the same file', () => {
    const raw = 'un\r\ndeux\ntrois\r\n'.repeat(3);
    const cases = [
      {
        name: 'typing in a mixed file',
        spec: (doc) => ({ changes: { from: doc.line(2).to, insert: '\u202f!\nnouvelle' } }),
      },
      { name: 'deleting across lines', spec: (doc) => ({ changes: { from: 1, to: doc.line(4).to } }) },
      {
        name: 'mark added',
        spec: (doc, format) => ({
          changes: { from: 0, insert: '>' },
          effects: setFileFormat.of({ ...format, bom: true }),
        }),
      },
      {
        name: 'made CRLF',
        spec: (doc, format) => ({ effects: setFileFormat.of({ ...format, style: 'CRLF', separators: null, fill: 1 }) }),
      },
    ];
    for (const { name, spec } of cases) {
      const model = documentOf(raw);
      edit(model, spec(model.state.doc, model.format));
      const record = structuredClone(editsRecord(model));
      assert.ok(JSON.stringify(record).length < 500, `${name}: the record holds the edits, not the text`);

      const again = documentOf(raw);
      const changes = editsOn(record, again.state.doc, again.base.stamp);
      edit(again, { changes });
      edit(again, { effects: setFileFormat.of(restoredFormat(record, again.format)) });
      assert.equal(again.fileText(), model.fileText(), name);
    }
  });

  test('a document is kept as its file plus edits only while the file holds its base and the edits are small', () => {
    const file =
      (change = () => {}) =>
      () => {
        const model = documentOf('abc\n');
        change(model);
        return model;
      };
    const cases = [
      { name: 'a file, a few keys typed', make: file(), insert: 'xyz', edits: true },
      { name: 'no file', make: () => documentOf('abc\n', { path: null }), insert: 'xyz', edits: false },
      { name: 'stamp not known yet', make: () => documentOf('abc\n', { known: false }), insert: 'xyz', edits: false },
      {
        name: 'file changed on disk',
        make: file((model) => tell(model, diskChanged.of({ ...STAMP, size: 11 }))),
        insert: 'xyz',
        edits: false,
      },
      { name: 'file gone', make: file((model) => tell(model, diskChanged.of(null))), insert: 'xyz', edits: false },
      {
        name: 'its text put back by a failed save',
        make: file((model) => tell(model, restamped.of({ from: STAMP, to: { ...STAMP, modified: '2' } }))),
        insert: 'xyz',
        edits: true,
      },
      { name: 'a huge paste', make: file(), insert: 'p'.repeat(EDITS_LIMIT + 1), edits: false },
    ];
    for (const { name, make, insert, edits } of cases) {
      const model = make();
      edit(model, { changes: { from: 0, insert } });
      assert.equal(keepsEdits(model), edits, name);
    }
  });

  test('edits are not applied to a file other than the one they were made to', () => {
    const model = documentOf('abc\n');
    edit(model, { changes: { from: 3, insert: 'd' } });
    const record = structuredClone(editsRecord(model));
    const { doc } = model.base;
    const cases = [
      { name: 'the same file', doc, stamp: STAMP, fits: true },
      { name: 'changed since', doc, stamp: { ...STAMP, modified: '1800000000000000000' }, fits: false },
      { name: 'replaced by another file', doc, stamp: { ...STAMP, inode: '43' }, fits: false },
      { name: 'gone', doc, stamp: null, fits: false },
      { name: 'stamp unknown', doc, stamp: undefined, fits: false },
      { name: 'same stamp, other length', doc: Text.of(['abcd', '']), stamp: STAMP, fits: false },
    ];
    for (const { name, doc: file, stamp, fits } of cases)
      assert.equal(editsOn(record, file, stamp) !== null, fits, name);
    assert.equal(editsOn({ ...record, changes: [3, 'not a change set'] }, doc, STAMP), null, 'damaged record');
  });

  test('edits that no longer fit their file are listed with where they began in it', () => {
    const model = documentOf('première ligne\ndeuxième ligne\ntroisième\n');
    const doc = model.state.doc;
    edit(model, {
      changes: [
        { from: doc.line(2).from + 9, insert: 'nouvelle ' },
        { from: doc.line(3).from, to: doc.line(3).from + 5 },
        { from: doc.line(3).to, insert: ' fin\net suite' },
      ],
    });
    const listing = editsListing(structuredClone(editsRecord(model)), 'En-tête.');
    assert.equal(
      listing,
      [
        'En-tête.',
        '',
        'Modifications de /d/note.txt, aux lignes du fichier tel qu’il était\u00a0:',
        '',
        'Ligne 2, colonne 10, ajouté\u00a0:',
        'nouvelle ',
        '',
        'Ligne 3, colonne 1\u00a0: 5 caractères supprimés.',
        '',
        'Ligne 3, colonne 10, ajouté\u00a0:',
        ' fin\net suite',
        '',
      ].join('\n'),
    );
  });

  test('a text draft comes back whole or not at all', () => {
    const record = { kind: 'text', chunks: [4, 2], length: 9 };
    const cases = [
      { name: 'whole', record, texts: ['un ', 'deux\u202f!'], text: 'un deux\u202f!' },
      { name: 'from before the chunks', record: { text: 'ancien' }, texts: [], text: 'ancien' },
      { name: 'a chunk missing', record, texts: ['un ', undefined], error: /morceaux du brouillon manquent/ },
      { name: 'shorter than written', record, texts: ['un ', 'deux'], error: /incomplet/ },
    ];
    for (const { name, record: each, texts, text, error } of cases) {
      if (error) assert.throws(() => textOf(each, texts), error, name);
      else assert.equal(textOf(each, texts), text, name);
    }
  });
});

// A clock and timers that move only when the test advances them.
function virtualTime() {
  let now = 0;
  let next = 1;
  const pending = new Map();
  return {
    now: () => now,
    setTimeout(run, delay) {
      pending.set(next, { run, at: now + Math.max(0, delay) });
      return next++;
    },
    clearTimeout(id) {
      pending.delete(id);
    },
    async advance(milliseconds) {
      const end = now + milliseconds;
      for (;;) {
        // Let writes under way settle before the clock moves on.
        for (let turn = 0; turn < 20; turn++) await Promise.resolve();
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

function keeper({ store = new MemoryDraftStore(), draftId = 'me', time = virtualTime(), onError } = {}) {
  const writes = [];
  const write = store.write.bind(store);
  store.write = async (draft, chunks) => {
    writes.push({ at: time.now(), draft, chunks });
    return write(draft, chunks);
  };
  const drafts = new DraftKeeper({ store, draftId, timers: time, now: time.now, onError });
  return { store, time, drafts, writes };
}

async function storedText(drafts, id = 'me') {
  const draft = (await drafts.store.list()).drafts.find((each) => each.id === id);
  return draft && drafts.textOf(draft);
}

describe('draft keeper', () => {
  test('a pause in typing is written at once, and steady typing at least every few hundred milliseconds', async () => {
    const { time, drafts, writes } = keeper();
    const model = documentOf('', { path: null });
    const type = (text) =>
      drafts.documentChanged(model, edit(model, { changes: { from: model.state.doc.length, insert: text } }));
    type('a');
    await time.advance(WRITE_PAUSE - 1);
    type('b');
    await time.advance(WRITE_PAUSE);
    assert.deepEqual(
      writes.map((each) => each.at),
      [2 * WRITE_PAUSE - 1],
      'written a pause after the last key',
    );

    writes.length = 0;
    for (let at = 0; at < 2000; at += 50) {
      type('x');
      await time.advance(50);
    }
    // Typed from 300 ms to 2300 ms: each key is stored at most WRITE_WAIT after it was typed.
    const times = [300, ...writes.map((each) => each.at), 2300];
    const gaps = times.slice(1).map((at, index) => at - times[index]);
    assert.ok(
      gaps.every((gap) => gap <= WRITE_WAIT),
      `gaps between writes: ${gaps}`,
    );
    await drafts.flush();
    assert.equal(await storedText(drafts), `ab${'x'.repeat(40)}`);
  });

  test('an edit of a big file stores the edit, not the file', async () => {
    const { time, drafts, writes } = keeper();
    const model = documentOf('une ligne de texte ordinaire\n'.repeat(200_000));
    for (const insert of 'bonjour') drafts.documentChanged(model, edit(model, { changes: { from: 1000, insert } }));
    await time.advance(WRITE_WAIT);
    const [{ draft, chunks }] = writes;
    assert.equal(draft.kind, 'edits');
    assert.ok(JSON.stringify(draft).length < 1000, `${JSON.stringify(draft).length} characters stored`);
    assert.deepEqual(chunks.put ?? [], []);
    const again = documentOf('une ligne de texte ordinaire\n'.repeat(200_000));
    assert.equal(editsOn(draft, again.state.doc, STAMP).apply(again.state.doc).toString(), model.state.doc.toString());
  });

  test('text no file holds is stored in chunks, and an edit rewrites only the chunks it touches', async () => {
    const { time, drafts, writes } = keeper();
    const model = documentOf('', { path: null });
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'z'.repeat(5 * CHUNK_LENGTH) } }));
    await time.advance(WRITE_WAIT);
    assert.equal(writes[0].chunks.put.length, 5);
    drafts.documentChanged(model, edit(model, { changes: { from: 2 * CHUNK_LENGTH + 10, insert: 'milieu' } }));
    await time.advance(WRITE_WAIT);
    assert.deepEqual(
      writes[1].chunks.put.map((chunk) => chunk.text.length),
      [CHUNK_LENGTH, 6],
    );
    assert.equal(await storedText(drafts), model.state.doc.toString());
  });

  test('a draft follows the document from file edits to text and back to nothing', async () => {
    const { store, time, drafts } = keeper();
    const model = documentOf('sur le disque\n');
    const kind = async () => (await store.list()).drafts.find((draft) => draft.id === 'me')?.kind;
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: '> ' } }));
    await time.advance(WRITE_WAIT);
    assert.equal(await kind(), 'edits');

    // Changed on disk behind the page's back: the file no longer holds the base.
    tell(model, diskChanged.of({ ...STAMP, modified: '1800000000000000000' }));
    drafts.documentChanged(model, null);
    await drafts.flush();
    assert.equal(await kind(), 'text');
    assert.equal(await storedText(drafts), '> sur le disque\n');

    drafts.documentChanged(model, edit(model, { changes: { from: 0, to: 2 } }));
    tell(model, saved.of({ path: model.path, doc: model.state.doc, format: model.format, stamp: STAMP }));
    drafts.documentChanged(model, null);
    await drafts.flush();
    assert.equal(await kind(), undefined);
    assert.deepEqual(store.pieces.get('me') ?? new Map(), new Map(), 'no chunk left behind');
  });

  test('discard cancels a pending write', async () => {
    const { store, time, drafts } = keeper();
    const model = documentOf('', { path: null });
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'jeté' } }));
    await drafts.discard();
    await time.advance(60_000);
    await drafts.flush();
    assert.deepEqual((await store.list()).drafts, []);
  });

  test('a failing store is reported and the next write starts afresh', async () => {
    const errors = [];
    const { store, time, drafts } = keeper({ onError: (error) => errors.push(error.message) });
    const model = documentOf('', { path: null });
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'w'.repeat(3 * CHUNK_LENGTH) } }));
    await time.advance(WRITE_WAIT);
    const write = store.write;
    store.write = async () => {
      throw new Error('QuotaExceededError');
    };
    drafts.documentChanged(model, edit(model, { changes: { from: 5, insert: 'perdu\u202f?' } }));
    await time.advance(WRITE_WAIT);
    store.write = write;
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'et ' } }));
    await time.advance(WRITE_WAIT);
    assert.deepEqual(errors, ['QuotaExceededError']);
    assert.equal(await storedText(drafts), model.state.doc.toString());
  });

  test('tells whether the store holds the document as it is now', async () => {
    const { store, time, drafts } = keeper({ onError: () => {} });
    const model = documentOf('', { path: null });
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'a' } }));
    assert.equal(drafts.upToDate(), false);
    await time.advance(WRITE_WAIT);
    assert.equal(drafts.upToDate(), true);
    store.write = async () => {
      throw new Error('disque plein');
    };
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'b' } }));
    await drafts.flush();
    assert.equal(drafts.upToDate(), false);
  });

  test('restoring writes under the draft id of this tab before the old record goes', async () => {
    const { store, drafts } = keeper();
    await store.write({ id: 'old', kind: 'text', chunks: [], length: 0, updatedAt: 10 });
    const seen = [];
    const put = store.write.bind(store);
    const remove = store.delete.bind(store);
    store.write = async (draft, chunks) => (seen.push(`write ${draft.id}`), put(draft, chunks));
    store.delete = async (id) => (seen.push(`delete ${id}`), remove(id));
    const model = documentOf('', { path: null });
    drafts.documentChanged(model, edit(model, { changes: { from: 0, insert: 'à restaurer' } }));
    drafts.flush();
    await drafts.forget('old');
    assert.deepEqual(seen, ['write me', 'delete old']);
  });
});
