// What the menu bar holds, in the order a desktop notepad has it.
import { baseName } from '../file-names.js';

export function menuDescription(commands, notepad) {
  const item = (id) => ({ id, ...commands[id], checked: commands[id].checked?.() });
  const separator = { separator: true };

  const recentItems = () =>
    notepad.recent.length === 0
      ? [{ label: 'Aucun fichier récent', disabled: true, run: () => {} }]
      : [
          ...notepad.recent.map((path, index) => ({
            label: `${index + 1}. ${baseName(path)}`,
            title: path,
            id: 'recent',
            run: () => notepad.openRecent(path),
          })),
          item('clearRecent'),
        ];

  return [
    {
      label: 'Fichier',
      items: () => [
        item('new'),
        item('open'),
        item('save'),
        item('saveAs'),
        separator,
        { heading: 'Fichiers récents' },
        ...recentItems(),
        separator,
        item('associate'),
      ],
    },
    {
      label: 'Édition',
      items: () => [
        item('undo'),
        item('redo'),
        separator,
        item('cut'),
        item('copy'),
        item('paste'),
        item('selectAll'),
        separator,
        item('find'),
        item('replace'),
        item('gotoLine'),
        separator,
        { heading: 'Fins de ligne' },
        item('lineEndingsLf'),
        item('lineEndingsCrlf'),
        item('lineEndingsCr'),
        item('bom'),
      ],
    },
    {
      label: 'Affichage',
      items: () => [item('wrap'), separator, item('zoomIn'), item('zoomOut'), item('zoomReset')],
    },
    { label: 'Aide', items: () => [item('about')] },
  ];
}
