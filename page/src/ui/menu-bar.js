// A desktop-style menu bar, by mouse or keyboard (F10, arrows, Enter, Escape),
// one menu open at a time; items are built on every opening so check marks and
// the recent-files list are always current.

/**
 * `menus`: [{ label, items: () => [item] }], an item being
 * { label, shortcut?, checked?, disabled?, run, id? } or { separator: true }
 * or { heading: label }.
 */
export class MenuBar {
  constructor(element, menus) {
    this.element = element;
    this.menus = menus;
    this.openIndex = -1;
    this.popup = document.createElement('div');
    this.popup.className = 'menu-popup';
    this.popup.setAttribute('role', 'menu');
    this.popup.hidden = true;
    this.buttons = menus.map((menu, index) => this.createButton(menu, index));
    element.append(...this.buttons, this.popup);

    document.addEventListener('pointerdown', (event) => {
      if (this.openIndex >= 0 && !this.element.contains(event.target)) this.close();
    });
    window.addEventListener('blur', () => this.close());
    window.addEventListener('keydown', (event) => {
      if (event.key !== 'F10' || event.ctrlKey || event.altKey || event.shiftKey) return;
      event.preventDefault();
      if (this.openIndex >= 0) this.close({ restoreFocus: true });
      else this.open(0, true);
    });
    this.popup.addEventListener('keydown', (event) => this.onPopupKey(event));
  }

  createButton(menu, index) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'menu-button';
    button.textContent = menu.label;
    button.setAttribute('role', 'menuitem');
    button.setAttribute('aria-haspopup', 'menu');
    button.setAttribute('aria-expanded', 'false');
    button.addEventListener('click', () => (this.openIndex === index ? this.close() : this.open(index)));
    button.addEventListener('pointerenter', () => {
      if (this.openIndex >= 0 && this.openIndex !== index) this.open(index);
    });
    button.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowDown') {
        event.preventDefault();
        this.open(index, true);
      }
    });
    return button;
  }

  open(index, focusFirst = false) {
    this.openIndex = index;
    this.buttons.forEach((button, other) => button.setAttribute('aria-expanded', String(other === index)));
    this.popup.replaceChildren(...this.menus[index].items().map((item) => this.createItem(item)));
    const anchor = this.buttons[index];
    this.popup.style.left = `${anchor.offsetLeft}px`;
    this.popup.hidden = false;
    if (focusFirst) this.focusItem(0);
  }

  close({ restoreFocus = false } = {}) {
    if (this.openIndex < 0) return;
    const button = this.buttons[this.openIndex];
    this.openIndex = -1;
    this.popup.hidden = true;
    this.buttons.forEach((each) => each.setAttribute('aria-expanded', 'false'));
    if (restoreFocus) button.focus();
  }

  createItem(item) {
    if (item.separator) {
      const separator = document.createElement('div');
      separator.className = 'menu-separator';
      separator.setAttribute('role', 'separator');
      return separator;
    }
    if (item.heading) {
      const heading = document.createElement('div');
      heading.className = 'menu-heading';
      heading.textContent = item.heading;
      return heading;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'menu-item';
    button.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemcheckbox');
    if (item.checked !== undefined) button.setAttribute('aria-checked', String(item.checked));
    if (item.id) button.dataset.command = item.id;
    button.disabled = Boolean(item.disabled);
    const check = document.createElement('span');
    check.className = 'menu-check';
    check.textContent = item.checked ? '✓' : '';
    const label = document.createElement('span');
    label.className = 'menu-label';
    label.textContent = item.label;
    if (item.title) button.title = item.title;
    const shortcut = document.createElement('span');
    shortcut.className = 'menu-shortcut';
    shortcut.textContent = item.shortcut ?? '';
    button.append(check, label, shortcut);
    button.addEventListener('click', () => {
      this.close();
      item.run();
    });
    return button;
  }

  items() {
    return [...this.popup.querySelectorAll('.menu-item:not(:disabled)')];
  }

  focusItem(position) {
    const items = this.items();
    if (items.length) items[(position + items.length) % items.length].focus();
  }

  onPopupKey(event) {
    const items = this.items();
    const current = items.indexOf(document.activeElement);
    const moves = {
      ArrowDown: () => this.focusItem(current + 1),
      ArrowUp: () => this.focusItem(current - 1),
      Home: () => this.focusItem(0),
      End: () => this.focusItem(-1),
      ArrowRight: () => this.open((this.openIndex + 1) % this.menus.length, true),
      ArrowLeft: () => this.open((this.openIndex - 1 + this.menus.length) % this.menus.length, true),
      Escape: () => this.close({ restoreFocus: true }),
    };
    if (moves[event.key]) {
      event.preventDefault();
      moves[event.key]();
    }
  }
}
