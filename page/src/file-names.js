// File names as the user sees them, from paths that may use either separator.

export const UNTITLED = 'Sans titre';

/**
 * A path as the user reads it. The shell names a file whose name is not UTF-8 by a file: URL
 * of its bytes (docs/BRIDGE.md, Paths): shown with U+FFFD for each invalid byte, while the URL
 * itself stays the path for every call.
 */
export function displayPath(path) {
  const url = /^file:(?:\/\/(?:localhost)?)?(\/.*)$/.exec(path);
  if (url === null) return path;
  const latin1 = url[1].replace(/%([0-9a-f]{2})/gi, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  return new TextDecoder().decode(Uint8Array.from(latin1, (char) => char.charCodeAt(0) & 0xff));
}

export function baseName(path) {
  const shown = displayPath(path);
  const name = shown.split(/[\\/]/).pop();
  return name === '' ? shown : name;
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
