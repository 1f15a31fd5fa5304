// An in-page list to pick one line from, with its action button and « Annuler »: keyboard first
// (the list has the focus, Enter takes the line), and a double click takes a line at once.
import { runModal } from './modal.js';

/**
 * Shows `list` (a filled <select>) in a dialog and resolves with the chosen value, or null when
 * cancelled. `label` names the field; `before` are elements shown in the field above the list (a
 * filter); `details`, an element, goes between the field and the buttons. `setUp({ list, ok })`
 * may listen to the dialog's parts while it is shown. `requireChoice`: with nothing chosen the
 * action does nothing (else it answers null).
 */
export function runListDialog({
  title,
  action,
  className,
  label,
  list,
  before = [],
  details = null,
  setUp = () => {},
  requireChoice = false,
}) {
  const dialog = document.createElement('dialog');
  dialog.className = className;
  dialog.setAttribute('aria-label', title);
  const heading = Object.assign(document.createElement('h2'), { className: 'dialog-title', textContent: title });

  const form = document.createElement('form');
  form.method = 'dialog';
  const ok = Object.assign(document.createElement('button'), {
    type: 'submit',
    className: 'dialog-button primary',
    textContent: action,
  });
  ok.dataset.choice = 'choose';
  const cancel = Object.assign(document.createElement('button'), {
    type: 'button',
    className: 'dialog-button',
    textContent: 'Annuler',
  });
  cancel.dataset.choice = 'cancel';
  const buttons = document.createElement('div');
  buttons.className = 'dialog-buttons';
  buttons.append(cancel, ok);
  const field = document.createElement('label');
  field.className = 'dialog-field';
  field.append(label, ...before, list);
  form.append(field, ...(details ? [details] : []), buttons);
  dialog.append(heading, form);
  document.body.append(dialog);

  const chosen = runModal(dialog, {
    cancelValue: null,
    setUp(finish) {
      cancel.addEventListener('click', () => finish(null));
      list.addEventListener('dblclick', () => form.requestSubmit());
      form.addEventListener('submit', (event) => {
        event.preventDefault();
        if (list.value || !requireChoice) finish(list.value || null);
      });
      setUp({ list, ok });
    },
  });
  list.focus();
  return chosen.finally(() => dialog.remove());
}

/**
 * Resolves with the chosen item's `value`, or null when cancelled. `items` is [{ value, label }];
 * `current` is selected first (else the first item). `label` names the list for a screen reader.
 * `details`, an element, goes between the list and the buttons; `wire(list)` may listen to the list.
 */
export function chooseFromList({ title, action, label, className, items, current, details = null, wire = () => {} }) {
  const list = document.createElement('select');
  list.name = 'item';
  list.size = Math.min(Math.max(items.length, 2), 10);
  list.setAttribute('aria-label', label);
  for (const item of items) list.append(new Option(item.label, item.value));
  list.value = items.some(({ value }) => value === current) ? current : items[0]?.value;
  wire(list);
  return runListDialog({ title, action, className: `choice-dialog list-dialog ${className}`, label, list, details });
}
