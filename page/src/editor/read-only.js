// A read-only document refuses every edit the user asks for, and says so. CodeMirror's
// read-only state stops its own commands and the keys typed, silently; the page's own
// commands (paste from the menu, restoring a version) dispatch their edits themselves.
// What the program does to the text (a reload from disk, a draft's edits put back, the
// rest of a file arriving) goes through.
import { EditorState, StateEffect, Transaction } from '@codemirror/state';
import { EditorView, ViewPlugin } from '@codemirror/view';
import { documentField } from '../document/document-field.js';

/** An edit the user asked for was refused: the text is read-only. */
export const editRefused = StateEffect.define();

// The edits the program makes, not the user.
const PROGRAM_EDITS = ['reload', 'input.restore'];

function readOnly(state) {
  return state.field(documentField, false)?.readOnly === true;
}

/** Whether a transaction is an edit of the user's that a read-only text refuses. */
export function refusedEdit(transaction) {
  if (!transaction.docChanged || !readOnly(transaction.startState)) return false;
  const event = transaction.annotation(Transaction.userEvent);
  return event !== undefined && !PROGRAM_EDITS.some((name) => transaction.isUserEvent(name));
}

const refuseEdits = EditorState.transactionFilter.of((transaction) =>
  refusedEdit(transaction) ? { effects: editRefused.of(null) } : transaction,
);

// Keys typed, pasted or dropped text: the engine's input, which CodeMirror ignores quietly.
const INPUT_EVENTS = ['beforeinput', 'paste', 'drop'];

/** The refusal, with `onRefused(view)` told of each edit refused. */
export function readOnlyRefusals(onRefused) {
  const told = ViewPlugin.define((view) => ({
    update(update) {
      if (update.transactions.some((transaction) => transaction.effects.some((effect) => effect.is(editRefused))))
        onRefused(view);
    },
  }));
  const handlers = {};
  for (const type of INPUT_EVENTS) {
    handlers[type] = (event, view) => {
      if (!readOnly(view.state)) return false;
      event.preventDefault();
      onRefused(view);
      return true;
    };
  }
  return [refuseEdits, told, EditorView.domEventHandlers(handlers)];
}
