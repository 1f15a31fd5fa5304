import { beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { DraftKeeper } from '../src/drafts/draft-keeper.js';
import { DraftOffers } from '../src/drafts/draft-offers.js';
import { editsRecord } from '../src/drafts/draft-records.js';
import { MemoryDraftStore } from '../src/drafts/draft-store.js';
import { stamped } from '../src/document/document-field.js';
import { fileFormatField, setFileFormat } from '../src/editor/file-format-field.js';
import { decodeFileText } from '../src/text-format.js';
import { notepadWithStandIn } from './editor-stand-in.js';

const stampOf = (text, version = 1) => ({
  size: text.length,
  modified: String(version),
  changed: String(version),
  inode: '5',
  device: '1',
});

// The files the program would read, and their stamps.
let disk;
// The texts keep_version kept.
let kept;

beforeEach(() => {
  disk = new Map();
  kept = [];
});

async function invoke(name, args) {
  if (name === 'keep_version') return kept.push(args) && null;
  if (name !== 'file_stamp') throw `Command ${name} not found`;
  return disk.get(args.path)?.stamp ?? null;
}

/** A notepad that shows files from `disk` as the file loader does: whole, then their stamp known. */
function restoring() {
  const reads = [];
  const { notepad, editor } = notepadWithStandIn();
  const loader = {
    async read(path, encoding) {
      if (!disk.has(path)) throw new Error(`Lecture impossible de ${path}`);
      reads.push(encoding);
      return { text: disk.get(path).text, done: true };
    },
    async showFile(path, first) {
      const { text, format } = decodeFileText(first.text);
      notepad.showText({ text, format, name: path.split('/').pop(), path, onDisk: true });
      notepad.tell(notepad.model, stamped.of(disk.get(path).stamp));
    },
    close() {},
  };
  const notices = [];
  // Real timers that do not keep the test process alive.
  const timers = { setTimeout: (run, delay) => setTimeout(run, delay).unref(), clearTimeout };
  const drafts = new DraftKeeper({ store: new MemoryDraftStore(), draftId: 'me', timers });
  notepad.on('changed', (model, changes) => drafts.documentChanged(model, changes));
  const offers = new DraftOffers({
    notepad,
    loader,
    drafts,
    invoke,
    watch: { follow: async () => {} },
    files: { intoTab: (show) => show() },
    lock: { run: (work) => work() },
    notices: { show: ({ text }) => notices.push(text), error: (text) => notices.push(text) },
  });
  return { notepad, editor, offers, drafts, notices, reads };
}

/** The record of `edits` made to `path` as it is on `disk` now. */
function draftOfEdits(path, edits) {
  const { notepad, editor } = restoring();
  notepad.showText({ ...decodeFileText(disk.get(path).text), name: 'note.txt', path, onDisk: true });
  notepad.tell(notepad.model, stamped.of(disk.get(path).stamp));
  edits(editor);
  return { ...structuredClone(editsRecord(notepad.model)), id: 'earlier', updatedAt: 5 };
}

const FILE = '/d/note.txt';
const RAW = '\uFEFFun\r\ndeux\nfin\r\n';

/** Restores `draft` (left by an earlier session) in a fresh notepad; what the notepad shows then, and what is stored. */
async function restore(draft) {
  const { notepad, offers, drafts, notices, reads } = restoring();
  await drafts.store.write(draft, draft.kind === 'text' ? { put: [{ number: 0, text: 'texte sans fichier' }] } : {});
  await offers.restore(draft, []);
  const stored = (await drafts.store.list()).drafts;
  return { model: notepad.model, notices, stored, drafts, reads };
}

describe('restoring a draft', () => {
  test('of edits, on the same file: the file with the edits in, format included, kept under the draft id of this tab', async () => {
    disk.set(FILE, { text: RAW, stamp: stampOf(RAW) });
    const draft = draftOfEdits(FILE, (editor) => {
      editor.dispatch({ changes: { from: 2, insert: ' et demi\nencore' } });
      editor.dispatch({ effects: setFileFormat.of({ ...editor.state.field(fileFormatField), bom: false }) });
    });
    const { model, notices, stored, reads } = await restore(draft);
    assert.deepEqual(reads, ['UTF-8'], 'read again in the encoding it was read in');
    assert.deepEqual([model.path, model.modified], [FILE, true]);
    assert.equal(model.fileText(), 'un et demi\r\nencore\r\ndeux\nfin\r\n');
    assert.deepEqual(notices, []);
    assert.deepEqual(
      stored.map((each) => [each.id, each.kind]),
      [['me', 'edits']],
    );
    assert.deepEqual(
      kept,
      [{ path: FILE, content: model.fileText(), encoding: 'UTF-8' }],
      'the restored text among the versions',
    );
  });

  test('of edits, on a file that changed or went: the edits listed in a new document, the user told, nothing lost', async () => {
    const cases = [
      { name: 'changed on disk', disk: (text) => ({ text: `${text}ajout\n`, stamp: stampOf(`${text}ajout\n`, 2) }) },
      { name: 'same stamp, other text', disk: (text) => ({ text: `${text}!`, stamp: stampOf(text) }) },
      { name: 'gone', disk: () => null },
    ];
    for (const { name, disk: after } of cases) {
      disk.set(FILE, { text: RAW, stamp: stampOf(RAW) });
      const draft = draftOfEdits(FILE, (editor) => editor.dispatch({ changes: { from: 7, insert: 'tapé avant' } }));
      const now = after(RAW);
      if (now) disk.set(FILE, now);
      else disk.delete(FILE);

      const { model, notices, stored, drafts } = await restore(draft);
      assert.deepEqual([model.name, model.path, model.modified], ['Modifications de note.txt', null, true], name);
      assert.match(model.state.doc.toString(), /Ligne 2, colonne 5, ajouté\u00a0:\ntapé avant\n/, name);
      assert.match(notices[0], /«\u00a0note.txt\u00a0» a changé depuis le brouillon/, name);
      assert.deepEqual(
        stored.map((each) => [each.id, each.kind]),
        [['me', 'text']],
        name,
      );
      assert.equal(await drafts.textOf(stored[0]), model.state.doc.toString(), name);
    }
  });

  test('that this tab cannot store keeps the old record', async () => {
    const { notepad, offers, drafts } = restoring();
    const draft = {
      id: 'earlier',
      kind: 'text',
      name: 'a.txt',
      path: null,
      format: {},
      chunks: [0],
      length: 18,
      updatedAt: 5,
    };
    await drafts.store.write(draft, { put: [{ number: 0, text: 'texte sans fichier' }] });
    drafts.onError = () => {};
    const write = drafts.store.write.bind(drafts.store);
    drafts.store.write = async (record, chunks) => {
      if (record.id === 'me') throw new Error('disque plein');
      return write(record, chunks);
    };
    await offers.restore(draft, []);
    assert.equal(notepad.model.state.doc.toString(), 'texte sans fichier');
    assert.deepEqual(
      (await drafts.store.list()).drafts.map((each) => each.id),
      ['earlier'],
    );
  });

  test('of text: the text under its name, counted as unsaved', async () => {
    const draft = {
      id: 'earlier',
      kind: 'text',
      name: 'déposé.txt',
      path: null,
      format: { bom: false, style: 'LF', separators: null, fill: 0 },
      chunks: [0],
      length: 18,
      updatedAt: 5,
    };
    const { model, stored } = await restore(draft);
    assert.equal(model.state.doc.toString(), 'texte sans fichier');
    assert.deepEqual([model.name, model.modified, model.format.encoding], ['déposé.txt', true, 'UTF-8']);
    assert.deepEqual(
      stored.map((each) => each.id),
      ['me'],
    );
  });
});
