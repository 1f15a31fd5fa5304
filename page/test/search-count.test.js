import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState, Text } from '@codemirror/state';
import { history, undo, undoDepth } from '@codemirror/commands';
import {
  SearchQuery,
  getSearchQuery,
  highlightSelectionMatches,
  replaceNext,
  search,
  setSearchQuery,
} from '@codemirror/search';
import {
  allMatchStarts,
  countText,
  linePattern,
  matchNumber,
  preciseQuery,
  preciseSearch,
  replaceAllChanges,
  replaceAllTransaction,
} from '../src/editor/search-count.js';

const doc = Text.of([
  'Le journal: erreur, Erreur, ERREUR; erreurs.',
  'élève Élève élèves — naïve',
  '',
  'a.b a+b (x) [y] $z 3.14 aaa',
  'fin erreur ½ x² ﬁn ＥＲＲＥＵＲ',
  '한국어 각 가 ᄀ ㄱ 갂 ㈀ 까',
]);

// What CodeMirror's own cursor finds with the panel's query: the count must agree with what the
// panel highlights, steps through and replaces.
function cursorStarts(spec) {
  const starts = [];
  for (const cursor = preciseQuery(spec).getCursor(doc); !cursor.next().done;) {
    assert.notEqual(cursor.value.precise, false, spec.search);
    if (cursor.value.to > cursor.value.from) starts.push(cursor.value.from);
  }
  return starts;
}

test('the fast count finds what CodeMirror’s cursor finds, for every kind of query', () => {
  const cases = [
    { search: 'erreur' },
    { search: 'erreur', caseSensitive: true },
    { search: 'erreur', wholeWord: true },
    { search: 'élève' },
    { search: 'Élève', caseSensitive: true },
    { search: 'a.b' },
    { search: 'a+b (x) [y] $z' },
    { search: 'aa' },
    { search: 'err\\w+', regexp: true },
    { search: '^\\w+', regexp: true },
    { search: 'e?', regexp: true },
    { search: '3\\.14$', regexp: true },
    { search: 'erreur\\nfin', regexp: false },
    { search: 'erreurs?\\.\\s', regexp: true },
    { search: 'absent' },
    { search: 'e' },
    { search: 'E', caseSensitive: true },
    { search: 'lev' },
    { search: 'el' },
    { search: '1' },
    { search: '2' },
    { search: 'ÉLÈVE' },
    { search: '⁄' },
    { search: 'x2' },
    { search: 'ㄱ' },
    { search: '가' },
    { search: 'ᅡ' },
    { search: '국어' },
  ];
  for (const config of cases) {
    const spec = new SearchQuery(config);
    assert.deepEqual(allMatchStarts(doc, spec), cursorStarts(spec), JSON.stringify(config));
  }
});

test('queries that may span lines or do not compile leave the fast path', () => {
  const cases = [
    [{ search: 'a\\nb' }, null],
    [{ search: 'a\\sb', regexp: true }, null],
    [{ search: '[^a]', regexp: true }, null],
    [{ search: '(', regexp: true }, null],
    [{ search: '' }, null],
  ];
  for (const [config, expected] of cases)
    assert.equal(linePattern(new SearchQuery(config)), expected, JSON.stringify(config));
  assert.ok(linePattern(new SearchQuery({ search: 'a\\tb' })) instanceof RegExp);
});

test('the selected match’s number and the count read in French', () => {
  const starts = [3, 10, 42];
  const numbers = [
    [3, 1],
    [10, 2],
    [42, 3],
    [0, 0],
    [11, 0],
    [50, 0],
  ];
  for (const [from, expected] of numbers) assert.equal(matchNumber(starts, from), expected, String(from));
  const texts = [
    [3, 1204, `3 sur 1${'\u202f'}204`],
    [0, 1204, `1${'\u202f'}204 occurrences`],
    [0, 1, '1 occurrence'],
    [0, 0, 'Aucune occurrence'],
    [1, 1, '1 sur 1'],
  ];
  for (const [current, total, expected] of texts) assert.equal(countText(current, total), expected);
});

test('count, highlights, Remplacer and Tout remplacer act on one set of whole characters', () => {
  const text = 'lè le lé LE ﬁ fi';
  let state = EditorState.create({
    doc: text,
    extensions: [search(), preciseSearch, highlightSelectionMatches()],
  });
  const dispatch = (spec) => (state = state.update(spec).state);
  const cases = [
    // [query, where its matches start]
    ['le', [3, 9]],
    ['e', [4, 10]],
    ['è', [1]],
    ['lé', [6]],
    ['f', [14]],
    ['fi', [14]],
  ];
  for (const [query, starts] of cases) {
    dispatch({ effects: setSearchQuery.of(new SearchQuery({ search: query })) });
    const spec = getSearchQuery(state);
    assert.ok(spec.test, 'the panel’s query is made precise');
    const highlighted = [];
    for (const cursor = spec.getCursor(state); !cursor.next().done;) highlighted.push(cursor.value.from);
    assert.deepEqual(highlighted, starts, `highlighted ${query}`);
    assert.deepEqual(allMatchStarts(state.doc, spec), starts, `counted ${query}`);
    assert.deepEqual(
      replaceAllChanges(state.doc, spec).map(({ from }) => from),
      starts,
      `replaced ${query}`,
    );
  }
  // « Remplacer » on a selected match replaces it, and selects the next one.
  dispatch({
    effects: setSearchQuery.of(new SearchQuery({ search: 'le', replace: 'la' })),
    selection: { anchor: 3, head: 5 },
  });
  replaceNext({ state, dispatch });
  assert.equal(state.doc.toString(), 'lè la lé LE ﬁ fi');
  assert.deepEqual([state.selection.main.from, state.selection.main.to], [9, 11]);
  // The same query twice compares equal: the count is not started again for nothing.
  assert.ok(preciseQuery(new SearchQuery({ search: 'le' })).eq(preciseQuery(new SearchQuery({ search: 'le' }))));
});

test('replacing all matches of a plain query is one undo step and skips matches inside a character', () => {
  let state = EditorState.create({ doc, extensions: history() });
  const spec = new SearchQuery({ search: 'e', replace: '[\\t]' });
  const changes = replaceAllChanges(state.doc, spec);
  // CodeMirror replaces only the matches that cover whole characters: no "e" inside "é" or "½".
  const replacedByCodeMirror = [];
  for (const cursor = spec.getCursor(doc); !cursor.next().done;) {
    if (cursor.value.precise !== false) replacedByCodeMirror.push([cursor.value.from, cursor.value.to]);
  }
  assert.deepEqual(
    changes.map(({ from, to }) => [from, to]),
    replacedByCodeMirror,
  );
  assert.ok(changes.every(({ insert }) => insert.toString() === '[\t]'));
  state = replaceAllTransaction(state, changes).state;
  // The replacement's escapes are read as in CodeMirror's panel: "\\t" is a tab.
  assert.ok(!state.doc.toString().includes('erreur') && state.doc.toString().includes('élèv[\t]'));
  assert.equal(undoDepth(state), 1);
  undo({ state, dispatch: (transaction) => (state = transaction.state) });
  assert.equal(state.doc.toString(), doc.toString());
  assert.equal(replaceAllChanges(doc, new SearchQuery({ search: 'e(r)', regexp: true, replace: '$1' })), null);
});

test('the document a replace-all builds from the lines is the one CodeMirror would make', () => {
  // Matches at a line's start and end, several in a line, in the first and last lines, beside
  // empty lines; replacements of no text, of a line end, of several lines.
  const text = Text.of(['ab ab', '', 'b', 'xab', 'ba', '', 'ab']);
  const cases = [
    ['ab', 'Z'],
    ['ab', ''],
    ['b', '\\n'],
    ['a', '1\\n2\\n3'],
    ['ab', '\\n\\n'],
    ['x', 'y'],
  ];
  for (const [search, replace] of cases) {
    const state = EditorState.create({ doc: text });
    const changes = replaceAllChanges(state.doc, new SearchQuery({ search, replace }));
    const transaction = replaceAllTransaction(state, changes);
    // Set before anything asks for it: CodeMirror does not apply the changes itself.
    assert.notEqual(transaction._doc, null, `${search} → ${replace}`);
    assert.deepEqual(
      transaction.state.doc.toJSON(),
      state.update({ changes }).state.doc.toJSON(),
      `${search} → ${replace}`,
    );
  }
});
