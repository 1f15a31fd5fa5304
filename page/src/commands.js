// Every user command once, with its label (and its shortcut's, from the
// shortcut table), for the menus and the keyboard alike.
import {
  copyLineDown,
  deleteLine,
  moveLineDown,
  moveLineUp,
  redo,
  redoDepth,
  selectAll,
  undo,
  undoDepth,
} from '@codemirror/commands';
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
import { showReadingMode } from './editor/reading-mode.js';
import { pasteOver } from './editor/selection-sharing.js';
import { TAB_WIDTHS } from './editor/whitespace.js';
import { shortcutLabel, shortcutList } from './shortcuts.js';
import { showShortcuts } from './ui/shortcuts-dialog.js';
import { CR, CRLF, LF } from './text-format.js';

/**
 * `newWindow()` starts another window of the program; `readClipboard()` answers the clipboard's text (or null);
 * `now()`: the date and time to insert; `searchAllTabs()` lists the search panel's matches in every tab;
 * `indent({ tabs, width })` indents the document in front so.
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
  moveRegion = () => {},
  sayPosition = () => {},
  searchAllTabs,
  indent = () => {},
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
      notices.error('Le presse-papiers ne peut pas être lu ici\u00a0: utilisez Ctrl+V pour coller.');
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
    historyBudget: { label: 'Taille de l’historique…', run: () => files.chooseHistoryBudget() },
    whatChanged: { label: 'Qu’ai-je modifié ?', run: () => files.showEdits() },
    openHuge: { label: 'Ouvrir en lecture seule (grand fichier)…', run: () => files.openInHugeView() },
    readOnly: { label: 'Lecture seule', checked: () => files.readOnly, run: () => files.toggleReadOnly() },
    print: { label: 'Imprimer…', run: print },
    associate: { label: 'Associer aux fichiers texte', run: () => files.associate() },
    clearRecent: { label: 'Vider la liste', run: () => recent.clear() },

    undo: { label: 'Annuler', disabled: () => undoDepth(editor.state) === 0, run: () => undo(view()) },
    redo: { label: 'Rétablir', disabled: () => redoDepth(editor.state) === 0, run: () => redo(view()) },
    cut: { label: 'Couper', run: clipboard('cut') },
    copy: { label: 'Copier', run: clipboard('copy') },
    paste: { label: 'Coller', run: paste },
    selectAll: { label: 'Tout sélectionner', run: () => selectAll(view()) && view().focus() },
    find: { label: 'Rechercher…', run: openSearch },
    replace: { label: 'Remplacer…', run: openSearch },
    findInTabs: { label: 'Rechercher dans tous les onglets…', run: () => searchAllTabs() },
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
      label: 'BOM au début du fichier',
      checked: () => format().bom,
      run: () => editor.setFormat({ ...format(), bom: !format().bom }),
    },
    reopenWithEncoding: { label: 'Rouvrir avec l’encodage…', run: () => files.reopenWithEncoding() },
    saveWithEncoding: { label: 'Enregistrer avec l’encodage…', run: () => files.saveWithEncoding() },

    whereAmI: { label: 'Dire la position et le format', run: sayPosition },
    readingMode: { label: 'Mode lecture', run: () => showReadingMode(view()) },
    nextRegion: { label: 'Zone suivante (menus, onglets, texte, barre d’état)', run: () => moveRegion(1) },
    previousRegion: { label: 'Zone précédente', run: () => moveRegion(-1) },
    leaveText: { label: 'Quitter le texte au clavier', run: () => {} },
    wrap: { label: 'Retour à la ligne automatique', checked: () => settings.wrap, run: () => settings.toggleWrap() },
    spellCheck: {
      label: 'Vérification orthographique',
      checked: () => settings.spellCheck,
      run: () => settings.toggleSpellCheck(),
    },
    showSpaces: {
      label: 'Afficher les espaces et les tabulations',
      checked: () => settings.whitespace.spaces,
      run: () => settings.toggleSpaces(),
    },
    showLineEnds: {
      label: 'Afficher les fins de ligne',
      checked: () => settings.whitespace.lineEnds,
      run: () => settings.toggleLineEnds(),
    },
    indentTabs: {
      label: 'Indenter avec des tabulations',
      checked: () => editor.indentation.tabs,
      run: () => indent({ ...editor.indentation, tabs: true }),
    },
    indentSpaces: {
      label: 'Indenter avec des espaces',
      checked: () => !editor.indentation.tabs,
      run: () => indent({ ...editor.indentation, tabs: false }),
    },
    ...Object.fromEntries(
      TAB_WIDTHS.map((width) => [
        `tabWidth${width}`,
        {
          label: `Largeur ${width}`,
          checked: () => editor.indentation.width === width,
          run: () => indent({ ...editor.indentation, width }),
        },
      ]),
    ),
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
