// The recently opened or saved files, newest first, kept in localStorage.

export const RECENT_LIMIT = 10;
const KEY = 'tessavin.recentFiles';

export function withRecent(list, path, limit = RECENT_LIMIT) {
  return [path, ...list.filter((entry) => entry !== path)].slice(0, limit);
}

export function withoutRecent(list, path) {
  return list.filter((entry) => entry !== path);
}

/** Reads the list, ignoring anything in storage that is not a list of strings. */
export function loadRecent(storage) {
  try {
    const value = JSON.parse(storage.getItem(KEY) ?? '[]');
    return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string').slice(0, RECENT_LIMIT) : [];
  } catch {
    return [];
  }
}

export function saveRecent(storage, list) {
  storage.setItem(KEY, JSON.stringify(list));
}

/** The list as the menus show it, saved after every change. */
export class RecentFiles {
  constructor(storage) {
    this.storage = storage;
    this.paths = loadRecent(storage);
  }

  remember(path) {
    this.set(withRecent(this.paths, path));
  }

  forget(path) {
    this.set(withoutRecent(this.paths, path));
  }

  clear() {
    this.set([]);
  }

  set(paths) {
    this.paths = paths;
    saveRecent(this.storage, paths);
  }
}
