// What the editor copies, cuts and selects reaches the X clipboard and primary selection as it
// is. The engine writes both itself, but makes every no-break space a plain space, and takes
// the primary selection from the DOM's, which holds only the lines on screen: the shell is
// handed the real text to offer instead (the copy once the engine has written its own). A
// middle click pastes the primary selection where it points, as GTK editors do (the engine's
// own pastes the clipboard there).
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView, ViewPlugin } from '@codemirror/view';
import { SEPARATORS, fileTextBetween, formatWithInsertedBreaks } from '../text-format.js';
import { fileFormatField, setFileFormat } from './file-format-field.js';

const MIDDLE_BUTTON = 1;

/** How long the primary selection waits for the selection to be still. */
const PRIMARY_DELAY = 30;

/** The longest selection handed over as it is selected (a copy has no limit); past it, the engine's own text is offered. */
export const PRIMARY_LIMIT = 8 * 1024 * 1024;

/**
 * What CodeMirror copies: the selection's non-empty ranges, or with nothing selected the lines
 * of the carets (without their breaks); the file's own line breaks in them (a CR stays a CR),
 * and its usual one between them.
 */
export function copiedText(state) {
  const format = state.field(fileFormatField, false);
  const between = (from, to) => (format ? fileTextBetween(state.doc, format, from, to) : state.sliceDoc(from, to));
  const parts = [];
  for (const range of state.selection.ranges) if (!range.empty) parts.push(between(range.from, range.to));
  if (!parts.length) {
    let upto = -1;
    for (const { from } of state.selection.ranges) {
      const line = state.doc.lineAt(from);
      if (line.number > upto) parts.push(line.text);
      upto = line.number;
    }
  }
  return parts.join(format ? SEPARATORS[format.fill] : state.lineBreak);
}

/**
 * The primary selection's text: the selected ranges, one line break between them; '' when nothing
 * is selected, null when more than `limit` characters are.
 */
export function primaryText(state, limit = PRIMARY_LIMIT) {
  const selected = state.selection.ranges.reduce((sum, range) => sum + range.to - range.from, 0);
  if (selected > limit) return null;
  return selected > 0 ? copiedText(state) : '';
}

// The text of the paste under way as it came, its breaks not yet made the editor's.
let pastedText = null;

/**
 * A pasted or dropped text's line breaks keep their kind in the file format (CodeMirror makes
 * them all the document's own); the text comes from CodeMirror's input filter, or `pasteAt`.
 */
export const pastedBreaks = [
  EditorView.clipboardInputFilter.of((text) => (pastedText = text)),
  EditorState.transactionExtender.of((transaction) => {
    if (pastedText === null || !(transaction.isUserEvent('input.paste') || transaction.isUserEvent('input.drop')))
      return null;
    const raw = pastedText;
    pastedText = null;
    const format = transaction.startState.field(fileFormatField, false);
    if (!format) return null;
    const kept = formatWithInsertedBreaks(format, transaction.changes, transaction.startState.doc, raw);
    return kept === format ? null : { effects: setFileFormat.of(kept) };
  }),
];

/** The transaction spec that pastes `text` at `at`, the cursor after it. */
export function pasteAt(state, at, text) {
  const from = Math.min(at, state.doc.length);
  const insert = state.toText(text);
  pastedText = text;
  return {
    changes: { from, insert },
    selection: EditorSelection.cursor(from + insert.length),
    userEvent: 'input.paste',
    scrollIntoView: true,
  };
}

/** The transaction spec that pastes `text` over the selection, as Ctrl+V does. */
export function pasteOver(state, text) {
  pastedText = text;
  return { ...state.replaceSelection(state.toText(text)), userEvent: 'input.paste', scrollIntoView: true };
}

/**
 * The editor extension. `share(selection, text)` offers `text` on the X selection named 'clipboard' or 'primary',
 * `read(selection)` answers the text its owner offers (or null); both answer promises, and a
 * failure (outside the program) leaves the engine's own behaviour.
 */
export function selectionSharing({ share, read }) {
  const quietly = (selection, text) => Promise.resolve(share(selection, text)).catch(() => {});
  return ViewPlugin.fromClass(
    class {
      constructor(view) {
        this.view = view;
        // Before CodeMirror's own handler: a cut deletes the text there. The search fields copy their own.
        this.copied = (event) => {
          if (!this.view.contentDOM.contains(event.target)) return;
          const text = copiedText(this.view.state);
          // The engine writes the event's data once its handlers are done: the real text goes after it.
          setTimeout(() => quietly('clipboard', text));
        };
        // The press would move the caret and the release paste the clipboard: both are ours.
        this.middlePressed = (event) => {
          if (event.button === MIDDLE_BUTTON) event.preventDefault();
        };
        this.middleReleased = (event) => {
          if (event.button !== MIDDLE_BUTTON) return;
          event.preventDefault();
          const at = this.view.posAtCoords({ x: event.clientX, y: event.clientY }, false);
          this.view.focus();
          Promise.resolve(read('primary'))
            .then((text) => {
              if (text && !this.view.state.readOnly && this.view.dom.isConnected)
                this.view.dispatch(pasteAt(this.view.state, at, text));
            })
            .catch(() => {});
        };
        this.primaryTimer = null;
        // A selection in a field of the page (the text itself has no select events): the engine offers that one.
        this.selectedElsewhere = () => {
          if (this.view.dom.isConnected) quietly('primary', null);
        };
        view.contentDOM.addEventListener('mousedown', this.middlePressed);
        view.contentDOM.addEventListener('mouseup', this.middleReleased);
        view.dom.addEventListener('copy', this.copied, true);
        view.dom.addEventListener('cut', this.copied, true);
        view.dom.ownerDocument.addEventListener('select', this.selectedElsewhere, true);
      }

      update(update) {
        if (!update.selectionSet || !this.view.hasFocus) return;
        clearTimeout(this.primaryTimer);
        this.primaryTimer = setTimeout(() => {
          // An empty selection leaves the last one offered, as the engine does.
          const text = primaryText(this.view.state);
          if (text !== '') quietly('primary', text);
        }, PRIMARY_DELAY);
      }

      destroy() {
        clearTimeout(this.primaryTimer);
        this.view.dom.ownerDocument.removeEventListener('select', this.selectedElsewhere, true);
        this.view.contentDOM.removeEventListener('mousedown', this.middlePressed);
        this.view.contentDOM.removeEventListener('mouseup', this.middleReleased);
        this.view.dom.removeEventListener('copy', this.copied, true);
        this.view.dom.removeEventListener('cut', this.copied, true);
      }
    },
  );
}
