// "Aller à la ligne…": a line number, or "line:column", typed in a panel above the
// text. Text that is not a line number is said so in the panel, which stays open
// with what was typed; a line past the end goes to the last line. (CodeMirror's own
// go-to-line dialog closes without a word on text it cannot read.)
import { EditorSelection } from '@codemirror/state';
import { EditorView, getDialog, showDialog } from '@codemirror/view';
import { frenchNumber } from '../french-numbers.js';

const PANEL_CLASS = 'cm-goto-line';

/**
 * Where `typed` asks to go in a document of `lineCount` lines: {line, column}, both
 * from 1, the line within the document (the column is kept within its line later),
 * or {error} in French.
 */
export function lineTarget(typed, lineCount) {
  const range = `de 1 à ${frenchNumber(lineCount)}`;
  const text = typed.trim();
  if (text === '') return { error: `Tapez un numéro de ligne, ${range}.` };
  const match = /^(\d+)(?:\s*[:,]\s*(\d+))?$/.exec(text);
  const line = match && Number(match[1]);
  const column = match?.[2] === undefined ? 1 : Number(match[2]);
  if (!match || line < 1 || column < 1)
    return { error: `«\u00a0${text}\u00a0» n’est pas un numéro de ligne\u00a0: tapez un nombre ${range}.` };
  return { line: Math.min(line, lineCount), column };
}

function element(tag, properties, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}

/** Opens the panel, or goes back to its field when it is open; a CodeMirror command. */
export function goToLine(view) {
  const open = getDialog(view, PANEL_CLASS);
  if (open) {
    const field = open.dom.querySelector('input');
    field.focus();
    field.select();
    return true;
  }
  const { state } = view;
  let closeEffect;
  const content = (_view, close) => {
    const field = element('input', {
      type: 'text',
      name: 'line',
      className: 'cm-textfield',
      value: String(state.doc.lineAt(state.selection.main.head).number),
    });
    const error = element('span', { className: 'cm-goto-line-error' });
    error.setAttribute('role', 'alert');
    const go = element('button', { type: 'button', className: 'cm-button', textContent: state.phrase('go') });

    const submit = () => {
      // The document as it is now: it may have changed since the panel opened.
      const target = lineTarget(field.value, view.state.doc.lines);
      if (target.error) {
        error.textContent = target.error;
        field.setAttribute('aria-invalid', 'true');
        field.focus();
        field.select();
        return;
      }
      const line = view.state.doc.line(target.line);
      const selection = EditorSelection.cursor(line.from + Math.min(target.column - 1, line.length));
      view.dispatch({
        selection,
        effects: [
          closeEffect,
          EditorView.scrollIntoView(selection.from, { y: 'center' }),
          EditorView.announce.of(`Ligne ${frenchNumber(target.line)}`),
        ],
      });
      view.focus();
    };
    field.addEventListener('input', () => {
      error.textContent = '';
      field.removeAttribute('aria-invalid');
    });
    go.addEventListener('click', submit);
    // Not a form: CodeMirror closes a dialog's form on Enter, whatever was typed.
    const box = element(
      'div',
      {},
      element('label', {}, `${state.phrase('Go to line')}\u00a0: `, field),
      ' ',
      go,
      error,
    );
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        submit();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        close();
      }
    });
    return box;
  };
  ({ close: closeEffect } = showDialog(view, { class: PANEL_CLASS, content, focus: true, top: true }));
  return true;
}
