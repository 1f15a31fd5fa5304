import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { history, undo } from '@codemirror/commands';
import { EditorState } from '@codemirror/state';
import { restoreTransaction, showVersions, versionDate, versionSize } from '../src/files/file-versions.js';

describe('versions précédentes', () => {
  test('dates and sizes read as the list shows them', () => {
    const now = new Date(2027, 0, 3, 20, 15).getTime();
    const cases = [
      ['today', new Date(2027, 0, 3, 14, 32), 'aujourd’hui 14:32'],
      ['just after midnight', new Date(2027, 0, 3, 0, 5), 'aujourd’hui 00:05'],
      ['yesterday', new Date(2027, 0, 2, 9, 5), 'hier 09:05'],
      ['earlier this year', new Date(2027, 0, 1, 8, 0), '1er janvier 08:00'],
      ['an earlier year', new Date(2026, 11, 3, 14, 32), '3 décembre 2026'],
    ];
    for (const [label, date, expected] of cases) assert.equal(versionDate(date.getTime(), now), expected, label);
    assert.deepEqual([1, 512, 1234, 3_400_000, 2e9].map(versionSize), [
      '1 octet',
      '512 octets',
      '1,2 ko',
      '3,4 Mo',
      '2 Go',
    ]);
  });

  test('« Restaurer » replaces the text as one edit that Ctrl+Z takes back', () => {
    let state = EditorState.create({ doc: 'un\ndeux\ntrois', extensions: [history()] });
    state = state.update({ changes: { from: 0, insert: 'tapé ' } }).state;
    state = state.update(restoreTransaction(state, '\uFEFFun\r\n2\r\ntrois')).state;
    assert.equal(state.doc.toString(), 'un\n2\ntrois', 'its own line breaks and mark become the editor’s');
    const view = { state, dispatch: (transaction) => (view.state = transaction.state) };
    undo(view);
    assert.equal(view.state.doc.toString(), 'tapé un\ndeux\ntrois', 'one step back: the text as it was');
  });

  test('a file without versions, or a version that cannot be read, is told and changes nothing', async () => {
    const told = [];
    const notices = { info: (text) => told.push(text), error: (text) => told.push(text) };
    let dispatched = 0;
    const notepad = {
      model: { path: '/notes/a.txt', name: 'a.txt', format: { encoding: 'UTF-8' } },
      editor: { focus() {}, view: { dispatch: () => dispatched++ } },
    };
    await showVersions({ notepad, notices, invoke: async () => [] });
    const invoke = async (name) => {
      if (name === 'list_versions') return [{ id: 'x', time: 0, size: 3 }];
      throw 'Historique inaccessible : le texte gardé est abîmé (décompression impossible)';
    };
    await showVersions({ notepad, notices, invoke, choose: async () => 'x' });
    await showVersions({ notepad: { ...notepad, model: { ...notepad.model, path: null } }, notices, invoke });
    assert.deepEqual(told, [
      'Aucune version précédente de a.txt : chaque enregistrement en gardera une.',
      'Historique inaccessible : le texte gardé est abîmé (décompression impossible)',
      'Ce document n’a pas encore de fichier : il n’a pas de versions précédentes.',
    ]);
    assert.equal(dispatched, 0);
  });
});
