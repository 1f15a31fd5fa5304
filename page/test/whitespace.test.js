import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState } from '@codemirror/state';
import {
  DEFAULT_INDENTATION,
  detectIndentation,
  indentationFor,
  indentationLabel,
  indentationOf,
  insertIndent,
} from '../src/editor/whitespace.js';
import { ViewSettings } from '../src/view-settings.js';

test('a file’s indentation is read from its lines', () => {
  const samples = [
    ['no indented line', 'un\ndeux\n\ntrois\n', null],
    ['empty', '', null],
    ['tabs', 'fn() {\n\tif (a) {\n\t\tb();\n\t}\n}\n', { tabs: true, width: null }],
    ['two spaces', 'a:\n  b:\n    c: 1\n  d: 2\n', { tabs: false, width: 2 }],
    ['four spaces', 'def f():\n    if x:\n        return 1\n    return 2\n', { tabs: false, width: 4 }],
    ['eight spaces', 'a\n        b\n                c\nd\n        e\n', { tabs: false, width: 8 }],
    ['CRLF, four spaces', 'a {\r\n    b;\r\n    c {\r\n        d;\r\n    }\r\n}\r\n', { tabs: false, width: 4 }],
    ['mostly tabs, a stray space line', 'a\n\tb\n\tc\n  d\n\te\n', { tabs: true, width: null }],
    ['spaces, blank lines between', 'a\n\n    b\n\n\n    c\n', { tabs: false, width: 4 }],
    // A block comment's one-space continuation lines do not make it an odd indentation.
    ['comment stars', '/**\n * un\n * deux\n */\nf() {\n    g();\n}\n', { tabs: false, width: 4 }],
    ['one indented line', '    seul\n', { tabs: false, width: 4 }],
    ['steps of three', 'a\n   b\n      c\n', { tabs: false, width: null }],
  ];
  for (const [name, text, expected] of samples) assert.deepEqual(detectIndentation(text), expected, name);
});

test('Tab indents with spaces to the next stop, or leaves the tab character to the editor', () => {
  const press = (doc, cursor, indentation) => {
    let state = EditorState.create({ doc, selection: { anchor: cursor }, extensions: indentationFor(indentation) });
    const done = insertIndent({ state, dispatch: (transaction) => (state = transaction.state) });
    return [done, state.doc.toString(), state.selection.main.head];
  };
  assert.deepEqual(press('ab', 0, { tabs: false, width: 4 }), [true, '    ab', 4]);
  assert.deepEqual(press('ab', 1, { tabs: false, width: 4 }), [true, 'a   b', 4]);
  assert.deepEqual(press('abcd', 4, { tabs: false, width: 2 }), [true, 'abcd  ', 6]);
  assert.deepEqual(press('ab', 0, { tabs: true, width: 8 }), [false, 'ab', 0]);

  const state = EditorState.create({ extensions: indentationFor({ tabs: false, width: 8 }) });
  assert.deepEqual(indentationOf(state), { tabs: false, width: 8 });
  assert.equal(indentationLabel({ tabs: false, width: 2 }), 'Espaces\u00a0: 2');
  assert.equal(indentationLabel(DEFAULT_INDENTATION), 'Tabulations\u00a0: 4');
});

test('the whitespace shown and the usual indentation are kept between runs; a stored value that does not fit is not', () => {
  globalThis.document = { documentElement: { style: { setProperty() {}, removeProperty() {} } } };
  const stored = new Map();
  const storage = { getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => stored.set(key, value) };
  const settings = new ViewSettings(storage, () => {});
  assert.deepEqual(
    [settings.whitespace, settings.indentation],
    [{ spaces: false, lineEnds: false }, DEFAULT_INDENTATION],
  );
  settings.toggleSpaces();
  settings.toggleLineEnds();
  settings.toggleLineEnds();
  settings.setIndentation({ tabs: false, width: 2 });
  const again = new ViewSettings(storage, () => {});
  assert.deepEqual(
    [again.whitespace, again.indentation],
    [
      { spaces: true, lineEnds: false },
      { tabs: false, width: 2 },
    ],
  );
  for (const bad of ['{', '{"tabs":false,"width":3}', '{"tabs":"non","width":4}', '4']) {
    stored.set('tessavin.indentation', bad);
    assert.deepEqual(new ViewSettings(storage, () => {}).indentation, DEFAULT_INDENTATION, bad);
  }
});
