import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { history, undo } from '@codemirror/commands';
import { EditorState, Text } from '@codemirror/state';
import {
  VersionTexts,
  chooseHistoryBudget,
  historyUsage,
  restoreTransaction,
  rowsOnScreen,
  showVersions,
  versionDate,
  versionSize,
} from '../src/files/file-versions.js';
import { countsLabel, diffCounts } from '../src/ui/diff-view.js';

const text = (string) => Text.of(string.split('\n'));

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

  test('the history’s size reads against its budget, and a budget chosen is set and told', async () => {
    assert.equal(historyUsage({ used: 207_400_000, budget: 300e6 }), 'Historique\u00a0: 207,4 Mo sur 300 Mo');
    assert.equal(historyUsage({ used: 0, budget: 5e9 }), 'Historique\u00a0: 0 Mo sur 5 Go');
    const calls = [];
    const told = [];
    const notices = { info: (line) => told.push(line), error: (line) => told.push(`error: ${line}`) };
    const invoke = async (name, args) => {
      calls.push([name, args]);
      return { used: 90e6, budget: name === 'set_history_budget' ? args.budget : 300e6 };
    };
    let offered = null;
    const choose = async (dialog) => {
      offered = dialog;
      return String(100e6);
    };
    await chooseHistoryBudget({ invoke, notices, choose });
    assert.deepEqual(
      offered.items.map(({ label }) => label),
      ['100 Mo', '300 Mo', '1 Go', '5 Go'],
    );
    assert.equal(offered.current, String(300e6), 'the budget in force is selected first');
    assert.deepEqual(calls, [
      ['history_size', undefined],
      ['set_history_budget', { budget: 100e6 }],
    ]);
    assert.deepEqual(told, ['Historique\u00a0: 90 Mo sur 100 Mo']);

    calls.length = 0;
    await chooseHistoryBudget({ invoke, notices, choose: async () => null });
    await chooseHistoryBudget({ invoke, notices, choose: async () => String(300e6) });
    assert.deepEqual(
      calls,
      [
        ['history_size', undefined],
        ['history_size', undefined],
      ],
      'cancelled or unchanged: nothing set',
    );
    await chooseHistoryBudget({
      invoke: async () => Promise.reject('Historique inaccessible : HOME introuvable'),
      notices,
      choose,
    });
    assert.equal(told.at(-1), 'error: Historique inaccessible : HOME introuvable');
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
      model: {
        path: '/notes/a.txt',
        name: 'a.txt',
        format: { encoding: 'UTF-8' },
        state: EditorState.create({ doc: 'texte' }),
      },
      editor: { focus() {}, view: { dispatch: () => dispatched++ } },
    };
    await showVersions({ notepad, notices, invoke: async () => [] });
    const invoke = async (name) => {
      if (name === 'list_versions') return [{ id: 'x', time: 0, size: 3 }];
      throw 'Historique inaccessible\u00a0: le texte gardé est abîmé (décompression impossible)';
    };
    await showVersions({ notepad, notices, invoke, choose: async () => 'x' });
    await showVersions({ notepad: { ...notepad, model: { ...notepad.model, path: null } }, notices, invoke });
    assert.deepEqual(told, [
      'Aucune version précédente de a.txt\u00a0: chaque enregistrement en gardera une.',
      'Historique inaccessible\u00a0: le texte gardé est abîmé (décompression impossible)',
      'Ce document n’a pas encore de fichier\u00a0: il n’a pas de versions précédentes.',
    ]);
    assert.equal(dispatched, 0);
  });

  test('each version is summed up by the lines it lacks and holds against the current text', () => {
    const current = 'un\ndeux\ntrois\nquatre';
    const cases = [
      ['the same text', current, 'identique'],
      ['one line changed', 'un\nDEUX\ntrois\nquatre', '+1 ligne, −1'],
      ['lines added since, at the end', 'un\ndeux', '+2 lignes, −0'],
      ['lines taken out since, at the start', 'zéro\nmoins un\nun\ndeux\ntrois\nquatre', '+0 ligne, −2'],
      ['an empty version', '', '+4 lignes, −1'],
      ['two places', 'un\n2\ntrois\nquatre\ncinq', '+1 ligne, −2'],
    ];
    for (const [label, version, expected] of cases)
      assert.equal(countsLabel(diffCounts(text(version), text(current))), expected, label);
  });

  test('a list of 1,000 versions reads only the rows on screen, one at a time, and the one chosen once', async () => {
    const reads = [];
    let reading = 0;
    const texts = new VersionTexts({
      current: text('a\nb'),
      read: async (id) => {
        reading += 1;
        assert.equal(reading, 1, 'one read at a time');
        await new Promise((resolve) => setTimeout(resolve, 1));
        reading -= 1;
        reads.push(id);
        if (id === 'v7') throw 'Historique inaccessible\u00a0: le texte gardé est abîmé';
        return `a\nb\n${id}`;
      },
    });
    const ids = Array.from({ length: 1000 }, (_, index) => `v${index}`);
    const told = new Map();
    const onScreen = rowsOnScreen({ count: 1000, scrollTop: 0, scrollHeight: 20000, clientHeight: 200 });
    assert.deepEqual(onScreen, { first: 0, last: 9 });
    const first = texts.summarize(ids.slice(onScreen.first, onScreen.last + 1), (id, counts) =>
      told.set(id, countsLabel(counts)),
    );
    // Scrolled on before the first rows are done: those not read yet give way to the new ones.
    await new Promise((resolve) => setTimeout(resolve, 3));
    const scrolled = rowsOnScreen({ count: 1000, scrollTop: 19800, scrollHeight: 20000, clientHeight: 200 });
    assert.deepEqual(scrolled, { first: 990, last: 999 });
    texts.summarize(ids.slice(scrolled.first, scrolled.last + 1), (id, counts) => told.set(id, countsLabel(counts)));
    await first;
    assert.ok(reads.length <= 13, `${reads.length} reads`);
    assert.deepEqual(reads.slice(-10), ids.slice(990));
    assert.equal(told.get('v999'), '+0 ligne, −1');
    // Rows already summed up are not read again; the chosen one is read once, whatever comes after.
    const before = reads.length;
    await texts.summarize(ids.slice(990), () => {});
    assert.equal(reads.length, before);
    const chosen = await texts.text('v5');
    assert.equal(await texts.text('v5'), chosen);
    assert.equal(reads.length, before + 1);
    await assert.rejects(texts.text('v7'), /abîmé/);
  });
});
