import { test } from 'node:test';
import assert from 'node:assert/strict';
import { printRequest } from '../src/printing.js';
import { familyChoices, sizeText, typedSize } from '../src/ui/font-dialog.js';
import { DEFAULT_FONT, ViewSettings } from '../src/view-settings.js';

// The page's root style, as far as the settings touch it.
function rootStyle() {
  const properties = new Map();
  globalThis.document = {
    documentElement: {
      style: {
        setProperty: (name, value) => properties.set(name, value),
        removeProperty: (name) => properties.delete(name),
      },
    },
  };
  return properties;
}

function storage(entries = {}) {
  const stored = new Map(Object.entries(entries));
  return { getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => stored.set(key, value) };
}

test('the chosen font and spell checking are remembered, and a stored font that does not fit is ignored', () => {
  const properties = rootStyle();
  const kept = storage();
  const settings = new ViewSettings(kept, () => {});
  assert.deepEqual([settings.font, settings.spellCheck], [DEFAULT_FONT, true]);
  settings.setFont({ family: 'DejaVu Sans Mono', size: 12 });
  settings.toggleSpellCheck();
  assert.equal(properties.get('--editor-font'), '"DejaVu Sans Mono", monospace');
  assert.equal(properties.get('--editor-font-size'), '16px');

  const again = new ViewSettings(kept, () => {});
  assert.deepEqual([again.font, again.spellCheck], [{ family: 'DejaVu Sans Mono', size: 12 }, false]);

  const stored = [
    '{',
    '{"family":"Mono","size":2}',
    '{"family":"Mono","size":"12"}',
    '{"family":"","size":12}',
    '[]',
    '12',
  ];
  for (const font of stored) {
    assert.deepEqual(new ViewSettings(storage({ 'tessavin.font': font }), () => {}).font, DEFAULT_FONT, font);
  }
});

test('the font dialog offers the built-in fonts, the interface font, the monospace families, then every other one, each once', () => {
  const families = {
    monospace: ['DejaVu Sans Mono', 'Noto Sans Mono', 'Cantarell'],
    all: ['Cantarell', 'DejaVu Sans', 'DejaVu Sans Mono', 'DejaVu Serif', 'Noto Sans Mono'],
    proportional: 'Cantarell',
  };
  assert.deepEqual(
    familyChoices(families).map((choice) => [choice.value, choice.group]),
    [
      ['', undefined],
      ['Cantarell', undefined],
      ['DejaVu Sans Mono', 'Chasse fixe'],
      ['Noto Sans Mono', 'Chasse fixe'],
      ['DejaVu Sans', 'Proportionnelles'],
      ['DejaVu Serif', 'Proportionnelles'],
    ],
  );
  // An older program answers without `all`: the monospace families still come.
  const { all, ...older } = families;
  assert.equal(all.length, 5);
  assert.equal(familyChoices(older).length, 4);
  // A family chosen earlier that is no longer installed stays visible; no answer at all still
  // leaves the built-in choice.
  assert.deepEqual(familyChoices(families, 'Ancienne').at(-1), { value: 'Ancienne', label: 'Ancienne' });
  assert.deepEqual(
    familyChoices(undefined).map((choice) => choice.value),
    [''],
  );
});

test('font sizes are written the French way and read with a comma or a point', () => {
  assert.deepEqual([10.5, 12, 6.25].map(sizeText), ['10,5', '12', '6,25']);
  const typed = [
    ['10,5', 10.5],
    ['10.5', 10.5],
    [' 12 ', 12],
    ['11 pt', 11],
    ['1 0', Number.NaN],
    ['10,', Number.NaN],
    ['', Number.NaN],
    ['dix', Number.NaN],
  ];
  for (const [text, expected] of typed) assert.deepEqual(typedSize(text), expected, text);
});

test('printing sends the whole text with the view font, or the built-in families', () => {
  assert.deepEqual(printRequest({ name: 'a.txt', text: 'un\ndeux', font: { family: 'Noto Sans Mono', size: 12 } }), {
    title: 'a.txt',
    text: 'un\ndeux',
    family: 'Noto Sans Mono',
    size: 12,
  });
  assert.match(printRequest({ name: 'a.txt', text: '' }).family, /Monospace$/);
});
