// The caret blinks while the user works and stops blinking, shown steadily, once nothing has
// moved it for a while, as GTK's own text fields do (their defaults: gtk-cursor-blink-time of
// 1.2 s a blink, gtk-cursor-blink-timeout of 10 s). The blink is a timer that shows and hides
// the caret, not CodeMirror's CSS animation: the engine paints an animated page sixty frames a
// second for as long as the window has focus (5 % of a core without a GPU), a timer's change
// twice a blink. The engine's own caret blinks only once a day here (the shell sets so), so the
// page's text fields blink the same way, by their caret's colour.
import { ViewPlugin } from '@codemirror/view';

/** How long (ms) the caret blinks after the last edit, selection change, key, click or focus change. */
export const BLINK_FOR = 10_000;
/** How long (ms) the caret is shown, then hidden, in each blink. */
export const HALF_BLINK = 600;

/** Shows and hides the caret through `show(visible)`; it always ends shown. */
export class CaretBlink {
  constructor(show, timers = globalThis) {
    this.show = show;
    this.timers = timers;
    this.visible = true;
    this.blinker = null;
    this.rest = null;
  }

  /** Something moved the caret: it is shown at once and blinks for BLINK_FOR ms while `focused`. */
  wake(focused) {
    this.stop();
    if (!focused) return;
    this.blinker = this.timers.setInterval(() => this.setVisible(!this.visible), HALF_BLINK);
    this.rest = this.timers.setTimeout(() => this.stop(), BLINK_FOR);
  }

  stop() {
    if (this.blinker !== null) this.timers.clearInterval(this.blinker);
    if (this.rest !== null) this.timers.clearTimeout(this.rest);
    this.blinker = this.rest = null;
    this.setVisible(true);
  }

  setVisible(visible) {
    if (visible === this.visible) return;
    this.visible = visible;
    this.show(visible);
  }
}

/** The class the theme keys on: the blink's hidden half. */
export const HIDDEN_CLASS = 'cm-caretHidden';

export const caretBlink = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.view = view;
      this.blink = new CaretBlink((visible) => view.scrollDOM.classList.toggle(HIDDEN_CLASS, !visible));
      this.blink.wake(view.hasFocus);
    }

    update(update) {
      if (update.docChanged || update.selectionSet || update.focusChanged) this.blink.wake(this.view.hasFocus);
    }

    destroy() {
      this.blink.stop();
    }
  },
  // A key that moves nothing (an arrow at the end of the text) wakes the caret too, as in GTK.
  {
    eventObservers: {
      keydown() {
        this.blink.wake(this.view.hasFocus);
      },
      mousedown() {
        this.blink.wake(true);
      },
    },
  },
);

/** The class that hides a text field's caret in the blink's hidden half (styles.css). */
export const FIELD_HIDDEN_CLASS = 'caret-hidden';

/** The kinds of input that show a caret (a check box, say, has none). */
const TYPED_INPUTS = new Set(['text', 'search', 'number', 'url', 'email', 'tel', 'password']);

const isTextField = (element) =>
  element instanceof HTMLTextAreaElement || (element instanceof HTMLInputElement && TYPED_INPUTS.has(element.type));

/** Makes the caret of the page's focused text field blink as the text's does. */
export function blinkFieldCarets(document) {
  let field = null;
  const blink = new CaretBlink((visible) => field?.classList.toggle(FIELD_HIDDEN_CLASS, !visible));
  const wake = () => {
    const focused = document.activeElement;
    if (focused !== field) {
      blink.stop();
      field = isTextField(focused) ? focused : null;
    }
    blink.wake(field !== null && document.hasFocus());
  };
  for (const type of ['focusin', 'focusout', 'keydown', 'mousedown', 'input']) {
    document.addEventListener(type, wake, true);
  }
  // The window losing or getting back the keyboard.
  document.defaultView.addEventListener('blur', wake);
  document.defaultView.addEventListener('focus', wake);
}
