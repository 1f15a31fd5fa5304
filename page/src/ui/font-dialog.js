// "Police…": the text's font family (the installed monospace fonts, and the desktop's
// proportional font) and its size, in an in-page dialog.
import { FONT_SIZES, validFontSize } from '../view-settings.js';
import { runModal } from './modal.js';

const BUILT_IN = '';

function field(labelText, control) {
  const label = document.createElement('label');
  label.className = 'dialog-field';
  label.append(labelText, control);
  return label;
}

/** The families to offer: the built-in list first, then the proportional font, then the monospace ones. */
export function familyChoices({ monospace = [], proportional = null } = {}, current = null) {
  const choices = [{ value: BUILT_IN, label: 'Par défaut (chasse fixe)' }];
  if (proportional) choices.push({ value: proportional, label: `${proportional} (proportionnelle)` });
  for (const family of monospace) if (family !== proportional) choices.push({ value: family, label: family });
  if (current !== null && !choices.some((choice) => choice.value === current))
    choices.push({ value: current, label: current });
  return choices;
}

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
  for (const { value, label } of familyChoices(families, font.family)) familySelect.append(new Option(label, value));
  familySelect.value = font.family ?? BUILT_IN;

  const sizeInput = document.createElement('input');
  Object.assign(sizeInput, {
    type: 'number',
    name: 'size',
    min: FONT_SIZES.smallest,
    max: FONT_SIZES.largest,
    step: 0.5,
  });
  sizeInput.value = String(font.size);

  const sample = document.createElement('p');
  sample.className = 'font-sample';
  sample.textContent = 'Portez ce vieux whisky au juge blond qui fume. 0123456789';
  const showSample = () => {
    sample.style.fontFamily = familySelect.value === BUILT_IN ? 'var(--editor-font)' : `"${familySelect.value}"`;
    sample.style.fontSize = `${Number(sizeInput.value) * (4 / 3)}px`;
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
        const size = Number(sizeInput.value.replace(',', '.'));
        if (!validFontSize(size)) {
          error.textContent = `La taille doit être un nombre de ${FONT_SIZES.smallest} à ${FONT_SIZES.largest} points.`;
          sizeInput.focus();
          return;
        }
        finish({ family: familySelect.value === BUILT_IN ? null : familySelect.value, size });
      });
      queueMicrotask(() => familySelect.focus());
    },
  }).finally(() => dialog.remove());
}
