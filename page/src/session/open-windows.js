// Which of the program's windows are open, as the system knows it: each window's process holds
// a lock named after the window for as long as it lives (see `hold_window`), so a window that
// crashed or was killed is known to be gone at once, and one that is open is never taken for
// gone. Without the program (the page alone in a browser) there is no other window.
import { hasShell } from '../shell.js';

/** The window a draft belongs to: a tab's draft is named `${window}.${tab}`. */
export function windowOfDraft(id) {
  return id.split('.')[0];
}

export class OpenWindows {
  constructor({ call, shell = hasShell }) {
    this.call = call;
    this.shell = shell;
  }

  /** This window is open under `id` from now on; resolves once other windows can tell. */
  async hold(id) {
    if (this.shell()) await this.call('hold_window', { window: id });
  }

  /**
   * The window this page is, when the program holds one already: {window, crashes} after the
   * page before this one died with its web process (`crashes`: how often in the last minute),
   * else null (a new window).
   */
  async resumed() {
    if (!this.shell()) return null;
    return this.call('resume_window');
  }

  /** Those of `ids` whose window is open now (this one included), as a Set. */
  async which(ids) {
    if (!this.shell()) return new Set();
    return new Set(await this.call('held_windows', { windows: [...new Set(ids)] }));
  }
}
