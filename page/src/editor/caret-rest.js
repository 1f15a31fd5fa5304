// The caret blinks while the user works and stops blinking, shown steadily, once nothing has
// moved it for a while, as GTK's own text fields do (their default gtk-cursor-blink-timeout).
// The blink animation has the engine paint a frame sixty times a second for as long as the
// window has focus: over a third of what the notepad costs at rest (2.8 % of a core, 1.7 %
// once the caret rests, measured on a machine without GPU).
import { ViewPlugin } from '@codemirror/view';

/** How long (ms) the caret blinks after the last edit, selection change or focus change. */
export const BLINK_FOR = 10_000;

/** Calls `onRest(true)` BLINK_FOR ms after the last `wake()`, and `onRest(false)` when woken from rest. */
export class CaretRest {
  constructor(onRest, timers = globalThis) {
    this.onRest = onRest;
    this.timers = timers;
    this.timer = null;
    this.resting = false;
  }

  wake() {
    this.stop();
    if (this.resting) {
      this.resting = false;
      this.onRest(false);
    }
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.resting = true;
      this.onRest(true);
    }, BLINK_FOR);
  }

  stop() {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The class the theme keys on: a resting caret has no blink animation. */
export const RESTING_CLASS = 'cm-caretAtRest';

export const caretRest = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.scroller = view.scrollDOM;
      this.rest = new CaretRest((resting) => this.scroller.classList.toggle(RESTING_CLASS, resting));
      this.rest.wake();
    }

    update(update) {
      if (update.docChanged || update.selectionSet || update.focusChanged) this.rest.wake();
    }

    destroy() {
      this.rest.stop();
      this.scroller.classList.remove(RESTING_CLASS);
    }
  },
  // A key that moves nothing (an arrow at the end of the text) wakes the caret too, as in GTK.
  { eventObservers: { keydown() { this.rest.wake(); }, mousedown() { this.rest.wake(); } } },
);
