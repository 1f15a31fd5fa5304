// The reference for the processor time a typed key costs: CodeMirror 6 alone, with what every
// editor view shows (line numbers, the active line, undo history, its drawn selection) and
// nothing of the notepad's. It tells the bench how much it holds once a second.
import { EditorState } from "@codemirror/state";
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";

const view = new EditorView({
  parent: document.body,
  state: EditorState.create({
    extensions: [
      lineNumbers(),
      highlightActiveLineGutter(),
      history(),
      drawSelection(),
      highlightActiveLine(),
      keymap.of([...defaultKeymap, ...historyKeymap]),
    ],
  }),
});
view.focus();

let told = -1;
setInterval(() => {
  const length = view.state.doc.length;
  if (length === told) return;
  told = length;
  fetch("/__record", {
    method: "POST",
    body: JSON.stringify({ event: "plain-editor", length }),
  });
}, 1000);
