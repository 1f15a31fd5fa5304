// The words and characters of the text, or of the selection, for the status bar:
// counted in slices off the keystroke's path (once the page is idle, or once the
// frame of the change is painted: see document/document-view.js). The
// editor's text is a tree whose nodes an edit keeps wherever it did not touch
// them, so each node's count is kept beside it: after an edit, only the lines it
// touched and the few nodes above them are counted again, in any size of file.
import { frenchNumber } from '../french-numbers.js';

// The spaces that part words; the no-break ones hold a word together (« 1 234 », « oui ! »).
const SPACES = '\\t\\n\\v\\f\\r \\u1680\\u2000-\\u2006\\u2008-\\u200a\\u2028\\u2029\\u205f\\u3000';
// Written without spaces between words: each character of these scripts counts as a word.
const IDEOGRAPHS = '\\p{sc=Han}\\p{sc=Hiragana}\\p{sc=Katakana}';
// A word is what lies between two spaces with a letter or a digit in it (« l’été », « porte-monnaie »,
// « 3,14 »); the lookbehind starts a try only where a run starts, so that the search stays linear.
const WORD = new RegExp(`(?<![^${SPACES}])[^${SPACES}]*?[[\\p{L}\\p{N}]--[${IDEOGRAPHS}]][^${SPACES}]*`, 'gv');
const IDEOGRAPH = new RegExp(`[${IDEOGRAPHS}]`, 'gv');
// What may join the character before it into one that the eye sees: marks, joiners, Hangul
// jamo, and whatever lies beyond the first plane (two code units each, emoji sequences). Text
// without any is one character per code unit.
const MAY_JOIN = /[\p{M}\p{Cf}\u1100-\u11ff\ua960-\ua97f\uac00-\ud7ff\u{10000}-\u{10ffff}]/v;

const graphemes = new Intl.Segmenter('fr', { granularity: 'grapheme' });

const ZERO = Object.freeze({ words: 0, characters: 0 });
// How much text is counted between two looks at the clock.
export const PIECE = 1 << 16;

function matchesIn(pattern, text) {
  pattern.lastIndex = 0;
  let found = 0;
  while (pattern.exec(text) !== null) found++;
  return found;
}

function lineBreaksIn(text) {
  let found = 0;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) found++;
  return found;
}

/** The words and characters (as the eye sees them, line breaks aside) of `text`. */
export function countText(text) {
  IDEOGRAPH.lastIndex = 0;
  const ideographs = IDEOGRAPH.test(text) ? matchesIn(IDEOGRAPH, text) : 0;
  let characters = text.length;
  if (MAY_JOIN.test(text)) {
    characters = 0;
    const segments = graphemes.segment(text)[Symbol.iterator]();
    while (!segments.next().done) characters++;
  }
  return { words: matchesIn(WORD, text) + ideographs, characters: characters - lineBreaksIn(text) };
}

function plus(a, b) {
  return { words: a.words + b.words, characters: a.characters + b.characters };
}

/** Where to cut `text` after `start` for a piece: after its last plain space or line break, so that no word is cut in two. */
function pieceEnd(text, start) {
  const end = start + PIECE;
  if (end >= text.length) return text.length;
  const space = Math.max(
    text.lastIndexOf(' ', end - 1),
    text.lastIndexOf('\n', end - 1),
    text.lastIndexOf('\t', end - 1),
  );
  return space > start ? space + 1 : end;
}

/** The counts of the nodes of the editor's texts, kept for as long as the nodes live. */
export class TextCounts {
  constructor() {
    this.known = new WeakMap();
    // Characters counted since the count last gave way.
    this.work = 0;
  }

  /**
   * A count of `ranges` ([{from, to}]) of `doc` to be run in slices: each `next()` does a
   * piece of it, and the last one answers {words, characters}.
   */
  *count(doc, ranges) {
    let total = ZERO;
    for (const { from, to } of ranges) total = plus(total, yield* this.node(doc, 0, from, to));
    return total;
  }

  *node(node, offset, from, to) {
    const whole = from <= offset && offset + node.length <= to;
    const known = whole && this.known.get(node);
    if (known) return known;
    let total = ZERO;
    if (node.children) {
      let at = offset;
      for (const child of node.children) {
        const end = at + child.length;
        if (at < to && end > from) total = plus(total, yield* this.node(child, at, from, to));
        // Each child holds whole lines: the break between two is nobody's.
        at = end + 1;
      }
    } else {
      const text = node.sliceString(Math.max(from - offset, 0), Math.min(to - offset, node.length));
      for (let start = 0; start < text.length;) {
        const end = pieceEnd(text, start);
        total = plus(total, countText(text.slice(start, end)));
        this.work += end - start;
        start = end;
        if (this.work >= PIECE) {
          this.work = 0;
          yield;
        }
      }
    }
    if (whole) this.known.set(node, total);
    return total;
  }
}

/** Runs a count until done (answers its result) or until `deadline` passes (answers null: call again). */
export function runCount(steps, deadline, now) {
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
    if (now() >= deadline) return null;
  }
}

/** Runs `run` once the page is idle; a count going on (`going`) goes on as soon as the page has had its turn. */
export function idleLater(run, going) {
  if (globalThis.requestIdleCallback) globalThis.requestIdleCallback(run, { timeout: 500 });
  else setTimeout(run, going ? 0 : 50);
}

// How long one slice of a count may hold the page.
const SLICE_MS = 8;

/**
 * The count the status bar shows, following the editor state in front: of the selection when
 * there is one, else of the document. `show(counts, scope)` gets {words, characters} and
 * 'selection' or 'document', or null while a long count is under way.
 */
export class LiveCount {
  constructor({ show, later = idleLater, now = () => performance.now() }) {
    this.show = show;
    this.later = later;
    this.now = now;
    this.counts = new TextCounts();
    this.state = null;
    // The count shown, with the text and ranges it is of; the count under way.
    this.shown = null;
    this.job = null;
    this.waiting = false;
  }

  /** The state in front changed (its text or selection), or another tab came to the front. */
  follow(state) {
    this.state = state;
    if (this.waiting) return;
    this.waiting = true;
    this.later(() => this.step(), false);
  }

  step() {
    this.waiting = false;
    const { state } = this;
    const ranges = state.selection.ranges.filter((range) => !range.empty);
    const scope = ranges.length > 0 ? 'selection' : 'document';
    const target = {
      scope,
      doc: state.doc,
      ranges: scope === 'document' ? [{ from: 0, to: state.doc.length }] : ranges.map(({ from, to }) => ({ from, to })),
    };
    if (!sameTarget(this.job?.target, target)) {
      if (sameTarget(this.shown?.target, target)) {
        // Back to what the count shown is of (a long count for another text let go).
        if (this.job) this.show(this.shown.counts, scope);
        this.job = null;
        return;
      }
      this.job = { target, steps: this.counts.count(target.doc, target.ranges), slices: 0 };
    }
    const { job } = this;
    const counts = runCount(job.steps, this.now() + SLICE_MS, this.now);
    if (counts === null) {
      // A count that takes more than a slice (a big text met for the first time) says so.
      if (job.slices++ === 0) this.show(null, scope);
      this.waiting = true;
      this.later(() => this.step(), true);
      return;
    }
    this.job = null;
    this.shown = { target, counts };
    this.show(counts, scope);
  }
}

function sameTarget(a, b) {
  return (
    Boolean(a && b) &&
    a.scope === b.scope &&
    a.doc === b.doc &&
    a.ranges.length === b.ranges.length &&
    a.ranges.every((range, index) => range.from === b.ranges[index].from && range.to === b.ranges[index].to)
  );
}

const plurals = new Intl.PluralRules('fr');

function counted(number, one, many) {
  return `${frenchNumber(number)} ${plurals.select(number) === 'one' ? one : many}`;
}

/** « 1 234 mots, 7 890 caractères », in French digit groups; null: the count is under way. */
export function countLabel(counts) {
  if (counts === null) return 'Comptage des mots…';
  return `${counted(counts.words, 'mot', 'mots')}, ${counted(counts.characters, 'caractère', 'caractères')}`;
}
