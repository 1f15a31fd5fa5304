// The tab commands: a new tab, closing the tab in front, the next or previous
// one, a tab picked in the tab bar. Each runs as one operation under the lock;
// a tab with unsaved text is closed only once the user agreed.

export class TabCommands {
  /** `files.mayReplace()`: whether the text in front may go (saved, or the user said so). */
  constructor({ notepad, lock, files }) {
    this.notepad = notepad;
    this.lock = lock;
    this.files = files;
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

  /** Brings the tab `step` places away to the front (going round at either end). */
  switchTab(step) {
    return this.lock.run(() => this.notepad.switchTo(this.notepad.tabs.neighbour(step)));
  }

  /** Brings `tab` to the front. */
  showTab(tab) {
    return this.lock.run(() => this.notepad.switchTo(tab));
  }
}
