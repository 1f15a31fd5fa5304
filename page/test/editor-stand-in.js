// A stand-in for the page's editor (CodeMirror's view needs a DOM): the state,
// with each transaction reported to the notepad as the real editor's update
// listener reports it.
import { EditorState } from '@codemirror/state';
import { fileFormatField, plainFormat, setFileFormat } from '../src/editor/file-format-field.js';
import { Notepad } from '../src/notepad.js';

export function notepadWithStandIn() {
  const shown = [];
  const editor = {
    state: EditorState.create({ doc: '', extensions: [fileFormatField.init(() => plainFormat)] }),
    kind: 'plain',
    load(text, format) {
      this.state = EditorState.create({ doc: text, extensions: [fileFormatField.init(() => format)] });
    },
    focus() {},
    setFormat(format) {
      this.dispatch({ effects: setFileFormat.of(format) });
    },
    dispatch(spec) {
      const transaction = this.state.update(spec);
      this.state = transaction.state;
      const { state, startState, docChanged, changes } = transaction;
      notepad.editorChanged({ state, startState, docChanged, changes });
    },
  };
  editor.view = editor;
  const view = { showDocument: (model) => shown.push(`${model.modified ? '*' : ''}${model.name}`), showSelection() {} };
  const notepad = new Notepad({ editor, view });
  return { notepad, editor, shown };
}
