// "Associer aux fichiers texte": the file types the notepad becomes the default
// program for, as the program's associate_files writes them in the desktop entry
// and mimeapps.list (for each text extension, text/<extension> and the types the
// shared MIME database gives such files), and the question asked first.
import { KIND_LABELS, languageKindFor } from '../language-kinds.js';

/** One row per text extension, in the program's order. */
export const ASSOCIATED_TYPES = [
  { extension: 'txt', mimeTypes: ['text/txt', 'text/plain'] },
  { extension: 'csv', mimeTypes: ['text/csv'] },
  { extension: 'tsv', mimeTypes: ['text/tsv', 'text/tab-separated-values'] },
  { extension: 'ini', mimeTypes: ['text/ini'] },
  { extension: 'md', mimeTypes: ['text/md', 'text/markdown'] },
  { extension: 'log', mimeTypes: ['text/log', 'text/x-log'] },
  { extension: 'json', mimeTypes: ['text/json', 'application/json'] },
  { extension: 'html', mimeTypes: ['text/html'] },
  { extension: 'css', mimeTypes: ['text/css'] },
  { extension: 'js', mimeTypes: ['text/js', 'application/javascript', 'text/javascript'] },
];

export const UNDO_ASSOCIATION =
  'Pour revenir en arrière\u00a0: «\u00a0Applications par défaut\u00a0» dans les paramètres du bureau, ' +
  'ou «\u00a0Ouvrir avec\u00a0» sur un fichier pour choisir un autre programme.';

/** What `choose` shows before anything is changed; the answer 'associate' goes ahead. */
export function associationQuestion() {
  return {
    title: 'Associer aux fichiers texte',
    message: 'Tessavin Notepad deviendra le programme qui ouvre par défaut ces fichiers\u00a0:',
    list: ASSOCIATED_TYPES.map(({ extension, mimeTypes }) => ({
      text: `${KIND_LABELS[languageKindFor(`fichier.${extension}`)]} (.${extension})`,
      title: mimeTypes.join(', '),
    })),
    note: `Les autres fichiers de texte brut s’ouvriront aussi avec lui. ${UNDO_ASSOCIATION}`,
    choices: [
      { label: 'Associer', value: 'associate', primary: true },
      { label: 'Annuler', value: 'cancel' },
    ],
    cancelValue: 'cancel',
  };
}
