// What the window shows of the document around the editor: the window title,
// the name in the title line and the document's fields of the status bar.
import { indentationOf } from '../editor/whitespace.js';
import { COLOURING_LIMIT } from '../language-kinds.js';
import { displayPath } from '../file-names.js';
import { nextPaint } from '../next-paint.js';

const APP_NAME = 'Tessavin Notepad';

export function windowTitle(name, modified) {
  return `${modified ? '*' : ''}${name} – ${APP_NAME}`;
}

/** Runs `run` once the frame being drawn has been painted. */
export function afterPaint(run) {
  nextPaint().then(run);
}

export class DocumentView {
  /**
   * `count.follow(state)` counts the words of the state in front (editor/word-count.js);
   * `later(run)` runs `run` once the frame of a change is painted.
   */
  constructor({ nameLabel, statusBar, count = null, later = afterPaint }) {
    this.nameLabel = nameLabel;
    this.statusBar = statusBar;
    this.count = count;
    this.later = later;
    this.selection = null;
  }

  /**
   * Shows the name, the modified mark and the format; `kind` is the colouring in use. A file in the
   * view of huge files (`huge`, huge/huge-view.js) has its line, its encoding and « Lecture seule ».
   */
  showDocument(model, kind, huge = null) {
    document.title = windowTitle(model.name, model.modified);
    // The program's window keeps its own title, so the page shows the name too.
    this.nameLabel.textContent = model.name;
    this.nameLabel.classList.toggle('modified', model.modified);
    this.nameLabel.title = displayPath(model.path ?? model.name) + (model.modified ? ' (modifié)' : '');
    this.statusBar.showHuge(huge?.status ?? null);
    if (huge) {
      // The view of huge files writes its own line and count: an editor's place still due is dropped.
      this.selection = null;
      this.statusBar.showReadOnly(true);
      return;
    }
    this.statusBar.showFormat(model.format, kind, model.state.doc.length > COLOURING_LIMIT);
    this.statusBar.showReadOnly(model.readOnly);
    this.statusBar.showIndentation(indentationOf(model.state));
  }

  /**
   * The caret's place and the count, in a frame of their own after the change's: a frame that
   * changes both the text and the status bar paints everything between them.
   */
  showSelection(state) {
    const due = this.selection === null;
    this.selection = state;
    if (!due) return;
    this.later(() => {
      const { selection } = this;
      if (selection === null) return;
      this.selection = null;
      this.statusBar.showSelection(selection);
      this.count?.follow(selection);
    });
  }
}
