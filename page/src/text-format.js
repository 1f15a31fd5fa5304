// How a file's bytes differ from what the editor shows: its encoding, a
// byte-order mark and its line separators. The editor splits lines on CR LF,
// CR and LF alike and joins them with LF, so the original separators are kept
// here and put back on save; an unchanged file is written back byte for byte.

export const BOM = '\uFEFF';

/** The encoding of new documents, and the one any text can be saved in. */
export const UTF8 = 'UTF-8';

// Codes stored per line break of a mixed file, in the order of SEPARATORS.
export const LF = 0;
export const CRLF = 1;
export const CR = 2;
export const SEPARATORS = ['\n', '\r\n', '\r'];
const STYLE_OF_CODE = ['LF', 'CRLF', 'CR'];

/** Style names: 'LF', 'CRLF', 'CR' or 'mixed'. */
export function separatorOfStyle(style) {
  const code = STYLE_OF_CODE.indexOf(style);
  if (code < 0) throw new Error(`Unknown line-ending style: ${style}`);
  return SEPARATORS[code];
}

function countOf(text, needle) {
  let count = 0;
  for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.length)) count++;
  return count;
}

/** How many breaks of each kind a text holds, indexed by code: [LF, CRLF, CR]. */
function breakCounts(text) {
  if (text.indexOf('\r') < 0) return [countOf(text, '\n'), 0, 0];
  const lfCount = countOf(text, '\n');
  const crCount = countOf(text, '\r');
  const crlfCount = lfCount === 0 ? 0 : countOf(text, '\r\n');
  return [lfCount - crlfCount, crlfCount, crCount - crlfCount];
}

/** One code per break of the text, in order, split exactly as the editor splits lines. */
function breakCodes(text, total) {
  const separators = new Uint8Array(total);
  const breaks = /\r\n?|\n/g;
  for (let index = 0, match; (match = breaks.exec(text)) !== null; index++) {
    separators[index] = match[0] === '\n' ? LF : match[0] === '\r\n' ? CRLF : CR;
  }
  return separators;
}

/**
 * Finds the line-ending style of a text that arrives in parts, none of them ending
 * between a CR and its LF. A text without any break counts as LF. A mixed text also
 * gets one code per break, in order, and the most frequent separator, used for
 * breaks typed later. Parts with one kind of break are only counted.
 */
class LineEndingTally {
  constructor() {
    this.counts = [0, 0, 0];
    // Per part: its break codes when it mixes them, else { code, count }.
    this.parts = [];
  }

  /** Counts a part's breaks; returns the code of its one kind of break (LF when it has none), or null when it mixes them. */
  add(text) {
    const counts = breakCounts(text);
    const kinds = counts.filter((count) => count > 0).length;
    const total = counts[0] + counts[1] + counts[2];
    counts.forEach((count, code) => (this.counts[code] += count));
    if (kinds > 1) {
      this.parts.push(breakCodes(text, total));
      return null;
    }
    const code = total > 0 ? counts.findIndex((count) => count > 0) : LF;
    if (total > 0) this.parts.push({ code, count: total });
    return code;
  }

  /** { style, separators, fill } of everything added. */
  result() {
    const { counts } = this;
    const kinds = counts.filter((count) => count > 0).length;
    if (kinds === 0 || (kinds === 1 && counts[LF] > 0)) return { style: 'LF', separators: null, fill: LF };
    if (kinds === 1) {
      const code = counts[CRLF] > 0 ? CRLF : CR;
      return { style: STYLE_OF_CODE[code], separators: null, fill: code };
    }
    const separators = new Uint8Array(counts[0] + counts[1] + counts[2]);
    let at = 0;
    for (const part of this.parts) {
      if (part instanceof Uint8Array) {
        separators.set(part, at);
        at += part.length;
      } else {
        separators.fill(part.code, at, at + part.count);
        at += part.count;
      }
    }
    return { style: 'mixed', separators, fill: counts.indexOf(Math.max(...counts)) };
  }
}

/**
 * Turns the text of a file, whole or in parts, into the text the editor gets and the
 * format that restores the file: { encoding, bom, style, separators, fill }. The mark
 * comes off the first part; every part is scanned for its line breaks once. The editor
 * normalises the breaks itself, so the text keeps them.
 */
export class FileTextDecoder {
  /** `encoding`: the name the program read the file in; the text arrives as UTF-8 whatever it is. */
  constructor(encoding = UTF8) {
    this.encoding = encoding;
    this.bom = null;
    this.lineEndings = new LineEndingTally();
  }

  /** The editor text of the next part. */
  add(raw) {
    return this.addWithBreak(raw).text;
  }

  /**
   * The editor lines of the next part, split as the editor splits text. A part with one kind of
   * break is split on that separator: much faster than the editor's pattern on big parts.
   */
  addLines(raw) {
    const { text, code } = this.addWithBreak(raw);
    return text.split(code === null ? /\r\n?|\n/ : SEPARATORS[code]);
  }

  addWithBreak(raw) {
    let text = raw;
    if (this.bom === null && raw !== '') {
      this.bom = raw.startsWith(BOM);
      if (this.bom) text = raw.slice(1);
    }
    return { text, code: this.lineEndings.add(text) };
  }

  /** The format of the parts added so far. */
  format() {
    return { encoding: this.encoding, bom: this.bom ?? false, ...this.lineEndings.result() };
  }
}

/** A whole file's text: { text, format }, see FileTextDecoder. */
export function decodeFileText(raw, encoding = UTF8) {
  const decoder = new FileTextDecoder(encoding);
  const text = decoder.add(raw);
  return { text, format: decoder.format() };
}

/**
 * Rebuilds the file text from an editor document (a CodeMirror Text) and its
 * format. A mixed document whose separator list is shorter than its breaks
 * uses the fill separator for the rest.
 */
export function encodeFileText(doc, format) {
  const prefix = format.bom ? BOM : '';
  if (format.style !== 'mixed') return prefix + doc.sliceString(0, doc.length, separatorOfStyle(format.style));

  const parts = [prefix];
  const { separators, fill } = format;
  let index = 0;
  for (const iterator = doc.iterLines(); !iterator.next().done; index++) {
    if (index > 0) {
      const code = index - 1 < separators.length ? separators[index - 1] : fill;
      parts.push(SEPARATORS[code]);
    }
    parts.push(iterator.value);
  }
  return parts.join('');
}

/**
 * Carries the per-break codes of a mixed document through an edit: breaks
 * inside a replaced range go, breaks in inserted text take the fill code.
 * Returns the same array when no break was added or removed.
 */
export function mapSeparators(separators, changes, oldDoc, fill) {
  const edits = [];
  let addedTotal = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    const at = oldDoc.lineAt(fromA).number - 1;
    const removed = oldDoc.lineAt(toA).number - 1 - at;
    const added = inserted.lines - 1;
    if (removed || added) {
      edits.push({ at, removed, added });
      addedTotal += added;
    }
  });
  if (edits.length === 0) return separators;

  const mapped = new Uint8Array(separators.length + addedTotal);
  let read = 0;
  let write = 0;
  for (const { at, removed, added } of edits) {
    const keep = Math.max(0, Math.min(at, separators.length) - read);
    mapped.set(separators.subarray(read, read + keep), write);
    write += keep;
    read += keep;
    read += Math.min(removed, separators.length - read);
    mapped.fill(fill, write, write + added);
    write += added;
  }
  mapped.set(separators.subarray(read), write);
  return mapped.slice(0, write + separators.length - read);
}

function breakCode(format, index) {
  if (format.style !== 'mixed') return STYLE_OF_CODE.indexOf(format.style);
  return index < format.separators.length ? format.separators[index] : format.fill;
}

/** The text from `from` to `to` of an editor document, with the file's own separators between its lines. */
export function fileTextBetween(doc, format, from, to) {
  if (format.style !== 'mixed') return doc.sliceString(from, to, separatorOfStyle(format.style));
  const first = doc.lineAt(from).number;
  const last = doc.lineAt(to).number;
  const parts = [doc.sliceString(from, Math.min(to, doc.line(first).to))];
  for (let number = first + 1; number <= last; number++) {
    const line = doc.line(number);
    parts.push(SEPARATORS[breakCode(format, number - 2)], doc.sliceString(line.from, Math.min(to, line.to)));
  }
  return parts.join('');
}

/**
 * The format once `raw` (a text as it came, its breaks of any kind) was inserted by `changes`, one
 * change, into `oldDoc`: its breaks keep their kind. The same format when they are all of the
 * document's kind, or the text went in elsewhere than in one place (the fill code then).
 */
export function formatWithInsertedBreaks(format, changes, oldDoc, raw) {
  const counts = breakCounts(raw);
  const total = counts[0] + counts[1] + counts[2];
  if (total === 0 || (format.style !== 'mixed' && counts[STYLE_OF_CODE.indexOf(format.style)] === total)) return format;
  const edits = [];
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => edits.push({ fromA, toA, inserted }));
  if (edits.length !== 1 || edits[0].inserted.lines - 1 !== total) return format;
  const { fromA, toA } = edits[0];
  const at = oldDoc.lineAt(fromA).number - 1;
  const removed = oldDoc.lineAt(toA).number - 1 - at;
  const before = oldDoc.lines - 1;
  const separators = new Uint8Array(before - removed + total);
  for (let index = 0; index < at; index++) separators[index] = breakCode(format, index);
  separators.set(breakCodes(raw, total), at);
  for (let index = at + removed; index < before; index++)
    separators[index - removed + total] = breakCode(format, index);
  const first = separators[0];
  if (separators.every((code) => code === first))
    return { ...format, style: STYLE_OF_CODE[first], separators: null, fill: first };
  return {
    ...format,
    style: 'mixed',
    separators,
    fill: format.style === 'mixed' ? format.fill : STYLE_OF_CODE.indexOf(format.style),
  };
}

/** The status-bar text of a line-ending style. */
export function lineEndingLabel(style) {
  return style === 'mixed' ? 'Mixte' : style;
}

/** Whether an encoding has a byte-order mark; the single-byte ones have none, and the program drops it. */
export function encodingHasMark(encoding) {
  return encoding.startsWith('UTF-');
}

/**
 * The status-bar text of a format's encoding: its label as the program names it (`labels`, a Map
 * from names; the name itself until they are known), and whether the file starts with a mark.
 */
export function encodingLabel({ encoding, bom }, labels = new Map()) {
  const label = labels.get(encoding) ?? encoding;
  return bom && encodingHasMark(encoding) ? `${label} avec BOM` : label;
}
