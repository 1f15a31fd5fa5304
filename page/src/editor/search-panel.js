// What the page adds to CodeMirror's search panel: why a regular expression does not compile,
// the searches made before (↑ and ↓ step through them in the field, Alt+↓ lists them), and a
// button that looks in every tab.
import { getSearchQuery, searchPanelOpen } from '@codemirror/search';
import { ViewPlugin } from '@codemirror/view';

// The engine's reasons (WebKit's and V8's words), in French; another reason is shown as it is.
const REASONS = [
  [/missing \)|unterminated group/i, 'une parenthèse ouvrante n’est pas fermée'],
  [/unmatched/i, 'une parenthèse fermante n’a pas été ouverte'],
  [/missing terminating \]|unterminated character class/i, 'un crochet ouvrant n’est pas fermé'],
  [/nothing to repeat/i, 'un signe de répétition ne suit rien à répéter'],
  [/\\ at end of pattern/i, 'elle finit par une barre oblique inverse seule'],
  [/out of order in \{\}|numbers out of order/i, 'les nombres entre accolades sont dans le désordre'],
  [/range out of order/i, 'un intervalle entre crochets va à rebours'],
  [/lone quantifier|incomplete quantifier/i, 'une accolade de répétition est incomplète'],
  [/invalid group|invalid capture group name|duplicate/i, 'un groupe est mal écrit'],
  [/invalid escape|invalid unicode escape|invalid property name/i, 'une séquence avec \\ est inconnue'],
];

/** Why `source` is not a regular expression CodeMirror can search with, in French; null when it is one. */
export function regExpProblem(source) {
  try {
    new RegExp(source, 'gmu');
    return null;
  } catch (error) {
    const reason = String(error.message).replace(/^Invalid regular expression:\s*(\/.*\/[a-z]*:\s*)?/i, '');
    return REASONS.find(([pattern]) => pattern.test(reason))?.[1] ?? reason;
  }
}

/** The searches made in this window, the latest last, each once. */
export class SearchHistory {
  constructor(limit = 30) {
    this.limit = limit;
    this.entries = [];
  }

  remember(text) {
    if (!text) return;
    this.entries = [...this.entries.filter((entry) => entry !== text), text].slice(-this.limit);
  }

  /**
   * The entry `step` places from the one at `position` (entries.length: the text being typed),
   * as { position, text }, or null past either end.
   */
  step(position, step) {
    const next = position + step;
    if (next < 0 || next > this.entries.length) return null;
    return { position: next, text: next === this.entries.length ? null : this.entries[next] };
  }
}

/**
 * `history`: the window's SearchHistory; `searchAllTabs()` runs « Rechercher dans tous les
 * onglets »; `pickFromHistory(entries)` resolves with the entry chosen from a list, or null.
 */
export function searchPanelExtras({ history, searchAllTabs, pickFromHistory }) {
  return ViewPlugin.fromClass(
    class {
      constructor(view) {
        this.view = view;
        // Where ↑ and ↓ are in the history, and the text typed before the first step.
        this.position = null;
        this.typed = '';
        this.onKey = (event) => this.key(event);
        this.onClick = (event) => {
          const button = event.target.closest?.('.cm-search button');
          if (button && ['next', 'prev', 'select', 'replace', 'replaceAll'].includes(button.name)) this.remember();
        };
        view.dom.addEventListener('keydown', this.onKey, true);
        view.dom.addEventListener('click', this.onClick, true);
        this.refresh();
      }

      update(update) {
        const queryChanged = !getSearchQuery(update.state).eq(getSearchQuery(update.startState));
        // The panel is put in place by its own plugin, maybe after this one's update.
        if (queryChanged || searchPanelOpen(update.state) !== searchPanelOpen(update.startState))
          Promise.resolve().then(() => this.refresh());
      }

      field() {
        return this.view.dom.querySelector('.cm-search input[name=search]');
      }

      remember() {
        history.remember(getSearchQuery(this.view.state).search);
        this.position = null;
      }

      key(event) {
        const field = this.field();
        const inPanel = event.target.closest?.('.cm-search');
        if (!inPanel) return;
        if (event.key === 'Enter' && event.target.matches('input[name=search], input[name=replace]')) {
          this.remember();
          return;
        }
        if (event.target !== field || event.ctrlKey || event.metaKey || event.shiftKey) return;
        if (event.altKey && event.key === 'ArrowDown') {
          event.preventDefault();
          event.stopPropagation();
          if (history.entries.length === 0) return;
          pickFromHistory([...history.entries].reverse()).then((text) => {
            field.focus();
            if (text !== null) this.fill(field, text);
          });
          return;
        }
        if (event.altKey || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
        event.preventDefault();
        if (this.position === null) {
          this.position = history.entries.length;
          this.typed = field.value;
        }
        const next = history.step(this.position, event.key === 'ArrowUp' ? -1 : 1);
        if (!next) return;
        this.position = next.position;
        this.fill(field, next.text ?? this.typed);
      }

      /** Puts `text` in the search field as if typed there. */
      fill(field, text) {
        field.value = text;
        field.select();
        field.dispatchEvent(new Event('change'));
      }

      refresh() {
        const panel = this.view.dom.querySelector('.cm-search');
        if (!panel) return;
        const field = this.field();
        if (!panel.querySelector('button[name=allTabs]')) {
          const button = document.createElement('button');
          button.type = 'button';
          button.name = 'allTabs';
          button.className = 'cm-button';
          button.textContent = 'Dans tous les onglets';
          button.addEventListener('click', () => {
            this.remember();
            searchAllTabs();
          });
          panel.querySelector('button[name=select]')?.after(button);
        }
        const query = getSearchQuery(this.view.state);
        const problem = query.regexp && query.search !== '' ? regExpProblem(query.search) : null;
        let message = panel.querySelector('.cm-search-error');
        if (problem === null) {
          field.removeAttribute('aria-invalid');
          message?.remove();
          return;
        }
        if (!message) {
          message = document.createElement('div');
          message.className = 'cm-search-error';
          message.id = 'search-error';
          message.setAttribute('role', 'alert');
          panel.append(message);
        }
        field.setAttribute('aria-invalid', 'true');
        field.setAttribute('aria-describedby', message.id);
        message.textContent = `Expression régulière invalide\u00a0: ${problem}.`;
      }

      destroy() {
        this.view.dom.removeEventListener('keydown', this.onKey, true);
        this.view.dom.removeEventListener('click', this.onClick, true);
      }
    },
  );
}
