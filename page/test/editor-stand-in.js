// A stand-in for the page's editor (CodeMirror's view needs a DOM): the state,
// with each transaction reported to the notepad as the real editor's update
// listener reports it.
import { history } from '@codemirror/commands';
import { EditorState, Transaction } from '@codemirror/state';
import { documentField, opened } from '../src/document/document-field.js';
import { DocumentModel } from '../src/document/document-model.js';
import { fileFormatField, plainFormat, setFileFormat } from '../src/editor/file-format-field.js';
import { Notepad } from '../src/notepad.js';

export function notepadWithStandIn() {
  const shown = [];
  const editor = {
    kind: 'plain',
    createState(text, format) {
      return EditorState.create({
        doc: text,
        extensions: [fileFormatField.init(() => format), documentField, history()],
      });
    },
    load(text, format) {
      this.state = this.createState(text, format);
    },
    setAside() {
      return { state: this.state, kind: this.kind, scroll: `scroll of ${this.state.doc.toString()}` };
    },
    keep(state) {
      return { state, kind: 'plain', scroll: null };
    },
    show(kept) {
      Object.assign(this, kept);
    },
    stateOf(kept) {
      return kept.state;
    },
    discard() {},
    setKind(kind) {
      this.kind = kind;
    },
    focus() {},
    setFormat(format) {
      this.dispatch({ effects: setFileFormat.of(format) });
    },
    placeOf(kept) {
      const { anchor, head } = (kept ?? this).state.selection.main;
      return { anchor, head, top: 0 };
    },
    restorePlace({ anchor, head }) {
      this.dispatch({ selection: { anchor, head } });
    },
    showGrowth({ spec }) {
      this.dispatch(spec);
    },
    dispatch(spec) {
      const transaction = spec instanceof Transaction ? spec : this.state.update(spec);
      this.state = transaction.state;
      const { state, startState, docChanged, changes } = transaction;
      notepad.editorChanged({ state, startState, docChanged, changes, selectionSet: Boolean(transaction.selection) });
    },
  };
  editor.state = editor.createState('', plainFormat);
  // CodeMirror's commands call it unbound.
  editor.dispatch = editor.dispatch.bind(editor);
  editor.view = editor;
  editor.scrollDOM = { scrollTop: 0, scrollLeft: 0 };
  const view = { showDocument: (model) => shown.push(`${model.modified ? '*' : ''}${model.name}`), showSelection() {} };
  const notepad = new Notepad({ editor, view });
  return { notepad, editor, shown };
}

/**
 * A document on its own, as a tab holds it: `text` in `format`, opened as `file` ({ path, name,
 * onDisk, loading, expected }); `update(spec)` applies a transaction and answers it.
 */
export function documentOn(text, format, file = {}) {
  let state = EditorState.create({ doc: text, extensions: [fileFormatField.init(() => format), documentField] });
  const model = new DocumentModel(() => state);
  const update = (spec) => {
    const transaction = state.update(spec);
    state = transaction.state;
    return transaction;
  };
  update({ effects: opened.of(file) });
  return { model, update, tell: (...effects) => update({ effects }) };
}
