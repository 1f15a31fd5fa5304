// Lines of a file still loading, added at the end of the document. A caret the user took to the
// end (Ctrl+End, Ctrl+Shift+End) goes on to the end as the rest arrives, so that it ends at the
// file's real end, not where the end was when the keys were pressed.
import { EditorSelection, Text, Transaction } from '@codemirror/state';

/**
 * The transaction adding `lines` (the first continues the last line) at the end of `state`'s
 * document, outside the undo history. `following`: the main selection's head was at the end (of
 * a document that had text, so a caret left at the start of an empty first part stays there), and
 * has been moved to the new end: a caret whole, a selection by its head.
 */
export function appendedLines(state, lines) {
  const end = state.doc.length;
  const insert = Text.of(lines);
  const spec = { changes: { from: end, insert }, annotations: Transaction.addToHistory.of(false) };
  const { main } = state.selection;
  const following = end > 0 && main.head === end && insert.length > 0;
  if (following) {
    const newEnd = end + insert.length;
    spec.selection = state.selection.replaceRange(
      main.empty ? EditorSelection.cursor(newEnd) : EditorSelection.range(main.anchor, newEnd),
    );
  }
  return { spec, following };
}
