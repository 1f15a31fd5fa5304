import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState } from '@codemirror/state';
import { WhatChanged } from '../src/files/what-changed.js';
import { FileLoader } from '../src/files/file-loader.js';

// The program's stream commands over files on disk, read in parts of `part` characters (never inside a CR LF).
function diskOf(files, part = 4) {
  const reads = [];
  const streams = new Map();
  const invoke = async (name, args) => {
    if (name === 'open_text_stream') {
      reads.push(args);
      if (!(args.path in files))
        throw `Lecture impossible de ${args.path}\u00a0: No such file or directory (os error 2)`;
      const text = files[args.path];
      streams.set('s1', { text, at: part });
      return {
        stream: 's1',
        text: text.slice(0, part),
        loaded: part,
        size: text.length,
        done: text.length <= part,
        encoding: args.encoding,
      };
    }
    if (name === 'read_text_stream') {
      const stream = streams.get(args.stream);
      const text = stream.text.slice(stream.at, stream.at + part);
      stream.at += part;
      return { text, loaded: stream.at, size: stream.text.length, done: stream.at >= stream.text.length };
    }
    throw `Command ${name} not found`;
  };
  return { invoke, reads };
}

function pageWith(text, { path = '/notes/a.txt', files = {} } = {}) {
  const told = [];
  const shown = [];
  const disk = diskOf(files);
  const notepad = {
    editor: {},
    model: { path, name: 'a.txt', format: { encoding: 'WINDOWS-1252' }, state: EditorState.create({ doc: text }) },
  };
  const loader = new FileLoader({
    notepad,
    statusBar: { showActivity() {} },
    invoke: disk.invoke,
    shown: async () => {},
  });
  const notices = { info: (text) => told.push(text), error: (text) => told.push(text) };
  const whatChanged = new WhatChanged({ notepad, loader, notices, show: async (diff) => shown.push(diff) });
  return { whatChanged, told, shown, reads: disk.reads };
}

describe('qu’ai-je modifié ?', () => {
  test('the text is compared with its file read whole from disk, in the document’s encoding', async () => {
    const page = pageWith('un\ndeux bis\ntrois', { files: { '/notes/a.txt': 'un\r\ndeux\r\ntrois' } });
    await page.whatChanged.showEdits();
    assert.deepEqual(page.reads, [{ path: '/notes/a.txt', encoding: 'WINDOWS-1252' }]);
    const [diff] = page.shown;
    assert.equal(diff.before.toString(), 'un\ndeux\ntrois', 'every part, its line breaks the editor’s');
    assert.equal(diff.after.toString(), 'un\ndeux bis\ntrois');
    assert.deepEqual(
      [diff.title, diff.beforeLabel, diff.afterLabel],
      ['Qu’ai-je modifié dans «\u00a0a.txt\u00a0»\u202f?', 'Fichier sur le disque', 'Votre texte'],
    );
    await page.whatChanged.showEdits({ changedOnDisk: true });
    assert.deepEqual([page.shown[1].beforeLabel, page.shown[1].afterLabel], ['Version du disque', 'Votre version']);
    assert.deepEqual(page.told, []);
  });

  test('no file, no change and a file that cannot be read are told, with no diff', async () => {
    const cases = [
      [
        'no file yet',
        { path: null },
        /^Ce document n’a pas encore de fichier\u00a0: tout son texte est à enregistrer\.$/,
      ],
      [
        'the same text',
        { files: { '/notes/a.txt': 'un\ndeux' } },
        /^Le texte est celui de «\u00a0a\.txt\u00a0» sur le disque\u00a0: rien n’est modifié\.$/,
      ],
      ['a file gone', { files: {} }, /a\.txt.*n’existe pas/],
    ];
    for (const [label, setting, expected] of cases) {
      const page = pageWith('un\ndeux', setting);
      await page.whatChanged.showEdits();
      assert.deepEqual(page.shown, [], label);
      assert.equal(page.told.length, 1, label);
      assert.match(page.told[0], expected, label);
    }
  });
});
