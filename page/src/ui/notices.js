// Messages shown above the text: errors stay until closed, information fades
// after a while; each may carry action buttons and a detail in smaller print.
// A new message replaces the one before it; the questions about drafts and the
// file on disk ('draft' notices) stay until answered.
import { systemTextOf } from '../files/file-errors.js';

export class Notices {
  /** `focusText()` gives the keyboard back to the text. */
  constructor(element, { focusText = () => {} } = {}) {
    this.element = element;
    this.focusText = focusText;
    this.closeMessage = null;
  }

  /** Shows a notice and returns a function that closes it. */
  show({ kind = 'info', text, detail = '', actions = [], timeout = 0 }) {
    const notice = document.createElement('div');
    notice.className = `notice notice-${kind}`;
    notice.setAttribute('role', kind === 'error' ? 'alert' : 'status');

    const message = document.createElement('p');
    message.className = 'notice-text';
    message.textContent = text;
    if (detail) {
      const small = document.createElement('p');
      small.className = 'notice-detail';
      small.textContent = detail;
      const body = document.createElement('div');
      body.className = 'notice-body';
      body.append(message, small);
      notice.append(body);
    } else {
      notice.append(message);
    }

    const close = () => {
      // The keyboard in the notice goes back to the text, not nowhere.
      const hadFocus = notice.contains(document.activeElement);
      notice.remove();
      if (this.closeMessage === close) this.closeMessage = null;
      if (hadFocus) this.focusText();
    };
    if (kind !== 'draft') {
      this.closeMessage?.();
      this.closeMessage = close;
    }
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
    // A click on ✕ takes the keyboard from the text even where the button takes no focus: it goes back.
    dismiss.addEventListener('click', () => {
      close();
      this.focusText();
    });
    notice.append(dismiss);

    this.element.append(notice);
    if (timeout > 0) setTimeout(close, timeout);
    return close;
  }

  /** Whether the notice that `close` closes is still shown. */
  showing(close) {
    return this.closeMessage === close;
  }

  /** A program's text that ends in the system's own words shows them in smaller print. */
  error(text, detail = '') {
    const split = !detail && typeof text === 'string' ? systemTextOf(text) : null;
    return this.show({ kind: 'error', text: split ? split.said : text, detail: split ? split.system : detail });
  }

  info(text, timeout = 8000) {
    return this.show({ kind: 'info', text, timeout });
  }
}
