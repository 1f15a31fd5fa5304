// The in-page list of encodings to pick one from, for "Rouvrir avec l’encodage…"
// and "Enregistrer avec l’encodage…".
import { chooseFromList } from '../ui/list-dialog.js';

/**
 * Resolves with the chosen encoding's name, or null when cancelled. `encodings` is
 * [{ name, label }]; `current` is selected first.
 */
export function chooseEncoding({ title, action, encodings, current }) {
  const items = encodings.map(({ name, label }) => ({ value: name, label }));
  return chooseFromList({ title, action, label: 'Encodage', className: 'encoding-dialog', items, current });
}
