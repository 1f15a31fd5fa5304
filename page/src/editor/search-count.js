// Counting the matches of the search panel's query over the whole document, and showing
// "3 sur 1 204" in the panel. CodeMirror's search cursor walks the text character by
// character (a count over a 50 MB log takes seconds); here the engine's regular expressions
// run over the lines, a few blocks of them at a time between which the page handles input.
import { SearchQuery, getSearchQuery, searchPanelOpen, setSearchQuery } from '@codemirror/search';
import { EditorState, Text } from '@codemirror/state';
import { EditorView, ViewPlugin } from '@codemirror/view';
import { frenchNumber } from '../french-numbers.js';

// Characters that make up words, for "Mot entier" (letters and digits of every script).
const WORD_CHARACTER = /[\p{L}\p{N}_]/u;
// Patterns that can match across a line end: CodeMirror scans those over the joined text.
const MULTILINE = /\\[sWDnr]|\n|\r|\[\^/;
// Text scanned between two looks at the clock.
const BLOCK = 1 << 16;
// A scan of at most this long keeps the page responsive before it yields.
const SLICE_MS = 12;

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// CodeMirror compares plain queries with the text in compatibility decomposition (NFKD): its
// cursor finds "e" at the start of "é", but its replace commands leave such a match alone. The
// search panel's queries keep only the matches made of whole characters (`preciseQuery`), so
// that the count, the highlights, the stepping and both replace commands act on one set. The
// count finds the same matches with character classes: each character of the query stands for
// every character that decomposes to the same ("2" for "²", "e" for "ｅ", never for "é"), and
// the queries' test keeps to that, one character of the text for one of the query ("fi" does
// not find "ﬁ").
//
// The characters that decompose (about 15,000, most of them Hangul syllables), each with its
// decomposition, listed once on first use; a query's classes are picked from the list.
let decomposables = null;
const foldedLists = new Map();

function decompositionsFolded(caseSensitive) {
  if (foldedLists.has(caseSensitive)) return foldedLists.get(caseSensitive);
  if (decomposables === null) {
    decomposables = [];
    for (let code = 0xa0; code < 0x10000; code++) {
      if (code >= 0xd800 && code < 0xe000) continue;
      const character = String.fromCharCode(code);
      const decomposed = character.normalize('NFKD');
      if (decomposed !== character) decomposables.push([character, decomposed]);
    }
  }
  const list = caseSensitive
    ? decomposables
    : decomposables.map(([character, decomposed]) => [character, decomposed.toLowerCase()]);
  foldedLists.set(caseSensitive, list);
  return list;
}

function characterClass(character, caseSensitive) {
  const key = character.normalize('NFKD');
  const folded = caseSensitive ? key : key.toLowerCase();
  // A character that does not decompose may be another's whole decomposition ("ᄀ" for "ㄱ").
  const alternatives = new Set([character, ...(key.length === 1 ? [key] : [])]);
  for (const [other, decomposed] of decompositionsFolded(caseSensitive)) {
    if (decomposed === folded) alternatives.add(other);
  }
  if (alternatives.size === 1) return escapeRegExp(character);
  return `[${[...alternatives].map((alternative) => alternative.replace(/[\]\\^-]/g, '\\$&')).join('')}]`;
}

/** A plain query as a pattern that matches where CodeMirror's cursor finds whole characters. */
function plainPattern(text, caseSensitive) {
  return [...text.normalize('NFC')].map((character) => characterClass(character, caseSensitive)).join('');
}

// One test per plain query text and case, so that the same query compares equal to itself.
const preciseTests = new Map();

function preciseTest(unquoted, caseSensitive) {
  const key = `${caseSensitive ? 1 : 0}${unquoted}`;
  let test = preciseTests.get(key);
  if (!test) {
    const fold = (text) => (caseSensitive ? text : text.toLowerCase()).normalize('NFKD');
    const wanted = fold(unquoted);
    // One character of the text for each of the query, as the count's classes have it.
    const length = [...unquoted.normalize('NFC')].length;
    test = (match) => [...match].length === length && fold(match) === wanted;
    if (preciseTests.size >= 64) preciseTests.delete(preciseTests.keys().next().value);
    preciseTests.set(key, test);
  }
  return test;
}

/** `query` keeping only the matches made of whole characters; regular expressions always are. */
export function preciseQuery(query) {
  if (query.regexp || query.test || !query.valid) return query;
  const { search, caseSensitive, literal, replace, wholeWord } = query;
  return new SearchQuery({
    search,
    caseSensitive,
    literal,
    replace,
    wholeWord,
    regexp: false,
    test: preciseTest(query.unquoted, caseSensitive),
  });
}

/**
 * The search panel's queries made precise, whichever way they are set (typed, or taken from the
 * selection by Ctrl+F).
 */
export const preciseSearch = EditorState.transactionFilter.of((transaction) => {
  const made = [];
  for (const effect of transaction.effects) {
    if (!effect.is(setSearchQuery)) continue;
    const precise = preciseQuery(effect.value);
    if (precise !== effect.value) made.push(setSearchQuery.of(precise));
  }
  return made.length ? [transaction, { effects: made }] : transaction;
});

/**
 * The length of every match of a plain query without characters beyond the Basic Multilingual
 * Plane: each of its characters stands for one character of the text (one UTF-16 unit); null
 * for other queries.
 */
function plainLength(spec) {
  if (spec.regexp) return null;
  const text = spec.unquoted.normalize('NFC');
  return /[\ud800-\udfff]/.test(text) ? null : text.length;
}

/**
 * A global regular expression finding the query's matches within lines, or null when the query
 * is invalid or may span lines (those are counted with CodeMirror's own cursor).
 */
export function linePattern(spec) {
  if (!spec.valid) return null;
  const source = spec.regexp ? spec.search : plainPattern(spec.unquoted, spec.caseSensitive);
  if (spec.regexp ? MULTILINE.test(source) : spec.unquoted.includes('\n')) return null;
  try {
    return new RegExp(source, `gmu${spec.caseSensitive ? '' : 'i'}`);
  } catch {
    return null;
  }
}

function isWholeWord(text, from, to) {
  const before = from > 0 ? text[from - 1] : '';
  const after = to < text.length ? text[to] : '';
  return (
    !(before && WORD_CHARACTER.test(before) && WORD_CHARACTER.test(text[from] ?? '')) &&
    !(after && WORD_CHARACTER.test(after) && WORD_CHARACTER.test(text[to - 1] ?? ''))
  );
}

/**
 * The start positions of every match of `spec` (a SearchQuery) in `doc` (a Text), in order, as a
 * generator that yields after each block of text so that a caller can pause. Empty matches of a
 * regular expression are not counted (CodeMirror skips them too).
 */
export function* matchStarts(doc, spec) {
  const pattern = linePattern(spec);
  const starts = [];
  if (pattern === null) {
    const cursor = spec.getCursor(doc);
    for (let step = 0; !cursor.next().done; step++) {
      if (cursor.value.to > cursor.value.from && cursor.value.precise !== false) starts.push(cursor.value.from);
      if (step % 4096 === 4095) yield starts;
    }
    return starts;
  }
  yield* lineMatches(doc, spec, pattern, (from) => starts.push(from));
  return starts;
}

/**
 * Runs `pattern` over `doc` line by line, calling `found(from, to)`; yields after each block of
 * lines. The lines are CodeMirror's own strings: joining them into bigger texts first costs more
 * than the search itself (the page's engine copies and collects every joined string).
 */
function* lineMatches(doc, spec, pattern, found) {
  const length = plainLength(spec);
  let from = 0;
  let scanned = 0;
  for (const line of doc.iterLines()) {
    pattern.lastIndex = 0;
    if (length === null) {
      for (let match; (match = pattern.exec(line)) !== null;) {
        const end = match.index + match[0].length;
        if (end === match.index) {
          pattern.lastIndex++;
          continue;
        }
        if (!spec.wholeWord || isWholeWord(line, match.index, end)) found(from + match.index, from + end);
      }
    } else {
      // Matches of one length: testing finds them without building a match object each.
      while (pattern.test(line)) {
        const end = pattern.lastIndex;
        if (!spec.wholeWord || isWholeWord(line, end - length, end)) found(from + end - length, from + end);
      }
    }
    from += line.length + 1;
    scanned += line.length + 1;
    if (scanned >= BLOCK) {
      scanned = 0;
      yield;
    }
  }
}

/**
 * The changes that replace every match of a plain query at once (one transaction, so one undo
 * step), or null when the query needs CodeMirror's own replacing (regular expressions with
 * their groups, queries across lines).
 */
export function replaceAllChanges(doc, spec) {
  if (spec.regexp) return null;
  const pattern = linePattern(spec);
  if (pattern === null) return null;
  // One text for every change: CodeMirror would otherwise split a string into lines for each.
  const insert = Text.of(spec.unquote(spec.replace).split(/\r\n?|\n/));
  const changes = [];
  const scan = lineMatches(doc, spec, pattern, (from, to) => changes.push({ from, to, insert }));
  while (!scan.next().done);
  return changes;
}

/**
 * The document that `changes` (from `replaceAllChanges`: each within one line, all inserting
 * the same text) make of `doc`, built in one go from its lines; null if a change crosses a line.
 */
function replacedDoc(doc, changes) {
  const insert = changes[0].insert.toJSON();
  const lines = [];
  let next = 0;
  let lineStart = 0;
  for (const text of doc.iterLines()) {
    const lineEnd = lineStart + text.length;
    if (next < changes.length && changes[next].from <= lineEnd) {
      let piece = '';
      let at = 0;
      for (; next < changes.length && changes[next].from <= lineEnd; next++) {
        const { from, to } = changes[next];
        if (to > lineEnd) return null;
        piece += text.slice(at, from - lineStart) + insert[0];
        if (insert.length > 1) {
          lines.push(piece, ...insert.slice(1, -1));
          piece = insert[insert.length - 1];
        }
        at = to - lineStart;
      }
      lines.push(piece + text.slice(at));
    } else {
      lines.push(text);
    }
    lineStart = lineEnd + 1;
  }
  return Text.of(lines);
}

/** The one transaction that makes `changes` (from `replaceAllChanges`, at least one). */
export function replaceAllTransaction(state, changes) {
  const transaction = state.update({
    changes,
    effects: EditorView.announce.of(`${state.phrase('replaced $ matches', changes.length)}.`),
    userEvent: 'input.replace.all',
  });
  // CodeMirror makes the new document when it is first asked for, applying the changes to the
  // old tree one by one: for 100,000 changes in a 50 MB log loaded part after part (a lopsided
  // tree), the new state took 0.9–3.9 s in the page's engine, against 0.4–1 s with the text
  // built again from its lines. This sets the transaction's new document (a private field,
  // still empty unless an extension asked for it already) to the one built here: the same text,
  // checked by its length; the tests check that the field is still there.
  if (transaction._doc === null) {
    const built = replacedDoc(state.doc, changes);
    if (built?.length === transaction.changes.newLength) transaction._doc = built;
  }
  return transaction;
}

/** All match starts at once (tests and small documents). */
export function allMatchStarts(doc, spec) {
  const scan = matchStarts(doc, spec);
  for (let step = scan.next(); ; step = scan.next()) if (step.done) return step.value;
}

/** The number of the match at `from` (1-based), or 0 when no match starts there. */
export function matchNumber(starts, from) {
  let low = 0;
  let high = starts.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (starts[middle] < from) low = middle + 1;
    else high = middle;
  }
  return starts[low] === from ? low + 1 : 0;
}

const number = frenchNumber;

/** The panel's text: "3 sur 1 204", "1 204 occurrences", "Aucune occurrence". */
export function countText(current, total) {
  if (total === 0) return 'Aucune occurrence';
  if (current > 0) return `${number(current)} sur ${number(total)}`;
  return total === 1 ? '1 occurrence' : `${number(total)} occurrences`;
}

/**
 * "Tout remplacer" for plain queries, found like the count: CodeMirror's own command walks the
 * text with its cursor first (seconds in a big log). Answers false to leave it to CodeMirror.
 */
function replaceAllQuickly(view) {
  if (view.state.readOnly) return false;
  const changes = replaceAllChanges(view.state.doc, getSearchQuery(view.state));
  if (changes === null) return false;
  if (changes.length > 0) view.dispatch(replaceAllTransaction(view.state, changes));
  return true;
}

/**
 * Shows, in the open search panel, which match is selected and how many there are, and replaces
 * all matches of a plain query at once.
 */
export const searchCount = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.view = view;
      this.onClick = (event) => {
        if (!event.target.closest?.('.cm-search button[name=replaceAll]')) return;
        if (!replaceAllQuickly(view)) return;
        event.preventDefault();
        event.stopPropagation();
      };
      view.dom.addEventListener('click', this.onClick, true);
      this.label = null;
      this.starts = null;
      this.scan = null;
      // The next slice comes by message: a timeout of 0 waits at least 4 ms once timeouts nest.
      this.slices = new MessageChannel();
      this.slices.port1.onmessage = () => {
        this.pending = false;
        this.step();
      };
      this.pending = false;
      this.refresh(true);
    }

    update(update) {
      const queryChanged = !getSearchQuery(update.state).eq(getSearchQuery(update.startState));
      const opened = searchPanelOpen(update.state) !== searchPanelOpen(update.startState);
      if (update.docChanged || queryChanged || opened) this.refresh(true);
      else if (update.selectionSet) this.show();
    }

    refresh(recount) {
      if (recount) {
        this.starts = null;
        this.scan = null;
      }
      const state = this.view.state;
      if (!searchPanelOpen(state)) return;
      const spec = getSearchQuery(state);
      if (!spec.valid) {
        this.write('');
        // The panel has just opened, or its field was emptied: a query typed next is counted
        // sooner with the decompositions listed (about 70 ms, once a session).
        setTimeout(() => decompositionsFolded(spec.caseSensitive), 0);
        return;
      }
      if (this.starts === null && this.scan === null) this.scan = matchStarts(state.doc, spec);
      this.nextSlice();
    }

    nextSlice() {
      if (this.pending) return;
      this.pending = true;
      this.slices.port2.postMessage(null);
    }

    step() {
      if (this.scan === null) return this.show();
      const until = performance.now() + SLICE_MS;
      for (;;) {
        const next = this.scan.next();
        if (next.done) {
          this.starts = next.value;
          this.scan = null;
          return this.show();
        }
        if (performance.now() >= until) break;
      }
      this.write('…');
      this.nextSlice();
    }

    show() {
      if (this.starts === null) return;
      const main = this.view.state.selection.main;
      const current = main.empty ? 0 : matchNumber(this.starts, main.from);
      this.write(countText(current, this.starts.length));
    }

    write(text) {
      const panel = this.view.dom.querySelector('.cm-search');
      if (!panel) return;
      if (!this.label || !panel.contains(this.label)) {
        this.label = document.createElement('span');
        this.label.className = 'cm-search-count';
        const field = panel.querySelector('[main-field]');
        field.after(this.label);
      }
      if (this.label.textContent === text) return;
      this.label.textContent = text;
      // Said once counted, through the editor's live region; not from inside an update.
      if (text === '' || text === '…') return;
      queueMicrotask(() => panel.isConnected && this.view.dispatch({ effects: EditorView.announce.of(text) }));
    }

    destroy() {
      this.view.dom.removeEventListener('click', this.onClick, true);
      this.slices.port1.close();
      this.label?.remove();
    }
  },
);
