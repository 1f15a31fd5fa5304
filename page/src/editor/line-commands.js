// The commands that rework whole lines (sort, remove duplicates, trim, join) and the case of
// text, and the date and time typed in. Each acts on the selected lines (the selected text for
// the case), or on the whole document when nothing is selected, as one undoable change.
import { isolateHistory } from '@codemirror/commands';
import { EditorSelection } from '@codemirror/state';

// French order: case and accents count for nothing, « é » sorts with « e ».
const collator = new Intl.Collator('fr', { sensitivity: 'base' });
const numericCollator = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });

// A number at the start of a line, the French way or not: « -3 », « 1,5 », « 2.25 ».
const LEADING_NUMBER = /^\s*([-+−]?\d+(?:[.,]\d+)?)/u;

function leadingNumber(line) {
  const found = LEADING_NUMBER.exec(line);
  return found ? Number(found[1].replace('−', '-').replace(',', '.')) : null;
}

/** Lines sorted: 'ascending' (A→Z), 'descending' (Z→A) or 'numeric' (lines without a number last). */
export function sortedLines(lines, order) {
  if (order === 'numeric') {
    const keyed = lines.map((line) => ({ line, number: leadingNumber(line) }));
    keyed.sort((a, b) => {
      if (a.number !== null && b.number !== null && a.number !== b.number) return a.number - b.number;
      if ((a.number === null) !== (b.number === null)) return a.number === null ? 1 : -1;
      return numericCollator.compare(a.line, b.line);
    });
    return keyed.map(({ line }) => line);
  }
  const sign = order === 'descending' ? -1 : 1;
  return [...lines].sort((a, b) => sign * collator.compare(a, b));
}

/** Each line once, where it first appears; only lines exactly alike count as the same. */
export function withoutDuplicates(lines) {
  return [...new Set(lines)];
}

/** Lines without the spaces and tabs at their ends. */
export function trimmedLines(lines) {
  return lines.map((line) => line.replace(/\s+$/u, ''));
}

/** The lines as one, a single space where they meet; blank lines vanish. */
export function joinedLines(lines) {
  return [
    lines
      .map((line, index) => (index === 0 ? line.replace(/\s+$/u, '') : line.trim()))
      .filter((line, index) => index === 0 || line !== '')
      .join(' '),
  ];
}

export function upperCase(text) {
  return text.toLocaleUpperCase('fr');
}

export function lowerCase(text) {
  return text.toLocaleLowerCase('fr');
}

// A word goes on through letters, digits and apostrophes: « l’été » is one word, « jean-pierre » two.
const WORD = /[\p{L}\p{N}\p{M}’']+/gu;

/** Each word with its first letter in capitals, the rest in small letters: « L’été À Paris ». */
export function titleCase(text) {
  return text.replace(WORD, (word) => {
    const [first, ...rest] = word;
    return first.toLocaleUpperCase('fr') + rest.join('').toLocaleLowerCase('fr');
  });
}

/** « 15/12/2026 14:32 »: the date and time as typed in by F5. */
export function dateTimeText(date) {
  const two = (number) => String(number).padStart(2, '0');
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** The blocks of whole lines the selection covers ({ from, to } of the document), or the whole document. */
function lineBlocks(state, whole, pairs) {
  const ranges = whole ? [] : state.selection.ranges.filter((range) => !range.empty);
  if (ranges.length === 0) {
    // The empty line after a final line break is the text's end, not a line to sort.
    const { doc } = state;
    const end = doc.lines > 1 && doc.line(doc.lines).length === 0 ? doc.line(doc.lines - 1).to : doc.length;
    return [{ from: 0, to: end, whole: true }];
  }
  const blocks = [];
  for (const range of ranges) {
    const first = state.doc.lineAt(range.from);
    // A selection ending at the start of a line does not take that line in.
    let last = state.doc.lineAt(
      range.to > range.from && state.doc.lineAt(range.to).from === range.to ? range.to - 1 : range.to,
    );
    // Joining one line joins it with the next.
    if (pairs && first.number === last.number && last.number < state.doc.lines) last = state.doc.line(last.number + 1);
    const previous = blocks[blocks.length - 1];
    if (previous && previous.to >= first.from - 1) previous.to = Math.max(previous.to, last.to);
    else blocks.push({ from: first.from, to: last.to });
  }
  return blocks;
}

function lineStrings(state, { from, to }) {
  const lines = [];
  for (let number = state.doc.lineAt(from).number; number <= state.doc.lineAt(to).number; number++)
    lines.push(state.doc.line(number).text);
  return lines;
}

/**
 * The transaction that changes the selected lines (or all of them) with `rework(lines)`, or null
 * when nothing would change. The lines reworked stay selected; `whole` takes every line, `pairs`
 * takes a lone selected line with the next one.
 */
export function reworkLines(state, rework, { whole = false, pairs = false } = {}) {
  const blocks = lineBlocks(state, whole, pairs);
  const changes = [];
  const selected = [];
  let shift = 0;
  for (const block of blocks) {
    const before = state.sliceDoc(block.from, block.to);
    const after = rework(lineStrings(state, block)).join(state.lineBreak);
    if (after !== before) changes.push({ from: block.from, to: block.to, insert: after });
    selected.push(EditorSelection.range(block.from + shift, block.from + shift + after.length));
    shift += after.length - before.length;
  }
  if (changes.length === 0) return null;
  const selection = blocks[0].whole
    ? EditorSelection.cursor(Math.min(state.selection.main.head, state.doc.length + shift))
    : EditorSelection.create(selected);
  return { changes, selection, scrollIntoView: true, userEvent: 'input.lines', annotations: isolateHistory.of('full') };
}

/** The transaction that changes the case of the selected text (or all of it) with `convert(text)`, or null. */
export function reworkCase(state, convert) {
  const ranges = state.selection.ranges.filter((range) => !range.empty);
  const parts = ranges.length ? ranges : [{ from: 0, to: state.doc.length }];
  // The case of a letter may take more letters (« ß » → « SS »): each part is replaced whole.
  const changes = parts
    .map(({ from, to }) => ({ from, to, insert: convert(state.sliceDoc(from, to)) }))
    .filter(({ from, to, insert }) => insert !== state.sliceDoc(from, to));
  if (changes.length === 0) return null;
  return { changes, userEvent: 'input.case', annotations: isolateHistory.of('full') };
}

/** A CodeMirror command from a transaction maker: true when it changed something. */
export function asCommand(make) {
  return (view) => {
    if (view.state.readOnly) return false;
    const spec = make(view.state);
    if (spec) view.dispatch(spec);
    return Boolean(spec);
  };
}
