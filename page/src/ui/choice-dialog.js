// An in-page modal question with a few answers; the native confirm box is
// refused by the program, so this is how the page asks.

/** Resolves with the `value` of the chosen answer, or `cancelValue` on Escape. */
export function choose(dialog, { title, message, choices, cancelValue }) {
  dialog.querySelector('.dialog-title').textContent = title;
  dialog.querySelector('.dialog-message').textContent = message;
  const buttons = dialog.querySelector('.dialog-buttons');
  buttons.replaceChildren();

  return new Promise((resolve) => {
    const finish = (value) => {
      dialog.removeEventListener('cancel', onCancel);
      dialog.close();
      resolve(value);
    };
    const onCancel = (event) => {
      event.preventDefault();
      finish(cancelValue);
    };
    dialog.addEventListener('cancel', onCancel);
    for (const choice of choices) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = choice.label;
      button.className = choice.primary ? 'dialog-button primary' : 'dialog-button';
      button.dataset.choice = choice.value;
      button.addEventListener('click', () => finish(choice.value));
      buttons.append(button);
    }
    dialog.showModal();
    (buttons.querySelector('.primary') ?? buttons.firstChild)?.focus();
  });
}
