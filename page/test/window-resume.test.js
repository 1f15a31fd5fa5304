import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MemoryDraftStore } from '../src/drafts/draft-store.js';
import { SessionRestore } from '../src/session/session-restore.js';
import { CrashSuspects, planResume, resumePlan } from '../src/session/window-resume.js';

const tab = (path, draft, modified = false) => ({
  path,
  name: path?.split('/').pop() ?? 'Sans titre',
  draft,
  modified,
});
const draft = (id, path = null, updatedAt = 1) => ({
  id,
  path,
  name: path?.split('/').pop() ?? 'Sans titre',
  updatedAt,
});

test('a resumed window brings back its own tabs, every draft of its own, and leaves out the file in front twice', () => {
  const record = {
    id: 'w-1',
    tabs: [tab('/d/a.txt', 'w-1.1'), tab(null, 'w-1.2', true), tab('/d/b.txt', 'w-1.5')],
    active: 2,
  };
  const cases = [
    // name, record, drafts, suspect → tabs' drafts shown, active, skipped draft, first tab id
    ['no suspect: the record as it was', record, [draft('w-1.2')], null, ['w-1.1', 'w-1.2', 'w-1.5'], 2, null, 6],
    ['another file was suspected', record, [], '/d/a.txt', ['w-1.1', 'w-1.2', 'w-1.5'], 2, null, 6],
    [
      'the file in front again: left out, the tab before it in front',
      record,
      [],
      '/d/b.txt',
      ['w-1.1', 'w-1.2'],
      1,
      'w-1.5',
      6,
    ],
    [
      'drafts the record does not name come back, oldest first; other windows’ are left alone',
      record,
      [draft('w-1.9', '/d/c.txt', 7), draft('w-1.7', null, 3), draft('x-1.12'), draft('w-1.2')],
      null,
      ['w-1.1', 'w-1.2', 'w-1.5', 'w-1.7', 'w-1.9'],
      2,
      null,
      10,
    ],
    [
      'no record (the page died before writing one): its drafts alone',
      null,
      [draft('w-1.3')],
      null,
      ['w-1.3'],
      0,
      null,
      4,
    ],
    ['nothing at all', null, [], '/d/a.txt', [], 0, null, 1],
    [
      'an untitled text in front is never suspected',
      { ...record, active: 1 },
      [],
      null,
      ['w-1.1', 'w-1.2', 'w-1.5'],
      1,
      null,
      6,
    ],
    [
      'an older draft of a file a tab holds stays out',
      record,
      [draft('w-1.3', '/d/b.txt'), draft('w-1.4', '/d/b.txt')],
      '/d/b.txt',
      ['w-1.1', 'w-1.2'],
      1,
      'w-1.5',
      6,
    ],
    [
      'the draft of a file left out before stays out',
      null,
      [draft('w-1.4', '/d/big.log'), draft('w-1.6')],
      null,
      ['w-1.6'],
      0,
      null,
      7,
    ],
  ];
  for (const [name, given, drafts, suspect, shown, active, skipped, firstTabId] of cases) {
    const plan = resumePlan({ windowId: 'w-1', record: given, drafts, suspect, leftOut: new Set(['w-1.4']) });
    assert.deepEqual(
      [plan.record.tabs.map((each) => each.draft), plan.record.active, plan.skipped?.draft ?? null, plan.firstTabId],
      [shown, active, skipped, firstTabId],
      name,
    );
  }
});

test('the same file in front at two ends within a minute is left out once, its draft offered', async () => {
  const store = new MemoryDraftStore();
  const storage = new Map();
  const suspects = new CrashSuspects({
    getItem: (key) => storage.get(key) ?? null,
    setItem: (key, value) => storage.set(key, value),
    removeItem: (key) => storage.delete(key),
  });
  await store.putWindow({
    id: 'w-1',
    tabs: [tab('/d/a.txt', 'w-1.1'), tab('/d/big.log', 'w-1.2', true)],
    active: 1,
    updatedAt: 1,
    closed: false,
  });
  await store.write({ ...draft('w-1.2', '/d/big.log'), kind: 'edits', changes: [] });
  const resume = (crashes) => planResume({ store, windowId: 'w-1', crashes, suspects });

  const steps = [
    // ends within the last minute → what comes back, the file left out
    [1, ['/d/a.txt', '/d/big.log'], null],
    [2, ['/d/a.txt'], '/d/big.log'],
    // Left out once, its draft is kept but comes back by itself no more (it is offered).
    [3, ['/d/a.txt'], null],
  ];
  for (const [crashes, paths, skipped] of steps) {
    const plan = await resume(crashes);
    assert.deepEqual(
      [plan.record.tabs.map((each) => each.path), plan.skipped?.path ?? null],
      [paths, skipped],
      `${crashes} ends`,
    );
    assert.equal(plan.skippedDraft?.id ?? null, skipped && 'w-1.2');
    // The page shows those tabs, and writes its record again.
    await store.putWindow({ ...plan.record, updatedAt: crashes, closed: false });
  }
  assert.ok(
    (await store.list()).drafts.some((each) => each.id === 'w-1.2'),
    'the draft is kept',
  );

  // A file in front again at an end more than a minute after the one before is not suspected.
  assert.equal((await resume(1)).skipped, null, 'in front twice, but more than a minute apart');
  assert.equal((await resume(2)).skipped?.path, '/d/a.txt');
  suspects.forget('w-1');
  assert.equal(storage.size, 0, 'a window closing forgets what it suspected and left out');
});

test('a file left out is named in a notice, and its unsaved text offered', async () => {
  const shown = [];
  const offered = [];
  const restore = new SessionRestore({
    store: new MemoryDraftStore(),
    offers: { offer: (drafts) => offered.push(...drafts.map((each) => each.id)) },
    lock: { runWhenFree: (work) => work() },
    notices: { show: ({ kind, text }) => shown.push([kind, text]) },
  });
  const record = { id: 'w-1', tabs: [], active: 0 };
  await restore.resume({
    record,
    skipped: tab('/d/notes.txt', 'w-1.2', true),
    skippedDraft: draft('w-1.2', '/d/notes.txt'),
  });
  await restore.resume({ record, skipped: tab('/d/b.txt', 'w-1.3'), skippedDraft: null });
  await restore.resume({ record, skipped: null, skippedDraft: null });
  assert.deepEqual(shown, [
    ['error', '«\u00a0notes.txt\u00a0» n’a pas été rouvert\u00a0: il a arrêté l’éditeur deux fois de suite.'],
    ['error', '«\u00a0b.txt\u00a0» n’a pas été rouvert\u00a0: il a arrêté l’éditeur deux fois de suite.'],
  ]);
  assert.deepEqual(offered, ['w-1.2'], 'only a file with unsaved text has something to offer');
});
