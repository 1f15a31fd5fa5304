// What the menu bar holds, in the order a desktop notepad has it. Each menu's
// mnemonic (Alt + that letter opens it) is a letter of its label, unique in the bar.
import { baseName, displayPath } from '../file-names.js';

export function menuDescription(commands, { recent, files, spelling }) {
  const item = (id) => ({
    id,
    ...commands[id],
    checked: commands[id].checked?.(),
    disabled: commands[id].disabled?.(),
  });
  const separator = { separator: true };

  const recentItems = () =>
    recent.paths.length === 0
      ? [{ label: 'Aucun fichier récent', disabled: true, run: () => {} }]
      : [
          ...recent.paths.map((path, index) => ({
            label: `${index + 1}. ${baseName(path)}`,
            title: displayPath(path),
            id: 'recent',
            run: () => files.openRecent(path),
          })),
          item('clearRecent'),
        ];

  return [
    {
      label: 'Fichier',
      mnemonic: 'f',
      items: () => [
        item('newTab'),
        item('open'),
        item('save'),
        item('saveAs'),
        item('versions'),
        item('historyBudget'),
        item('readOnly'),
        item('openHuge'),
        separator,
        { heading: 'Encodage' },
        item('reopenWithEncoding'),
        item('saveWithEncoding'),
        separator,
        item('print'),
        separator,
        // A submenu, so that the menu fits the window however many files it lists.
        { label: 'Fichiers récents', id: 'recentFiles', submenu: recentItems },
        separator,
        item('associate'),
        separator,
        item('newWindow'),
        item('closeTab'),
        item('reopenClosedTab'),
        item('quit'),
      ],
    },
    {
      label: 'Édition',
      mnemonic: 'e',
      items: () => [
        item('undo'),
        item('redo'),
        item('whatChanged'),
        separator,
        item('cut'),
        item('copy'),
        item('paste'),
        item('selectAll'),
        separator,
        item('find'),
        item('replace'),
        item('findInTabs'),
        item('gotoLine'),
        item('insertDateTime'),
        {
          label: 'Lignes',
          submenu: () => [
            item('sortAscending'),
            item('sortDescending'),
            item('sortNumeric'),
            separator,
            item('removeDuplicates'),
            item('trimTrailing'),
            item('joinLines'),
            separator,
            item('duplicateLine'),
            item('moveLineUp'),
            item('moveLineDown'),
            item('deleteLine'),
          ],
        },
        { label: 'Casse', submenu: () => [item('upperCase'), item('lowerCase'), item('titleCase')] },
        separator,
        { heading: 'Fins de ligne' },
        item('lineEndingsLf'),
        item('lineEndingsCrlf'),
        item('lineEndingsCr'),
        separator,
        { heading: 'Marque d’ordre des octets' },
        item('bom'),
      ],
    },
    {
      label: 'Affichage',
      mnemonic: 'a',
      items: () => [
        item('wrap'),
        item('spellCheck'),
        { label: 'Langue', submenu: () => spelling.menuItems() },
        item('showSpaces'),
        item('showLineEnds'),
        {
          label: 'Indentation',
          id: 'indentation',
          submenu: () => [
            item('indentTabs'),
            item('indentSpaces'),
            separator,
            { heading: 'Largeur des tabulations' },
            item('tabWidth2'),
            item('tabWidth4'),
            item('tabWidth8'),
          ],
        },
        item('font'),
        item('trimOnSave'),
        item('followEnd'),
        item('readingMode'),
        separator,
        item('zoomIn'),
        item('zoomOut'),
        item('zoomReset'),
        separator,
        item('nextTab'),
        item('previousTab'),
      ],
    },
    { label: 'Aide', mnemonic: 'i', items: () => [item('about'), item('shortcuts')] },
  ];
}
