// One file operation at a time: the file dialogs do not block the page, so a
// second command started meanwhile is refused with a notice instead of racing
// the first. A failed operation reaches the user as an error notice.

export class OperationLock {
  /** `onChange(busy)` runs when an operation starts and when it is over. */
  constructor({ notices, statusBar, onChange = () => {} }) {
    this.notices = notices;
    this.statusBar = statusBar;
    this.onChange = onChange;
    this.busy = false;
  }

  /** Runs `work` unless another operation is under way; resolves when it is over, never rejects. */
  async run(work) {
    if (this.busy) {
      this.notices.info('Une autre opération est en cours\u00a0: terminez-la d’abord.', 4000);
      return;
    }
    this.busy = true;
    this.onChange(true);
    try {
      await work();
    } catch (error) {
      this.notices.error(error.message, error.detail);
    } finally {
      this.busy = false;
      this.onChange(false);
      this.statusBar.showActivity('');
    }
  }

  /** Runs `work` once no other operation is under way. */
  async runWhenFree(work) {
    while (this.busy) await new Promise((resolve) => setTimeout(resolve, 100));
    return this.run(work);
  }
}
