// The tab bar above the text: one tab per document, with its name, a mark when
// it is modified and its full path as tooltip. A click brings a tab to the
// front, a middle click or its × closes it; from the keyboard, the arrows,
// Home and End move between tabs, Delete closes one and Enter goes to the text.
import { UNTITLED, displayPath } from '../file-names.js';

/** What a tab says: its label, tooltip and state, from its document. */
export function tabFace(model) {
  const gone = model.path !== null && model.stamp === null;
  let tooltip = displayPath(model.path ?? model.name);
  if (gone) tooltip += ' (n’existe plus sur le disque)';
  else if (model.modified) tooltip += ' (modifié)';
  if (model.readOnly) tooltip += ' (lecture seule)';
  return { name: model.name || UNTITLED, tooltip, modified: model.modified, gone, readOnly: model.readOnly === true };
}

export class TabBar {
  /** `actions`: show(tab), close(tab), focusText(). */
  constructor(element, notepad, actions) {
    this.element = element;
    this.notepad = notepad;
    this.actions = actions;
    // Each tab's element by id, with the face it shows.
    this.drawn = new Map();
    element.addEventListener('click', (event) => {
      const tab = this.tabAt(event.target);
      if (!tab) return;
      if (event.target.closest('.tab-close')) this.actions.close(tab);
      else this.actions.show(tab);
    });
    // The middle button: auxclick comes after it is released, as a click would.
    element.addEventListener('mousedown', (event) => {
      if (event.button === 1) event.preventDefault();
    });
    element.addEventListener('auxclick', (event) => {
      const tab = this.tabAt(event.target);
      if (event.button !== 1 || !tab) return;
      event.preventDefault();
      this.actions.close(tab);
    });
    element.addEventListener('keydown', (event) => this.key(event));
    const update = () => this.render();
    notepad.on('tabs', update);
    notepad.on('changed', update);
    this.render();
  }

  tabAt(target) {
    const id = Number(target.closest('[role=tab]')?.dataset.tab);
    return [...this.notepad.tabs].find((tab) => tab.id === id) ?? null;
  }

  key(event) {
    const tab = this.tabAt(event.target);
    if (!tab || event.ctrlKey || event.altKey || event.metaKey) return;
    const tabs = [...this.notepad.tabs];
    const index = tabs.indexOf(tab);
    const moves = { ArrowLeft: index - 1, ArrowRight: index + 1, Home: 0, End: tabs.length - 1 };
    if (event.key in moves) {
      const next = tabs[(moves[event.key] + tabs.length) % tabs.length];
      event.preventDefault();
      this.focusAfter = next.id;
      this.actions.show(next);
    } else if (event.key === 'Delete') {
      event.preventDefault();
      this.actions.close(tab);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      this.actions.show(tab);
      this.actions.focusText();
    }
  }

  /**
   * Draws again the tabs whose face changed; the others keep their elements, so that
   * switching tabs redraws two of them, not the whole bar.
   */
  render() {
    const active = this.notepad.tab;
    const tabs = [...this.notepad.tabs];
    const drawn = new Map();
    let redrawn = false;
    for (const tab of tabs) {
      const face = { id: tab.id, active: tab === active, ...tabFace(tab.model) };
      const key = JSON.stringify(face);
      const before = this.drawn.get(tab.id);
      let element = before?.element;
      if (before?.key !== key) {
        element = this.tabElement(face);
        before?.element.replaceWith(element);
        redrawn = true;
      }
      drawn.set(tab.id, { key, element });
    }
    this.drawn = drawn;
    const elements = [...drawn.values()].map(({ element }) => element);
    const { children } = this.element;
    if (elements.length !== children.length || elements.some((element, index) => element !== children[index])) {
      this.element.replaceChildren(...elements);
    }
    if (redrawn)
      this.element.querySelector('[aria-selected=true]')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    if (this.focusAfter !== undefined) {
      this.element.querySelector(`[data-tab="${this.focusAfter}"]`)?.focus();
      this.focusAfter = undefined;
    }
  }

  tabElement({ id, active, name, tooltip, modified, gone, readOnly }) {
    const tab = document.createElement('div');
    tab.className = 'tab';
    tab.classList.toggle('modified', modified);
    tab.classList.toggle('gone', gone);
    tab.classList.toggle('read-only', readOnly);
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(active));
    tab.tabIndex = active ? 0 : -1;
    tab.dataset.tab = id;
    tab.title = tooltip;
    // Its name, and what the marks beside it show (the close button is named on its own).
    tab.setAttribute(
      'aria-label',
      [name, modified && 'modifié', gone && 'supprimé du disque', readOnly && 'lecture seule']
        .filter(Boolean)
        .join(', '),
    );
    const label = document.createElement('span');
    label.className = 'tab-name';
    label.textContent = name;
    // Beside the name, not in it: a long name cut short keeps its mark.
    const mark = document.createElement('span');
    mark.className = 'tab-mark';
    mark.setAttribute('aria-hidden', 'true');
    mark.textContent = modified ? '•' : '';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'tab-close';
    close.tabIndex = -1;
    close.title = 'Fermer l’onglet (Ctrl+W)';
    close.setAttribute('aria-label', `Fermer «\u00a0${name}\u00a0»`);
    close.textContent = '×';
    tab.append(label, mark);
    if (readOnly) {
      const locked = document.createElement('span');
      locked.className = 'tab-read-only';
      locked.textContent = 'lecture seule';
      tab.append(locked);
    }
    tab.append(close);
    return tab;
  }
}
