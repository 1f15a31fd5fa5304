// « Mode lecture »: the editor draws only the lines near the caret, so a screen reader's
// continuous reading stops a screen or two further. This shows a long stretch of the text from
// the caret's line as a read-only document that reading can walk; Escape returns to the text at
// the line that was being read.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { frenchNumber } from '../french-numbers.js';

/** At most this many lines and characters at once: a file of any size stays safe to show. */
export const READING_LINES = 5000;
export const READING_CHARS = 2_000_000;

const count = frenchNumber;

/**
 * The stretch of `doc` shown from line `fromLine`: { from, to, text, cut } with `from`..`to` the
 * line numbers it holds; `cut` when a line longer than `chars` was shortened.
 */
export function readingExcerpt(doc, fromLine, { lines = READING_LINES, chars = READING_CHARS } = {}) {
  const from = Math.min(Math.max(1, fromLine), doc.lines);
  const start = doc.line(from).from;
  const last = Math.min(doc.lines, from + lines - 1);
  let to = from;
  while (to < last && doc.line(to + 1).to - start <= chars) to += 1;
  const end = Math.min(doc.line(to).to, start + chars);
  return { from, to, text: doc.sliceString(start, end), cut: doc.line(to).to > end };
}

/** The line number of `offset` within an excerpt's text. */
export function excerptLine(excerpt, offset) {
  let line = excerpt.from;
  for (let index = excerpt.text.indexOf('\n'); index !== -1 && index < offset;) {
    line += 1;
    index = excerpt.text.indexOf('\n', index + 1);
  }
  return Math.min(line, excerpt.to);
}

/** What the reading document is named and what its last paragraph says, in French. */
export function readingWords(excerpt, total) {
  const name = `Mode lecture, lignes ${count(excerpt.from)} à ${count(excerpt.to)} sur ${count(total)}`;
  const more = excerpt.to < total || excerpt.cut;
  const end = more
    ? `Fin de l’extrait, ligne ${count(excerpt.to)} sur ${count(total)}. Échap revient au texte à la ligne lue\u00a0; le mode lecture, rouvert de là, poursuit la lecture.`
    : 'Fin du document. Échap revient au texte.';
  return { name, end };
}

/** Shows the reading document over the editor of `view` from the caret's line; Escape closes it. */
export function showReadingMode(view) {
  const { doc } = view.state;
  const excerpt = readingExcerpt(doc, doc.lineAt(view.state.selection.main.head).number);
  const words = readingWords(excerpt, doc.lines);
  const reading = document.createElement('div');
  reading.className = 'reading-mode';
  reading.setAttribute('role', 'document');
  reading.setAttribute('aria-readonly', 'true');
  reading.setAttribute('aria-label', words.name);
  reading.tabIndex = 0;
  const text = Object.assign(document.createElement('pre'), { className: 'reading-text', textContent: excerpt.text });
  const end = Object.assign(document.createElement('p'), { className: 'reading-end', textContent: words.end });
  reading.append(text, end);
  view.dom.parentElement.append(reading);

  const close = () => {
    const selection = window.getSelection();
    const node = selection?.rangeCount ? selection.getRangeAt(0).startContainer : null;
    let line = excerpt.from;
    if (node && text.contains(node)) line = excerptLine(excerpt, selection.getRangeAt(0).startOffset);
    else if (node && end.contains(node)) line = excerpt.to;
    reading.remove();
    const at = view.state.doc.line(Math.min(line, view.state.doc.lines)).from;
    view.dispatch({ selection: EditorSelection.cursor(at), effects: EditorView.scrollIntoView(at, { y: 'start' }) });
    view.focus();
  };
  reading.addEventListener('keydown', (event) => {
    const toEdge = event.ctrlKey && (event.key === 'Home' || event.key === 'End');
    if (event.key !== 'Escape' && !toEdge) return;
    event.preventDefault();
    event.stopPropagation();
    if (!toEdge) {
      close();
      return;
    }
    // Ctrl+Début and Ctrl+Fin go to either end of the excerpt, the place Escape comes back from.
    const atEnd = event.key === 'End';
    reading.scrollTop = atEnd ? reading.scrollHeight : 0;
    window.getSelection()?.collapse(atEnd ? end : (text.firstChild ?? text), 0);
  });
  reading.addEventListener('focusout', (event) => {
    if (!reading.contains(event.relatedTarget) && event.relatedTarget) reading.remove();
  });
  reading.focus();
  // Reading starts at the top: the caret of the document is put there.
  window.getSelection()?.collapse(text.firstChild ?? text, 0);
  return reading;
}
