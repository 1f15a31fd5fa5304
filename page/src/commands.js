// Every user command once, with its label (and its shortcut's, from the
// shortcut table), for the menus and the keyboard alike.
import { copyLineDown, deleteLine, moveLineDown, moveLineUp, redo, selectAll, undo } from '@codemirror/commands';
import { closeSearchPanel, openSearchPanel, searchPanelOpen } from '@codemirror/search';
import { fileFormatField } from './editor/file-format-field.js';
import { goToLine } from './editor/go-to-line.js';
import {
  asCommand,
  dateTimeText,
  joinedLines,
  lowerCase,
  reworkCase,
  reworkLines,
  sortedLines,
  titleCase,
  trimmedLines,
  upperCase,
  withoutDuplicates,
} from './editor/line-commands.js';
import { pasteOver } from './editor/selection-sharing.js';
import { shortcutLabel, shortcutList } from './shortcuts.js';
import { showShortcuts } from './ui/shortcuts-dialog.js';
import { CR, CRLF, LF } from './text-format.js';

/**
 * `newWindow()` starts another window of the program; `readClipboard()` answers the clipboard's text (or null); `now()`: the date and time to insert.
 */
export function buildCommands({
  files,
  tabs,
  recent,
  editor,
  settings,
  notices,
  about,
  print,
  chooseFont,
  quit,
  newWindow,
  readClipboard,
  now = () => new Date(),
}) {
  const view = () => editor.view;
  const format = () => editor.state.field(fileFormatField);

  const setLineEndings = (style, fill) => editor.setFormat({ ...format(), style, separators: null, fill });

  const clipboard = (action) => () => {
    view().focus();
    if (!document.execCommand(action))
      notices.error(`Utilisez le raccourci clavier pour ${action === 'cut' ? 'couper' : 'copier'}.`);
  };

  const paste = async () => {
    view().focus();
    try {
      const text = await readClipboard();
      if (text) view().dispatch(pasteOver(view().state, text));
    } catch {
      notices.error('Le presse-papiers ne peut pas être lu ici : utilisez Ctrl+V pour coller.');
    }
  };

  // Find and replace share one panel, which shows the replace field whenever the text can be
  // changed; both start in the search field, as the text to look for comes first.
  const openSearch = () => {
    const field = searchPanelOpen(view().state) && view().dom.querySelector('.cm-search input[name=search]');
    if (field) {
      field.focus();
      field.select();
    } else {
      openSearchPanel(view());
    }
  };

  const edit = (command) => () => command(view());
  const lines = (rework, options) => edit(asCommand((state) => reworkLines(state, rework, options)));
  const textCase = (convert) => edit(asCommand((state) => reworkCase(state, convert)));
  const insertDateTime = asCommand((state) => ({
    ...state.replaceSelection(dateTimeText(now())),
    scrollIntoView: true,
    userEvent: 'input',
  }));

  const commands = {
    new: { label: 'Nouveau', run: () => tabs.newTab() },
    newTab: { label: 'Nouvel onglet', run: () => tabs.newTab() },
    newWindow: { label: 'Nouvelle fenêtre', run: newWindow },
    open: { label: 'Ouvrir…', run: () => files.open() },
    closeTab: { label: 'Fermer l’onglet', run: () => tabs.closeTab() },
    reopenClosedTab: {
      label: 'Rouvrir l’onglet fermé',
      disabled: () => !tabs.canReopenTab(),
      run: () => tabs.reopenClosedTab(),
    },
    nextTab: { label: 'Onglet suivant', run: () => tabs.switchTab(1) },
    previousTab: { label: 'Onglet précédent', run: () => tabs.switchTab(-1) },
    quit: { label: 'Quitter', run: quit },
    save: { label: 'Enregistrer', run: () => files.save() },
    saveAs: { label: 'Enregistrer sous…', run: () => files.saveAs() },
    versions: { label: 'Versions précédentes…', run: () => files.showVersions() },
    whatChanged: { label: 'Qu’ai-je modifié ?', run: () => files.showEdits() },
    readOnly: { label: 'Lecture seule', checked: () => files.readOnly, run: () => files.toggleReadOnly() },
    print: { label: 'Imprimer…', run: print },
    associate: { label: 'Associer aux fichiers texte', run: () => files.associate() },
    clearRecent: { label: 'Vider la liste', run: () => recent.clear() },

    undo: { label: 'Annuler', run: () => undo(view()) },
    redo: { label: 'Rétablir', run: () => redo(view()) },
    cut: { label: 'Couper', run: clipboard('cut') },
    copy: { label: 'Copier', run: clipboard('copy') },
    paste: { label: 'Coller', run: paste },
    selectAll: { label: 'Tout sélectionner', run: () => selectAll(view()) && view().focus() },
    find: { label: 'Rechercher…', run: openSearch },
    replace: { label: 'Remplacer…', run: openSearch },
    closeFind: { label: 'Fermer la recherche', run: () => closeSearchPanel(view()) },
    gotoLine: { label: 'Aller à la ligne…', run: () => goToLine(view()) },
    insertDateTime: { label: 'Insérer la date et l’heure', run: edit(insertDateTime) },
    sortAscending: { label: 'Trier de A à Z', run: lines((all) => sortedLines(all, 'ascending')) },
    sortDescending: { label: 'Trier de Z à A', run: lines((all) => sortedLines(all, 'descending')) },
    sortNumeric: { label: 'Trier par nombre', run: lines((all) => sortedLines(all, 'numeric')) },
    removeDuplicates: { label: 'Supprimer les doublons', run: lines(withoutDuplicates) },
    trimTrailing: { label: 'Supprimer les espaces de fin', run: lines(trimmedLines) },
    joinLines: { label: 'Joindre les lignes', run: lines(joinedLines, { pairs: true }) },
    duplicateLine: { label: 'Dupliquer la ligne', run: edit(copyLineDown) },
    moveLineUp: { label: 'Monter la ligne', run: edit(moveLineUp) },
    moveLineDown: { label: 'Descendre la ligne', run: edit(moveLineDown) },
    deleteLine: { label: 'Supprimer la ligne', run: edit(deleteLine) },
    upperCase: { label: 'MAJUSCULES', run: textCase(upperCase) },
    lowerCase: { label: 'minuscules', run: textCase(lowerCase) },
    titleCase: { label: 'Première Lettre', run: textCase(titleCase) },
    lineEndingsLf: {
      label: 'LF (Linux, macOS)',
      checked: () => format().style === 'LF',
      run: () => setLineEndings('LF', LF),
    },
    lineEndingsCrlf: {
      label: 'CRLF (Windows)',
      checked: () => format().style === 'CRLF',
      run: () => setLineEndings('CRLF', CRLF),
    },
    lineEndingsCr: {
      label: 'CR (ancien Mac)',
      checked: () => format().style === 'CR',
      run: () => setLineEndings('CR', CR),
    },
    bom: {
      label: "Marque d'ordre des octets (BOM)",
      checked: () => format().bom,
      run: () => editor.setFormat({ ...format(), bom: !format().bom }),
    },
    reopenWithEncoding: { label: 'Rouvrir avec l’encodage…', run: () => files.reopenWithEncoding() },
    saveWithEncoding: { label: 'Enregistrer avec l’encodage…', run: () => files.saveWithEncoding() },

    wrap: { label: 'Retour à la ligne automatique', checked: () => settings.wrap, run: () => settings.toggleWrap() },
    spellCheck: {
      label: 'Vérification orthographique',
      checked: () => settings.spellCheck,
      run: () => settings.toggleSpellCheck(),
    },
    font: { label: 'Police…', run: chooseFont },
    trimOnSave: {
      label: 'Supprimer les espaces de fin à l’enregistrement',
      checked: () => settings.trimOnSave,
      run: () => settings.toggleTrimOnSave(),
    },
    followEnd: {
      label: 'Suivre la fin du fichier',
      checked: () => settings.followEnd,
      run: () => settings.toggleFollowEnd(),
    },
    zoomIn: { label: 'Zoom avant', run: () => settings.zoomIn() },
    zoomOut: { label: 'Zoom arrière', run: () => settings.zoomOut() },
    zoomReset: { label: 'Taille normale (100 %)', run: () => settings.resetZoom() },

    shortcuts: {
      label: 'Raccourcis clavier',
      run: () => showShortcuts(shortcutList(), commands).then(() => view().focus()),
    },
    about: { label: 'À propos de Tessavin Notepad', run: about },
  };
  for (const [id, command] of Object.entries(commands)) command.shortcut = shortcutLabel(id);
  return commands;
}
