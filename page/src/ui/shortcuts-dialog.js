// « Raccourcis clavier » (Aide): every shortcut of the one table, beside its command's name.
// Keyboard first: « Fermer » has the focus, Escape closes too.
import { closeButtons, runModal } from './modal.js';

/** Shows `list` ([{ command, keys }], shortcuts.js) with each command's label from `commands`; resolves once closed. */
export function showShortcuts(list, commands) {
  const dialog = document.createElement('dialog');
  dialog.className = 'choice-dialog shortcuts-dialog';
  dialog.setAttribute('aria-label', 'Raccourcis clavier');
  const heading = Object.assign(document.createElement('h2'), {
    className: 'dialog-title',
    textContent: 'Raccourcis clavier',
  });
  const table = document.createElement('table');
  table.className = 'shortcut-table';
  for (const { command, keys } of list) {
    const row = table.insertRow();
    row.dataset.command = command;
    row.insertCell().textContent = commands[command]?.label ?? command;
    row.insertCell().textContent = keys.join(' ou ');
  }
  // Reached with Tab, the list scrolls with the arrows.
  const scroller = Object.assign(document.createElement('div'), { className: 'shortcut-list', tabIndex: 0 });
  scroller.setAttribute('aria-label', 'Liste des raccourcis');
  scroller.append(table);
  const { close, buttons } = closeButtons();
  dialog.append(heading, scroller, buttons);
  document.body.append(dialog);
  const closed = runModal(dialog, {
    cancelValue: null,
    setUp: (finish) => close.addEventListener('click', () => finish(null)),
  });
  close.focus();
  return closed.finally(() => dialog.remove());
}
