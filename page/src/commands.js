// Every user command once, with its label and shortcut, for the menus and the
// keyboard alike.
import { redo, selectAll, undo } from '@codemirror/commands';
import { closeSearchPanel, gotoLine, openSearchPanel, searchPanelOpen } from '@codemirror/search';
import { fileFormatField } from './editor/file-format-field.js';
import { CR, CRLF, LF } from './text-format.js';

export function buildCommands({ notepad, editor, settings, notices, about }) {
  const view = () => editor.view;
  const format = () => editor.state.field(fileFormatField);

  const setLineEndings = (style, fill) => editor.setFormat({ ...format(), style, separators: null, fill });

  const clipboard = (action) => () => {
    view().focus();
    if (!document.execCommand(action)) notices.error(`Utilisez le raccourci clavier pour ${action === 'cut' ? 'couper' : 'copier'}.`);
  };

  const paste = async () => {
    view().focus();
    try {
      const text = await navigator.clipboard.readText();
      view().dispatch(view().state.replaceSelection(text));
    } catch {
      notices.error('Le presse-papiers ne peut pas être lu ici : utilisez Ctrl+V pour coller.');
    }
  };

  const openReplace = () => {
    openSearchPanel(view());
    view().dom.querySelector('.cm-search input[name=replace]')?.focus();
  };

  return {
    new: { label: 'Nouveau', shortcut: 'Ctrl+N', run: () => notepad.newDocument() },
    open: { label: 'Ouvrir…', shortcut: 'Ctrl+O', run: () => notepad.open() },
    save: { label: 'Enregistrer', shortcut: 'Ctrl+S', run: () => notepad.save() },
    saveAs: { label: 'Enregistrer sous…', shortcut: 'Ctrl+Maj+S', run: () => notepad.saveAs() },
    associate: { label: 'Associer aux fichiers texte', run: () => notepad.associate() },
    clearRecent: { label: 'Vider la liste', run: () => notepad.clearRecent() },

    undo: { label: 'Annuler', shortcut: 'Ctrl+Z', run: () => undo(view()) },
    redo: { label: 'Rétablir', shortcut: 'Ctrl+Y', run: () => redo(view()) },
    cut: { label: 'Couper', shortcut: 'Ctrl+X', run: clipboard('cut') },
    copy: { label: 'Copier', shortcut: 'Ctrl+C', run: clipboard('copy') },
    paste: { label: 'Coller', shortcut: 'Ctrl+V', run: paste },
    selectAll: { label: 'Tout sélectionner', shortcut: 'Ctrl+A', run: () => selectAll(view()) && view().focus() },
    find: {
      label: 'Rechercher…',
      shortcut: 'Ctrl+F',
      run: () => (searchPanelOpen(view().state) ? view().dom.querySelector('.cm-search input[name=search]')?.select() : openSearchPanel(view())),
    },
    replace: { label: 'Remplacer…', shortcut: 'Ctrl+H', run: openReplace },
    closeFind: { label: 'Fermer la recherche', run: () => closeSearchPanel(view()) },
    gotoLine: { label: 'Aller à la ligne…', shortcut: 'Ctrl+G', run: () => gotoLine(view()) },
    lineEndingsLf: { label: 'LF (Linux, macOS)', checked: () => format().style === 'LF', run: () => setLineEndings('LF', LF) },
    lineEndingsCrlf: { label: 'CRLF (Windows)', checked: () => format().style === 'CRLF', run: () => setLineEndings('CRLF', CRLF) },
    lineEndingsCr: { label: 'CR (ancien Mac)', checked: () => format().style === 'CR', run: () => setLineEndings('CR', CR) },
    bom: {
      label: "Marque d'ordre des octets (BOM)",
      checked: () => format().bom,
      run: () => editor.setFormat({ ...format(), bom: !format().bom }),
    },

    wrap: { label: 'Retour à la ligne automatique', shortcut: 'Alt+Z', checked: () => settings.wrap, run: () => settings.toggleWrap() },
    zoomIn: { label: 'Zoom avant', shortcut: 'Ctrl++', run: () => settings.zoomIn() },
    zoomOut: { label: 'Zoom arrière', shortcut: 'Ctrl+-', run: () => settings.zoomOut() },
    zoomReset: { label: 'Taille normale (100 %)', shortcut: 'Ctrl+0', run: () => settings.resetZoom() },

    about: { label: 'À propos de Tessavin Notepad', run: about },
  };
}
