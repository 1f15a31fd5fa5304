// Messages shown above the text: errors stay until closed, information fades
// after a while; each may carry action buttons.

export class Notices {
  constructor(element) {
    this.element = element;
  }

  /** Shows a notice and returns a function that closes it. */
  show({ kind = 'info', text, actions = [], timeout = 0 }) {
    const notice = document.createElement('div');
    notice.className = `notice notice-${kind}`;
    notice.setAttribute('role', kind === 'error' ? 'alert' : 'status');

    const message = document.createElement('p');
    message.className = 'notice-text';
    message.textContent = text;
    notice.append(message);

    const close = () => notice.remove();
    for (const action of actions) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'notice-action';
      button.textContent = action.label;
      button.addEventListener('click', () => {
        close();
        action.run();
      });
      notice.append(button);
    }
    const dismiss = document.createElement('button');
    dismiss.type = 'button';
    dismiss.className = 'notice-close';
    dismiss.title = 'Fermer';
    dismiss.setAttribute('aria-label', 'Fermer');
    dismiss.textContent = '×';
    dismiss.addEventListener('click', close);
    notice.append(dismiss);

    this.element.append(notice);
    if (timeout > 0) setTimeout(close, timeout);
    return close;
  }

  error(text) {
    return this.show({ kind: 'error', text });
  }

  info(text, timeout = 8000) {
    return this.show({ kind: 'info', text, timeout });
  }
}
