// French texts for CodeMirror's own panels and announcements.
import { EditorState } from '@codemirror/state';

export const frenchPhrases = EditorState.phrases.of({
  // search panel
  Find: 'Rechercher',
  Replace: 'Remplacer par',
  next: 'Suivant',
  previous: 'Précédent',
  all: 'Tout sélectionner',
  'match case': 'Respecter la casse',
  regexp: 'Expression régulière',
  'by word': 'Mot entier',
  replace: 'Remplacer',
  'replace all': 'Tout remplacer',
  close: 'Fermer',
  'current match': 'Occurrence actuelle',
  'replaced $ matches': '$ occurrences remplacées',
  'replaced match on line $': 'Occurrence remplacée à la ligne $',
  'on line': 'à la ligne',
  // go to line
  'Go to line': 'Aller à la ligne',
  go: 'Aller',
  // editing
  'Control character': 'Caractère de contrôle',
  'Selection deleted': 'Sélection supprimée',
  'folded code': 'code replié',
  unfold: 'déplier',
  to: 'à',
});
