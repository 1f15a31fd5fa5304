// The tab commands: a new tab, closing the tab in front, the next or previous
// one, a tab picked in the tab bar. Each runs as one operation under the lock;
// a tab with unsaved text is closed only once the user agreed; the tabs closed
// last come back, latest first.
import { documentField } from '../document/document-field.js';
import { baseName } from '../file-names.js';

export class TabCommands {
  /** `files.mayReplace()`: whether the text in front may go (saved, or the user said so). */
  constructor({ notepad, lock, files, notices }) {
    this.notepad = notepad;
    this.lock = lock;
    this.files = files;
    this.notices = notices;
  }

  /** An empty document in a tab of its own. */
  newTab() {
    return this.lock.run(() => this.notepad.addTab());
  }

  /** Closes the tab in front, asking first when its text is not saved. */
  closeTab() {
    return this.lock.run(async () => {
      const { tab } = this.notepad;
      if (await this.files.mayReplace()) this.notepad.closeTab(tab);
    });
  }

  canReopenTab() {
    return this.notepad.canReopen;
  }

  /** Reopens the tab closed last; a file open meanwhile in another tab is shown there instead. */
  reopenClosedTab() {
    return this.lock.run(() => {
      const { closedTabs, editor } = this.notepad;
      const last = closedTabs[closedTabs.length - 1];
      const path = last && editor.stateOf(last.kept).field(documentField).path;
      const open = path ? this.notepad.tabs.withPath(path) : null;
      if (open) {
        editor.discard(closedTabs.pop().kept);
        this.notepad.switchTo(open);
        this.notices.info(`«\u00a0${baseName(path)}\u00a0» est déjà ouvert dans cet onglet.`);
      } else {
        this.notepad.reopenClosed();
      }
    });
  }

  /** Brings the tab `step` places away to the front (going round at either end). */
  switchTab(step) {
    return this.lock.run(() => this.notepad.switchTo(this.notepad.tabs.neighbour(step)));
  }

  /** Brings `tab` to the front. */
  showTab(tab) {
    return this.lock.run(() => this.notepad.switchTo(tab));
  }
}
