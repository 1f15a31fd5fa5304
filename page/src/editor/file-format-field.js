// The document's file format (byte-order mark and line separators) as editor
// state, so that per-break separators of a mixed file follow every edit,
// undo included.
import { StateEffect, StateField } from '@codemirror/state';
import { LF, encodeFileText, mapSeparators } from '../text-format.js';

export const plainFormat = Object.freeze({ bom: false, style: 'LF', separators: null, fill: LF });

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
