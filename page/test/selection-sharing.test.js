import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { fileFormatField } from '../src/editor/file-format-field.js';
import { copiedText, pastedBreaks, pasteAt, pasteOver, primaryText } from '../src/editor/selection-sharing.js';
import { decodeFileText, encodeFileText } from '../src/text-format.js';

// A document in CodeMirror's test notation: <…> a selected range, | a caret; positions count a
// CR LF as one break, as the editor does. Answers the state and the raw text.
function parse(notation) {
  const ranges = [];
  let raw = '';
  let anchor = null;
  const at = () => raw.replace(/\r\n/g, '\n').length;
  for (const character of notation) {
    if (character === '|') ranges.push(EditorSelection.cursor(at()));
    else if (character === '<') anchor = at();
    else if (character === '>') ranges.push(EditorSelection.range(anchor, at()));
    else raw += character;
  }
  return { raw, selection: EditorSelection.create(ranges) };
}

function stateOf(notation, extensions = []) {
  const { raw, selection } = parse(notation);
  return EditorState.create({
    doc: raw,
    selection,
    extensions: [EditorState.allowMultipleSelections.of(true), extensions],
  });
}

// A file's text, decoded as the page opens it, with the selection of the notation.
function fileStateOf(notation) {
  const { format } = decodeFileText(parse(notation).raw);
  return stateOf(notation, [fileFormatField.init(() => format), pastedBreaks]);
}

test('the clipboard gets what the editor copies, every character and line break as it is', () => {
  const cases = [
    ['French spaces', 'Prix<\u00a0: 10\u202f€ «\u00a0citation\u00a0»>', '\u00a0: 10\u202f€ «\u00a0citation\u00a0»'],
    ['a range over lines, tabs kept', 'a<b\n\tc>d', 'b\n\tc'],
    ['ranges in order, one break between them', '<un> deux <trois>', 'un\ntrois'],
    ['empty ranges beside a selected one left out', '|un <deux>|', 'deux'],
    ['nothing selected: the caret lines, each once', 'un|\n|d|eux\ntrois', 'un\ndeux'],
    ['a caret on the empty last line', 'un\n|', ''],
    ['characters outside the basic plane', '<𝄞 👩\u200d💻 e\u0301>', '𝄞 👩\u200d💻 e\u0301'],
    ['a file with CR', 'un\r<deux\rtr>ois', 'deux\rtr'],
    ['a file with CR LF', '<un\r\ndeux\r\n>', 'un\r\ndeux\r\n'],
    ['a mixed file, each break its own', 'a<\rb\nc\r\nd>\r', '\rb\nc\r\nd'],
    ['ranges of a file joined by its usual break', '<un>\r\n<deux>\r\ntrois\n', 'un\r\ndeux'],
  ];
  for (const [label, notation, copied] of cases) assert.equal(copiedText(fileStateOf(notation)), copied, label);
});

test('the primary selection is the selected text, up to a limit', () => {
  const cases = [
    ['one range', 'un <deux\u00a0>trois', 'deux\u00a0'],
    ['ranges in order', '<un>|deux<trois>', 'un\ntrois'],
    ['carets only: nothing', 'un|\nde|ux', ''],
    ['at the limit', '<un\tdeux>', 'un\tdeux'],
    ['past it, counting every range: the engine’s own', '<un\tdeux> <x>', null],
  ];
  for (const [label, notation, offered] of cases) assert.equal(primaryText(stateOf(notation), 7), offered, label);
});

test('a middle click pastes where it points and leaves the caret after the text', () => {
  const cases = [
    ['inside a line', 'abc|\ndef', 5, '«\u00a0ici\u00a0»', 'abc\nd«\u00a0ici\u00a0»ef', 12],
    ['over lines, the selection left alone', '<abc>\ndef', 1, 'x\ny', 'ax\nybc\ndef', 4],
    ['past the end (the text got shorter meanwhile)', 'ab|', 9, '\t', 'ab\t', 3],
  ];
  for (const [label, notation, at, text, after, caret] of cases) {
    const state = stateOf(notation);
    const pasted = state.update(pasteAt(state, at, text)).state;
    assert.deepEqual(
      [pasted.doc.toString(), pasted.selection.main.head, pasted.selection.main.empty],
      [after, caret, true],
      label,
    );
  }
});

test('pasted line breaks keep their kind in the file', () => {
  const cases = [
    ['a CR into an LF file', 'un|\ndeux\n', 'a\rb', 'una\rb\ndeux\n', 'mixed'],
    ['CR LF over a whole LF file', '<un\ndeux>', 'x\r\ny', 'x\r\ny', 'CRLF'],
    ['LF into a CR file', 'un\r|deux\r', 'a\nb\n', 'un\ra\nb\ndeux\r', 'mixed'],
    ['into a mixed file, after its breaks', 'a\rb\r\nc|', '\n\r', 'a\rb\r\nc\n\r', 'mixed'],
    ['the file’s own kind', 'un\r\n|', 'a\r\nb', 'un\r\na\r\nb', 'CRLF'],
  ];
  for (const [label, notation, pasted, file, style] of cases) {
    const state = fileStateOf(notation);
    // As CodeMirror pastes: the text through its input filter, then one change over the selection.
    for (const filter of state.facet(EditorView.clipboardInputFilter)) filter(pasted, state);
    const after = state.update(state.replaceSelection(state.toText(pasted)), { userEvent: 'input.paste' }).state;
    const format = after.field(fileFormatField);
    assert.deepEqual([encodeFileText(after.doc, format), format.style], [file, style], label);
  }
  const state = fileStateOf('un|\ndeux');
  const after = state.update(pasteAt(state, 2, 'x\ry')).state;
  assert.equal(encodeFileText(after.doc, after.field(fileFormatField)), 'unx\ry\ndeux', 'a middle click');
  const menu = fileStateOf('<un>\r\ndeux');
  const pasted = menu.update(pasteOver(menu, 'x\ry')).state;
  assert.equal(encodeFileText(pasted.doc, pasted.field(fileFormatField)), 'x\ry\r\ndeux', 'the menu’s paste');
});
