// « Rechercher dans tous les onglets »: the search panel's query run over every tab's text, the
// matches listed one line each, and the one chosen shown selected in its tab.
import { preciseQuery } from '../editor/search-count.js';
import { frenchNumber } from '../french-numbers.js';

// A list longer than this is not read by anybody: the search stops there.
export const TAB_MATCH_LIMIT = 1000;
// Characters of a match's line shown around it.
const EXCERPT = 70;

/**
 * The matches of `query` in `entries` ([{ tab, name, state }], in the tabs' order), as
 * { matches: [{ tab, name, from, to, line, column, excerpt }], more } where `more` says the list stopped
 * at `limit`. Empty matches (of a regular expression) are left out, as the panel skips them.
 */
export function matchesInTabs(entries, query, limit = TAB_MATCH_LIMIT) {
  const matches = [];
  const precise = preciseQuery(query);
  for (const { tab, name, state } of entries) {
    for (const cursor = precise.getCursor(state); !cursor.next().done;) {
      const { from, to } = cursor.value;
      if (to === from) continue;
      if (matches.length === limit) return { matches, more: true };
      const line = state.doc.lineAt(from);
      const start = Math.max(line.from, from - EXCERPT / 2);
      const excerpt = state.doc.sliceString(start, Math.min(line.to, start + EXCERPT)).trim();
      matches.push({
        tab,
        name,
        from,
        to,
        line: line.number,
        column: from - line.from + 1,
        excerpt: `${start > line.from ? '…' : ''}${excerpt}`,
      });
    }
  }
  return { matches, more: false };
}

/** A match as the list shows it: « notes.txt, ligne 12, colonne 4 : … ». */
export function matchLabel({ name, line, column, excerpt }) {
  const where = `ligne ${frenchNumber(line)}, colonne ${frenchNumber(column)}`;
  return `${name}, ${where}\u00a0: ${excerpt}`;
}
