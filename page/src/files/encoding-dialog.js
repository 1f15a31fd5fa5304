// The in-page list of encodings to pick one from, for "Rouvrir avec l’encodage…"
// and "Enregistrer avec l’encodage…": grouped by region, with a field that filters it.
import { byRegion, matchesFilter } from './encodings.js';
import { runListDialog } from '../ui/list-dialog.js';

/** Fills `list` with the encodings that answer `filter`, under their regions; keeps `selected` when shown. */
function fillList(list, encodings, filter, selected) {
  list.replaceChildren();
  const shown = encodings.filter((encoding) => matchesFilter(encoding, filter));
  for (const { region, encodings: members } of byRegion(shown)) {
    const group = document.createElement('optgroup');
    group.label = region;
    for (const { name, label } of members) group.append(new Option(label, name));
    list.append(group);
  }
  list.value = shown.some(({ name }) => name === selected) ? selected : (shown[0]?.name ?? '');
}

/**
 * Resolves with the chosen encoding's name, or null when cancelled. `encodings` is
 * [{ name, label, region }]; `current` is selected first.
 */
export function chooseEncoding({ title, action, encodings, current }) {
  const filter = Object.assign(document.createElement('input'), {
    type: 'search',
    name: 'filter',
    placeholder: 'Filtrer\u00a0: cyrillique, 1251, japonais…',
    autocomplete: 'off',
  });
  filter.setAttribute('aria-label', 'Filtrer les encodages');
  const list = document.createElement('select');
  list.name = 'encoding';
  list.size = Math.min(encodings.length, 12);
  list.setAttribute('aria-label', 'Encodage');
  const start = encodings.some(({ name }) => name === current) ? current : encodings[0]?.name;
  fillList(list, encodings, '', start);

  return runListDialog({
    title,
    action,
    className: 'choice-dialog encoding-dialog',
    label: 'Encodage',
    list,
    before: [filter],
    requireChoice: true,
    setUp({ ok }) {
      filter.addEventListener('input', () => {
        fillList(list, encodings, filter.value, list.value);
        ok.disabled = !list.value;
      });
      // From the field, the arrow keys go on in the list.
      filter.addEventListener('keydown', (event) => {
        if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
          event.preventDefault();
          list.focus();
        }
      });
    },
  });
}
