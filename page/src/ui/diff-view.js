// Two texts compared with CodeMirror's own merge view, read-only: unified (the newer text with
// the older lines shown above what replaced them) or side by side, and the count of lines each
// side holds that the other does not (« +12 lignes, −3 »).
import { standardKeymap } from '@codemirror/commands';
import { Chunk, MergeView, getChunks, unifiedMergeView } from '@codemirror/merge';
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, lineNumbers } from '@codemirror/view';
import { frenchPhrases } from '../editor/phrases.js';
import { editorTheme } from '../editor/theme.js';

// Past these, the diff gives up its detail for a faster, coarser one: a huge text stays quick.
const DIFF_CONFIG = { scanLimit: 500, timeout: 200 };

const diffPhrases = EditorState.phrases.of({
  '$ unchanged lines': '$ lignes inchangées',
  '$ more lines': '$ lignes de plus',
});

// Moving and selecting in the text; Escape is left to the dialog, which it closes.
const readingKeys = keymap.of(standardKeymap.filter((binding) => binding.key !== 'Escape'));

/**
 * How many lines of `chunks` (from `before` to `after`, two CodeMirror texts) are new in `after`
 * and gone from `before`. A chunk spans whole lines, so a line the change only touches at its end
 * (text added after the last line) is in both sides as it was: it is not counted.
 */
export function lineCounts(chunks, before, after) {
  let added = 0;
  let removed = 0;
  const same = (lineA, lineB) => before.line(lineA).text === after.line(lineB).text;
  for (const chunk of chunks) {
    let [firstA, lastA] =
      chunk.toA > chunk.fromA ? [before.lineAt(chunk.fromA).number, before.lineAt(chunk.endA).number] : [1, 0];
    let [firstB, lastB] =
      chunk.toB > chunk.fromB ? [after.lineAt(chunk.fromB).number, after.lineAt(chunk.endB).number] : [1, 0];
    while (firstA <= lastA && firstB <= lastB && same(firstA, firstB)) [firstA, firstB] = [firstA + 1, firstB + 1];
    while (firstA <= lastA && firstB <= lastB && same(lastA, lastB)) [lastA, lastB] = [lastA - 1, lastB - 1];
    removed += lastA - firstA + 1;
    added += lastB - firstB + 1;
  }
  return { added, removed };
}

/** The counts of the diff from `before` to `after` (CodeMirror texts). */
export function diffCounts(before, after) {
  return lineCounts(Chunk.build(before, after, DIFF_CONFIG), before, after);
}

/** The one-line summary of a diff: « +12 lignes, −3 », « +1 ligne, −0 », « identique ». */
export function countsLabel({ added, removed }) {
  if (added === 0 && removed === 0) return 'identique';
  return `+${added} ligne${added > 1 ? 's' : ''}, −${removed}`;
}

const SIDE_BY_SIDE = 'tessavin.diff.sideBySide';

/**
 * The « Côte à côte » check box of a diff, its last state remembered; `changed()` runs when it is
 * ticked or not. Its `sideBySide` says which layout to show.
 */
export function layoutToggle(changed) {
  let remembered = false;
  try {
    remembered = localStorage.getItem(SIDE_BY_SIDE) === 'true';
  } catch {
    // The layout is a nicety: unknown, the diff is unified.
  }
  const box = Object.assign(document.createElement('input'), { type: 'checkbox', checked: remembered });
  const element = document.createElement('label');
  element.className = 'diff-layout';
  element.append(box, ' Côte à côte');
  box.addEventListener('change', () => {
    try {
      localStorage.setItem(SIDE_BY_SIDE, String(box.checked));
    } catch {
      // Not kept, the layout is still shown.
    }
    changed();
  });
  return {
    element,
    get sideBySide() {
      return box.checked;
    },
  };
}

function readOnlyText(label) {
  return [
    EditorState.readOnly.of(true),
    EditorView.contentAttributes.of({ 'aria-label': label }),
    lineNumbers(),
    readingKeys,
    frenchPhrases,
    diffPhrases,
    editorTheme,
  ];
}

/**
 * The diff from `before` to `after` (CodeMirror texts) in `parent`, `sideBySide` or unified; each
 * side's text named by its label for a screen reader. `counts` are the diff's own line counts.
 */
export class DiffView {
  constructor(parent, { before, after, beforeLabel, afterLabel, sideBySide }) {
    const collapseUnchanged = { margin: 3, minSize: 4 };
    if (sideBySide) {
      this.merge = new MergeView({
        a: { doc: before, extensions: readOnlyText(beforeLabel) },
        b: { doc: after, extensions: readOnlyText(afterLabel) },
        parent,
        gutter: true,
        collapseUnchanged,
        diffConfig: DIFF_CONFIG,
      });
      this.views = [this.merge.a, this.merge.b];
      this.dom = this.merge.dom;
      this.counts = lineCounts(this.merge.chunks, before, after);
    } else {
      const unified = unifiedMergeView({
        original: before,
        mergeControls: false,
        gutter: true,
        collapseUnchanged,
        diffConfig: DIFF_CONFIG,
      });
      const view = new EditorView({
        parent,
        state: EditorState.create({
          doc: after,
          extensions: [...readOnlyText(`${beforeLabel} → ${afterLabel}`), unified],
        }),
      });
      this.views = [view];
      this.dom = view.dom;
      this.counts = lineCounts(getChunks(view.state)?.chunks ?? Chunk.build(before, after, DIFF_CONFIG), before, after);
    }
    this.dom.classList.add('diff-view');
  }

  focus() {
    this.views[0].focus();
  }

  destroy() {
    if (this.merge) this.merge.destroy();
    else this.views[0].destroy();
    this.dom.remove();
  }
}
