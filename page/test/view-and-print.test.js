import { test } from 'node:test';
import assert from 'node:assert/strict';
import { printRequest } from '../src/printing.js';
import { familyChoices } from '../src/ui/font-dialog.js';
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

test('the font dialog offers the built-in fonts, the proportional font, then each monospace family once', () => {
  const families = { monospace: ['DejaVu Sans Mono', 'Noto Sans Mono', 'Cantarell'], proportional: 'Cantarell' };
  assert.deepEqual(
    familyChoices(families).map((choice) => choice.value),
    ['', 'Cantarell', 'DejaVu Sans Mono', 'Noto Sans Mono'],
  );
  // A family chosen earlier that is no longer installed stays visible; no answer at all still
  // leaves the built-in choice.
  assert.deepEqual(familyChoices(families, 'Ancienne').at(-1), { value: 'Ancienne', label: 'Ancienne' });
  assert.deepEqual(
    familyChoices(undefined).map((choice) => choice.value),
    [''],
  );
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
