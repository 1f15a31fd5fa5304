import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection, EditorState, Text } from '@codemirror/state';
import { LiveCount, PIECE, TextCounts, countLabel, countText, runCount } from '../src/editor/word-count.js';
import { DocumentView } from '../src/document/document-view.js';

const NNBSP = '\u202f';
const NBSP = '\u00a0';

/** The whole count of `ranges` of `doc`, however many slices it takes. */
function countAll(counts, doc, ranges = [{ from: 0, to: doc.length }]) {
  return runCount(counts.count(doc, ranges), Infinity, () => 0);
}

/** Whether the count of `doc` is done within one slice: it never gives way, so it counted less than a piece. */
function doneAtOnce(counts, doc) {
  return runCount(counts.count(doc, [{ from: 0, to: doc.length }]), 0, () => 1) !== null;
}

function bigDocument(lines) {
  return Text.of(
    Array.from(
      { length: lines },
      (_, index) => `${index} Le ${index} juin, l’été arrive : « porte-monnaie » et 1${NNBSP}234 €.`,
    ),
  );
}

describe('word count', () => {
  test('words are what lies between spaces with a letter or digit in it, ideographs one each; characters as the eye sees them', () => {
    const cases = [
      ['', 0, 0],
      ['l’été', 1, 5],
      ["aujourd'hui c’est-à-dire", 2, 24],
      ['porte-monnaie e-mail', 2, 20],
      // No-break spaces of French typography hold a word to its sign, and digits together.
      [`Bonjour${NNBSP}! «${NBSP}oui${NBSP}» 1${NNBSP}234,56 €`, 3, 28],
      ['3,14 12:30 2027-01-03 www.exemple.fr', 4, 36],
      ['— ! … « » - 42', 1, 14],
      ['deux\nlignes\n\n', 2, 10],
      ['\tretrait  doubles   espaces', 3, 27],
      ['Ελληνικά кириллица العربية עברית', 4, 32],
      ['東京は大きい', 6, 6],
      ['漢字abc カタカナ', 7, 10],
      ['किताब', 1, 3],
      // A letter and its accent written apart, a flag, a family and a thumb with its colour: one each.
      ['e\u0301te\u0301 🇫🇷 👨‍👩‍👧 👍🏽', 1, 9],
      ['한국어 텍스트', 2, 7],
    ];
    for (const [text, words, characters] of cases)
      assert.deepEqual(countText(text), { words, characters }, JSON.stringify(text));
  });

  test('the label groups digits the French way and says « mot » for none or one', () => {
    const cases = [
      [{ words: 1234, characters: 7890 }, `1${NNBSP}234 mots, 7${NNBSP}890 caractères`],
      [{ words: 0, characters: 0 }, '0 mot, 0 caractère'],
      [{ words: 1, characters: 2 }, '1 mot, 2 caractères'],
      [{ words: 12_345_678, characters: 1 }, `12${NNBSP}345${NNBSP}678 mots, 1 caractère`],
      [null, 'Comptage des mots…'],
    ];
    for (const [counts, label] of cases) assert.equal(countLabel(counts), label);
  });

  test('a long text is counted in slices, and a line longer than a slice is cut between words', () => {
    const long = Array.from({ length: PIECE / 2 }, (_, index) => `m${index % 10}`).join(' ');
    for (const doc of [bigDocument(20_000), Text.of([long, long])]) {
      const whole = countText(doc.toString());
      const steps = new TextCounts().count(doc, [{ from: 0, to: doc.length }]);
      let slices = 1;
      let counts;
      while ((counts = runCount(steps, 0, () => 1)) === null) slices++;
      assert.ok(slices > 2, `${slices} slices`);
      assert.deepEqual(counts, whole);
    }
  });

  test('after an edit only what it touched is counted again, and the count is that of the new text', () => {
    const counts = new TextCounts();
    let doc = bigDocument(100_000);
    countAll(counts, doc);
    const edits = [
      { name: 'a word typed', change: { from: 1000, insert: 'nouveau ' } },
      { name: 'a word split in two', change: { from: 5, insert: ' ' } },
      { name: 'lines joined', change: { from: doc.line(50).to, to: doc.line(51).from } },
      { name: 'a line break typed', change: { from: doc.line(70_000).from + 3, insert: '\n' } },
      { name: 'many lines deleted', change: { from: doc.line(10_000).from, to: doc.line(60_000).to } },
      { name: 'text pasted', change: { from: 0, insert: 'l’été\nporte-monnaie\n東京\n'.repeat(50) } },
    ];
    for (const { name, change } of edits) {
      doc = doc.replace(change.from, change.to ?? change.from, Text.of((change.insert ?? '').split('\n')));
      assert.ok(doneAtOnce(counts, doc), name);
      assert.deepEqual(countAll(counts, doc), countText(doc.toString()), name);
    }
  });

  test('the selection is counted over its ranges only, a word cut by its edge counted once', () => {
    const doc = bigDocument(3000);
    const counts = new TextCounts();
    const from = doc.line(10).from + 4;
    const ranges = [
      { from, to: from + 11 },
      { from: doc.line(100).from, to: doc.line(2000).to - 7 },
      { from: doc.length - 3, to: doc.length },
    ];
    const expected = ranges
      .map(({ from: start, to }) => countText(doc.sliceString(start, to)))
      .reduce((a, b) => ({ words: a.words + b.words, characters: a.characters + b.characters }));
    assert.deepEqual(countAll(counts, doc, ranges), expected);
  });
});

describe('the count in the status bar', () => {
  function liveCount() {
    const queue = [];
    const shown = [];
    // Each look at the clock finds a millisecond gone.
    let time = 0;
    const count = new LiveCount({
      show: (counts, scope) => shown.push([counts, scope]),
      later: (run) => queue.push(run),
      now: () => time++,
    });
    const idle = () => {
      while (queue.length > 0) queue.shift()();
    };
    return { count, shown, queue, idle };
  }

  test('follows the keys in one count when the page is next idle, of the selection when there is one', () => {
    const { count, shown, queue, idle } = liveCount();
    let state = EditorState.create({ doc: 'un deux', extensions: EditorState.allowMultipleSelections.of(true) });
    count.follow(state);
    for (const insert of [' t', 'r', 'o', 'is']) {
      state = state.update({ changes: { from: state.doc.length, insert } }).state;
      count.follow(state);
    }
    assert.equal(queue.length, 1);
    idle();
    assert.deepEqual(shown, [[{ words: 3, characters: 13 }, 'document']]);

    state = state.update({
      selection: EditorSelection.create([EditorSelection.range(0, 2), EditorSelection.range(3, 5)]),
    }).state;
    count.follow(state);
    idle();
    assert.deepEqual(shown.at(-1), [{ words: 2, characters: 4 }, 'selection']);
    // The caret moved without a selection: the document's count again, not counted twice.
    state = state.update({ selection: EditorSelection.cursor(1) }).state;
    count.follow(state);
    idle();
    state = state.update({ selection: EditorSelection.cursor(2) }).state;
    count.follow(state);
    idle();
    assert.deepEqual(shown.slice(1), [
      [{ words: 2, characters: 4 }, 'selection'],
      [{ words: 3, characters: 13 }, 'document'],
    ]);
    // All of it selected: the same numbers, told as the selection's.
    count.follow(state.update({ selection: EditorSelection.single(0, state.doc.length) }).state);
    idle();
    assert.deepEqual(shown.at(-1), [{ words: 3, characters: 13 }, 'selection']);
  });

  test('a big text met for the first time says it is being counted, then shows its count', () => {
    const { count, shown, idle } = liveCount();
    const state = EditorState.create({ doc: bigDocument(20_000) });
    count.follow(state);
    idle();
    assert.deepEqual(shown[0], [null, 'document']);
    assert.deepEqual(shown.at(-1), [countText(state.doc.toString()), 'document']);
    assert.equal(shown.length, 2);
  });

  test('the caret’s place and the count are written once the frame of the keys is painted, once for all the keys of that frame', () => {
    const painted = [];
    const written = [];
    const statusBar = {
      showSelection: (state) => written.push(['place', state.selection.main.head]),
      showCount: (counts) => written.push(['count', counts.characters]),
    };
    // The count's first slice runs when the view asks for it, as the page wires it.
    const count = new LiveCount({
      show: (counts, scope) => statusBar.showCount(counts, scope),
      later: (run, going) => (going ? painted.push(run) : run()),
    });
    const view = new DocumentView({ nameLabel: null, statusBar, count, later: (run) => painted.push(run) });
    let state = EditorState.create({ doc: 'un' });
    for (const insert of [' d', 'e', 'ux']) {
      state = state.update({
        changes: { from: state.doc.length, insert },
        selection: { anchor: state.doc.length + insert.length },
      }).state;
      view.showSelection(state);
    }
    assert.deepEqual(written, [], 'nothing in the frame of the keys');
    assert.equal(painted.length, 1);
    painted.shift()();
    assert.deepEqual(written, [
      ['place', 7],
      ['count', 7],
    ]);
    state = state.update({ selection: { anchor: 1 } }).state;
    view.showSelection(state);
    painted.shift()();
    assert.deepEqual(written.at(-1), ['place', 1], 'the count shown stays, its text the same');
  });

  test('a place still due is not written over the line of a huge file’s tab shown meanwhile', () => {
    const painted = [];
    const written = [];
    const statusBar = {
      showSelection: (state) => written.push(['place', state.selection.main.head]),
      showHuge: (status) => written.push(['huge', status?.position ?? null]),
      showReadOnly: () => {},
    };
    const nameLabel = { classList: { toggle: () => {} } };
    const view = new DocumentView({ nameLabel, statusBar, later: (run) => painted.push(run) });
    view.showSelection(EditorState.create({ doc: 'un deux', selection: { anchor: 3 } }));
    const page = globalThis.document;
    globalThis.document = { title: '' };
    try {
      view.showDocument({ name: 'journal.log', modified: false }, 'text', { status: { position: 'Ligne 1 sur 10' } });
    } finally {
      globalThis.document = page;
    }
    painted.forEach((run) => run());
    assert.deepEqual(written, [['huge', 'Ligne 1 sur 10']]);
  });
});
