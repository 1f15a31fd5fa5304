// The files in a drop from the desktop: a file manager hands them over as a
// text/uri-list (RFC 2483: one address a line, lines starting with # are
// comments). Only local file:// addresses are files the notepad can open.

/** The paths of the local files in a uri-list; [] when it names none (then the drop is text). */
export function droppedPaths(uriList) {
  const addresses = (uriList ?? '')
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'));
  const paths = addresses.map(localPath);
  // A list with anything else in it (a web address) is not a drop of files.
  return paths.length > 0 && paths.every((path) => path !== null) ? paths : [];
}

/** The path of a file:// address on this computer, or null. */
export function localPath(address) {
  let url;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== 'file:' || (url.hostname !== '' && url.hostname !== 'localhost')) return null;
  try {
    const path = decodeURIComponent(url.pathname);
    return path.startsWith('/') && !path.includes('\0') ? path : null;
  } catch {
    // Bytes that are not UTF-8: the shell takes the address itself (docs/BRIDGE.md, Paths).
    return /%(?:00|2f)/i.test(url.pathname) ? null : `file://${url.pathname}`;
  }
}
