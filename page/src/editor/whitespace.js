// Invisible characters made visible on request (spaces, tabs, the two non-breaking spaces each
// its own way, line ends), and the document's indentation: tabs or spaces, and the tab width,
// found in a file's own lines when it opens.
import { indentUnit } from '@codemirror/language';
import { EditorSelection, EditorState } from '@codemirror/state';
import { Decoration, MatchDecorator, ViewPlugin, WidgetType, highlightWhitespace } from '@codemirror/view';

export const TAB_WIDTHS = [2, 4, 8];
export const DEFAULT_INDENTATION = { tabs: true, width: 4 };

// U+00A0 and U+202F (the narrow one French puts before ; ! ?), each marked and named.
const NO_BREAK_SPACES = {
  '\u00a0': Decoration.mark({ class: 'cm-nbsp', attributes: { title: 'Espace insécable (U+00A0)' } }),
  '\u202f': Decoration.mark({ class: 'cm-nnbsp', attributes: { title: 'Espace fine insécable (U+202F)' } }),
};

function matcher(decorator) {
  return ViewPlugin.define(
    (view) => ({
      decorations: decorator.createDeco(view),
      update(update) {
        this.decorations = decorator.updateDeco(update, this.decorations);
      },
    }),
    { decorations: (plugin) => plugin.decorations },
  );
}

const noBreakSpaces = matcher(
  new MatchDecorator({ regexp: /[\u00a0\u202f]/g, decoration: (match) => NO_BREAK_SPACES[match[0]] }),
);

class LineEnd extends WidgetType {
  eq() {
    return true;
  }

  toDOM() {
    const mark = document.createElement('span');
    mark.className = 'cm-line-end';
    mark.textContent = '¶';
    mark.setAttribute('aria-hidden', 'true');
    return mark;
  }
}

const lineEnd = Decoration.widget({ widget: new LineEnd(), side: 1 });

// A mark after every line that a line end closes (not the last one), over the lines on screen.
const lineEnds = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.decorations = this.build(view);
    }

    update(update) {
      if (update.docChanged || update.viewportChanged) this.decorations = this.build(update.view);
    }

    build(view) {
      const marks = [];
      const { doc } = view.state;
      for (const { from, to } of view.visibleRanges) {
        for (let position = from; position <= to;) {
          const line = doc.lineAt(position);
          if (line.number < doc.lines) marks.push(lineEnd.range(line.to));
          position = line.to + 1;
        }
      }
      return Decoration.set(marks);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** `shown`: { spaces, lineEnds }, each true to show those. */
export function whitespaceShown({ spaces, lineEnds: ends }) {
  return [...(spaces ? [highlightWhitespace(), noBreakSpaces] : []), ...(ends ? [lineEnds] : [])];
}

/** The document's indentation, `indentation` being { tabs, width }. */
export function indentationFor({ tabs, width }) {
  return [EditorState.tabSize.of(width), indentUnit.of(tabs ? '\t' : ' '.repeat(width))];
}

/** The indentation a state has: { tabs, width }. */
export function indentationOf(state) {
  return { tabs: state.facet(indentUnit) === '\t', width: state.tabSize };
}

/** « Tabulations : 4 », « Espaces : 2 ». */
export function indentationLabel({ tabs, width }) {
  return `${tabs ? 'Tabulations' : 'Espaces'}\u00a0: ${width}`;
}

// Lines looked at: the start of a file says how it is indented.
const SAMPLE_LINES = 2000;

/**
 * How `text` is indented: { tabs, width }, with `width` null when the lines do not tell it (a
 * file indented with tabs); null when no line is indented. Spaces: the step between a line and
 * a more indented one after it, the most frequent of 2, 4 and 8 (a step of 6 counts for 2).
 */
export function detectIndentation(text) {
  let tabLines = 0;
  let spaceLines = 0;
  const steps = new Map(TAB_WIDTHS.map((width) => [width, 0]));
  let previous = 0;
  let start = 0;
  for (let count = 0; count < SAMPLE_LINES && start < text.length; count++) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end).replace(/\r$/, '');
    start = end + 1;
    if (line.trim() === '') continue;
    const indent = /^[ \t]*/.exec(line)[0];
    if (indent.startsWith('\t')) {
      tabLines++;
      previous = -1;
      continue;
    }
    const spaces = indent.length;
    // One space before a star is a comment's continuation, not an indentation step.
    if (spaces > 0 && !(spaces % 2 === 1 && line[spaces] === '*')) spaceLines++;
    if (previous >= 0 && spaces > previous) {
      const step = spaces - previous;
      const width = [8, 4, 2].find((each) => step % each === 0);
      if (width) steps.set(width, steps.get(width) + 1);
    }
    previous = spaces;
  }
  if (tabLines === 0 && spaceLines === 0) return null;
  if (tabLines > spaceLines) return { tabs: true, width: null };
  const [width, seen] = [...steps].reduce((best, each) => (each[1] > best[1] ? each : best));
  return seen === 0 ? { tabs: false, width: null } : { tabs: false, width };
}

/** Tab: a tab character, or spaces up to the next tab stop when the document indents with spaces. */
export function insertIndent({ state, dispatch }) {
  if (state.readOnly) return false;
  const unit = state.facet(indentUnit);
  if (unit === '\t' || state.selection.ranges.some((range) => !range.empty)) return false;
  const width = unit.length;
  dispatch(
    state.update(
      state.changeByRange((range) => {
        const line = state.doc.lineAt(range.head);
        const column = range.head - line.from;
        const insert = ' '.repeat(width - (column % width));
        return { changes: { from: range.head, insert }, range: EditorSelection.cursor(range.head + insert.length) };
      }),
      { scrollIntoView: true, userEvent: 'input' },
    ),
  );
  return true;
}
