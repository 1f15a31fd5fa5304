// A reload of the document from its file as one edit of its text: the undo
// history keeps what the file replaced, so Ctrl+Z gives the text as it was back
// in one step. Only the lines that differ are replaced: a log that grew keeps
// its old lines, shared, and the history holds the little that changed.
import { isolateHistory } from '@codemirror/commands';
import { appendedLines } from '../editor/appended-lines.js';
import { setFileFormat } from '../editor/file-format-field.js';
import { reloaded } from './document-field.js';

/**
 * The largest document (in characters, and a file in bytes) whose reload keeps the text it
 * replaces: the new text is read whole before it replaces the old, and the history may keep the
 * old whole, so a reload holds both at once. Past it a reload starts the history afresh, as an
 * open does: two copies of a file near the page's limit would not fit in the web process.
 */
export const UNDOABLE_RELOAD_LIMIT = 64 * 1024 * 1024;

/** Whether a document of `length` characters reloaded from a file of `size` bytes keeps its old text for undo. */
export function reloadKeepsHistory(length, size) {
  return length <= UNDOABLE_RELOAD_LIMIT && size <= UNDOABLE_RELOAD_LIMIT;
}

/** The change from `before` to `after` (two CodeMirror texts) that spares their common leading and trailing lines. */
export function narrowChange(before, after) {
  let from = 0;
  const lines = Math.min(before.lines, after.lines);
  for (let number = 1; number <= lines; number++) {
    const line = before.line(number);
    if (line.text !== after.line(number).text) break;
    from = line.to;
    // The break after the line is shared only when both go on.
    if (number === before.lines || number === after.lines) break;
    from += 1;
  }
  const room = Math.min(before.length, after.length) - from;
  let kept = 0;
  for (let back = 0; back < lines && kept < room; back++) {
    const line = before.line(before.lines - back);
    if (line.text !== after.line(after.lines - back).text) break;
    kept += line.length;
    if (back + 1 === before.lines || back + 1 === after.lines) break;
    kept += 1;
  }
  kept = Math.min(kept, room);
  return { from, to: before.length - kept, insert: after.slice(from, after.length - kept) };
}

/**
 * The transaction that shows `doc` in `format`, as just read from the file, in place of the
 * document of `state`: one step in its history. The cursor follows the lines around it, or keeps
 * its place in lines that changed.
 */
export function reloadTransaction(state, doc, format) {
  const change = narrowChange(state.doc, doc);
  const { from, to, insert } = change;
  const { head } = state.selection.main;
  const place =
    head <= from ? head : head >= to ? head + insert.length - (to - from) : Math.min(head, from + insert.length);
  return {
    changes: change,
    selection: { anchor: place },
    effects: [setFileFormat.of(format), reloaded.of(null)],
    annotations: isolateHistory.of('full'),
    userEvent: 'reload',
  };
}

/**
 * A reload of a file that only grew at its end (a log), as its new lines added at the end: one
 * step of the history, as any reload. Null when `doc` is not the document of `state` with more
 * after it. `following`: the caret was at the end and goes on to the new end
 * (editor/appended-lines.js).
 */
export function grownTransaction(state, doc, format) {
  const { length } = state.doc;
  if (doc.length <= length || !doc.slice(0, length).eq(state.doc)) return null;
  const { spec, following } = appendedLines(state, doc.slice(length).toJSON());
  return {
    spec: {
      changes: spec.changes,
      selection: spec.selection,
      effects: [setFileFormat.of(format), reloaded.of(null)],
      annotations: isolateHistory.of('full'),
      userEvent: 'reload',
    },
    following,
  };
}
