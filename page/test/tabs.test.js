import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { undo } from '@codemirror/commands';
import { DraftClaims } from '../src/drafts/draft-claims.js';
import { opened } from '../src/document/document-field.js';
import { DraftOffers } from '../src/drafts/draft-offers.js';
import { MemoryDraftStore } from '../src/drafts/draft-store.js';
import { TabDrafts } from '../src/drafts/tab-drafts.js';
import { droppedPaths } from '../src/files/dropped-files.js';
import { FileCommands } from '../src/files/file-commands.js';
import { EditedElsewhere, editedElsewhereQuestion } from '../src/session/edited-elsewhere.js';
import { OpenWindows } from '../src/session/open-windows.js';
import { SessionRestore } from '../src/session/session-restore.js';
import { PLACE_DELAY_MS, PLACE_WAIT_MS, sessionToRestore, WindowSession } from '../src/session/window-session.js';
import { TabCommands } from '../src/tabs/tab-commands.js';
import { TabList } from '../src/tabs/tab-list.js';
import { HugeFile } from '../src/huge/huge-view.js';
import { tabFace } from '../src/ui/tab-bar.js';
import { notepadWithStandIn } from './editor-stand-in.js';
import { openWindows } from './open-windows-stand-in.js';

// Timers that never fire by themselves: the tests run what they hold when they mean to.
function heldTimers() {
  const held = [];
  return {
    held,
    setTimeout: (run, delay) => held.push({ run, delay }) && held.length,
    clearTimeout() {},
  };
}

/** A notepad with the file and tab commands, over files in `disk` (path → text) shown whole; `elsewhere` as the file commands take it. */
function notepadWithFiles(disk = new Map(), elsewhere = undefined) {
  const { notepad, editor } = notepadWithStandIn();
  const loader = {
    async read(path) {
      if (!disk.has(path)) throw new Error(`Lecture impossible de ${path}`);
      return { text: disk.get(path), done: true };
    },
    async showFile(path, first) {
      notepad.showText({
        text: first.text,
        format: notepad.model.format,
        name: path.split('/').pop(),
        path,
        onDisk: true,
      });
    },
  };
  const errors = [];
  const lock = { run: (work) => work() };
  const files = new FileCommands({
    notepad,
    loader,
    drafts: { discard: async () => {} },
    lock,
    notices: { error: (text) => errors.push(text) },
    elsewhere,
  });
  const names = () => [...notepad.tabs].map((tab) => (tab === notepad.tab ? `[${tab.model.name}]` : tab.model.name));
  return {
    notepad,
    editor,
    files,
    tabs: new TabCommands({ notepad, lock, files, notices: files.notices }),
    names,
    errors,
  };
}

const type = (editor, text) => editor.dispatch({ changes: { from: editor.state.doc.length, insert: text } });

describe('tabs', () => {
  test('a file opens in its own tab, in place of an untouched empty one, or comes to the front when it is open', async () => {
    const disk = new Map([
      ['/d/a.txt', 'aaa'],
      ['/d/b.txt', 'bbb'],
      ['/d/c.txt', 'ccc'],
    ]);
    const { notepad, editor, files, tabs, names, errors } = notepadWithFiles(disk);
    const steps = [
      ['the untouched empty document is replaced', () => files.openPath('/d/a.txt'), ['[a.txt]']],
      ['another file opens next to it', () => files.openPath('/d/b.txt'), ['a.txt', '[b.txt]']],
      ['a file already open comes to the front', () => files.openPath('/d/a.txt'), ['[a.txt]', 'b.txt']],
      ['a new tab goes right of the one in front', () => tabs.newTab(), ['a.txt', '[Sans titre]', 'b.txt']],
      [
        'typed in, then emptied: kept, the file opens next to it',
        async () => {
          type(editor, 'y');
          editor.dispatch({ changes: { from: 0, to: 1 } });
          await files.openPaths(['/d/gone.txt', '/d/c.txt']);
        },
        ['a.txt', 'Sans titre', '[c.txt]', 'b.txt'],
      ],
      ['the next tab', () => tabs.switchTab(1), ['a.txt', 'Sans titre', 'c.txt', '[b.txt]']],
      [
        'the next tab after the last is the first',
        () => tabs.switchTab(1),
        ['[a.txt]', 'Sans titre', 'c.txt', 'b.txt'],
      ],
      [
        'the previous tab before the first is the last',
        () => tabs.switchTab(-1),
        ['a.txt', 'Sans titre', 'c.txt', '[b.txt]'],
      ],
      ['a saved tab closes without asking', () => tabs.closeTab(), ['a.txt', 'Sans titre', '[c.txt]']],
    ];
    for (const [name, step, expected] of steps) {
      await step();
      assert.deepEqual(names(), expected, name);
    }
    assert.deepEqual(
      errors,
      ['Lecture impossible de /d/gone.txt'],
      'a file that cannot be read is told, the others open',
    );
    assert.equal(notepad.model.path, '/d/c.txt');
  });

  test('each tab keeps its text, undo history, selection and scroll while in the background', async () => {
    const { notepad, editor, files, tabs } = notepadWithFiles(new Map([['/d/a.txt', 'a']]));
    await files.openPath('/d/a.txt');
    type(editor, ' un');
    const first = notepad.tab;
    await tabs.newTab();
    type(editor, 'deux');
    editor.dispatch({ selection: { anchor: 1 } });
    const second = notepad.tab;

    notepad.switchTo(first);
    assert.deepEqual(
      [editor.state.doc.toString(), editor.scroll, notepad.model.modified],
      ['a un', 'scroll of a un', true],
    );
    undo(editor);
    assert.equal(editor.state.doc.toString(), 'a', 'the undo history of this tab');
    assert.equal(notepad.model.modified, false);

    notepad.switchTo(second);
    assert.deepEqual([editor.state.doc.toString(), editor.state.selection.main.head], ['deux', 1]);
    undo(editor);
    assert.equal(editor.state.doc.toString(), '');
  });

  test('closing a tab shows its right neighbour, else its left one; the last one leaves an empty document', () => {
    const cases = [
      // [tabs, the one in front, the one closed, in front after]
      [['a', 'b', 'c'], 'b', 'b', 'c'],
      [['a', 'b', 'c'], 'c', 'c', 'b'],
      [['a', 'b', 'c'], 'a', 'c', 'a'],
      [['a'], 'a', 'a', 'Sans titre'],
    ];
    for (const [names, front, closed, after] of cases) {
      const { notepad } = notepadWithStandIn();
      const tabs = names.map((name, index) => {
        const tab = index === 0 ? notepad.tab : notepad.addTab();
        notepad.tell(tab.model, opened.of({ name }));
        return tab;
      });
      notepad.switchTo(tabs[names.indexOf(front)]);
      notepad.closeTab(tabs[names.indexOf(closed)]);
      assert.equal(notepad.model.name, after, `${names} closing ${closed}`);
      assert.equal(notepad.tabs.length, Math.max(1, names.length - 1));
    }
  });

  test('closed tabs reopen last first, where they were and as they were: text, file state, undo, selection', async () => {
    const disk = new Map([
      ['/d/a.txt', 'a'],
      ['/d/b.txt', 'b'],
      ['/d/c.txt', 'c'],
    ]);
    const { notepad, editor, files, tabs, names } = notepadWithFiles(disk);
    const infos = [];
    files.notices.info = (text) => infos.push(text);
    for (const path of ['/d/a.txt', '/d/b.txt', '/d/c.txt']) await files.openPath(path);
    notepad.switchTo([...notepad.tabs][0]);
    type(editor, ' modifié');
    editor.dispatch({ selection: { anchor: 2 } });
    const [a, b] = notepad.tabs;
    notepad.closeTab(a);
    notepad.closeTab(b);
    // Nobody typed in it: nothing to reopen.
    await tabs.newTab();
    notepad.closeTab(notepad.tab);
    assert.deepEqual(names(), ['[c.txt]']);

    await tabs.reopenClosedTab();
    assert.deepEqual(names(), ['[b.txt]', 'c.txt']);
    await tabs.reopenClosedTab();
    assert.deepEqual(names(), ['[a.txt]', 'b.txt', 'c.txt']);
    const { path, modified } = notepad.model;
    assert.deepEqual(
      [path, editor.state.doc.toString(), modified, editor.state.selection.main.head],
      ['/d/a.txt', 'a modifié', true, 2],
    );
    undo(editor);
    assert.deepEqual(
      [editor.state.doc.toString(), notepad.model.modified],
      ['a', false],
      'its undo history came back with it',
    );
    assert.equal(tabs.canReopenTab(), false);
    await tabs.reopenClosedTab();
    assert.equal(notepad.tabs.length, 3, 'none left to reopen');

    // The last tab closed leaves an empty document: the reopened one takes its place.
    for (let count = 0; count < 3; count++) notepad.closeTab(notepad.tab);
    assert.deepEqual(names(), ['[Sans titre]']);
    await tabs.reopenClosedTab();
    assert.deepEqual(names(), ['[c.txt]']);
    // A file open again meanwhile is shown in its tab rather than twice.
    await files.openPath('/d/b.txt');
    await tabs.reopenClosedTab();
    assert.deepEqual(
      [names(), infos],
      [['c.txt', '[b.txt]'], ['«\u00a0b.txt\u00a0» est déjà ouvert dans cet onglet.']],
    );
  });

  test('switching goes round at either end', () => {
    const list = new TabList();
    const [a, b, c] = ['a', 'b', 'c'].map((name) => {
      const tab = list.add({ name });
      list.active = tab;
      return tab;
    });
    list.active = a;
    assert.deepEqual([list.neighbour(1), list.neighbour(-1), list.neighbour(3)], [b, c, a]);
  });

  test('a tab says whether its document is modified, whether its file is gone and whether it is read-only', () => {
    const cases = [
      [
        { name: 'a.txt', path: '/d/a.txt', modified: false, stamp: {} },
        { tooltip: '/d/a.txt', modified: false, gone: false },
      ],
      [
        { name: 'a.txt', path: '/d/a.txt', modified: true, stamp: {} },
        { tooltip: '/d/a.txt (modifié)', modified: true, gone: false },
      ],
      [
        { name: 'a.txt', path: '/d/a.txt', modified: false, stamp: null },
        { tooltip: '/d/a.txt (n’existe plus sur le disque)', modified: false, gone: true },
      ],
      [
        { name: 'Sans titre', path: null, modified: false, stamp: null },
        { tooltip: 'Sans titre', modified: false, gone: false },
      ],
      [
        { name: 'a.txt', path: '/d/a.txt', modified: false, stamp: {}, readOnly: true },
        { tooltip: '/d/a.txt (lecture seule)', modified: false, gone: false, readOnly: true },
      ],
    ];
    for (const [model, expected] of cases)
      assert.deepEqual(tabFace(model), { name: model.name, readOnly: false, ...expected });
  });
});

describe('tab drafts', () => {
  test('each tab has its own draft, kept while another tab is edited and gone when its tab closes', async () => {
    const { notepad, editor } = notepadWithStandIn();
    const store = new MemoryDraftStore();
    const drafts = new TabDrafts({ store, notepad, windowId: 'w', windows: openWindows(), timers: heldTimers() });
    const first = notepad.tab;
    type(editor, 'premier');
    notepad.addTab();
    type(editor, 'second');
    await drafts.flush();
    const stored = async () => (await store.list()).drafts.map((draft) => draft.id).sort();
    assert.deepEqual(await stored(), ['w.1', 'w.2']);

    notepad.closeTab(first);
    await drafts.flush();
    await drafts.active.queue;
    assert.deepEqual(await stored(), ['w.2']);
    assert.equal((await drafts.others()).length, 0, 'this window’s drafts are not offered to it, even unheld');
  });

  test('the drafts offered are those of windows gone, newest first; an open window’s are left alone', async () => {
    const { notepad } = notepadWithStandIn();
    const store = new MemoryDraftStore();
    const drafts = new TabDrafts({
      store,
      notepad,
      windowId: 'me',
      windows: openWindows('me', 'open'),
      timers: heldTimers(),
    });
    for (const [id, updatedAt] of [
      ['gone.1', 10],
      ['gone.2', 30],
      ['open.1', 40],
      ['me.1', 50],
      ['older', 20],
    ])
      await store.write({ id, updatedAt });
    assert.deepEqual(
      (await drafts.others()).map((draft) => draft.id),
      ['gone.2', 'older', 'gone.1'],
    );
  });
});

describe('drafts of windows gone', () => {
  const text = {
    kind: 'text',
    path: null,
    format: { bom: false, style: 'LF', separators: null, fill: 0 },
    chunks: [0],
    length: 2,
  };

  test('are offered by every window, until one takes them: then by none while it is open, and again once it is gone', async () => {
    const store = new MemoryDraftStore();
    const windows = openWindows('a', 'b');
    for (const [id, updatedAt] of [
      ['gone.1', 10],
      ['gone.2', 20],
      ['a.1', 30],
    ])
      await store.write({ ...text, id, updatedAt });
    const { notepad } = notepadWithStandIn();
    const offered = async (windowId) =>
      (await new TabDrafts({ store, notepad, windowId, windows, timers: heldTimers() }).others()).map(
        (draft) => draft.id,
      );
    const claims = (windowId) => new DraftClaims({ store, windowId, windows });
    const listed = async (id) => (await store.list()).drafts.find((draft) => draft.id === id);
    assert.deepEqual(await offered('b'), ['gone.2', 'gone.1']);
    assert.equal(await claims('b').take(await listed('a.1')), null, 'an open window’s draft is its own');

    const gone2 = await listed('gone.2');
    const [byA, byB] = await Promise.all([claims('a').take(gone2), claims('b').take(gone2)]);
    assert.deepEqual([byA?.heldBy, byB], ['a', null], 'taken by one window only');
    assert.deepEqual(await offered('b'), ['gone.1'], 'held by a window open: not offered');
    assert.deepEqual(await offered('a'), ['gone.1'], 'nor by the window that holds it');
    assert.equal(await claims('b').take(gone2), null, 'nor taken from the listing made before');

    windows.open.delete('a');
    assert.deepEqual(await offered('b'), ['a.1', 'gone.2', 'gone.1'], 'its taker gone, it is left over again');
    assert.equal((await claims('b').take(await listed('gone.2')))?.heldBy, 'b');
  });

  test('one another window took meanwhile is neither restored nor deleted from the offer: the user is told, the others offered', async () => {
    const store = new MemoryDraftStore();
    const windows = openWindows('me', 'other');
    const { notepad, files, names } = notepadWithFiles();
    const drafts = new TabDrafts({ store, notepad, windowId: 'me', windows, timers: heldTimers() });
    const shown = [];
    const notices = {
      show: ({ text: said }) => shown.push(said),
      info: (said) => shown.push(said),
      error: (said) => shown.push(said),
    };
    const claims = new DraftClaims({ store, windowId: 'me', windows });
    const offers = new DraftOffers({
      notepad,
      files,
      loader: null,
      lock: { run: (work) => work() },
      drafts,
      notices,
      claims,
    });
    await store.write({ ...text, id: 'gone.1', name: 'un.txt', updatedAt: 2 }, { put: [{ number: 0, text: 'un' }] });
    await store.write(
      { ...text, id: 'gone.2', name: 'deux.txt', length: 4, updatedAt: 1 },
      { put: [{ number: 0, text: 'deux' }] },
    );
    const [first, second] = await drafts.others();
    await new DraftClaims({ store, windowId: 'other', windows }).take(first);
    for (const answer of ['restore', 'delete']) {
      shown.length = 0;
      await offers[answer](first, [second]);
      assert.equal(shown[0], '«\u00a0un.txt\u00a0» a déjà été rouvert dans une autre fenêtre.', answer);
      assert.match(shown[1], /^Texte non enregistré retrouvé\u00a0: «\u00a0deux.txt\u00a0»/, answer);
    }
    assert.deepEqual(names(), ['[Sans titre]'], 'nothing shown');
    assert.deepEqual(
      (await store.list()).drafts.map((draft) => draft.id).sort(),
      ['gone.1', 'gone.2'],
      'nothing deleted',
    );
    await offers.restore(second, []);
    assert.deepEqual(
      [notepad.model.state.doc.toString(), notepad.model.modified],
      ['deux', true],
      'one free to take comes back',
    );
  });
});

describe('a file another window has edited', () => {
  test('is opened after a question, only when another open window holds unsaved edits to it', async () => {
    const edits = (id, path, more = {}) => ({ id, path, kind: 'edits', updatedAt: 1, ...more });
    const cases = [
      ['edited in another window', [edits('other.1', '/d/a.txt')], true],
      ['restored in another window from a window gone', [edits('gone.1', '/d/a.txt', { heldBy: 'other' })], true],
      ['edited in a window gone: its draft is offered instead', [edits('gone.1', '/d/a.txt')], false],
      ['edited in this window', [edits('me.1', '/d/a.txt')], false],
      ['another file edited', [edits('other.1', '/d/b.txt')], false],
      ['no draft', [], false],
    ];
    for (const [name, stored, asked] of cases) {
      for (const answer of ['open', 'cancel']) {
        const store = new MemoryDraftStore();
        for (const draft of stored) await store.write(draft);
        const questions = [];
        const ask = async (question) => (questions.push(question.message), answer);
        const elsewhere = new EditedElsewhere({ store, windows: openWindows('me', 'other'), windowId: 'me', ask });
        const { files, names } = notepadWithFiles(new Map([['/d/a.txt', 'alpha']]), elsewhere);
        await files.openPath('/d/a.txt');
        const label = `${name}, ${answer}`;
        assert.deepEqual(
          questions,
          asked ? ['«\u00a0a.txt\u00a0» est déjà ouvert avec des modifications dans une autre fenêtre.'] : [],
          label,
        );
        assert.deepEqual(names(), asked && answer === 'cancel' ? ['[Sans titre]'] : ['[a.txt]'], label);
      }
    }
    const unreadable = { list: async () => Promise.reject(new Error('base refusée')) };
    const ask = () => assert.fail('nothing to ask');
    const failing = new EditedElsewhere({ store: unreadable, windows: openWindows(), windowId: 'me', ask });
    assert.equal(await failing.mayOpen('/d/a.txt'), true, 'a storage that fails opens the file as before');
    const question = editedElsewhereQuestion('a.txt');
    assert.equal(
      question.choices.find((choice) => choice.primary).value,
      question.cancelValue,
      'Escape and Enter keep it closed',
    );
  });
});

describe('sessions', () => {
  const record = (id, updatedAt, tabs = [{ path: `/d/${id}.txt`, modified: false }]) => ({
    id,
    updatedAt,
    active: 0,
    tabs,
  });

  test('the session to bring back is the newest of the windows gone, not this one, and not an empty one', () => {
    const cases = [
      ['nothing stored', [], [], null],
      ['the newest gone', [record('a', 10), record('b', 30), record('c', 20)], [], 'b'],
      ['not this window', [record('me', 50), record('a', 10)], ['me'], 'a'],
      ['not this window, even unheld', [record('me', 50), record('a', 10)], [], 'a'],
      ['an open window is left alone', [record('open', 50), record('a', 10)], ['open'], 'a'],
      [
        'a window closed is gone though its process is still ending',
        [{ ...record('open', 50), closed: true }, record('a', 10)],
        ['open'],
        'open',
      ],
      ['nothing worth bringing back', [record('a', 10, [{ path: null, modified: false }])], [], null],
      ['unsaved text is worth it', [record('a', 10, [{ path: null, modified: true }])], [], 'a'],
    ];
    for (const [name, windows, open, chosen] of cases) {
      assert.equal(sessionToRestore(windows, new Set(open), 'me').chosen?.id ?? null, chosen, name);
    }
    const { empty } = sessionToRestore(
      [record('a', 10, [{ path: null, modified: false }]), record('b', 20), record('c', 5, [])],
      new Set(['c']),
      'me',
    );
    assert.deepEqual(
      empty.map((each) => each.id),
      ['a'],
      'empty sessions of windows gone are cleared away',
    );
  });

  test('which windows are open is asked of the program once per id; without it, none is', async () => {
    const calls = [];
    const call = async (name, args) => (calls.push([name, args]), name === 'held_windows' ? ['b-1'] : null);
    const windows = new OpenWindows({ call, shell: () => true });
    await windows.hold('me-1');
    assert.deepEqual(await windows.which(['a-1', 'b-1', 'a-1']), new Set(['b-1']));
    assert.deepEqual(calls, [
      ['hold_window', { window: 'me-1' }],
      ['held_windows', { windows: ['a-1', 'b-1'] }],
    ]);
    const alone = new OpenWindows({ call: () => assert.fail('no program to call'), shell: () => false });
    await alone.hold('me-1');
    assert.deepEqual(await alone.which(['a-1']), new Set());
  });

  test('a window’s record follows its tabs and is taken back whole, by one window only', async () => {
    const store = new MemoryDraftStore();
    let now = 1000;
    const clock = () => now;
    const { notepad, files } = notepadWithFiles(
      new Map([
        ['/d/a.txt', 'a'],
        ['/d/b.txt', 'b'],
      ]),
    );
    const windows = openWindows('old');
    const drafts = new TabDrafts({ store, notepad, windowId: 'old', windows, timers: heldTimers() });
    const session = new WindowSession({ store, windowId: 'old', windows, notepad, drafts, now: clock });
    session.start();
    await files.openPath('/d/a.txt');
    await files.openPath('/d/b.txt');
    await files.openPath('/d/a.txt');
    await session.queue;

    const later = (id) => new WindowSession({ store, windowId: id, windows, notepad: null, drafts: null, now: clock });
    assert.equal(await later('new').takeLatest(), null, 'an open window keeps its session');
    windows.open.delete('old');
    const taken = await later('new').takeLatest();
    assert.deepEqual(
      { ...taken, updatedAt: undefined },
      {
        id: 'old',
        updatedAt: undefined,
        closed: false,
        active: 0,
        tabs: [
          { path: '/d/a.txt', name: 'a.txt', draft: 'old.1', modified: false, place: { anchor: 0, head: 0, top: 0 } },
          { path: '/d/b.txt', name: 'b.txt', draft: 'old.2', modified: false, place: { anchor: 0, head: 0, top: 0 } },
        ],
      },
    );
    assert.equal(await later('other').takeLatest(), null, 'a session comes back in one window only');
  });

  test('a caret moved is written a moment after it stopped, a change of tabs at once', async () => {
    const store = new MemoryDraftStore();
    const { notepad, editor, files } = notepadWithFiles(new Map([['/d/a.txt', 'alpha']]));
    const windows = openWindows('me');
    const drafts = new TabDrafts({ store, notepad, windowId: 'me', windows, timers: heldTimers() });
    const timers = heldTimers();
    let clock = 0;
    const session = new WindowSession({ store, windowId: 'me', windows, notepad, drafts, timers, now: () => clock });
    session.start();
    await files.openPath('/d/a.txt');
    await session.queue;
    const stored = async () => (await store.listWindows()).windows[0].tabs.map((tab) => tab.place.head);
    assert.deepEqual(await stored(), [0]);

    for (const head of [2, 3, 4]) {
      clock += 100;
      editor.dispatch({ selection: { anchor: head } });
    }
    await session.queue;
    assert.deepEqual(await stored(), [0], 'not at every key');
    assert.deepEqual(
      timers.held.map(({ delay }) => delay),
      [PLACE_DELAY_MS],
      'one write waits for the keys to stop',
    );
    clock += PLACE_DELAY_MS;
    timers.held[0].run();
    await session.queue;
    assert.deepEqual(await stored(), [4]);
    // Dated when the caret last moved: another window whose text changed meanwhile stays the newer one.
    assert.equal((await store.listWindows()).windows[0].updatedAt, 300);

    editor.dispatch({ selection: { anchor: 5 } });
    await files.openPath('/d/a.txt');
    notepad.addTab();
    await session.queue;
    assert.deepEqual(await stored(), [5, 0], 'a new tab is written at once, with every place as it stands');
  });

  test('a caret that keeps moving is written at the latest a while after its first move, not at every pause-less key', async () => {
    const store = new MemoryDraftStore();
    const { notepad, editor, files } = notepadWithFiles(new Map([['/d/a.txt', 'alpha bravo charlie delta']]));
    const windows = openWindows('me');
    const drafts = new TabDrafts({ store, notepad, windowId: 'me', windows, timers: heldTimers() });
    // Timers that run when the clock passes them.
    let clock = 0;
    let due = [];
    const timers = {
      setTimeout: (run, delay) => due.push({ run, at: clock + delay }) && due.length,
      clearTimeout() {},
    };
    const advance = (ms) => {
      const until = clock + ms;
      for (;;) {
        const next = due.filter(({ at }) => at <= until).sort((a, b) => a.at - b.at)[0];
        if (!next) break;
        due = due.filter((timer) => timer !== next);
        clock = next.at;
        next.run();
      }
      clock = until;
    };
    const session = new WindowSession({ store, windowId: 'me', windows, notepad, drafts, timers, now: () => clock });
    session.start();
    await files.openPath('/d/a.txt');
    await session.queue;
    let writes = 0;
    const put = store.putWindow.bind(store);
    store.putWindow = (record) => (writes++, put(record));
    const stored = async () => (await store.listWindows()).windows[0].tabs[0].place.head;

    // A key every 250 ms, each moving the caret one step, for longer than the longest wait.
    const keys = Math.ceil((PLACE_WAIT_MS * 1.5) / 250);
    let firstWrite = null;
    for (let key = 1; key <= keys; key++) {
      editor.dispatch({ selection: { anchor: key % 25 } });
      advance(250);
      await session.queue;
      if (firstWrite === null && writes > 0) firstWrite = { at: clock, head: await stored() };
    }
    assert.equal(writes, 1, 'one write while the keys went on');
    assert.ok(firstWrite.at <= 250 + PLACE_WAIT_MS, `written ${firstWrite.at} ms in`);
    assert.ok(firstWrite.at > PLACE_DELAY_MS + 250, 'not at the first pause-less delay');
    advance(PLACE_DELAY_MS);
    await session.queue;
    assert.equal(writes, 2);
    assert.equal(await stored(), keys % 25, 'where the caret stopped');
  });

  test('a window closed from the menu is known as gone at once', async () => {
    const store = new MemoryDraftStore();
    const { notepad, files } = notepadWithFiles(new Map([['/d/a.txt', 'a']]));
    const windows = openWindows('old');
    const drafts = new TabDrafts({ store, notepad, windowId: 'old', windows, timers: heldTimers() });
    const session = new WindowSession({ store, windowId: 'old', windows, notepad, drafts, now: () => 1000 });
    session.start();
    await files.openPath('/d/a.txt');
    await session.close();
    const later = new WindowSession({ store, windowId: 'new', windows, notepad: null, drafts: null });
    assert.equal((await later.takeLatest())?.id, 'old', 'its process still ending');
  });
});

test('a session comes back: files read again, unsaved text from drafts, a file gone said so, the tab in front in front', async () => {
  const disk = new Map([
    ['/d/a.txt', 'alpha'],
    ['/d/b.txt', 'bêta'],
    ['/d/e.txt', 'epsilon'],
  ]);
  const invoke = async (name, { path }) => (disk.has(path) ? { size: disk.get(path).length, modified: '1' } : null);
  const store = new MemoryDraftStore();
  const { notepad, files, names } = notepadWithFiles(disk);
  const shown = [];
  const windows = openWindows('new', 'other');
  const drafts = new TabDrafts({ store, notepad, windowId: 'new', windows, timers: heldTimers() });
  const notices = { show: ({ text }) => shown.push(text), error: (text) => shown.push(text) };
  const lock = { run: (work) => work(), runWhenFree: (work) => work() };
  const watch = { follow: async () => {} };
  const claims = new DraftClaims({ store, windowId: 'new', windows });
  const offers = new DraftOffers({
    notepad,
    files,
    loader: files.loader,
    watch,
    lock,
    drafts,
    notices,
    invoke,
    claims,
  });
  const session = new WindowSession({ store, windowId: 'new', windows, notepad, drafts });
  const elsewhere = { edited: async (path) => path === '/d/e.txt' };
  const restore = new SessionRestore({
    session,
    store,
    notepad,
    files,
    loader: files.loader,
    offers,
    lock,
    notices,
    invoke,
    claims,
    elsewhere,
  });
  const text = {
    kind: 'text',
    format: { bom: false, style: 'LF', separators: null, fill: 0 },
    chunks: [0],
    length: 13,
    updatedAt: 5,
  };
  await store.write(
    { ...text, id: 'old.2', name: 'b.txt', path: '/d/b.txt' },
    { put: [{ number: 0, text: 'bêta modifiée' }] },
  );
  await store.write(
    { ...text, id: 'old.4', name: 'c.txt', path: '/d/c.txt' },
    { put: [{ number: 0, text: 'gamma perdue!' }] },
  );
  // Restored from the offer of another window, open: its tab is there (old.7, e.txt's, is there already).
  await store.write(
    { ...text, id: 'old.6', name: 'Sans titre', path: null, heldBy: 'other' },
    { put: [{ number: 0, text: 'ailleurs déjà' }] },
  );
  const tab = (name, draft, modified = false, place = undefined) => ({
    path: name && `/d/${name}`,
    name: name ?? 'Sans titre',
    draft,
    modified,
    place,
  });
  const tabs = [
    tab('a.txt', 'old.1', false, { anchor: 1, head: 3, top: 0 }),
    // Kept for a longer text than the draft now holds: as far as it goes.
    tab('b.txt', 'old.2', true, { anchor: 99, head: 99, top: 99 }),
    tab(null, 'old.3'),
    tab('c.txt', 'old.4', true),
    tab('d.txt', 'old.5'),
  ];
  tabs.push(tab(null, 'old.6', true), tab('e.txt', 'old.7', true));
  await store.putWindow({ id: 'old', tabs, active: 2, updatedAt: 5, closed: true });

  await restore.restore();
  assert.deepEqual(names(), ['a.txt', '[b.txt]', 'c.txt', 'd.txt'], 'the tab in front, or the one before it');
  const texts = [...notepad.tabs].map((each) => [(each.state ?? each.model.state).doc.toString(), each.model.modified]);
  assert.deepEqual(texts, [
    ['alpha', false],
    ['bêta modifiée', true],
    ['gamma perdue!', true],
    ['', false],
  ]);
  assert.deepEqual(shown, [
    'Ces fichiers n’existent plus sur le disque\u00a0: «\u00a0c.txt\u00a0», «\u00a0d.txt\u00a0».',
  ]);
  assert.deepEqual(
    [...notepad.tabs].slice(0, 3).map((each) => {
      const { anchor, head } = each.model.state.selection.main;
      return [anchor, head];
    }),
    [
      [1, 3],
      [13, 13],
      [0, 0],
    ],
    'each tab’s selection back where it was',
  );
  assert.deepEqual(
    [...notepad.tabs].map((each) => tabFace(each.model).gone),
    [false, false, true, true],
  );
  await drafts.flush();
  const ids = (await store.list()).drafts.map((draft) => draft.id).sort();
  assert.deepEqual(ids, ['new.2', 'new.3', 'old.6'], 'the drafts are the new tabs’ now, the other window’s its own');
  assert.equal(await restore.session.takeLatest(), null, 'a session comes back once');
});

test('a huge file is a read-only tab of its own that the session keeps at its lines, and brings back', async () => {
  const disk = new Map([['/d/a.txt', 'alpha']]);
  const onDisk = new Set(['/d/grand.log', '/d/autre.log', '/d/a.txt']);
  const invoke = async (name, { path }) => (onDisk.has(path) ? { size: 1, modified: '1' } : null);
  const { notepad, files, tabs, names } = notepadWithFiles(disk);
  const opens = [];
  files.huge = {
    async open(path, place) {
      if (!onDisk.has(path)) throw new Error(`Lecture impossible de ${path} : No such file or directory`);
      opens.push(path);
      return new HugeFile(path, { view: `vue ${path}`, encoding: 'WINDOWS-1252', lines: 9000, done: true }, place);
    },
    closeFile() {},
  };
  files.recent = { remember() {} };
  await files.openHuge('/d/grand.log');
  await files.openPath('/d/a.txt');
  await files.openHuge('/d/autre.log');
  await files.openHuge('/d/grand.log');
  assert.deepEqual(
    names(),
    ['[grand.log]', 'a.txt', 'autre.log'],
    'in place of the empty tab; an open one comes to the front',
  );
  assert.deepEqual(opens, ['/d/grand.log', '/d/autre.log'], 'opened once each');
  assert.equal(notepad.model.readOnly, true);
  assert.equal(notepad.model.format.encoding, 'WINDOWS-1252');
  Object.assign(notepad.tab.huge, { top: 4000, line: 4010 });

  const store = new MemoryDraftStore();
  const windows = openWindows('w');
  const drafts = new TabDrafts({ store, notepad, windowId: 'w', windows, timers: heldTimers() });
  const session = new WindowSession({ store, windowId: 'w', windows, notepad, drafts });
  const { tabs: record } = session.current();
  assert.deepEqual(
    record.map(({ name, place, huge }) => [name, place, huge]),
    [
      ['grand.log', { top: 4000, line: 4010 }, true],
      ['a.txt', { anchor: 0, head: 0, top: 0 }, undefined],
      ['autre.log', { top: 0, line: 0 }, true],
    ],
  );

  // Closed, it lets its view go and is not among the tabs to reopen.
  await tabs.switchTab(2);
  await tabs.closeTab();
  assert.deepEqual(names(), ['grand.log', '[a.txt]']);
  assert.equal(tabs.canReopenTab(), false);

  // At the next start: back at its lines; one gone meanwhile keeps its tab, which says so.
  const next = notepadWithFiles(disk);
  const reopened = [];
  next.files.huge = {
    open: async (path, place) => {
      if (!onDisk.has(path)) throw new Error(`Lecture impossible de ${path} : No such file or directory`);
      reopened.push([path, place]);
      return new HugeFile(path, { view: 'v', encoding: 'UTF-8', lines: 9000, done: true }, place);
    },
    closeFile() {},
  };
  next.files.recent = { remember() {} };
  onDisk.delete('/d/autre.log');
  const shown = [];
  const lock = { run: (work) => work(), runWhenFree: (work) => work() };
  const restore = new SessionRestore({
    session: { takeLatest: async () => ({ tabs: [...record], active: 0 }) },
    store,
    notepad: next.notepad,
    files: next.files,
    loader: next.files.loader,
    offers: {},
    lock,
    notices: { show: ({ text }) => shown.push(text), error: (text) => shown.push(text) },
    invoke,
  });
  await restore.restore();
  assert.deepEqual(next.names(), ['[grand.log]', 'a.txt', 'autre.log']);
  assert.deepEqual(reopened, [['/d/grand.log', { top: 4000, line: 4010 }]]);
  assert.deepEqual([next.notepad.tab.huge.top, next.notepad.tab.huge.line], [4000, 4010]);
  const [, , gone] = next.notepad.tabs;
  assert.deepEqual([gone.huge, tabFace(gone.model).gone], [null, true]);
  assert.deepEqual(shown, ['«\u00a0autre.log\u00a0» n’existe plus sur le disque.']);
});

test('dropped files are the local file:// addresses of a uri-list; anything else is text', () => {
  const cases = [
    ['file:///home/léa/a.txt\r\nfile:///tmp/b%20c.txt\r\n', ['/home/léa/a.txt', '/tmp/b c.txt']],
    ['# from the file manager\nfile://localhost/tmp/a.txt', ['/tmp/a.txt']],
    ['file:///home/l%C3%A9a/%E2%82%AC.txt', ['/home/léa/€.txt']],
    ['https://example.org/a.txt', []],
    ['file:///tmp/a.txt\nhttps://example.org/a.txt', []],
    ['file://server/share/a.txt', []],
    ['file:///tmp/%00a.txt', []],
    ['file:///tmp/caf%E9.txt\nfile:///tmp/a.txt', ['file:///tmp/caf%E9.txt', '/tmp/a.txt']],
    ['file:///tmp/caf%E9%2Fx.txt', []],
    ['juste du texte', []],
    ['', []],
    [undefined, []],
  ];
  for (const [list, paths] of cases) assert.deepEqual(droppedPaths(list), paths, String(list));
});
