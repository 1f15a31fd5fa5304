// A file stamp, as `file_stamp` answers it: { size, modified, changed, inode,
// device }, or null for no file.

/** Whether two stamps describe the same file state. */
export function sameStamp(a, b) {
  if (a === null || b === null) return a === b;
  return ['size', 'modified', 'changed', 'inode', 'device'].every((key) => a[key] === b[key]);
}

/** The stamp of the file at `path` now, or undefined when it cannot be known. */
export function stampOf(invoke, path) {
  return invoke('file_stamp', { path }).catch(() => undefined);
}
