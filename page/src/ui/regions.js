// The window's regions that F6 moves the keyboard between, as desktop programs do: the menu
// bar, the tab bar, the text and the status bar; Maj+F6 goes the other way.

/**
 * `regions`: [{ element, focus() }] in order; answers the function that moves the focus by
 * `step` (1 or -1) from the region that has it (the text when none has).
 */
export function regionCycle(regions, textIndex) {
  return (step) => {
    const active = document.activeElement;
    const current = regions.findIndex(({ element }) => element.contains(active));
    const from = current < 0 ? textIndex : current;
    for (let moved = 1; moved <= regions.length; moved++) {
      const next = regions[(from + step * moved + regions.length * moved) % regions.length];
      next.focus();
      // A region with nothing to focus (no tab shown) is passed over.
      if (next.element.contains(document.activeElement)) return;
    }
  };
}
