// An in-page modal question with a few answers; the native confirm box is
// refused by the program, so this is how the page asks.
import { runModal } from './modal.js';

/**
 * Resolves with the `value` of the chosen answer, or `cancelValue` on Escape. A `list`
 * of {text, title?} and a `note` may follow the message.
 */
export function choose(dialog, { title, message, list = [], note = '', choices, cancelValue }) {
  dialog.querySelector('.dialog-title').textContent = title;
  dialog.querySelector('.dialog-message').textContent = message;
  const buttons = dialog.querySelector('.dialog-buttons');
  buttons.replaceChildren();
  dialog.querySelector('.dialog-details')?.remove();
  if (list.length > 0 || note) {
    const details = document.createElement('div');
    details.className = 'dialog-details';
    if (list.length > 0) {
      const items = document.createElement('ul');
      items.className = 'dialog-list';
      for (const entry of list) {
        const item = document.createElement('li');
        item.textContent = entry.text;
        if (entry.title) item.title = entry.title;
        items.append(item);
      }
      details.append(items);
    }
    if (note) {
      const paragraph = document.createElement('p');
      paragraph.className = 'dialog-note';
      paragraph.textContent = note;
      details.append(paragraph);
    }
    buttons.before(details);
  }

  return runModal(dialog, {
    cancelValue,
    setUp: (finish) => {
      for (const choice of choices) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = choice.label;
        button.className = choice.primary ? 'dialog-button primary' : 'dialog-button';
        button.dataset.choice = choice.value;
        button.addEventListener('click', () => finish(choice.value));
        buttons.append(button);
      }
      queueMicrotask(() => (buttons.querySelector('.primary') ?? buttons.firstChild)?.focus());
    },
  });
}
