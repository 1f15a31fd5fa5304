// The misspelt words on screen marked `aria-invalid="spelling"`, so that assistive technology
// hears of them: the engine only draws its underlines, and exposes nothing of them. The shell
// tells which words its checker underlines (`misspelt_words`); the marks draw the same underline,
// which stays when the engine's goes with a line drawn again.
import { RangeSetBuilder, StateEffect } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin } from '@codemirror/view';

// Letters, with the apostrophes of elisions inside a word (« l’été », "don't"); a hyphen or a
// digit ends a word, as the engine's checker cuts them.
const WORD = /\p{L}[\p{L}\p{M}]*(?:['’]\p{L}[\p{L}\p{M}]*)*/gu;
// Checked again once the text or the view pauses.
const CHECK_DELAY_MS = 300;
// The words of a huge visible range are checked in part only.
const MOST_WORDS = 5000;

/** Has the words on screen checked again: the checker's dictionary changed. */
export const checkSpellingAgain = StateEffect.define();

const misspelt = Decoration.mark({ class: 'cm-misspelt', attributes: { 'aria-invalid': 'spelling' } });

/** Every word of `text` with its place: [{from, to, word}], `offset` added to the places. */
export function wordsOf(text, offset = 0) {
  return [...text.matchAll(WORD)].map((match) => ({
    from: offset + match.index,
    to: offset + match.index + match[0].length,
    word: match[0],
  }));
}

/** The words of the view's visible ranges. */
function visibleWords(view) {
  const words = [];
  for (const { from, to } of view.visibleRanges) words.push(...wordsOf(view.state.doc.sliceString(from, to), from));
  return words;
}

function decorationsFor(words, unknown) {
  const builder = new RangeSetBuilder();
  for (const { from, to, word } of words) if (unknown.has(word)) builder.add(from, to, misspelt);
  return builder.finish();
}

/**
 * The marks, for a document checked by the engine; `check(words)` answers those misspelt.
 * Marks follow edits at once and are checked again shortly after; the engine's context menu
 * (« Ajouter au dictionnaire », « Ignorer ») has them checked again once it closes.
 */
export function spellingMarks(check) {
  return ViewPlugin.fromClass(
    class {
      constructor(view) {
        this.view = view;
        this.decorations = Decoration.none;
        this.timer = null;
        this.asked = 0;
        this.schedule();
      }

      update(update) {
        if (update.docChanged) this.decorations = this.decorations.map(update.changes);
        const again = update.transactions.some((tr) => tr.effects.some((effect) => effect.is(checkSpellingAgain)));
        if (update.docChanged || update.viewportChanged || again) this.schedule();
      }

      schedule(delay = CHECK_DELAY_MS) {
        clearTimeout(this.timer);
        this.timer = setTimeout(() => this.check(), delay);
      }

      async check() {
        const asked = ++this.asked;
        const words = visibleWords(this.view).slice(0, MOST_WORDS);
        let answer;
        try {
          answer = await check([...new Set(words.map(({ word }) => word))]);
        } catch {
          return; // No checker: nothing is marked, nothing is lost.
        }
        // A later check, or an edit since, has the newer word list.
        if (asked !== this.asked || !Array.isArray(answer)) return;
        const current = visibleWords(this.view).slice(0, MOST_WORDS);
        this.decorations = decorationsFor(current, new Set(answer));
        this.view.dispatch({});
      }

      destroy() {
        clearTimeout(this.timer);
        this.asked = -1;
      }
    },
    {
      decorations: (plugin) => plugin.decorations,
      eventHandlers: {
        // The menu's choice comes after the event: checked again once it has been made.
        contextmenu() {
          this.schedule(1000);
        },
        focus() {
          this.schedule();
        },
      },
    },
  );
}

export const misspeltTheme = EditorView.baseTheme({
  // Longhands: the engine drops the shorthand with a style and a colour.
  '.cm-misspelt': {
    textDecorationLine: 'underline',
    textDecorationStyle: 'wavy',
    textDecorationColor: '#e0363c',
    textDecorationSkipInk: 'none',
  },
});
