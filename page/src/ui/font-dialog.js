// "Police…": the text's font family (every installed family: the desktop's interface font, the
// monospace ones, then the proportional ones) and its size, written the French way (« 10,5 »),
// in an in-page dialog.
import { FONT_SIZES, validFontSize } from '../view-settings.js';
import { runModal } from './modal.js';

const BUILT_IN = '';

function field(labelText, control) {
  const label = document.createElement('label');
  label.className = 'dialog-field';
  label.append(labelText, control);
  return label;
}

const MONOSPACE_GROUP = 'Chasse fixe';
const PROPORTIONAL_GROUP = 'Proportionnelles';

/**
 * The families to offer: the built-in list first, then the desktop's interface font, then the
 * monospace ones, then the other installed families; each { value, label, group? }.
 */
export function familyChoices({ monospace = [], all = [], proportional = null } = {}, current = null) {
  const choices = [{ value: BUILT_IN, label: 'Par défaut (chasse fixe)' }];
  if (proportional) choices.push({ value: proportional, label: `${proportional} (police de l’interface)` });
  const fixed = new Set(monospace);
  for (const family of monospace)
    if (family !== proportional) choices.push({ value: family, label: family, group: MONOSPACE_GROUP });
  for (const family of all)
    if (family !== proportional && !fixed.has(family))
      choices.push({ value: family, label: family, group: PROPORTIONAL_GROUP });
  if (current !== null && !choices.some((choice) => choice.value === current))
    choices.push({ value: current, label: current });
  return choices;
}

/** A size in points as French writes it: « 10,5 ». */
export function sizeText(size) {
  return size.toLocaleString('fr-FR', { maximumFractionDigits: 2, useGrouping: false });
}

/** A size typed with a comma or a point, in points; NaN when it is not a number. */
export function typedSize(text) {
  const trimmed = text.trim().replace(/\s*(pt|points?)$/i, '');
  return /^\d+([.,]\d+)?$/.test(trimmed) ? Number(trimmed.replace(',', '.')) : Number.NaN;
}

// The size moves by half a point with the arrow keys.
const SIZE_STEP = 0.5;

/**
 * Shows the dialog; resolves with the chosen {family (null: built-in), size} or null when
 * cancelled. `families` as the program's font_families answers it.
 */
export function chooseFont({ families, font }) {
  const dialog = document.createElement('dialog');
  dialog.className = 'choice-dialog font-dialog';
  dialog.setAttribute('aria-label', 'Police');
  const title = Object.assign(document.createElement('h2'), { className: 'dialog-title', textContent: 'Police' });

  const familySelect = document.createElement('select');
  familySelect.name = 'family';
  const groups = new Map();
  for (const { value, label, group } of familyChoices(families, font.family)) {
    const option = new Option(label, value);
    // Each family's name in its own face, where the engine shows it so in the list.
    option.style.fontFamily = value === BUILT_IN ? 'var(--editor-font)' : `"${value}"`;
    if (!group) {
      familySelect.append(option);
      continue;
    }
    if (!groups.has(group)) {
      const element = document.createElement('optgroup');
      element.label = group;
      groups.set(group, element);
      familySelect.append(element);
    }
    groups.get(group).append(option);
  }
  familySelect.value = font.family ?? BUILT_IN;

  // A text field, not a number one: the engine would write « 10.5 » there.
  const sizeInput = document.createElement('input');
  Object.assign(sizeInput, { type: 'text', name: 'size', inputMode: 'decimal', size: 6 });
  sizeInput.setAttribute('aria-keyshortcuts', 'ArrowUp ArrowDown');
  sizeInput.value = sizeText(font.size);
  sizeInput.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    const typed = typedSize(sizeInput.value);
    const from = Number.isFinite(typed) ? typed : font.size;
    const stepped = Math.round((from + (event.key === 'ArrowUp' ? SIZE_STEP : -SIZE_STEP)) / SIZE_STEP) * SIZE_STEP;
    sizeInput.value = sizeText(Math.min(FONT_SIZES.largest, Math.max(FONT_SIZES.smallest, stepped)));
    showSample();
  });

  const sample = document.createElement('p');
  sample.className = 'font-sample';
  sample.textContent =
    'Voix ambiguë d’un cœur qui, au zéphyr, préfère les jattes de kiwis. À bientôt\u00a0! 0123456789';
  const showSample = () => {
    sample.style.fontFamily = familySelect.value === BUILT_IN ? 'var(--editor-font)' : `"${familySelect.value}"`;
    const size = typedSize(sizeInput.value);
    if (validFontSize(size)) sample.style.fontSize = `${size * (4 / 3)}px`;
  };
  familySelect.addEventListener('change', showSample);
  sizeInput.addEventListener('input', showSample);
  showSample();

  const form = document.createElement('form');
  form.method = 'dialog';
  form.noValidate = true; // the size is checked below, with a French message
  const error = document.createElement('p');
  error.className = 'dialog-error';
  error.setAttribute('role', 'alert');
  const ok = Object.assign(document.createElement('button'), {
    type: 'submit',
    className: 'dialog-button primary',
    textContent: 'Appliquer',
  });
  const cancel = Object.assign(document.createElement('button'), {
    type: 'button',
    className: 'dialog-button',
    textContent: 'Annuler',
  });
  const buttons = document.createElement('div');
  buttons.className = 'dialog-buttons';
  buttons.append(cancel, ok);
  form.append(field('Famille', familySelect), field('Taille (points)', sizeInput), sample, error, buttons);

  dialog.append(title, form);
  document.body.append(dialog);

  return runModal(dialog, {
    cancelValue: null,
    setUp: (finish) => {
      cancel.addEventListener('click', () => finish(null));
      form.addEventListener('submit', (event) => {
        event.preventDefault();
        const size = typedSize(sizeInput.value);
        if (!validFontSize(size)) {
          error.textContent = `La taille doit être un nombre de ${FONT_SIZES.smallest} à ${FONT_SIZES.largest} points (par exemple 10,5).`;
          sizeInput.focus();
          return;
        }
        finish({ family: familySelect.value === BUILT_IN ? null : familySelect.value, size });
      });
      queueMicrotask(() => familySelect.focus());
    },
  }).finally(() => dialog.remove());
}
