// Every keyboard shortcut of the notepad's commands, in one table: the menus show
// the label made from a row's first key, and the page runs the command on any of
// its keys. Rows marked `editor` are the editor's own keys (CodeMirror runs them):
// the menus only show them.

// A key: `key` (a character, compared in lower case) or `code` (the physical key),
// with its modifiers; `shift: ANY` matches with or without Shift. Ctrl is Ctrl or Cmd.
const ANY = 'any';
const ctrl = (key, more = {}) => ({ ctrl: true, key, ...more });
const ctrlCode = (code) => ({ ctrl: true, code, shift: ANY });

const SHORTCUTS = {
  newTab: { keys: [ctrl('n'), ctrl('t')] },
  newWindow: { keys: [ctrl('n', { shift: true })] },
  open: { keys: [ctrl('o')] },
  closeTab: { keys: [ctrl('w')] },
  reopenClosedTab: { keys: [ctrl('t', { shift: true })] },
  quit: { keys: [ctrl('q')] },
  nextTab: { keys: [ctrl('Tab'), ctrl('PageDown')] },
  // With Shift, GTK names the Tab key ISO_Left_Tab: it is matched by its physical key too.
  previousTab: { keys: [ctrl('Tab', { shift: true }), { ctrl: true, shift: true, code: 'Tab' }, ctrl('PageUp')] },
  save: { keys: [ctrl('s')] },
  saveAs: { keys: [ctrl('s', { shift: true })] },
  print: { keys: [ctrl('p')] },
  undo: { keys: [ctrl('z')], editor: true },
  redo: { keys: [ctrl('y')], editor: true },
  cut: { keys: [ctrl('x')], editor: true },
  copy: { keys: [ctrl('c')], editor: true },
  paste: { keys: [ctrl('v')], editor: true },
  selectAll: { keys: [ctrl('a')], editor: true },
  find: { keys: [ctrl('f')], editor: true },
  replace: { keys: [ctrl('h')] },
  findInTabs: { keys: [ctrl('f', { shift: true })] },
  gotoLine: { keys: [ctrl('g')] },
  insertDateTime: { keys: [{ key: 'F5' }] },
  joinLines: { keys: [ctrl('j')] },
  duplicateLine: { keys: [{ alt: true, shift: true, key: 'ArrowDown' }], editor: true },
  moveLineUp: { keys: [{ alt: true, key: 'ArrowUp' }], editor: true },
  moveLineDown: { keys: [{ alt: true, key: 'ArrowDown' }], editor: true },
  deleteLine: { keys: [ctrl('k', { shift: true })], editor: true },
  wrap: { keys: [{ alt: true, key: 'z', shift: ANY }] },
  whereAmI: { keys: [ctrl('i', { shift: true })] },
  readingMode: { keys: [ctrl('r', { shift: true })] },
  nextRegion: { keys: [{ key: 'F6' }] },
  previousRegion: { keys: [{ key: 'F6', shift: true }] },
  // CodeMirror's own: Escape, then Tab within two seconds, moves the focus on instead of indenting.
  leaveText: { keys: [], labels: ['Échap puis Tab'], editor: true },
  // Layouts differ: the zoom keys also match by physical key, with or without Shift.
  zoomIn: { keys: [ctrl('+', { shift: ANY }), ctrl('=', { shift: ANY }), ctrlCode('NumpadAdd')] },
  zoomOut: { keys: [ctrl('-', { shift: ANY }), ctrl('_', { shift: ANY }), ctrlCode('NumpadSubtract')] },
  zoomReset: { keys: [ctrl('0', { shift: ANY }), ctrlCode('Digit0'), ctrlCode('Numpad0')] },
};

const KEY_NAMES = { ArrowUp: 'Haut', ArrowDown: 'Bas' };

function labelOf({ ctrl: withCtrl, alt, shift, key }) {
  const modifiers = [withCtrl && 'Ctrl', alt && 'Alt', shift === true && 'Maj'].filter(Boolean);
  // A character shows in capitals; a named key (Tab) as it is named, the arrows in French.
  return [...modifiers, key.length === 1 ? key.toUpperCase() : (KEY_NAMES[key] ?? key)].join('+');
}

// Physical keys, as the list of shortcuts names them.
const CODE_LABELS = {
  Tab: 'Tab',
  Digit0: '0',
  Numpad0: '0 (pavé numérique)',
  NumpadAdd: '+ (pavé numérique)',
  NumpadSubtract: '- (pavé numérique)',
};

/** Every command with a shortcut and all its keys' labels, in the table's order: what « Raccourcis clavier » lists. */
export function shortcutList() {
  return Object.entries(SHORTCUTS).map(([command, { keys, labels = [] }]) => ({
    command,
    keys: [
      ...new Set(
        keys.map((keyOf) => labelOf(keyOf.code ? { ...keyOf, key: CODE_LABELS[keyOf.code] ?? keyOf.code } : keyOf)),
      ),
      ...labels,
    ],
  }));
}

/** The menu label of a command's shortcut, e.g. 'Ctrl+Maj+S', or undefined. */
export function shortcutLabel(command) {
  const shortcut = SHORTCUTS[command];
  return shortcut && (shortcut.keys.length ? labelOf(shortcut.keys[0]) : shortcut.labels[0]);
}

function matches(keyOf, event) {
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  return (
    Boolean(keyOf.ctrl) === (event.ctrlKey || event.metaKey) &&
    Boolean(keyOf.alt) === event.altKey &&
    (keyOf.shift === ANY || Boolean(keyOf.shift) === event.shiftKey) &&
    (keyOf.code ? keyOf.code === event.code : keyOf.key === key)
  );
}

/** The editor's own command for a key press, or undefined: what the key does in the text. */
export function editorCommandForKey(event) {
  return Object.keys(SHORTCUTS).find(
    (command) => SHORTCUTS[command].editor && SHORTCUTS[command].keys.some((keyOf) => matches(keyOf, event)),
  );
}

/** The command the page runs for a key press, or undefined (the editor's own keys included). */
export function commandForKey(event) {
  return Object.keys(SHORTCUTS).find(
    (command) => !SHORTCUTS[command].editor && SHORTCUTS[command].keys.some((keyOf) => matches(keyOf, event)),
  );
}
