import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SearchQuery } from '@codemirror/search';
import { EditorState } from '@codemirror/state';
import { SearchHistory, regExpProblem } from '../src/editor/search-panel.js';
import { TAB_MATCH_LIMIT, matchLabel, matchesInTabs } from '../src/tabs/search-tabs.js';

test('a regular expression that does not compile says why, in French', () => {
  const cases = [
    ['(ab', 'une parenthèse ouvrante n’est pas fermée'],
    ['ab)', 'une parenthèse fermante n’a pas été ouverte'],
    ['[ab', 'un crochet ouvrant n’est pas fermé'],
    ['*a', 'un signe de répétition ne suit rien à répéter'],
    ['a\\', 'elle finit par une barre oblique inverse seule'],
    ['a{3,1}', 'les nombres entre accolades sont dans le désordre'],
    ['[z-a]', 'un intervalle entre crochets va à rebours'],
    ['\\p{Nimporte}', 'une séquence avec \\ est inconnue'],
    ['(?<n>a)(?<n>b)', 'un groupe est mal écrit'],
    ['a(b)c', null],
    ['\\d{4}-\\d\\d', null],
  ];
  for (const [source, expected] of cases) assert.equal(regExpProblem(source), expected, source);
});

test('the search history steps back and forth from the text being typed, each search once', () => {
  const history = new SearchHistory(3);
  for (const text of ['un', 'deux', '', 'un', 'trois', 'quatre']) history.remember(text);
  assert.deepEqual(history.entries, ['un', 'trois', 'quatre']);
  const walk = [];
  let position = history.entries.length;
  for (const step of [-1, -1, -1, -1, 1, 1, 1, 1]) {
    const next = history.step(position, step);
    walk.push(next && next.text);
    if (next) position = next.position;
  }
  // Null past the oldest one and past the text typed (itself null: the caller keeps it).
  assert.deepEqual(walk, ['quatre', 'trois', 'un', null, 'trois', 'quatre', null, null]);
});

test('every tab’s matches are listed in the tabs’ order, one set with what the panel finds', () => {
  const entries = [
    { tab: 1, name: 'a.txt', state: EditorState.create({ doc: 'Le lè\nrien\nencore le' }) },
    { tab: 2, name: 'vide.txt', state: EditorState.create({ doc: '' }) },
    { tab: 3, name: 'b.txt', state: EditorState.create({ doc: `${'x'.repeat(100)} le fin` }) },
  ];
  const { matches, more } = matchesInTabs(entries, new SearchQuery({ search: 'le' }));
  assert.equal(more, false);
  assert.deepEqual(
    matches.map(({ tab, from, line }) => [tab, from, line]),
    [
      [1, 0, 1],
      [1, 18, 3],
      [3, 101, 1],
    ],
  );
  assert.equal(matchLabel(matches[1]), 'a.txt, ligne 3, colonne 8\u00a0: encore le');
  // A long line shows the part around the match.
  assert.match(matchLabel(matches[2]), /^b\.txt, ligne 1, colonne 102\u00a0: …x+ le fin$/);
  // Empty matches are not listed; the list stops at its limit and says so.
  assert.equal(matchesInTabs(entries, new SearchQuery({ search: '^', regexp: true })).matches.length, 0);
  const many = [{ tab: 1, name: 'n.txt', state: EditorState.create({ doc: 'a'.repeat(TAB_MATCH_LIMIT + 5) }) }];
  const capped = matchesInTabs(many, new SearchQuery({ search: 'a' }));
  assert.deepEqual([capped.matches.length, capped.more], [TAB_MATCH_LIMIT, true]);
});
