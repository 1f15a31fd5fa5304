// The document's file format (encoding, byte-order mark and line separators)
// as editor state, so that per-break separators of a mixed file follow every
// edit, undo included, and a change of format is a transaction like any other.
import { StateEffect, StateField } from '@codemirror/state';
import { LF, UTF8, encodeFileText, mapSeparators } from '../text-format.js';

export const plainFormat = Object.freeze({ encoding: UTF8, bom: false, style: 'LF', separators: null, fill: LF });

export const setFileFormat = StateEffect.define();

export const fileFormatField = StateField.define({
  create: () => plainFormat,
  update(format, transaction) {
    for (const effect of transaction.effects) if (effect.is(setFileFormat)) return effect.value;
    if (!transaction.docChanged || format.style !== 'mixed') return format;
    const separators = mapSeparators(format.separators, transaction.changes, transaction.startState.doc, format.fill);
    return separators === format.separators ? format : { ...format, separators };
  },
});

/** Whether an editor update changed the file format (set from the menus, or mapped through an edit). */
export function formatChanged(update) {
  return update.startState.field(fileFormatField) !== update.state.field(fileFormatField);
}

/** Whether two formats write the same bytes for the same lines (a mixed file's own breaks aside). */
export function sameFileFormat(a, b) {
  return a.encoding === b.encoding && a.bom === b.bom && a.style === b.style;
}

/**
 * The file text of the editor state. `base` is the document and format as last
 * loaded or saved: a mixed document edited back to it gets its original
 * separators, whatever the edits in between did to the per-break list.
 */
export function fileTextOf(state, base) {
  const format = state.field(fileFormatField);
  if (format.style === 'mixed' && base && base.format.style === 'mixed' && state.doc.eq(base.doc)) {
    return encodeFileText(state.doc, { ...format, separators: base.format.separators });
  }
  return encodeFileText(state.doc, format);
}
