// Messages shown above the text: errors stay until closed, information fades
// after a while; each may carry action buttons and a detail in smaller print.
// A new message replaces the one shown before it; the questions about drafts and the
// file on disk ('draft' notices) stay until answered. An error belongs to the tab in
// front when it comes (it is about that tab's file): it is shown while that tab is,
// waits while another one is in front, and goes with its tab.
import { systemTextOf } from '../files/file-errors.js';

export class Notices {
  /** `focusText()` gives the keyboard back to the text. */
  constructor(element, { focusText = () => {} } = {}) {
    this.element = element;
    this.focusText = focusText;
    // The messages a new one replaces: { close, tab } each, `tab` null for the window's own.
    this.messages = [];
    this.frontTab = () => null;
    this.owners = new WeakMap();
  }

  /** Errors go with the tab in front of `notepad`, and are shown with it. */
  followTabs(notepad) {
    this.frontTab = () => notepad.tab;
    notepad.on('tabs', () => this.showTab(notepad.tab));
    notepad.on('closed', (tab) => {
      for (const message of this.messages.filter((each) => each.tab === tab)) message.close();
    });
  }

  /** Shows the notices of `tab` and of the window, hides those of the other tabs. */
  showTab(tab) {
    for (const notice of this.element.querySelectorAll('.notice')) {
      const owner = this.owners.get(notice) ?? null;
      notice.hidden = owner !== null && owner !== tab;
    }
  }

  /**
   * Shows a notice and returns a function that closes it. `tab`: the tab it belongs to (by
   * default, for an error, the tab in front), null for a notice about the window.
   */
  show({
    kind = 'info',
    text,
    detail = '',
    actions = [],
    timeout = 0,
    tab = kind === 'error' ? this.frontTab() : null,
  }) {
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
      this.owners.delete(notice);
      this.messages = this.messages.filter((message) => message.close !== close);
      if (hadFocus) this.focusText();
    };
    if (kind !== 'draft') {
      // Those waiting with a tab in the background stay for it.
      const front = this.frontTab();
      for (const message of this.messages.filter((each) => each.tab === null || each.tab === front)) message.close();
      this.messages.push({ close, tab });
    }
    if (tab !== null) this.owners.set(notice, tab);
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

  /** Whether the notice that `close` closes is still there. */
  showing(close) {
    return this.messages.some((message) => message.close === close);
  }

  /** A program's text that ends in the system's own words shows them in smaller print. */
  error(text, detail = '') {
    const split = !detail && typeof text === 'string' ? systemTextOf(text) : null;
    return this.show({ kind: 'error', text: split ? split.said : text, detail: split ? split.system : detail });
  }

  /** An error about the window, not about the file of one tab. */
  windowError(text) {
    return this.show({ kind: 'error', text, tab: null });
  }

  info(text, timeout = 8000) {
    return this.show({ kind: 'info', text, timeout });
  }
}
