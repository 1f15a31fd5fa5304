// The program's failures to read or write a file, told in a French sentence
// that names the file. The system's own text (its message, in the system's
// language, and the error number) follows as a detail in smaller print, or the
// program's whole text where it has no such part. Matching is on the error
// number the program puts in "(os error N)", which does not depend on the
// language of the system's message.
import { baseName } from '../file-names.js';
import { messageOf } from '../shell.js';

const osError = (...numbers) => new RegExp(`\\(os error (${numbers.join('|')})\\)`);

/**
 * A program's text split where its French sentence for a system failure ends and the system's
 * own text begins ("… : permission refusée — Permission denied (os error 13)"): `{ said, system }`,
 * or null for a text without such an end.
 */
export function systemTextOf(text) {
  const found = /^([^]*?) — ([^—]+\(os error \d+\))$/.exec(text);
  return found && { said: found[1], system: found[2] };
}

// First match wins: the write-only refusal carries EACCES too, but says something else.
const REASONS = [
  {
    match: /écriture seule/,
    save: 'il est en écriture seule, son contenu actuel ne peut pas être mis à l’abri pendant l’enregistrement',
  },
  // pkexec's own words follow, in the system's language: a detail.
  { match: /en tant qu’administrateur n’a pas été autorisé/, save: 'l’administrateur ne l’a pas autorisé' },
  { match: osError(13, 1), open: 'vous n’avez pas le droit de le lire', save: 'vous n’avez pas le droit d’y écrire' },
  { match: osError(30), save: 'le disque est en lecture seule' },
  { match: osError(28, 122), save: 'le disque est plein' },
  { match: osError(2, 20), open: 'il n’existe pas (ou plus)', save: 'son dossier n’existe pas (ou plus)' },
  { match: osError(21), open: 'c’est un dossier, pas un fichier', save: 'c’est un dossier, pas un fichier' },
  {
    match: /trop long \((.+?) lignes ; (.+?) au plus pour sa taille\)/,
    open: (found) => `il a trop de lignes pour l’éditeur (${found[1]}\u202f; ${found[2]} au plus pour sa taille)`,
  },
  {
    match: /trop volumineux \((.+?) ; (.+?) au plus\)/,
    open: (found) => `il est trop volumineux pour l’éditeur (${found[1]}\u202f; ${found[2]} au plus)`,
  },
  { match: /\(os error (27|12)\)|out of memory/, open: 'il est trop volumineux', save: 'il serait trop volumineux' },
  { match: osError(11), open: 'un autre programme le verrouille', save: 'un autre programme le verrouille' },
  { match: /ne semble pas être du texte/, open: 'ce n’est pas un fichier texte' },
  {
    match: /invalides? en (.+?) à la position|au milieu d’un caractère (.+?) à la position/,
    open: (found) => `son contenu n’est pas du texte valide en ${found[1] ?? found[2]}`,
  },
  { match: /did not contain valid UTF-8/, open: 'son contenu n’est pas du texte valide en UTF-8' },
];

const VERBS = { open: 'ouvrir', save: 'enregistrer' };

/** The path a "Lecture impossible de {path} : {reason}" message names, or null. */
function pathInMessage(text) {
  return /^Lecture impossible de (.+?) : /.exec(text)?.[1] ?? null;
}

/**
 * What to show for a failure to `action` ('open' or 'save') the file at `path` (null: take it
 * from the message): { text, detail }. A failure without a sentence of its own keeps the
 * program's text, with no detail.
 */
export function fileErrorMessage(action, path, reason) {
  const shellText = messageOf(reason);
  const name = baseName(path ?? pathInMessage(shellText) ?? '');
  for (const row of REASONS) {
    const found = row.match.exec(shellText);
    const sentence = found && row[action];
    if (!sentence || !name) continue;
    const why = typeof sentence === 'function' ? sentence(found) : sentence;
    return {
      text: `Impossible d’${VERBS[action]} ${name}\u00a0: ${why}.`,
      detail: systemTextOf(shellText)?.system ?? shellText,
    };
  }
  const split = systemTextOf(shellText);
  return split ? { text: split.said, detail: split.system } : { text: shellText, detail: '' };
}

/** An error whose message is the sentence for the user, and `detail` the program's text. */
export class FileError extends Error {
  constructor({ text, detail }) {
    super(text);
    this.detail = detail;
  }
}

/** Whether a save failed because the file or its disk may not be written: under another name, it may be. */
export function savesElsewhere(reason) {
  return /écriture seule|\(os error (1|13|30)\)/.test(messageOf(reason));
}

/** Whether a save failed for the file's or its folder's rights alone: the administrator may write it. */
export function savesAsAdministrator(reason) {
  const text = messageOf(reason);
  return /\(os error (1|13)\)/.test(text) && !/écriture seule/.test(text);
}

/** Whether a refused open was refused for the file's size or lines: it opens in the view of huge files instead. */
export function pastEditorsLimit(error) {
  return /trop volumineux \(|trop long \(/.test(error?.detail ?? messageOf(error));
}

export function fileError(action, path, reason) {
  return new FileError(fileErrorMessage(action, path, reason));
}
