// The one way the page's own dialogs open and close: shown modal, closed by their answer or by
// Escape, which answers `cancelValue`.

/**
 * Shows `dialog` as a modal; `setUp(finish)` wires the controls that answer (call `finish(value)`).
 * Resolves with the answer once the dialog is closed.
 */
export function runModal(dialog, { cancelValue, setUp }) {
  return new Promise((resolve) => {
    // Whatever had the keyboard gets it back, unless the answer moved it elsewhere.
    const before = document.activeElement;
    const finish = (value) => {
      dialog.removeEventListener('cancel', onCancel);
      dialog.close();
      if (
        before?.isConnected &&
        !before.isContentEditable &&
        (document.activeElement === document.body || dialog.contains(document.activeElement))
      )
        before.focus();
      resolve(value);
    };
    const onCancel = (event) => {
      event.preventDefault();
      finish(cancelValue);
    };
    dialog.addEventListener('cancel', onCancel);
    setUp(finish);
    dialog.showModal();
  });
}

/** The button row of a dialog that only shows something: « Fermer », which `close` wires. */
export function closeButtons() {
  const close = Object.assign(document.createElement('button'), {
    type: 'button',
    className: 'dialog-button primary',
    textContent: 'Fermer',
  });
  close.dataset.choice = 'close';
  const buttons = Object.assign(document.createElement('div'), { className: 'dialog-buttons' });
  buttons.append(close);
  return { close, buttons };
}
