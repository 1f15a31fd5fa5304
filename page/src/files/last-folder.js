// Where the file dialogs start: the document's own folder, or for a new
// document the last folder a file was opened from or saved to, kept across runs.

const KEY = 'tessavin-notepad.last-folder';

/** The folder of a path ('/' for a file at the root), or null for a bare name. */
export function folderOf(path) {
  const slash = path.lastIndexOf('/');
  if (slash < 0) return null;
  // A file: URL's root is the slash after its authority.
  const root = path.startsWith('file://') ? path.indexOf('/', 'file://'.length) : 0;
  return slash <= root ? path.slice(0, root + 1) : path.slice(0, slash);
}

export class LastFolder {
  constructor(storage) {
    this.storage = storage;
  }

  /** The folder to start a dialog in for a document at `path` (null: untitled); null lets the program choose. */
  startFor(path) {
    if (path !== null) return folderOf(path);
    try {
      return this.storage.getItem(KEY);
    } catch {
      return null;
    }
  }

  /** A file was opened from or saved to `path`. */
  used(path) {
    const folder = folderOf(path);
    if (folder === null) return;
    try {
      this.storage.setItem(KEY, folder);
    } catch {
      // Storage full or refused: the dialogs start at home, which is only less handy.
    }
  }
}
