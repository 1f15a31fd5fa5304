// What a screen reader meets in the editor: the text named after its document and state, and
// what the notepad does said aloud in French through CodeMirror's live region.
// A change on disk is said by its notice, itself a live region, or where the text was read
// again without one, by the disk watch.
import { EditorState } from '@codemirror/state';
import { EditorView, ViewPlugin } from '@codemirror/view';
import { documentField, loaded, opened, reloaded, saved } from '../document/document-field.js';
import { encodingLabel, lineEndingLabel } from '../text-format.js';
import { fileFormatField, setFileFormat } from './file-format-field.js';
import { frenchNumber } from '../french-numbers.js';

/** « Document notes.txt, modifié, lecture seule »: the accessible name of the text. */
export function documentLabel(file) {
  if (!file) return 'Texte du document';
  return [`Document ${file.name}`, file.modified && 'modifié', file.readOnly && 'lecture seule']
    .filter(Boolean)
    .join(', ');
}

/** What Ctrl+Maj+I says: where the caret is, the file's format and whether the text may change. */
export function positionSummary(state, encodingLabels = new Map()) {
  const { head } = state.selection.main;
  const line = state.doc.lineAt(head);
  const format = state.field(fileFormatField);
  const file = state.field(documentField, false);
  return [
    `Ligne ${line.number} sur ${frenchNumber(state.doc.lines)}, colonne ${head - line.from + 1}`,
    encodingLabel(format, encodingLabels),
    `fins de ligne ${lineEndingLabel(format.style)}`,
    file?.readOnly ? 'lecture seule' : 'modifiable',
  ].join(', ');
}

/** The French sentences a transaction makes the notepad say (none for most). */
export function announcementsOf(transaction) {
  const said = [];
  const { startState } = transaction;
  for (const effect of transaction.effects) {
    if (effect.is(saved)) said.push('Enregistré');
    else if (effect.is(setFileFormat)) {
      const before = startState.field(fileFormatField);
      const after = effect.value;
      if (before.encoding !== after.encoding || before.bom !== after.bom)
        said.push(`Encodage\u00a0: ${encodingLabel(after)}`);
      if (before.style !== after.style) said.push(`Fins de ligne\u00a0: ${lineEndingLabel(after.style)}`);
    }
  }
  return said;
}

/**
 * « Modifié » when an edit (of the text or its format) first makes the text differ from its file,
 * « Non modifié » when one brings it back; null otherwise, so that typing on says nothing. The
 * text's name says it too, but the engine tells screen readers of no change of a name. A save
 * says « Enregistré » itself, and a text read or shown afresh is no edit.
 */
export function modifiedChange({ startState, state, transactions }) {
  const before = startState.field(documentField, false);
  const after = state.field(documentField, false);
  if (!before || !after || before.modified === after.modified) return null;
  const effects = transactions.flatMap((transaction) => transaction.effects);
  if (effects.some((effect) => [opened, loaded, reloaded, saved].some((type) => effect.is(type)))) return null;
  const edited =
    transactions.some((transaction) => transaction.docChanged) || effects.some((effect) => effect.is(setFileFormat));
  if (!edited) return null;
  return after.modified ? 'Modifié' : 'Non modifié';
}

// Said after the update: a listener may not dispatch while the view updates.
const modifiedSaid = EditorView.updateListener.of((update) => {
  const said = modifiedChange(update);
  if (said) queueMicrotask(() => announce(update.view, said));
});

const saying = EditorState.transactionExtender.of((transaction) => {
  const said = announcementsOf(transaction);
  return said.length ? { effects: said.map((text) => EditorView.announce.of(text)) } : null;
});

/** Says `text` aloud from outside an update (a command, a timer). */
export function announce(view, text) {
  view?.dispatch({ effects: EditorView.announce.of(text) });
}

/** A message the shell may be handed: at most this many characters (its own limit is in bytes). */
export const SPOKEN_MOST = 1000;

/** What `transactions` said through the live region, each cut to SPOKEN_MOST characters. */
export function spokenTexts(transactions) {
  const texts = [];
  for (const transaction of transactions) {
    for (const effect of transaction.effects) {
      if (!effect.is(EditorView.announce)) continue;
      const text = Array.from(String(effect.value)).slice(0, SPOKEN_MOST).join('');
      if (text.trim()) texts.push(text);
    }
  }
  return texts;
}

/**
 * Hands every announcement of the live region to `speak` too: the engine's live region reaches
 * the accessibility bus, but the screen reader does not speak it; the shell says it through a
 * native notification.
 */
export function spokenAloud(speak) {
  return EditorView.updateListener.of((update) => spokenTexts(update.transactions).forEach(speak));
}

// Focusable for the engine's scrolling: it carries a name like every focusable part. (The
// gutters are hidden from assistive technology by CodeMirror itself.)
const namedScroller = ViewPlugin.define((view) => {
  view.scrollDOM.setAttribute('aria-label', 'Zone du texte');
  return {};
});

export const accessibleEditor = [
  EditorView.contentAttributes.compute([documentField], (state) => ({
    'aria-label': documentLabel(state.field(documentField, false)),
  })),
  saying,
  modifiedSaid,
  namedScroller,
];
