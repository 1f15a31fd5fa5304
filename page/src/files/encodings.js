// The encodings a file can be read and saved in, as the program names and
// labels them, and the question asked when the text does not fit the file's.
import { UTF8 } from '../text-format.js';

export class TextEncodings {
  constructor(call) {
    this.call = call;
    // [{ name, label }] in the order to offer them; empty until the program answered.
    this.list = [];
    this.labels = new Map();
    this.loading = null;
  }

  /** Asks the program once; a failure is kept for the next call to try again. */
  load() {
    this.loading ??= this.call('text_encodings').then(
      (list) => {
        this.list = list;
        this.labels = new Map(list.map(({ name, label }) => [name, label]));
        return list;
      },
      (error) => {
        this.loading = null;
        throw error;
      },
    );
    return this.loading;
  }

  labelOf(name) {
    return this.labels.get(name) ?? name;
  }
}

/** How a character is named to the user: itself, or its code when it would not be seen. */
export function characterShown(character, codePoint) {
  const code = `U+${codePoint.toString(16).toUpperCase().padStart(4, '0')}`;
  return /^[\p{L}\p{N}\p{P}\p{S}]+$/u.test(character) ? `« ${character} »` : code;
}

/** The question asked when `save_text_file` answered `unencodable`: nothing was written. */
export function unencodableQuestion({ character, codePoint, line }, encodingLabel) {
  return {
    title: 'Caractère impossible à enregistrer',
    message:
      `Le caractère ${characterShown(character, codePoint)} (ligne ${line}) n’existe pas en ${encodingLabel}. ` +
      `Rien n’a été enregistré. En UTF-8, tout le texte est gardé, mais le fichier change d’encodage.`,
    choices: [
      { label: `Enregistrer en ${UTF8}`, value: 'utf8', primary: true },
      { label: 'Annuler', value: 'cancel' },
    ],
    cancelValue: 'cancel',
  };
}

/** The question asked before a modified document is read again from its file in another encoding. */
export function reopenQuestion(name, encodingLabel) {
  return {
    title: 'Rouvrir avec un autre encodage',
    message: `Rouvrir « ${name} » en ${encodingLabel} ? Vos modifications non enregistrées seront perdues.`,
    choices: [
      { label: 'Rouvrir', value: 'reopen' },
      { label: 'Annuler', value: 'cancel', primary: true },
    ],
    cancelValue: 'cancel',
  };
}
