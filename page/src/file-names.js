// File names as the user sees them, from paths that may use either separator.

export const UNTITLED = 'Sans titre';

export function baseName(path) {
  const name = path.split(/[\\/]/).pop();
  return name === '' ? path : name;
}

/** The extension in lower case without its dot, or '' (a leading dot is a hidden file, not an extension). */
export function extensionOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

/** The name proposed by Save as: the document's name, or a .txt name for a new document. */
export function proposedSaveName(name) {
  return name === UNTITLED ? `${UNTITLED}.txt` : name;
}
