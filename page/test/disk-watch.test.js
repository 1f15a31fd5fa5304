import { describe, test } from 'node:test';
import { redo, undo } from '@codemirror/commands';
import { Text } from '@codemirror/state';
import assert from 'node:assert/strict';
import { DraftKeeper } from '../src/drafts/draft-keeper.js';
import { DraftOffers } from '../src/drafts/draft-offers.js';
import { MemoryDraftStore } from '../src/drafts/draft-store.js';
import { DiskWatch } from '../src/files/disk-watch.js';
import { FileCommands } from '../src/files/file-commands.js';
import { UNDOABLE_RELOAD_LIMIT } from '../src/document/reload-change.js';
import { plainFormat } from '../src/editor/file-format-field.js';
import { TabCommands } from '../src/tabs/tab-commands.js';
import { notepadWithStandIn } from './editor-stand-in.js';
import { shellStandIn } from './shell-stand-in.js';

const FILE = '/d/note.txt';

/** The page's file commands and disk watch over `shell`, the question answered from `answers`. */
function pageOver(shell, { answers = [], store = null, trimOnSave = false } = {}) {
  const { notepad, editor } = notepadWithStandIn();
  const page = { notepad, editor, asked: [], errors: [], bars: [] };
  const notices = {
    show({ text, actions }) {
      const bar = { text, actions, open: true };
      page.bars.push(bar);
      return () => (bar.open = false);
    },
    error: (text) => page.errors.push(text),
    info() {},
  };
  const lock = {
    busy: false,
    async run(work) {
      this.busy = true;
      try {
        await work();
      } catch (error) {
        page.errors.push(error.message);
      } finally {
        this.busy = false;
      }
    },
  };
  const timers = { setTimeout: (run, delay) => setTimeout(run, delay).unref(), clearTimeout };
  const drafts = store
    ? new DraftKeeper({ store, draftId: `tab-${Math.random()}`, timers })
    : { discard: async () => {} };
  if (store) notepad.on('changed', (model, changes) => drafts.documentChanged(model, changes));
  page.drafts = drafts;
  const loader = {
    read: (path) => shell.invoke('open_text_stream', { path }),
    async showFile(path, first) {
      notepad.showText({ text: first.text, format: plainFormat, name: path.split('/').pop(), path, onDisk: true });
      await page.watch.follow(path);
    },
    readWhole: async (path, first) => ({ doc: Text.of(first.text.split('\n')), format: plainFormat }),
    close() {},
  };
  const ask = async (question) => {
    page.asked.push(question.title);
    return answers.shift() ?? 'cancel';
  };
  page.watch = new DiskWatch({ notepad, loader, lock, drafts, notices, invoke: shell.invoke, ask });
  page.files = new FileCommands({
    notepad,
    loader,
    watch: page.watch,
    lock,
    drafts,
    notices,
    invoke: shell.invoke,
    recent: { remember() {} },
    statusBar: { showActivity() {} },
    encodings: { load: async () => [], labelOf: (name) => name },
    lastFolder: { startFor: () => null, used() {} },
    trimOnSave: () => trimOnSave,
  });
  page.tabs = new TabCommands({ notepad, lock, files: page.files });
  page.offers = new DraftOffers({
    notepad,
    files: page.files,
    loader,
    watch: page.watch,
    lock,
    drafts,
    notices,
    invoke: shell.invoke,
  });
  /** The text of the bar about the file on disk, if one is shown. */
  page.bar = () => page.bars.filter((bar) => bar.open).at(-1)?.text ?? null;
  page.type = (text) => editor.dispatch({ changes: { from: 0, insert: text } });
  page.text = () => editor.state.doc.toString();
  return page;
}

/** A page that opened FILE ("un\n") and typed "> " into it. */
async function editedPage(shell, options) {
  shell.write(FILE, 'un\n');
  const page = pageOver(shell, options);
  await page.files.openPath(FILE);
  page.type('> ');
  return page;
}

const CHANGED_BAR = '«\u00a0note.txt\u00a0» a été modifié sur le disque.';
const ASKED = 'Fichier modifié sur le disque';

describe('disk watch', () => {
  test('tells a change by another program from the page’s own writes, and asks before writing over one', async () => {
    const cases = [
      {
        name: 'our own save changes the file: nothing to tell',
        run: async (page) => page.files.save(),
        expect: { disk: '> un\n', bar: null, asked: [], modified: false },
      },
      {
        name: 'another program writes while our save holds the file',
        duringSave: (shell) => shell.write(FILE, 'autre\n'),
        run: async (page) => page.files.save(),
        // Not taken for the save's own: told (the save holds the page, so no reload meanwhile).
        expect: { disk: 'autre\n', text: '> un\n', bar: CHANGED_BAR, asked: [], modified: false },
      },
      {
        name: 'another program wrote: the bar, then the question before a save; cancelled',
        run: async (page, shell) => {
          shell.write(FILE, 'autre\n');
          await shell.settle();
          await page.files.save();
        },
        expect: { disk: 'autre\n', bar: CHANGED_BAR, asked: [ASKED], modified: true },
      },
      {
        name: 'written over when the user says so',
        answers: ['overwrite'],
        run: async (page, shell) => {
          shell.write(FILE, 'autre\n');
          await shell.settle();
          await page.files.save();
        },
        expect: { disk: '> un\n', bar: null, asked: [ASKED], modified: false },
      },
      {
        name: 'kept: saved over it without a question',
        run: async (page, shell) => {
          shell.write(FILE, 'autre\n');
          await shell.settle();
          page.bars
            .at(-1)
            .actions.find((action) => action.label === 'Garder ma version')
            .run();
          await page.files.save();
        },
        expect: { disk: '> un\n', bar: null, asked: [], modified: false },
      },
      {
        name: 'a change the watch has not told yet: the save finds it, asks, writes nothing',
        run: async (page, shell) => {
          shell.write(FILE, 'autre\n', { quiet: true });
          await page.files.save();
        },
        expect: { disk: 'autre\n', asked: [ASKED], modified: true },
      },
      {
        name: 'the same, written over when the user says so',
        answers: ['overwrite'],
        run: async (page, shell) => {
          shell.write(FILE, 'autre\n', { quiet: true });
          await page.files.save();
        },
        expect: { disk: '> un\n', asked: [ASKED], modified: false },
      },
      {
        name: 'an older program that does not compare: written as before',
        compares: false,
        run: async (page, shell) => {
          shell.write(FILE, 'autre\n', { quiet: true });
          await page.files.save();
        },
        expect: { disk: '> un\n', asked: [], modified: false },
      },
      {
        name: 'deleted, then saved: written again without a question',
        run: async (page, shell) => {
          shell.write(FILE, null);
          await shell.settle();
          assert.equal(page.bar(), '«\u00a0note.txt\u00a0» n’existe plus sur le disque.');
          await page.files.save();
        },
        expect: { disk: '> un\n', bar: null, asked: [], modified: false },
      },
      {
        name: 'deleted, then made again by another program before the save: asked',
        run: async (page, shell) => {
          shell.write(FILE, null);
          await shell.settle();
          shell.write(FILE, 'nouveau\n', { quiet: true });
          await page.files.save();
        },
        expect: { disk: 'nouveau\n', asked: [ASKED], modified: true },
      },
      {
        name: 'a save that fails puts the old text back: no change told, the text still unsaved, the next save expects the file as it is',
        failSave: true,
        run: async (page, shell) => {
          await page.files.save();
          await shell.settle();
          assert.equal(page.bar(), null, 'no bar after the failure');
          assert.match(page.errors[0], /le disque est plein/);
          shell.failSave = null;
          page.type('encore ');
          await page.files.save();
        },
        expect: { disk: 'encore > un\n', bar: null, asked: [], modified: false },
      },
      {
        name: 'another program writes as many bytes just after a failed save put the old text back: told, asked about',
        failSave: true,
        duringSave: (shell) => shell.write(FILE, 'UN\n'),
        run: async (page, shell) => {
          await page.files.save();
          await shell.settle();
          assert.equal(page.bar(), CHANGED_BAR, 'their change is not taken for the text put back');
          shell.failSave = null;
          await page.files.save();
        },
        expect: { disk: 'UN\n', text: '> un\n', asked: [ASKED], modified: true },
      },
    ];
    for (const { name, run, expect, answers, duringSave, compares = true, failSave = false } of cases) {
      const shell = shellStandIn();
      shell.compares = compares;
      const page = await editedPage(shell, { answers });
      if (duringSave) shell.duringSave = () => duringSave(shell);
      if (failSave) shell.failSave = () => true;
      await run(page, shell);
      await shell.settle();
      assert.equal(shell.textOf(FILE), expect.disk, `${name}: on disk`);
      if (expect.text !== undefined) assert.equal(page.text(), expect.text, `${name}: shown`);
      if ('bar' in expect) assert.equal(page.bar(), expect.bar, `${name}: bar`);
      assert.deepEqual(page.asked, expect.asked, `${name}: questions`);
      assert.equal(page.notepad.model.modified, expect.modified, `${name}: modified`);
      if (!expect.modified) assert.equal(shell.watches.length, 1, `${name}: the file still watched`);
    }
  });

  test('a save takes the spaces off the ends of the lines only when asked to, as one undoable change', async () => {
    for (const [trimOnSave, disk] of [
      [false, '> \t\nun  \n'],
      [true, '>\nun\n'],
    ]) {
      const shell = shellStandIn();
      shell.write(FILE, 'un  \n');
      const page = pageOver(shell, { trimOnSave });
      await page.files.openPath(FILE);
      page.type('> \t\n');
      await page.files.save();
      await shell.settle();
      assert.deepEqual(
        [shell.textOf(FILE), page.text(), page.notepad.model.modified],
        [disk, disk, false],
        `trim ${trimOnSave}`,
      );
      if (trimOnSave) {
        undo(page.editor);
        assert.deepEqual([page.text(), page.notepad.model.modified], ['> \t\nun  \n', true]);
      }
    }
  });

  test('an answer of a watch let go is not taken for a change', async () => {
    const shell = shellStandIn();
    shell.write('/d/autre.txt', 'deux\n');
    const page = await editedPage(shell);
    const [stale] = shell.watches;
    // Its answer is on its way when the watch is let go: the program cannot take it back.
    shell.watches.length = 0;
    await page.files.openPath('/d/autre.txt');
    stale.resolve({ stamp: { ...shell.stampOf(FILE), modified: '99' } });
    await shell.settle();
    assert.deepEqual([page.bar(), page.text(), page.errors], [null, 'deux\n', []]);
    await page.tabs.showTab([...page.notepad.tabs][0]);
    await shell.settle();
    assert.deepEqual([page.bar(), page.text(), page.notepad.model.changedUnderText], [null, '> un\n', false]);
  });

  test('a file changed under the text is still told, and asked about before a save, after a restart', async () => {
    const cases = [
      {
        name: 'changed, then the window closed',
        before: async () => {},
        bar: CHANGED_BAR,
        asked: [ASKED],
        disk: 'autre\n',
      },
      {
        name: 'the user chose to keep the text before closing',
        before: async (page) =>
          page.bars
            .at(-1)
            .actions.find((action) => action.label === 'Garder ma version')
            .run(),
        bar: null,
        asked: [],
        disk: '> un\n',
      },
      {
        name: 'a record that kept no stamp: written as before',
        before: async () => {},
        stampless: true,
        bar: null,
        asked: [],
        disk: '> un\n',
      },
    ];
    for (const { name, before, bar, asked, disk, stampless = false } of cases) {
      const shell = shellStandIn();
      const store = new MemoryDraftStore();
      const first = await editedPage(shell, { store });
      shell.write(FILE, 'autre\n');
      await shell.settle();
      await before(first);
      await first.drafts.flush();
      let [draft] = (await store.list()).drafts;
      assert.deepEqual([draft.kind, draft.path], ['text', FILE], name);
      if (stampless) draft = { ...draft, stamp: undefined };

      const again = pageOver(shell, { store });
      await again.offers.restore(draft, []);
      await shell.settle();
      assert.deepEqual([again.text(), again.notepad.model.modified, again.bar()], ['> un\n', true, bar], name);
      await again.files.save();
      assert.deepEqual([again.asked, shell.textOf(FILE)], [asked, disk], name);
    }
  });

  test('a reload is one step of the history: undone, the old text is unsaved over the file as it is now; redone, the file again', async () => {
    const cases = [
      {
        name: 'an unedited document follows the disk',
        open: async (page) => page,
        reload: async () => {},
        before: 'un\n',
        // The file's own text is not the user's: a growing log does not fill the history.
        kept: [],
      },
      {
        name: '«\u00a0Recharger\u00a0» over an edited document',
        open: async (page) => page.type('> '),
        reload: async (page) =>
          page.bars
            .at(-1)
            .actions.find((action) => action.label === 'Recharger')
            .run(),
        before: '> un\n',
        kept: ['> un\n'],
      },
    ];
    for (const { name, open, reload, before, kept } of cases) {
      const shell = shellStandIn();
      shell.write(FILE, 'un\n');
      const page = pageOver(shell);
      await page.files.openPath(FILE);
      await open(page);
      shell.write(FILE, 'un\ndeux\n');
      await shell.settle();
      await reload(page);
      await shell.settle();
      const { model, editor } = page.notepad;
      const onDisk = shell.stampOf(FILE);
      assert.deepEqual([page.text(), model.modified, page.bar()], ['un\ndeux\n', false, null], `${name}: reloaded`);
      assert.deepEqual(
        shell.kept.map(({ content }) => content),
        kept,
        `${name}: the text dropped among the versions`,
      );

      assert.equal(undo(editor), true, `${name}: undone`);
      assert.deepEqual(
        [page.text(), model.modified, model.base.doc.toString()],
        [before, true, 'un\ndeux\n'],
        `${name}: the old text, unsaved`,
      );
      assert.deepEqual(
        [model.base.stamp, model.stamp, model.expected],
        [onDisk, onDisk, onDisk],
        `${name}: over the file as it is`,
      );
      redo(editor);
      assert.deepEqual([page.text(), model.modified], ['un\ndeux\n', false], `${name}: redone`);
      undo(editor);

      await page.files.save();
      assert.deepEqual(
        [shell.textOf(FILE), page.asked, model.modified, shell.watches.length],
        [before, [], false, 1],
        `${name}: saved without a question`,
      );
    }
  });

  test('a reload past the limit starts the history afresh, and one that fails leaves the text and its history', async () => {
    const shell = shellStandIn();
    const page = await editedPage(shell);
    const read = page.watch.loader.read;
    page.watch.loader.read = async (...args) => ({ ...(await read(...args)), size: UNDOABLE_RELOAD_LIMIT + 1 });
    shell.write(FILE, 'deux\n');
    await shell.settle();
    const typed = page.text();
    await page.bars
      .at(-1)
      .actions.find((action) => action.label === 'Recharger')
      .run();
    assert.deepEqual([page.text(), page.notepad.model.modified, undo(page.editor)], ['deux\n', false, false]);
    assert.deepEqual(
      shell.kept.map(({ path, content }) => [path, content]),
      [[FILE, typed]],
      'the edited text dropped is kept',
    );

    page.watch.loader.read = read;
    page.type('> ');
    page.watch.loader.readWhole = async () => {
      throw new Error('Lecture impossible\u00a0: flux s inconnu ou déjà terminé');
    };
    shell.write(FILE, 'trois\n');
    await shell.settle();
    await page.bars
      .at(-1)
      .actions.find((action) => action.label === 'Recharger')
      .run();
    assert.deepEqual(
      [page.text(), page.notepad.model.modified, page.errors],
      ['> deux\n', true, ['Lecture impossible\u00a0: flux s inconnu ou déjà terminé']],
    );
    undo(page.editor);
    assert.equal(page.text(), 'deux\n');
  });
});
