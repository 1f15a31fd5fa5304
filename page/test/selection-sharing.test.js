import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection, EditorState } from '@codemirror/state';
import { copiedText, pasteAt, primaryText } from '../src/editor/selection-sharing.js';

// A document in CodeMirror's test notation: <…> a selected range, | a caret.
function stateOf(notation) {
  const ranges = [];
  let doc = '';
  let anchor = null;
  for (const character of notation) {
    if (character === '|') ranges.push(EditorSelection.cursor(doc.length));
    else if (character === '<') anchor = doc.length;
    else if (character === '>') ranges.push(EditorSelection.range(anchor, doc.length));
    else doc += character;
  }
  return EditorState.create({ doc, selection: EditorSelection.create(ranges), extensions: EditorState.allowMultipleSelections.of(true) });
}

test('the clipboard gets what the editor copies, every character as it is', () => {
  const cases = [
    ['French spaces', 'Prix<\u00a0: 10\u202f€ «\u00a0citation\u00a0»>', '\u00a0: 10\u202f€ «\u00a0citation\u00a0»'],
    ['a range over lines, tabs kept', 'a<b\n\tc>d', 'b\n\tc'],
    ['ranges in order, one break between them', '<un> deux <trois>', 'un\ntrois'],
    ['empty ranges beside a selected one left out', '|un <deux>|', 'deux'],
    ['nothing selected: the caret lines, each once', 'un|\n|d|eux\ntrois', 'un\ndeux'],
    ['a caret on the empty last line', 'un\n|', ''],
    ['characters outside the basic plane', '<𝄞 👩\u200d💻 e\u0301>', '𝄞 👩\u200d💻 e\u0301'],
  ];
  for (const [label, notation, copied] of cases) assert.equal(copiedText(stateOf(notation)), copied, label);
});

test('the primary selection is the selected text; nothing selected offers nothing', () => {
  const cases = [
    ['one range', 'un <deux\u00a0>trois', 'deux\u00a0'],
    ['ranges in order', '<un>|deux<trois>', 'un\ntrois'],
    ['carets only', 'un|\nde|ux', null],
  ];
  for (const [label, notation, offered] of cases) assert.equal(primaryText(stateOf(notation)), offered, label);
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
    assert.deepEqual([pasted.doc.toString(), pasted.selection.main.head, pasted.selection.main.empty], [after, caret, true], label);
  }
});
