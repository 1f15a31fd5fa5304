import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { history, redo, undo } from '@codemirror/commands';
import { EditorState, Text } from '@codemirror/state';
import { documentField, opened } from '../src/document/document-field.js';
import { grownTransaction, narrowChange, reloadTransaction } from '../src/document/reload-change.js';
import { fileFormatField, plainFormat } from '../src/editor/file-format-field.js';

const text = (string) => Text.of(string.split('\n'));

describe('reload as an edit', () => {
  test('replaces only the lines that differ, and always leads to the new text', () => {
    // [label, before, after, the part of before replaced]
    const cases = [
      ['a log that grew', 'un\ndeux\n', 'un\ndeux\ntrois\n', ''],
      ['a line changed in the middle', 'un\ndeux\ntrois', 'un\n2\ntrois', 'deux'],
      ['the same text', 'un\ndeux', 'un\ndeux', ''],
      ['nothing in common', 'un\ndeux', 'trois', 'un\ndeux'],
      ['emptied', 'un\n', '', 'un\n'],
      ['from nothing', '', 'un\n', ''],
      ['a break added at the end', 'un', 'un\n', ''],
      ['a break taken off the end', 'un\n', 'un', '\n'],
      ['the last line also its first', 'a\na', 'a', '\na'],
      ['a repeated line removed', 'a\na\na', 'a\na', '\na'],
      ['lines added before a shared end', 'fin', 'début\nfin', ''],
    ];
    for (const [label, before, after, replaced] of cases) {
      const change = narrowChange(text(before), text(after));
      const result = text(before).replace(change.from, change.to, change.insert);
      assert.equal(result.toString(), after, `${label}: the new text`);
      assert.equal(before.slice(change.from, change.to), replaced, `${label}: what is replaced`);
    }
  });

  test('keeps the cursor beside the lines it was in, or at its place in lines that changed', () => {
    // [label, before, cursor, after, cursor after]
    const cases = [
      ['lines added above', 'un\ndeux', 5, 'zéro\nun\ndeux', 10],
      ['lines added below', 'un\ndeux', 5, 'un\ndeux\ntrois', 5],
      ['in a line that changed', 'un\ndeux\ntrois', 5, 'un\nDEUX\ntrois', 5],
      ['in lines that got shorter', 'un\ndeux deux\ntrois', 10, 'un\nd\ntrois', 4],
      ['past the end of a shorter file', 'un\ndeux', 7, 'un', 2],
    ];
    for (const [label, before, cursor, after, expected] of cases) {
      const state = EditorState.create({
        doc: before,
        selection: { anchor: cursor },
        extensions: [fileFormatField.init(() => plainFormat), documentField],
      });
      const reloaded = state.update(reloadTransaction(state, text(after), plainFormat)).state;
      assert.deepEqual([reloaded.doc.toString(), reloaded.selection.main.head], [after, expected], label);
    }
  });

  test('undone, gives the text and its format back; redone, takes the file again', () => {
    const crlf = { ...plainFormat, style: 'CRLF' };
    let state = EditorState.create({
      doc: 'un\ndeux',
      extensions: [fileFormatField.init(() => plainFormat), documentField, history()],
    });
    const dispatch = (transaction) => (state = transaction.state);
    dispatch(state.update({ effects: opened.of({ path: '/d/a.txt', name: 'a.txt' }) }));
    dispatch(state.update({ changes: { from: 0, insert: '> ' } }));
    dispatch(state.update(reloadTransaction(state, text('un\ntrois'), crlf)));
    const now = () => [state.doc.toString(), state.field(fileFormatField).style, state.field(documentField).modified];
    assert.deepEqual(now(), ['un\ntrois', 'CRLF', false]);
    undo({ state, dispatch });
    assert.deepEqual(now(), ['> un\ndeux', 'LF', true]);
    assert.equal(
      state.field(documentField).edits.apply(state.field(documentField).base.doc).toString(),
      '> un\ndeux',
      'the edits lead from the file to the text',
    );
    undo({ state, dispatch });
    assert.deepEqual(now(), ['un\ndeux', 'LF', true], 'the edit before the reload is undone after it');
    redo({ state, dispatch });
    redo({ state, dispatch });
    assert.deepEqual(now(), ['un\ntrois', 'CRLF', false]);
  });
});

describe('a file that grew at its end', () => {
  test('adds only the new lines, as one undo step, and the caret at the end goes on to the new end', () => {
    // [label, before, caret, after, caret after (null: not a growth), following]
    const cases = [
      ['a log that grew, caret at the end', 'un\ndeux\n', 8, 'un\ndeux\ntrois\n', 14, true],
      ['its last line went on', 'un\nde', 5, 'un\ndeux\n', 8, true],
      ['caret on an earlier line', 'un\ndeux\n', 2, 'un\ndeux\ntrois\n', 2, false],
      ['an empty file that got text', '', 0, 'un\n', 0, false],
      ['the same text', 'un\n', 3, 'un\n', null],
      ['shorter', 'un\ndeux\n', 8, 'un\n', null],
      ['changed before its end', 'un\ndeux\n', 8, 'UN\ndeux\ntrois\n', null],
      ['the same length, other text', 'un\n', 3, 'UN\nx', null],
    ];
    for (const [label, before, caret, after, expected, following] of cases) {
      let state = EditorState.create({
        doc: before,
        selection: { anchor: caret },
        extensions: [fileFormatField.init(() => plainFormat), documentField, history()],
      });
      state = state.update({ effects: opened.of({ path: '/d/a.log', name: 'a.log' }) }).state;
      const grown = grownTransaction(state, text(after), plainFormat);
      if (expected === null) {
        assert.equal(grown, null, label);
        continue;
      }
      assert.equal(grown.following, following, `${label}: following`);
      const next = state.update(grown.spec).state;
      assert.deepEqual(
        [next.doc.toString(), next.selection.main.head, next.field(documentField).modified],
        [after, expected, false],
        label,
      );
      let undone = next;
      undo({ state: next, dispatch: (transaction) => (undone = transaction.state) });
      assert.equal(undone.doc.toString(), before, `${label}: undone`);
    }
  });
});
