// A file that another open window shows with unsaved edits: opening it here too would show the
// file without them, and a save in either window would write over the other's text. Those edits
// are in that window's draft (written a moment after each edit, gone once saved), so the drafts
// tell which files they are; the user is asked before the file opens.
import { baseName } from '../file-names.js';
import { windowOfDraft } from './open-windows.js';

/** The question asked before a file edited in another window opens here. */
export function editedElsewhereQuestion(name) {
  return {
    title: 'Fichier modifié dans une autre fenêtre',
    message: `«\u00a0${name}\u00a0» est déjà ouvert avec des modifications dans une autre fenêtre.`,
    note:
      'Ouvert ici, il sera tel qu’il est sur le disque, sans ces modifications\u202f; ' +
      'enregistrer dans l’une des fenêtres remplacerait le texte de l’autre.',
    choices: [
      { label: 'Ouvrir quand même', value: 'open' },
      { label: 'Annuler', value: 'cancel', primary: true },
    ],
    cancelValue: 'cancel',
  };
}

/**
 * Among `drafts`, one of unsaved edits to `path` in a window other than `windowId` that is open
 * (`open`: the ids of the open windows), written there or taken there; else null.
 */
export function draftEditedElsewhere(drafts, open, windowId, path) {
  const holderOf = (draft) => draft.heldBy ?? windowOfDraft(draft.id);
  return (
    drafts.find((draft) => draft.path === path && holderOf(draft) !== windowId && open.has(holderOf(draft))) ?? null
  );
}

export class EditedElsewhere {
  /** `ask(question)` answers the value of the choice made. */
  constructor({ store, windows, windowId, ask }) {
    this.store = store;
    this.windows = windows;
    this.windowId = windowId;
    this.ask = ask;
  }

  /** Whether another open window holds unsaved edits to `path`. Storage that cannot be read tells of none. */
  async edited(path) {
    try {
      const { drafts } = await this.store.list();
      const others = drafts.filter((draft) => draft.path === path);
      if (others.length === 0) return false;
      const open = await this.windows.which(others.map((draft) => draft.heldBy ?? windowOfDraft(draft.id)));
      return draftEditedElsewhere(others, open, this.windowId, path) !== null;
    } catch {
      return false;
    }
  }

  /** Whether `path` may open here: true unless another open window has it edited and the user cancels. */
  async mayOpen(path) {
    return !(await this.edited(path)) || (await this.ask(editedElsewhereQuestion(baseName(path)))) === 'open';
  }
}
