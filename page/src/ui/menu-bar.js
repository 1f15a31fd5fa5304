// A desktop-style menu bar, one menu open at a time; items are built on every
// opening so check marks and the recent-files list are always current.
//
// Keyboard: F10 opens the first menu, Alt + a menu's underlined letter opens that
// one (the letters are underlined while Alt is held and while the menus are used
// from the keyboard); the arrows move between menus and items, an item's underlined letter
// runs it (another letter goes to the next item starting with it), Enter or Space runs the
// item, Escape, Tab or F10 closes; an item with a submenu opens it with the right arrow, Enter or Space (the left arrow
// or Escape goes back). While a menu is open every key goes to it. Whichever way a menu closes,
// the focus goes back where it was, so the text keeps its cursor; the mouse never
// takes the focus from the text in the first place.

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock']);

/** Lower case without accents, so that 'É' is typed as 'e'. */
export function plainLetters(text) {
  return text
    .normalize('NFD')
    .replace(/\p{Mn}/gu, '')
    .toLowerCase();
}

/**
 * The access letter of each label of one menu, as its index among the label's characters (-1 for
 * none), each letter used once: first letters first, in the menu's order, then the first letters
 * of the other words, then any letter.
 */
export function itemMnemonics(labels) {
  const taken = new Set();
  const letters = labels.map((label) => [...(label ?? '')].map((character) => plainLetters(character)));
  const chosen = labels.map(() => -1);
  const passes = [
    () => [0],
    (characters) => characters.map((_, index) => index).filter((index) => /[\s'’(.-]/.test(characters[index - 1])),
    (characters) => characters.map((_, index) => index),
  ];
  const usable = (characters, index) => /^[a-z0-9]$/.test(characters[index] ?? '');
  for (const candidates of passes) {
    letters.forEach((characters, item) => {
      if (chosen[item] >= 0) return;
      const at = candidates(characters).find((index) => usable(characters, index) && !taken.has(characters[index]));
      if (at === undefined) return;
      chosen[item] = at;
      taken.add(characters[at]);
    });
  }
  // An item left without a letter takes one from another item that can move to a free one: the
  // shortest such chain (breadth first, as in bipartite matching), so that as few items as possible
  // lose the letter they had, and a long menu still gives every item its own.
  const owner = new Map();
  chosen.forEach((at, item) => at >= 0 && owner.set(letters[item][at], item));
  const freeLetterOf = (item) =>
    letters[item].findIndex((letter, index) => usable(letters[item], index) && !owner.has(letter));
  for (const [item] of chosen.entries()) {
    if (chosen[item] >= 0) continue;
    // Each step: an item that would give up its letter, and which letter of the item before it takes.
    const cameFrom = new Map([[item, null]]);
    let queue = [item];
    let found = null;
    while (queue.length > 0 && found === null) {
      const next = [];
      for (const taker of queue) {
        const characters = letters[taker];
        for (let index = 0; index < characters.length && found === null; index++) {
          const holder = owner.get(characters[index]);
          if (!usable(characters, index) || holder === undefined || cameFrom.has(holder)) continue;
          cameFrom.set(holder, { taker, index });
          if (freeLetterOf(holder) >= 0) found = holder;
          else next.push(holder);
        }
        if (found !== null) break;
      }
      queue = next;
    }
    if (found === null) continue;
    let moving = found;
    let at = freeLetterOf(found);
    while (moving !== null) {
      chosen[moving] = at;
      owner.set(letters[moving][at], moving);
      const step = cameFrom.get(moving);
      if (step === null) break;
      at = step.index;
      moving = step.taker;
    }
  }
  return chosen;
}

/** `text` with its character at `at` underlined (while the access letters are shown). */
function withMnemonic(element, text, at) {
  const characters = [...text];
  if (at < 0) {
    element.textContent = text;
    return;
  }
  const underlined = document.createElement('span');
  underlined.className = 'mnemonic';
  underlined.textContent = characters[at];
  element.replaceChildren(characters.slice(0, at).join(''), underlined, characters.slice(at + 1).join(''));
}

/** Where the mnemonic letter is in a menu's label, accents and case aside; -1 if it is not there. */
export function mnemonicIndex(label, letter) {
  return [...label].findIndex((character) => plainLetters(character) === plainLetters(letter));
}

/** A shortcut's label ('Ctrl+Maj+S') as aria-keyshortcuts writes it ('Control+Shift+S'). */
export function ariaShortcut(label) {
  const names = { Ctrl: 'Control', Maj: 'Shift', Haut: 'ArrowUp', Bas: 'ArrowDown' };
  return label
    .split('+')
    .map((part) => names[part] ?? part)
    .join('+');
}

function consume(event) {
  event.preventDefault();
  event.stopPropagation();
}

/**
 * `menus`: [{ label, mnemonic, items: () => [item] }], an item being
 * { label, shortcut?, checked?, radio? (one checked among its neighbours), disabled?, run, id? }, { label, submenu: () => [item] },
 * { separator: true } or { heading: label }. `focusText()` gives the focus back to the text with its
 * cursor where it was; it is used unless another field had the focus.
 */
export class MenuBar {
  constructor(element, menus, { focusText = () => {} } = {}) {
    this.element = element;
    this.menus = menus;
    this.focusText = focusText;
    this.openIndex = -1;
    this.fromKeyboard = false;
    // What had the focus last outside the menu bar: it gets it back when a menu closes.
    this.returnTo = null;
    this.popup = document.createElement('div');
    this.popup.className = 'menu-popup';
    this.popup.setAttribute('role', 'menu');
    this.popup.hidden = true;
    this.popup.addEventListener('mousedown', (event) => event.preventDefault());
    // The submenu open beside an item of the menu, and that item.
    this.submenu = document.createElement('div');
    this.submenu.className = 'menu-popup menu-submenu';
    this.submenu.setAttribute('role', 'menu');
    this.submenu.hidden = true;
    this.submenu.addEventListener('mousedown', (event) => event.preventDefault());
    this.submenuOf = null;
    this.buttons = menus.map((menu, index) => this.createButton(menu, index));
    element.append(...this.buttons, this.popup, this.submenu);

    document.addEventListener('focusin', (event) => {
      if (!this.element.contains(event.target)) this.returnTo = event.target;
    });
    document.addEventListener('pointerdown', (event) => {
      if (this.openIndex >= 0 && !this.element.contains(event.target)) this.close();
    });
    window.addEventListener('blur', () => {
      this.close();
      this.showMnemonics(false);
    });
    // Captured, so that an open menu has the keys before the text and the page's shortcuts.
    window.addEventListener('keydown', (event) => this.onKey(event), { capture: true });
    window.addEventListener('keyup', (event) => {
      if (event.key === 'Alt') this.showMnemonics(this.fromKeyboard);
    });
  }

  createButton(menu, index) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'menu-button';
    withMnemonic(button, menu.label, mnemonicIndex(menu.label, menu.mnemonic));
    button.setAttribute('role', 'menuitem');
    button.setAttribute('aria-haspopup', 'menu');
    button.setAttribute('aria-expanded', 'false');
    button.setAttribute('aria-keyshortcuts', `Alt+${menu.mnemonic.toUpperCase()}`);
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', (event) => {
      // A click from the keyboard (Enter or Space on a focused button) goes into the menu.
      if (this.openIndex === index) this.close({ giveBack: true });
      else this.open(index, event.detail === 0 ? 'first' : null);
    });
    button.addEventListener('pointerenter', () => {
      if (this.openIndex >= 0 && this.openIndex !== index) this.open(index);
    });
    return button;
  }

  /** `focus`: 'first' or 'last' to put the focus on that item (the menu is then used from the keyboard). */
  open(index, focus = null) {
    const focusWasInside = this.popup.contains(document.activeElement) || this.submenu.contains(document.activeElement);
    this.closeSubmenu();
    this.openIndex = index;
    this.fromKeyboard = focus !== null || (this.fromKeyboard && focusWasInside);
    this.buttons.forEach((button, other) => button.setAttribute('aria-expanded', String(other === index)));
    this.popup.replaceChildren(...this.createItems(this.menus[index].items()));
    this.popup.setAttribute('aria-label', this.menus[index].label);
    this.popup.hidden = false;
    this.place(this.buttons[index]);
    this.showMnemonics(this.fromKeyboard);
    if (focus === 'first') this.focusItem(0);
    else if (focus === 'last') this.focusItem(-1);
    else if (focusWasInside) this.buttons[index].focus(); // its item is gone: the focus must not fall to the page
  }

  /** Under its button, moved left if the window is too narrow for it. */
  place(anchor) {
    const room = document.documentElement.clientWidth - this.element.getBoundingClientRect().left - 4;
    this.popup.style.left = `${Math.max(0, Math.min(anchor.offsetLeft, room - this.popup.offsetWidth))}px`;
  }

  /** The focus goes back where it was when it was in the menu bar, or always with `giveBack`. */
  close({ giveBack = false } = {}) {
    if (this.openIndex < 0) return;
    const focusWasInside = this.element.contains(document.activeElement);
    this.openIndex = -1;
    this.fromKeyboard = false;
    this.closeSubmenu();
    this.popup.hidden = true;
    this.buttons.forEach((each) => each.setAttribute('aria-expanded', 'false'));
    this.showMnemonics(false);
    if (giveBack || focusWasInside) this.giveFocusBack();
  }

  giveFocusBack() {
    const previous = this.returnTo;
    // The text needs its own way back: a plain focus() would lose its cursor.
    if (previous?.isConnected && !previous.isContentEditable) {
      previous.focus();
      if (document.activeElement === previous) return;
    }
    this.focusText();
  }

  /** Opens `item`'s submenu beside its button `anchor`, on the right unless the window is too narrow. */
  openSubmenu(anchor, item, focusFirst) {
    if (this.submenuOf !== anchor) {
      this.submenu.replaceChildren(...this.createItems(item.submenu()));
      this.submenu.setAttribute('aria-label', item.label);
      this.submenu.hidden = false;
      this.submenuOf = anchor;
      anchor.setAttribute('aria-expanded', 'true');
      const bar = this.element.getBoundingClientRect();
      const box = anchor.getBoundingClientRect();
      const width = this.submenu.offsetWidth;
      const room = document.documentElement.clientWidth - bar.left - 4;
      const right = box.right - bar.left + 2;
      this.submenu.style.left = `${Math.max(0, right + width <= room ? right : box.left - bar.left - width - 2)}px`;
      const bottom = document.documentElement.clientHeight - bar.top - 4;
      this.submenu.style.top = `${Math.max(0, Math.min(box.top - bar.top - 5, bottom - this.submenu.offsetHeight))}px`;
    }
    if (focusFirst) this.focusItem(0, this.submenu);
  }

  /** Closes the submenu; the focus goes back to its item with `focusItem`. */
  closeSubmenu({ focusItem = false } = {}) {
    const anchor = this.submenuOf;
    if (!anchor) return;
    this.submenuOf = null;
    this.submenu.hidden = true;
    anchor.setAttribute('aria-expanded', 'false');
    if (focusItem) anchor.focus();
  }

  showMnemonics(shown) {
    this.element.classList.toggle('mnemonics-shown', shown);
  }

  createItems(items) {
    const letters = itemMnemonics(items.map((item) => item.label));
    return items.map((item, index) => this.createItem(item, letters[index]));
  }

  /** `mnemonic`: the index of the item's access letter in its label, or -1. */
  createItem(item, mnemonic = -1) {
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
    button.setAttribute(
      'role',
      item.checked === undefined ? 'menuitem' : item.radio ? 'menuitemradio' : 'menuitemcheckbox',
    );
    if (item.checked !== undefined) button.setAttribute('aria-checked', String(item.checked));
    if (item.id) button.dataset.command = item.id;
    button.disabled = Boolean(item.disabled);
    // Also said in words: a screen reader reads the item as unavailable, not only as dimmed.
    if (item.disabled) button.setAttribute('aria-disabled', 'true');
    const check = document.createElement('span');
    check.className = 'menu-check';
    check.textContent = item.checked ? '✓' : '';
    const label = document.createElement('span');
    label.className = 'menu-label';
    withMnemonic(label, item.label, mnemonic);
    if (mnemonic >= 0) {
      button.dataset.mnemonic = plainLetters([...item.label][mnemonic]);
      button.setAttribute('aria-keyshortcuts', button.dataset.mnemonic.toUpperCase());
    }
    if (item.title) button.title = item.title;
    const shortcut = document.createElement('span');
    shortcut.className = 'menu-shortcut';
    shortcut.textContent = item.shortcut ?? '';
    // Named by its label alone: the mark and the shortcut are states and properties of their own.
    check.setAttribute('aria-hidden', 'true');
    shortcut.setAttribute('aria-hidden', 'true');
    if (item.shortcut) button.setAttribute('aria-keyshortcuts', ariaShortcut(item.shortcut));
    button.append(check, label, shortcut);
    if (item.submenu) {
      button.setAttribute('aria-haspopup', 'menu');
      button.setAttribute('aria-expanded', 'false');
      shortcut.textContent = '▸';
      // From the keyboard (Enter, Space) the submenu takes the focus; a click leaves it to the mouse.
      button.addEventListener('click', (event) => this.openSubmenu(button, item, event.detail === 0));
      button.addEventListener('pointerenter', () => this.openSubmenu(button, item, false));
      return button;
    }
    // Pointing at another item of the menu closes the submenu open beside it.
    button.addEventListener('pointerenter', () => {
      if (!this.submenu.contains(button)) this.closeSubmenu();
    });
    button.addEventListener('click', () => {
      // The text has the focus again before the command runs: commands act on it, or move the focus on.
      this.close({ giveBack: true });
      item.run();
    });
    return button;
  }

  /** The items of the submenu when it has the focus, else of the menu. */
  items(container = this.submenu.contains(document.activeElement) ? this.submenu : this.popup) {
    return [...container.querySelectorAll('.menu-item:not(:disabled)')];
  }

  focusItem(position, container) {
    const items = this.items(container);
    if (items.length) items[(position + items.length) % items.length].focus();
  }

  /** Runs (or opens) the item of the focused menu whose access letter is `letter`; false if none has it. */
  runMnemonic(letter) {
    const item = this.items().find((each) => each.dataset.mnemonic === plainLetters(letter));
    item?.click();
    return Boolean(item);
  }

  /** The next item after the focused one whose label starts with `letter`, as desktop menus do. */
  focusItemStarting(letter) {
    const items = this.items();
    const start = items.indexOf(document.activeElement);
    for (let step = 1; step <= items.length; step++) {
      const item = items[(start + step + items.length) % items.length];
      if (plainLetters(item.querySelector('.menu-label').textContent).startsWith(plainLetters(letter))) {
        item.focus();
        return;
      }
    }
  }

  menuWithMnemonic(key) {
    return key.length === 1 ? this.menus.findIndex((menu) => plainLetters(menu.mnemonic) === plainLetters(key)) : -1;
  }

  onKey(event) {
    // A modal question has the keyboard to itself.
    if (document.querySelector('dialog[open]')) return;
    if (event.key === 'Alt') {
      this.showMnemonics(true);
      return;
    }
    if (!event.altKey && !this.fromKeyboard) this.showMnemonics(false);
    const withoutModifiers = !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey;
    if (event.key === 'F10' && withoutModifiers) {
      consume(event);
      if (this.openIndex >= 0) this.close({ giveBack: true });
      else this.open(0, 'first');
      return;
    }
    const mnemonic = event.altKey && !event.ctrlKey && !event.metaKey ? this.menuWithMnemonic(event.key) : -1;
    if (mnemonic >= 0) {
      consume(event);
      this.open(mnemonic, 'first');
    } else if (this.openIndex >= 0) {
      this.onOpenMenuKey(event);
    } else if (this.buttons.includes(document.activeElement)) {
      this.onButtonKey(event);
    }
  }

  onOpenMenuKey(event) {
    if (MODIFIER_KEYS.has(event.key)) return;
    if (event.ctrlKey || event.altKey || event.metaKey) {
      // A shortcut: the menu closes and the shortcut goes on to the text.
      this.close({ giveBack: true });
      return;
    }
    const items = this.items();
    const current = items.indexOf(document.activeElement);
    const count = this.menus.length;
    const run = () => (current >= 0 ? items[current].click() : this.focusItem(0));
    const inSubmenu = this.submenu.contains(document.activeElement);
    const focused = items[current];
    if (inSubmenu && (event.key === 'ArrowLeft' || event.key === 'Escape')) {
      consume(event);
      this.closeSubmenu({ focusItem: true });
      return;
    }
    if (!inSubmenu && event.key === 'ArrowRight' && focused?.getAttribute('aria-haspopup') === 'menu') {
      consume(event);
      focused.click();
      return;
    }
    const moves = {
      ArrowDown: () => this.focusItem(current + 1),
      ArrowUp: () => this.focusItem(current < 0 ? -1 : current - 1),
      Home: () => this.focusItem(0),
      End: () => this.focusItem(-1),
      ArrowRight: () => this.open((this.openIndex + 1) % count, 'first'),
      ArrowLeft: () => this.open((this.openIndex - 1 + count) % count, 'first'),
      Enter: run,
      ' ': run,
      Escape: () => this.close({ giveBack: true }),
      Tab: () => this.close({ giveBack: true }),
    };
    consume(event);
    if (moves[event.key]) moves[event.key]();
    else if (event.key.length === 1 && !this.runMnemonic(event.key)) this.focusItemStarting(event.key);
  }

  /** A menu button focused while its menu is closed (reached with Tab). */
  onButtonKey(event) {
    const index = this.buttons.indexOf(document.activeElement);
    const count = this.buttons.length;
    const moves = {
      ArrowDown: () => this.open(index, 'first'),
      Enter: () => this.open(index, 'first'),
      ' ': () => this.open(index, 'first'),
      ArrowUp: () => this.open(index, 'last'),
      ArrowRight: () => this.buttons[(index + 1) % count].focus(),
      ArrowLeft: () => this.buttons[(index - 1 + count) % count].focus(),
      Escape: () => this.giveFocusBack(),
    };
    if (!moves[event.key] || event.ctrlKey || event.altKey || event.metaKey) return;
    consume(event);
    moves[event.key]();
  }
}
