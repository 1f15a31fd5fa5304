// The in-page list of encodings to pick one from, for "Rouvrir avec l’encodage…"
// and "Enregistrer avec l’encodage…".
import { runModal } from '../ui/modal.js';

/**
 * Resolves with the chosen encoding's name, or null when cancelled. `encodings` is
 * [{ name, label }]; `current` is selected first.
 */
export function chooseEncoding({ title, action, encodings, current }) {
  const dialog = document.createElement('dialog');
  dialog.className = 'choice-dialog encoding-dialog';
  dialog.setAttribute('aria-label', title);
  const heading = Object.assign(document.createElement('h2'), { className: 'dialog-title', textContent: title });

  const list = document.createElement('select');
  list.name = 'encoding';
  list.size = Math.min(encodings.length, 10);
  list.setAttribute('aria-label', 'Encodage');
  for (const { name, label } of encodings) list.append(new Option(label, name));
  list.value = encodings.some(({ name }) => name === current) ? current : encodings[0]?.name;

  const form = document.createElement('form');
  form.method = 'dialog';
  const ok = Object.assign(document.createElement('button'), { type: 'submit', className: 'dialog-button primary', textContent: action });
  ok.dataset.choice = 'choose';
  const cancel = Object.assign(document.createElement('button'), { type: 'button', className: 'dialog-button', textContent: 'Annuler' });
  cancel.dataset.choice = 'cancel';
  const buttons = document.createElement('div');
  buttons.className = 'dialog-buttons';
  buttons.append(cancel, ok);
  const field = document.createElement('label');
  field.className = 'dialog-field';
  field.append('Encodage', list);
  form.append(field, buttons);
  dialog.append(heading, form);
  document.body.append(dialog);

  const chosen = runModal(dialog, {
    cancelValue: null,
    setUp(finish) {
      cancel.addEventListener('click', () => finish(null));
      // A double click on a line, like Enter in the list, takes it at once.
      list.addEventListener('dblclick', () => form.requestSubmit());
      form.addEventListener('submit', (event) => {
        event.preventDefault();
        finish(list.value || null);
      });
    },
  });
  list.focus();
  return chosen.finally(() => dialog.remove());
}
