// Keyboard shortcuts of the notepad's own commands (the editor handles its own keys).

/** The command of a key press, or undefined; layouts differ, so zoom keys also match by physical key. */
export function commandForKey(event) {
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (event.altKey && !ctrl && key === 'z') return 'wrap';
  if (!ctrl || event.altKey) return undefined;
  if (key === '+' || key === '=' || event.code === 'NumpadAdd') return 'zoomIn';
  if (key === '-' || key === '_' || event.code === 'NumpadSubtract') return 'zoomOut';
  if (key === '0' || event.code === 'Digit0' || event.code === 'Numpad0') return 'zoomReset';
  if (event.shiftKey) return key === 's' ? 'saveAs' : undefined;
  return { n: 'new', o: 'open', s: 'save', g: 'gotoLine', h: 'replace' }[key];
}
