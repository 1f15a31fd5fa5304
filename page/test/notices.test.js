import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Notices } from '../src/ui/notices.js';

// Just enough of the page for the notices: elements in a tree, found by their class.
class Element {
  constructor() {
    this.children = [];
    this.parent = null;
    this.className = '';
    this.hidden = false;
    this.textContent = '';
  }
  setAttribute() {}
  addEventListener() {}
  append(...children) {
    for (const child of children) {
      if (typeof child !== 'object') continue;
      child.parent = this;
      this.children.push(child);
    }
  }
  remove() {
    if (!this.parent) return;
    this.parent.children = this.parent.children.filter((child) => child !== this);
    this.parent = null;
  }
  contains(other) {
    return other === this || this.children.some((child) => child.contains(other));
  }
  querySelectorAll(selector) {
    const found = [];
    const walk = (element) => {
      if (element.className.split(' ').includes(selector.slice(1))) found.push(element);
      element.children.forEach(walk);
    };
    this.children.forEach(walk);
    return found;
  }
}

function fakePage() {
  globalThis.document = { createElement: () => new Element(), activeElement: null };
  return new Element();
}

/** A notepad as far as the notices follow it: the tab in front, and its events. */
function tabsStandIn() {
  const listeners = { tabs: [], closed: [] };
  return {
    tab: 'a',
    on: (event, listener) => listeners[event].push(listener),
    show(tab) {
      this.tab = tab;
      listeners.tabs.forEach((listener) => listener());
    },
    close(tab) {
      listeners.closed.forEach((listener) => listener(tab));
    },
  };
}

test('an error stays with the tab in front when it came: shown with it, kept while another is, gone with it', () => {
  const element = fakePage();
  const notices = new Notices(element);
  const notepad = tabsStandIn();
  notices.followTabs(notepad);
  const shown = () =>
    element
      .querySelectorAll('.notice')
      .filter((notice) => !notice.hidden)
      .map((notice) => notice.children[0].textContent);

  notices.error('a.txt n’a pas pu être enregistré.');
  assert.deepEqual(shown(), ['a.txt n’a pas pu être enregistré.']);
  notepad.show('b');
  assert.deepEqual(shown(), []);
  // A notice shown meanwhile does not take the place of the one waiting with a.txt.
  const info = notices.info('Bonjour.');
  assert.deepEqual(shown(), ['Bonjour.']);
  notices.error('b.txt a disparu.');
  assert.deepEqual(shown(), ['b.txt a disparu.']);
  assert.equal(notices.showing(info), false);
  notepad.show('a');
  assert.deepEqual(shown(), ['a.txt n’a pas pu être enregistré.']);
  // A new error about a.txt replaces its old one; closing the tab takes its error along.
  notices.error('a.txt\u00a0: encore raté.');
  assert.deepEqual(shown(), ['a.txt\u00a0: encore raté.']);
  notepad.close('a');
  notepad.show('b');
  assert.deepEqual(shown(), ['b.txt a disparu.']);
  assert.equal(element.querySelectorAll('.notice').length, 1);
  // A notice about the window is shown whichever tab is in front.
  notices.show({ kind: 'error', text: 'Le brouillon n’a pas pu être conservé.', tab: null });
  notepad.show('c');
  assert.deepEqual(shown(), ['Le brouillon n’a pas pu être conservé.']);
});
