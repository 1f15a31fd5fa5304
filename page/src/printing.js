// Printing the whole document: the program lays the text out itself, since the editor
// draws only the lines on screen.
import { messageOf } from './shell.js';
import { DEFAULT_FONT } from './view-settings.js';

// Families the program's text layout knows when the built-in CSS list is in use.
const DEFAULT_PRINT_FAMILY = 'Source Code Pro, DejaVu Sans Mono, Noto Sans Mono, Monospace';

/** The print_document arguments for a document and the view's font. */
export function printRequest({ name, text, font = DEFAULT_FONT }) {
  return { title: name, text, family: font.family ?? DEFAULT_PRINT_FAMILY, size: font.size };
}

export async function printDocument({ name, editor, settings, notices, invoke }) {
  try {
    await invoke('print_document', printRequest({ name, text: editor.state.doc.toString(), font: settings.font }));
  } catch (error) {
    notices.error(`L’impression n’a pas pu se faire\u00a0: ${messageOf(error)}`);
  } finally {
    editor.focus();
  }
}
