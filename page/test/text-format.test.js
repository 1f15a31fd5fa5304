import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState, Text } from '@codemirror/state';
import { history, undo } from '@codemirror/commands';
import { fileFormatField, fileTextOf } from '../src/editor/file-format-field.js';
import { FileTextDecoder, decodeFileText, encodingLabel, lineEndingLabel } from '../src/text-format.js';

// An editor state holding a file as the page loads it, and the base it keeps for saving.
function load(raw) {
  const { text, format } = decodeFileText(raw);
  const state = EditorState.create({ doc: text, extensions: [history(), fileFormatField.init(() => format)] });
  return { state, base: { doc: state.doc, format } };
}

function edit(state, spec) {
  return state.update(spec).state;
}

const FILES = [
  { name: 'empty file', raw: '', style: 'LF', bom: false, lines: [''] },
  { name: 'one line without a break', raw: 'abc', style: 'LF', bom: false, lines: ['abc'] },
  { name: 'LF with a final newline', raw: 'a\nb\n', style: 'LF', bom: false, lines: ['a', 'b', ''] },
  { name: 'LF without a final newline', raw: 'a\nb', style: 'LF', bom: false, lines: ['a', 'b'] },
  { name: 'CRLF', raw: 'a\r\nb\r\n', style: 'CRLF', bom: false, lines: ['a', 'b', ''] },
  {
    name: 'CRLF, several empty lines',
    raw: '\r\n\r\nx\r\n\r\n',
    style: 'CRLF',
    bom: false,
    lines: ['', '', 'x', '', ''],
  },
  { name: 'lone CR (old Mac)', raw: 'a\rb\r', style: 'CR', bom: false, lines: ['a', 'b', ''] },
  { name: 'mixed LF and CRLF', raw: 'a\r\nb\nc\r\n', style: 'mixed', bom: false, lines: ['a', 'b', 'c', ''] },
  { name: 'mixed with a lone CR', raw: 'a\rb\r\nc\nd', style: 'mixed', bom: false, lines: ['a', 'b', 'c', 'd'] },
  { name: 'CR then CRLF reads as two breaks', raw: 'a\r\r\nb', style: 'mixed', bom: false, lines: ['a', '', 'b'] },
  { name: 'LF then CR reads as two breaks', raw: 'a\n\rb', style: 'mixed', bom: false, lines: ['a', '', 'b'] },
  { name: 'BOM with CRLF', raw: '\uFEFFé\r\nü\r\n', style: 'CRLF', bom: true, lines: ['é', 'ü', ''] },
  { name: 'BOM alone', raw: '\uFEFF', style: 'LF', bom: true, lines: [''] },
  { name: 'BOM-like character later is text', raw: 'a\uFEFFb\n', style: 'LF', bom: false, lines: ['a\uFEFFb', ''] },
  { name: 'NUL characters and tabs kept', raw: 'a\0b\tc\r\n', style: 'CRLF', bom: false, lines: ['a\0b\tc', ''] },
];

test('a file opened and saved unchanged is identical, whatever its breaks and mark', () => {
  for (const file of FILES) {
    const { state, base } = load(file.raw);
    const format = state.field(fileFormatField);
    assert.equal(format.style, file.style, file.name);
    assert.equal(format.bom, file.bom, file.name);
    assert.deepEqual(state.doc.toJSON(), file.lines, `${file.name}: the editor sees the lines without separators`);
    assert.equal(fileTextOf(state, base), file.raw, file.name);
  }
});

test('a file read in parts gets the text and format of the whole file', () => {
  const raws = [...FILES.map((file) => file.raw), 'a\r\nb\r\n' + 'c\nd\n', '\uFEFF' + 'x'.repeat(5) + '\r' + 'y\r\n'];
  for (const raw of raws) {
    const whole = decodeFileText(raw);
    // Every cut the program may make: anywhere but between a CR and its LF.
    for (let cut = 0; cut <= raw.length; cut++) {
      if (raw[cut - 1] === '\r' && raw[cut] === '\n') continue;
      const decoder = new FileTextDecoder();
      const text = decoder.add(raw.slice(0, cut)) + decoder.add(raw.slice(cut));
      assert.deepEqual({ text, format: decoder.format() }, whole, `${JSON.stringify(raw)} cut at ${cut}`);
      // As the page shows a big file: the first part as text, the next one as the editor's lines.
      const shown = new FileTextDecoder();
      const doc = Text.of(shown.add(raw.slice(0, cut)).split(/\r\n?|\n/)).append(
        Text.of(shown.addLines(raw.slice(cut))),
      );
      assert.deepEqual(
        [doc.toJSON(), shown.format()],
        [Text.of(whole.text.split(/\r\n?|\n/)).toJSON(), whole.format],
        `lines, cut at ${cut}`,
      );
    }
  }
});

test('typed line breaks take the style of the file', () => {
  const cases = [
    { name: 'LF', raw: 'a\nb', expected: 'a\nx\ny\nb' },
    { name: 'CRLF', raw: 'a\r\nb', expected: 'a\r\nx\r\ny\r\nb' },
    { name: 'CR', raw: 'a\rb', expected: 'a\rx\ry\rb' },
    { name: 'BOM kept in front', raw: '\uFEFFa\r\nb', expected: '\uFEFFa\r\nx\r\ny\r\nb' },
    { name: 'no break yet counts as LF', raw: 'ab', expected: 'a\nx\nyb' },
  ];
  for (const { name, raw, expected } of cases) {
    const { state, base } = load(raw);
    const at = 1;
    const edited = edit(state, { changes: { from: at, insert: '\nx\ny' } });
    assert.equal(fileTextOf(edited, base), expected, name);
  }
});

test('a mixed file keeps each untouched break through edits', () => {
  const raw = 'one\r\ntwo\nthree\rfour\r\nfive';
  const cases = [
    {
      name: 'typing inside a line',
      change: (doc) => ({ from: doc.line(2).from, insert: 'X' }),
      expected: 'one\r\nXtwo\nthree\rfour\r\nfive',
    },
    // Two CRLF, one LF and one CR: CRLF is the most frequent, so new breaks get it.
    {
      name: 'new break inside a line',
      change: (doc) => ({ from: doc.line(3).from + 2, insert: '\n' }),
      expected: 'one\r\ntwo\nth\r\nree\rfour\r\nfive',
    },
    {
      name: 'joining two lines drops the break between them',
      change: (doc) => ({ from: doc.line(2).to, to: doc.line(3).from }),
      expected: 'one\r\ntwothree\rfour\r\nfive',
    },
    {
      name: 'deleting whole lines',
      change: (doc) => ({ from: doc.line(1).to, to: doc.line(3).to }),
      expected: 'one\rfour\r\nfive',
    },
    {
      name: 'replacing across lines with two new ones',
      change: (doc) => ({ from: doc.line(2).from, to: doc.line(4).from, insert: 'a\nb\n' }),
      expected: 'one\r\na\r\nb\r\nfour\r\nfive',
    },
    {
      name: 'break at the very end',
      change: (doc) => ({ from: doc.length, insert: '\n' }),
      expected: 'one\r\ntwo\nthree\rfour\r\nfive\r\n',
    },
    {
      name: 'break at the very start',
      change: () => ({ from: 0, insert: '\n' }),
      expected: '\r\none\r\ntwo\nthree\rfour\r\nfive',
    },
    { name: 'everything deleted', change: (doc) => ({ from: 0, to: doc.length }), expected: '' },
  ];
  for (const { name, change, expected } of cases) {
    const { state, base } = load(raw);
    assert.equal(fileTextOf(edit(state, { changes: change(state.doc) }), base), expected, name);
  }
});

test('several changes in one transaction map a mixed file in order', () => {
  const { state, base } = load('a\r\nb\nc\rd');
  const doc = state.doc;
  const edited = edit(state, {
    changes: [
      { from: doc.line(1).to, to: doc.line(2).from },
      { from: doc.line(3).from, insert: 'x\n' },
      { from: doc.line(4).to, insert: '\n' },
    ],
  });
  // One break of each kind: the tie goes to LF for new breaks.
  assert.equal(fileTextOf(edited, base), 'ab\nx\nc\rd\n');
});

test('a mixed file edited and undone is saved identical', () => {
  const raw = 'a\r\nb\nc\r\n';
  let { state, base } = load(raw);
  state = edit(state, { changes: { from: 0, to: state.doc.length, insert: 'x\ny\nz\nw' } });
  state = edit(state, { changes: { from: 0, insert: '\n\n' } });
  while (undo({ state, dispatch: (transaction) => (state = transaction.state) }));
  assert.equal(fileTextOf(state, base), raw);
});

test('status texts name the style and encoding', () => {
  assert.deepEqual(['LF', 'CRLF', 'CR', 'mixed'].map(lineEndingLabel), ['LF', 'CRLF', 'CR', 'Mixte']);
  assert.equal(encodingLabel({ encoding: 'UTF-8', bom: false }), 'UTF-8');
  assert.equal(encodingLabel({ encoding: 'UTF-8', bom: true }), 'UTF-8 avec BOM');
});

test('a large CRLF file is detected without a per-line format list', () => {
  const raw = 'ligne de texte assez ordinaire\r\n'.repeat(200_000);
  const { format } = decodeFileText(raw);
  assert.equal(format.style, 'CRLF');
  assert.equal(format.separators, null);
});
