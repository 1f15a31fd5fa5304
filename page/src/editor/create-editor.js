// The CodeMirror editor with what a notepad needs, and the few settings that
// change while it runs (colouring, word wrap) held in compartments.
import { Compartment, EditorState } from '@codemirror/state';
import {
  EditorView,
  crosshairCursor,
  drawSelection,
  dropCursor,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
  rectangularSelection,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentLess, insertTab } from '@codemirror/commands';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import { bracketMatching } from '@codemirror/language';
import { documentField, fileStateChanged } from '../document/document-field.js';
import { COLOURING_LIMIT } from '../language-kinds.js';
import { accessibleEditor, spokenAloud } from './accessibility.js';
import { appendedLines } from './appended-lines.js';
import { caretBlink } from './caret-blink.js';
import { fileFormatField, formatChanged, plainFormat, setFileFormat } from './file-format-field.js';
import { languageSupport } from './languages.js';
import { frenchPhrases } from './phrases.js';
import { checkSpellingAgain, misspeltTheme, spellingMarks } from './spelling-marks.js';
import { preciseSearch, searchCount } from './search-count.js';
import { SearchHistory, searchPanelExtras } from './search-panel.js';
import {
  DEFAULT_INDENTATION,
  detectIndentation,
  indentationFor,
  indentationOf,
  insertIndent,
  whitespaceShown,
} from './whitespace.js';
import { readOnlyRefusals } from './read-only.js';
import { pastedBreaks, selectionSharing } from './selection-sharing.js';
import { editorHighlighting, editorTheme } from './theme.js';

const colouring = new Compartment();
const wrapping = new Compartment();
const loading = new Compartment();
const spelling = new Compartment();
const indentation = new Compartment();
const whitespace = new Compartment();
// The start of a file is enough to tell how it is indented.
const INDENTATION_SAMPLE = 1 << 18;

// The kinds of document written in words rather than code or data: the only ones checked.
const PROSE_KINDS = new Set(['plain', 'markdown']);

function spellingFor(spellCheck, kind, marks) {
  const checked = spellCheck && PROSE_KINDS.has(kind);
  return [EditorView.contentAttributes.of({ spellcheck: String(checked) }), checked && marks ? marks : []];
}

function colouringFor(kind, length) {
  // A huge document keeps plain text: parsing and match highlighting would slow typing down.
  if (length > COLOURING_LIMIT) return [];
  return [languageSupport(kind), editorHighlighting, bracketMatching(), highlightSelectionMatches()];
}

// Going to a line is the page's own command (Ctrl+G), with its own panel: not CodeMirror's Ctrl+Alt+G.
const notGoToLine = (binding) => binding.key !== 'Mod-Alt-g';

function wrappingFor(wrap) {
  return wrap ? EditorView.lineWrapping : [];
}

export class Editor {
  /**
   * `onUpdate(viewUpdate)` runs after every change of document, selection, file format or file state;
   * `selections`: {share, read} of the X selections (see selection-sharing.js), null leaves them to the engine;
   * `onRefusedEdit()` runs when the user tries to change a read-only text;
   * `speak(text)` says each announcement of the live region again (the shell's notification; null: only the live region);
   * `checkSpelling(words)` answers those the checker underlines (null: none are marked for assistive technology);
   * `searchAllTabs()` and `pickFromHistory(entries)`: see search-panel.js; `whitespace`: what
   * whitespace.js shows; `indentation`: { tabs, width } of a file whose lines do not tell it.
   */
  constructor(
    parent,
    {
      onUpdate,
      wrap = false,
      spellCheck = false,
      selections = null,
      onRefusedEdit = () => {},
      searchAllTabs = () => {},
      pickFromHistory = async () => null,
      whitespace: shown = { spaces: false, lineEnds: false },
      indentation: usual = DEFAULT_INDENTATION,
      checkSpelling = null,
      speak = null,
    },
  ) {
    this.marks = checkSpelling ? [spellingMarks(checkSpelling), misspeltTheme] : null;
    this.whitespace = shown;
    this.usualIndentation = usual;
    this.searchHistory = new SearchHistory();
    this.searchExtras = searchPanelExtras({ history: this.searchHistory, searchAllTabs, pickFromHistory });
    this.parent = parent;
    this.sharing = selections ? selectionSharing(selections) : [];
    this.speaking = speak ? spokenAloud(speak) : [];
    this.refusals = readOnlyRefusals(() => onRefusedEdit());
    this.onUpdate = onUpdate;
    this.wrap = wrap;
    this.spellCheck = spellCheck;
    this.kind = 'plain';
    this.view = new EditorView({ parent, state: this.createState('', plainFormat, 'plain') });
  }

  /**
   * `expectedLength`: the length the document will reach, when the rest arrives later;
   * `indented`: { tabs, width } of the document (by default the usual one).
   */
  createState(text, format, kind, expectedLength = text.length, indented = this.usualIndentation) {
    return EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightSpecialChars(),
        history(),
        drawSelection(),
        caretBlink,
        dropCursor(),
        EditorState.allowMultipleSelections.of(true),
        rectangularSelection(),
        crosshairCursor(),
        highlightActiveLine(),
        search({ top: true }),
        searchCount,
        preciseSearch,
        this.searchExtras,
        keymap.of([
          { key: 'Tab', run: (view) => insertIndent(view) || insertTab(view), shift: indentLess },
          ...defaultKeymap,
          ...historyKeymap,
          ...searchKeymap.filter(notGoToLine),
        ]),
        frenchPhrases,
        accessibleEditor,
        this.speaking,
        editorTheme,
        fileFormatField.init(() => format),
        documentField,
        colouring.of(colouringFor(kind, Math.max(text.length, expectedLength))),
        wrapping.of(wrappingFor(this.wrap)),
        loading.of([]),
        spelling.of(spellingFor(this.spellCheck, kind, this.marks)),
        indentation.of(indentationFor(indented)),
        whitespace.of(whitespaceShown(this.whitespace)),
        pastedBreaks,
        this.refusals,
        this.sharing,
        EditorView.updateListener.of((update) => {
          // A document set aside has nothing to report (a late focus change at most).
          if (update.view !== this.view) return;
          if (update.docChanged || update.selectionSet || formatChanged(update) || fileStateChanged(update))
            this.onUpdate(update);
        }),
      ],
    });
  }

  get state() {
    return this.view.state;
  }

  /** Replaces the whole document, with a fresh undo history; the caller refreshes what depends on it. */
  load(text, format, kind, expectedLength) {
    this.kind = kind;
    const found = detectIndentation(text.slice(0, INDENTATION_SAMPLE));
    const indented = found ? { tabs: found.tabs, width: found.width ?? this.usualIndentation.width } : undefined;
    this.view.setState(this.createState(text, format, kind, expectedLength, indented));
    this.view.scrollDOM.scrollTop = 0;
  }

  /**
   * Takes the document in front off the page as it stands, its view whole (text, undo history,
   * selection, search panel, the lines on screen), and answers what `show` takes to bring it
   * back. Keeping the view rather than its state spares a tab coming back the building of a
   * new view: the switch costs a layout and a paint.
   */
  setAside() {
    const { view } = this;
    const { scrollTop, scrollLeft } = view.scrollDOM;
    const kept = {
      view,
      kind: this.kind,
      wrap: this.wrap,
      spellCheck: this.spellCheck,
      whitespace: this.whitespace,
      scroll: view.scrollSnapshot(),
      scrollTop,
      scrollLeft,
    };
    // Blurred first, so that its caret stops blinking; off the page, it no longer measures itself.
    if (view.hasFocus) view.contentDOM.blur();
    view.dom.remove();
    this.view = null;
    return kept;
  }

  /** The editor state of a document set aside or kept. */
  stateOf(kept) {
    return kept.view.state;
  }

  /** A new empty document off the page, for `show`; `state` comes from `createState`. */
  keep(state) {
    return {
      view: new EditorView({ state }),
      kind: 'plain',
      wrap: this.wrap,
      spellCheck: this.spellCheck,
      whitespace: this.whitespace,
      scroll: null,
      scrollTop: 0,
      scrollLeft: 0,
    };
  }

  /**
   * Shows a document set aside or kept, with the settings that changed meanwhile; the one in
   * front, unless set aside, is closed.
   */
  show(kept) {
    this.view?.destroy();
    const { view } = kept;
    this.view = view;
    this.kind = kept.kind;
    this.parent.append(view.dom);
    // A view put back on the page starts at the top; where it was is set before anything is painted.
    view.scrollDOM.scrollTop = kept.scrollTop;
    view.scrollDOM.scrollLeft = kept.scrollLeft;
    const effects = [];
    if (kept.wrap !== this.wrap) effects.push(wrapping.reconfigure(wrappingFor(this.wrap)));
    if (kept.spellCheck !== this.spellCheck)
      effects.push(spelling.reconfigure(spellingFor(this.spellCheck, kept.kind, this.marks)));
    if (kept.whitespace !== this.whitespace) effects.push(whitespace.reconfigure(whitespaceShown(this.whitespace)));
    // Line heights may have changed with the wrapping or the font meanwhile: the same line stays on top.
    if (kept.scroll) effects.push(kept.scroll);
    view.dispatch({ effects });
  }

  /**
   * Where a document stands, the one in front (`kept` null) or one set aside: its main selection
   * and the start of the line on top, as positions in its text (a font or zoom changed since
   * keeps that line on top).
   */
  placeOf(kept) {
    const view = kept ? kept.view : this.view;
    const { anchor, head } = view.state.selection.main;
    const height = (kept ? kept.scrollTop : view.scrollDOM.scrollTop) - view.documentPadding.top;
    // A line cut by the top edge is not the one read there: the next one is.
    const block = view.lineBlockAtHeight(height);
    const cut = block.top < height - 1 && block.to < view.state.doc.length;
    return { anchor, head, top: cut ? block.to + 1 : block.from };
  }

  /** Puts the document in front back where `placeOf` saw it (positions within its text). */
  restorePlace({ anchor, head, top }) {
    const { view } = this;
    view.dispatch({ selection: { anchor, head }, effects: EditorView.scrollIntoView(top, { y: 'start', yMargin: 0 }) });
    // Read at once if the tab goes to the background before the editor measures itself.
    view.scrollDOM.scrollTop = view.lineBlockAt(top).top + view.documentPadding.top;
  }

  /** Closes a document set aside or kept without showing it. */
  discard(kept) {
    kept.view.destroy();
  }

  /** While the rest of a file arrives, the text can be read, selected and copied, not changed. */
  setLoading(on) {
    this.view.dispatch({ effects: loading.reconfigure(on ? EditorState.readOnly.of(true) : []) });
  }

  /**
   * Adds lines that arrived at the end of the document (the first continues its last line), outside
   * the undo history. What is on screen stays there: the end, when the caret follows it there,
   * else the same line on top (the lines below it were drawn for a shorter document).
   */
  append(lines) {
    const { view } = this;
    const { spec, following } = appendedLines(view.state, lines);
    const endShown = following && view.viewport.to === view.state.doc.length;
    view.dispatch({ ...spec, ...(endShown ? { scrollIntoView: true } : { effects: view.scrollSnapshot() }) });
  }

  /**
   * Shows the new lines of a file that grew (document/reload-change.js `grownTransaction`). The
   * view follows the end while the caret goes on to it and the end is on screen: a user who
   * scrolled up to read stays where he reads.
   */
  showGrowth({ spec, following }) {
    const { view } = this;
    const { scrollTop, clientHeight, scrollHeight } = view.scrollDOM;
    const endShown = following && scrollHeight - scrollTop - clientHeight < view.defaultLineHeight;
    view.dispatch(
      endShown ? { ...spec, scrollIntoView: true } : { ...spec, effects: [...spec.effects, view.scrollSnapshot()] },
    );
  }

  /** After Save as: a new name may mean another colouring, a format change is kept with the document. */
  setKind(kind) {
    if (kind === this.kind) return;
    this.kind = kind;
    this.view.dispatch({
      effects: [
        colouring.reconfigure(colouringFor(kind, this.state.doc.length)),
        spelling.reconfigure(spellingFor(this.spellCheck, kind, this.marks)),
      ],
    });
  }

  /** Spell checking on or off; it applies to prose documents only (plain text, Markdown). */
  setSpellCheck(spellCheck) {
    if (spellCheck === this.spellCheck) return;
    this.spellCheck = spellCheck;
    this.view.dispatch({ effects: spelling.reconfigure(spellingFor(spellCheck, this.kind, this.marks)) });
  }

  /** The checker's dictionary changed: the misspelt words on screen are looked for again. */
  checkSpellingAgain() {
    this.view.dispatch({ effects: checkSpellingAgain.of(null) });
  }

  /** A new file format for the document; the update it makes reports it like an edit. */
  setFormat(format) {
    this.view.dispatch({ effects: setFileFormat.of(format) });
  }

  setWrap(wrap) {
    this.wrap = wrap;
    this.view.dispatch({ effects: wrapping.reconfigure(wrappingFor(wrap)) });
  }

  /** `shown`: { spaces, lineEnds }, for every document. */
  setWhitespace(shown) {
    if (shown.spaces === this.whitespace.spaces && shown.lineEnds === this.whitespace.lineEnds) return;
    this.whitespace = shown;
    this.view.dispatch({ effects: whitespace.reconfigure(whitespaceShown(shown)) });
  }

  /** The document's indentation: { tabs, width }. */
  get indentation() {
    return indentationOf(this.state);
  }

  /** Indents the document in front as `indented` ({ tabs, width }); new documents follow it. */
  setIndentation(indented) {
    this.usualIndentation = indented;
    this.view.dispatch({ effects: indentation.reconfigure(indentationFor(indented)) });
  }

  focus() {
    this.view.focus();
  }
}
