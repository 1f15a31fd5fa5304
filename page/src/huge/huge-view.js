// A file too big for the editor, shown read-only in a view of its own: the program indexes its
// lines and hands out the ones on screen, so the page holds a screenful, never the file. Its
// scrollbar counts lines; search, the count and the line numbers are the program's, over the
// file on disk.
import { baseName } from '../file-names.js';
import { markWhenPainted } from '../files/file-loader.js';
import { messageOf } from '../shell.js';
import { frenchNumber } from '../french-numbers.js';

// Lines the program hands out at once (its own bound is 10 000).
const BATCH = 10000;
// The most lines « Extraire les lignes » puts in a tab: the editor opens far more, but a
// part worth editing by hand is rarely that long.
export const MOST_EXTRACTED = 1000000;
const POLL_MS = 500;

const element = (tag, attributes = {}, ...children) => {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value);
  }
  node.append(...children);
  return node;
};

const grouped = frenchNumber;

/** Whole line numbers as the user types them (from 1); null for anything else. */
export function lineNumberOf(text, lines) {
  const trimmed = String(text)
    .trim()
    .replace(/[\s\u202f\u00a0]/g, '');
  if (!/^\d+$/.test(trimmed)) return null;
  const number = Number(trimmed);
  return number >= 1 && number <= lines ? number : null;
}

/** The range « Extraire les lignes » takes, from the two fields: `{ first, last }` from 1, or a French reason. */
export function extractRange(fromText, toText, lines) {
  const first = lineNumberOf(fromText, lines);
  const last = lineNumberOf(toText, lines);
  if (first === null || last === null) return { error: `Donnez deux numéros de ligne de 1 à ${grouped(lines)}.` };
  if (last < first) return { error: 'La dernière ligne vient avant la première.' };
  if (last - first + 1 > MOST_EXTRACTED) {
    return { error: `Au plus ${grouped(MOST_EXTRACTED)} lignes à la fois.` };
  }
  return { first, last };
}

export class HugeView {
  /**
   * `root`: the element the view fills; `invoke`: the program's commands; `extract(name, text)`
   * opens text as a new document; `closed()` runs once the view is closed.
   */
  constructor({ root, invoke, notices, extract, closed }) {
    this.root = root;
    this.invoke = invoke;
    this.notices = notices;
    this.extract = extract;
    this.closed = closed;
    this.view = null;
    this.top = 0;
    this.lines = 0;
    this.match = null;
    this.counted = null;
    this.build();
  }

  get shown() {
    return this.view !== null && !this.root.hidden;
  }

  build() {
    this.name = element('span', { class: 'huge-name' });
    this.note = element('span', {
      class: 'huge-note',
      text: 'Lecture seule\u00a0: ce fichier est trop grand pour l’éditeur. Pour en modifier une partie\u00a0: «\u00a0Extraire les lignes… dans un nouvel onglet\u00a0».',
    });
    const button = (label, action, title = label) =>
      element('button', { type: 'button', 'data-action': action, title, text: label });
    this.follow = element('input', { type: 'checkbox', name: 'follow' });
    const bar = element(
      'div',
      { class: 'huge-bar' },
      this.name,
      this.note,
      button('Extraire les lignes…', 'extract', 'Extraire les lignes … dans un nouvel onglet'),
      element('label', { class: 'huge-follow' }, this.follow, ' Suivre la fin du fichier'),
      button('Fermer', 'close', 'Fermer ce fichier'),
    );
    this.query = element('input', {
      type: 'search',
      name: 'query',
      placeholder: 'Rechercher',
      'aria-label': 'Rechercher dans le fichier',
    });
    this.regex = element('input', { type: 'checkbox', name: 'regex' });
    this.matchCase = element('input', { type: 'checkbox', name: 'matchCase' });
    this.count = element('span', { class: 'huge-count', 'aria-live': 'polite' });
    const search = element(
      'div',
      { class: 'huge-search' },
      this.query,
      element('label', {}, this.regex, ' Expression régulière'),
      element('label', {}, this.matchCase, ' Respecter la casse'),
      button('Précédent', 'previous', 'Occurrence précédente (Maj+F3)'),
      button('Suivant', 'next', 'Occurrence suivante (F3)'),
      this.count,
    );
    this.ask = element('form', { class: 'huge-ask', hidden: '' });
    this.body = element('div', {
      class: 'huge-lines',
      tabindex: '0',
      role: 'document',
      'aria-label': 'Lignes du fichier (lecture seule)',
    });
    this.thumb = element('div', { class: 'huge-thumb' });
    this.scrollbar = element('div', { class: 'huge-scrollbar' }, this.thumb);
    this.status = element('div', { class: 'huge-status', 'aria-live': 'polite' });
    this.root.replaceChildren(
      bar,
      search,
      this.ask,
      element('div', { class: 'huge-body' }, this.body, this.scrollbar),
      this.status,
    );

    bar.addEventListener('click', (event) => {
      const action = event.target.closest('[data-action]')?.dataset.action;
      if (action === 'close') this.close();
      if (action === 'extract') this.askExtract();
    });
    search.addEventListener('click', (event) => {
      const action = event.target.closest('[data-action]')?.dataset.action;
      if (action === 'next' || action === 'previous') this.findNext(action === 'previous');
    });
    this.query.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      this.findNext(event.shiftKey);
    });
    for (const field of [this.query, this.regex, this.matchCase]) {
      field.addEventListener('input', () => (this.counted = null));
    }
    this.follow.addEventListener('change', () => this.followEnd());
    this.body.addEventListener('wheel', (event) => {
      event.preventDefault();
      this.scrollTo(this.top + Math.sign(event.deltaY) * 3);
    });
    this.body.addEventListener('copy', (event) => this.copy(event));
    this.scrollbar.addEventListener('pointerdown', (event) => this.dragThumb(event));
    new ResizeObserver(() => this.view && this.render()).observe(this.body);
  }

  /** Shows the file at `path` in the view, in place of the one it showed. */
  async open(path) {
    performance.mark('notepad:huge-requested');
    const opened = await this.invoke('open_huge_file', { path });
    await this.close({ keepShown: true });
    this.view = opened.view;
    this.path = path;
    this.encoding = opened.encoding;
    this.lines = opened.lines;
    this.progress = opened;
    this.top = 0;
    this.match = null;
    this.counted = null;
    this.follow.checked = false;
    this.name.textContent = baseName(path);
    this.name.title = path;
    this.root.hidden = false;
    this.root.dataset.view = 'open';
    await this.render();
    markWhenPainted('notepad:huge-shown');
    this.body.focus();
    this.poll = setInterval(() => this.refresh(), POLL_MS);
  }

  /** Shows the view again after another document was shown over it. */
  show() {
    if (!this.view) return;
    this.root.hidden = false;
    this.body.focus();
  }

  hide() {
    this.root.hidden = true;
  }

  async close({ keepShown = false } = {}) {
    clearInterval(this.poll);
    const view = this.view;
    this.view = null;
    if (!keepShown) {
      this.root.hidden = true;
      delete this.root.dataset.view;
    }
    if (view) {
      await this.invoke('close_huge_file', { view }).catch(() => {});
      if (!keepShown) this.closed?.();
    }
  }

  rows() {
    const height = this.lineHeight();
    return Math.max(1, Math.floor(this.body.clientHeight / height));
  }

  lineHeight() {
    if (!this.measured) {
      const probe = element('div', { class: 'huge-line' }, element('span', { class: 'huge-text', text: 'M' }));
      this.body.append(probe);
      this.measured = probe.getBoundingClientRect().height || 18;
      probe.remove();
    }
    return this.measured;
  }

  lastTop() {
    return Math.max(0, this.lines - this.rows());
  }

  scrollTo(top) {
    this.top = Math.min(Math.max(0, Math.round(top)), this.lastTop());
    return this.render();
  }

  /** Draws the lines from `top`, fetched from the program. */
  async render() {
    const view = this.view;
    const top = this.top;
    const rows = this.rows();
    let answer;
    try {
      answer = await this.invoke('huge_file_lines', { view, first: top, count: Math.min(rows, BATCH) });
    } catch (error) {
      if (this.view === view) this.status.textContent = messageOf(error);
      return;
    }
    if (this.view !== view || this.top !== top) return;
    this.takeProgress(answer);
    const cut = new Set(answer.cut);
    const width = String(this.lines).length;
    this.body.replaceChildren(
      ...answer.texts.map((text, index) => {
        const number = top + index;
        const line = element(
          'div',
          { class: 'huge-line', 'data-line': String(number + 1) },
          element('span', { class: 'huge-number', text: String(number + 1).padStart(width) }),
          this.lineText(text, number),
        );
        if (cut.has(number)) line.append(element('span', { class: 'huge-cut', text: ' … (ligne coupée)' }));
        return line;
      }),
    );
    this.showPosition();
    // Timing tools take the latest of these for a jump's time.
    markWhenPainted('notepad:huge-drawn');
  }

  lineText(text, number) {
    const span = element('span', { class: 'huge-text' });
    const match = this.match;
    if (!match || match.line !== number) {
      span.textContent = text;
      return span;
    }
    span.append(
      text.slice(0, match.column),
      element('mark', { class: 'huge-match' }, text.slice(match.column, match.column + match.length)),
      text.slice(match.column + match.length),
    );
    return span;
  }

  takeProgress(progress) {
    this.progress = progress;
    this.lines = progress.lines;
  }

  showPosition() {
    const rows = this.rows();
    const total = Math.max(this.lines, 1);
    this.thumb.style.height = `${Math.max(2, Math.min(100, (100 * rows) / total))}%`;
    const room = 100 - parseFloat(this.thumb.style.height);
    this.thumb.style.top = `${this.lastTop() === 0 ? 0 : (room * this.top) / this.lastTop()}%`;
    const { indexed, size, done } = this.progress;
    const last = Math.min(this.top + rows, this.lines);
    const where =
      this.lines === 0
        ? 'Fichier vide'
        : `Lignes ${grouped(this.top + 1)} à ${grouped(last)} sur ${grouped(this.lines)}${done ? '' : ' (au moins)'}`;
    const indexing = done ? '' : ` · Lecture des lignes\u00a0: ${Math.floor((100 * indexed) / Math.max(size, 1))} %`;
    this.status.textContent = `${where}${indexing} · ${this.encoding} · Lecture seule`;
    this.root.dataset.lines = String(this.lines);
    this.root.dataset.indexed = String(done);
  }

  /** The index grows while the file is read and while a log is written to: the view follows. */
  async refresh() {
    const view = this.view;
    if (!view || this.root.hidden) return;
    const before = this.lines;
    const answer = await this.invoke('huge_file_lines', { view, first: 0, count: 0 }).catch(() => null);
    if (!answer || this.view !== view) return;
    this.takeProgress(answer);
    if (this.follow.checked && this.lastTop() !== this.top) await this.scrollTo(this.lastTop());
    else if (this.lines !== before) this.showPosition();
    if (this.lines !== before && this.top + this.rows() > before) await this.render();
  }

  followEnd() {
    if (this.follow.checked) this.scrollTo(this.lastTop());
  }

  dragThumb(event) {
    event.preventDefault();
    const box = this.scrollbar.getBoundingClientRect();
    const move = (moved) => {
      const share = Math.min(Math.max((moved.clientY - box.top) / Math.max(box.height, 1), 0), 1);
      this.scrollTo(share * this.lastTop());
    };
    move(event);
    const stop = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', stop);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', stop);
  }

  /** The keys the view answers while it is shown; true when it took the key. */
  handleKey(event) {
    if (!this.shown || document.querySelector('dialog[open]')) return false;
    const ctrl = event.ctrlKey || event.metaKey;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const inField = event.target.closest?.('input, textarea, select');
    const rows = this.rows();
    let run = null;
    if (ctrl && key === 'f') run = () => this.focusSearch();
    else if (ctrl && key === 'g') run = () => this.askLine();
    else if (key === 'F3') run = () => this.findNext(event.shiftKey);
    else if (ctrl && key === 'c')
      return false; // the engine copies the selection (see copy())
    else if (inField) return false;
    else if (ctrl && key === 'End') run = () => this.scrollTo(this.lastTop());
    else if (ctrl && key === 'Home') run = () => this.scrollTo(0);
    else if (key === 'PageDown') run = () => this.scrollTo(this.top + rows - 1);
    else if (key === 'PageUp') run = () => this.scrollTo(this.top - rows + 1);
    else if (key === 'ArrowDown') run = () => this.scrollTo(this.top + 1);
    else if (key === 'ArrowUp') run = () => this.scrollTo(this.top - 1);
    else if (ctrl && key === 'a') run = () => this.selectScreen();
    if (!run) return false;
    event.preventDefault();
    event.stopPropagation();
    run();
    return true;
  }

  focusSearch() {
    this.query.focus();
    this.query.select();
  }

  selectScreen() {
    const range = document.createRange();
    range.selectNodeContents(this.body);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }

  /** The selected lines' text as the file has it, without the line numbers. */
  copy(event) {
    const selection = getSelection();
    if (!selection || selection.isCollapsed) return;
    const range = selection.getRangeAt(0);
    const lines = [...this.body.querySelectorAll('.huge-line')].filter((line) => range.intersectsNode(line));
    const texts = lines.map((line) => {
      const text = line.querySelector('.huge-text');
      const part = document.createRange();
      part.selectNodeContents(text);
      if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0 && text.contains(range.startContainer)) {
        part.setStart(range.startContainer, range.startOffset);
      }
      if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0 && text.contains(range.endContainer)) {
        part.setEnd(range.endContainer, range.endOffset);
      }
      return part.toString();
    });
    event.clipboardData.setData('text/plain', texts.join('\n'));
    event.preventDefault();
    this.invoke('set_selection_text', { selection: 'clipboard', text: texts.join('\n') }).catch(() => {});
  }

  queryArgs() {
    return { view: this.view, query: this.query.value, regex: this.regex.checked, matchCase: this.matchCase.checked };
  }

  /** The next match after the one shown (or the screen's top), or the one before it. */
  async findNext(backward = false) {
    if (!this.view) return;
    if (this.query.value === '') {
      this.focusSearch();
      return;
    }
    const from = this.match
      ? { line: this.match.line, column: this.match.column + (backward ? 0 : 1) }
      : { line: backward ? Math.min(this.top + this.rows(), this.lines) : this.top, column: 0 };
    this.count.textContent = 'Recherche…';
    let found;
    try {
      found = await this.invoke('find_in_huge_file', { ...this.queryArgs(), ...from, backward });
    } catch (error) {
      this.count.textContent = messageOf(error);
      return;
    }
    if (!found) {
      this.count.textContent = backward ? 'Aucune occurrence avant.' : 'Aucune occurrence après.';
      this.countAll();
      return;
    }
    this.match = found;
    this.root.dataset.match = String(found.line + 1);
    const rows = this.rows();
    const onScreen = found.line >= this.top && found.line < this.top + rows;
    this.top = onScreen ? this.top : Math.max(0, found.line - Math.floor(rows / 3));
    await this.scrollTo(this.top);
    this.countAll();
  }

  /** The count of the query's matches, once per query: it reads the whole file. */
  async countAll() {
    const args = this.queryArgs();
    const key = JSON.stringify(args);
    const where = this.match ? `Ligne ${grouped(this.match.line + 1)}` : '';
    if (this.counted?.key === key) {
      if (this.counted.count !== undefined) this.showCount(where, this.counted.count);
      return;
    }
    this.counted = { key };
    this.count.textContent = `${where} · comptage…`;
    try {
      const { count } = await this.invoke('count_in_huge_file', args);
      if (this.counted?.key !== key) return;
      this.counted.count = count;
      performance.mark('notepad:huge-counted');
      this.showCount(this.match ? `Ligne ${grouped(this.match.line + 1)}` : '', count);
    } catch (error) {
      this.count.textContent = messageOf(error);
    }
  }

  showCount(where, count) {
    const total = `${grouped(count)} occurrence${count > 1 ? 's' : ''}`;
    this.count.textContent = where ? `${where} · ${total}` : total;
    this.root.dataset.count = String(count);
  }

  /** Asks for values in the bar under the search: `fields` are `[label, value]`. */
  askFor(title, fields, submit) {
    const inputs = fields.map(([, value]) => element('input', { type: 'text', inputmode: 'numeric', value }));
    const error = element('span', { class: 'huge-ask-error', 'aria-live': 'polite' });
    this.ask.replaceChildren(
      element('span', { class: 'huge-ask-title', text: title }),
      ...fields.flatMap(([label], index) => [element('label', {}, `${label} `, inputs[index])]),
      element('button', { type: 'submit', text: 'OK' }),
      element('button', { type: 'button', 'data-action': 'cancel', text: 'Annuler' }),
      error,
    );
    this.ask.hidden = false;
    inputs[0].focus();
    inputs[0].select();
    const done = () => {
      this.ask.hidden = true;
      this.ask.onsubmit = null;
      this.body.focus();
    };
    this.ask.onsubmit = async (event) => {
      event.preventDefault();
      const problem = await submit(inputs.map((input) => input.value));
      if (problem) error.textContent = problem;
      else done();
    };
    this.ask.querySelector('[data-action=cancel]').onclick = done;
    this.ask.onkeydown = (event) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        done();
      }
    };
  }

  askLine() {
    this.askFor('Aller à la ligne', [[`Ligne (1 à ${grouped(this.lines)})`, '']], async ([text]) => {
      const number = lineNumberOf(text, this.lines);
      if (number === null) return `Donnez un numéro de ligne de 1 à ${grouped(this.lines)}.`;
      await this.scrollTo(number - 1 - Math.floor(this.rows() / 3));
      return null;
    });
  }

  askExtract() {
    const first = this.top + 1;
    const last = Math.min(this.top + this.rows(), this.lines);
    this.askFor(
      'Extraire les lignes dans un nouvel onglet',
      [
        ['de', String(first)],
        ['à', String(last)],
      ],
      async ([fromText, toText]) => {
        const range = extractRange(fromText, toText, this.lines);
        if (range.error) return range.error;
        await this.extractLines(range);
        return null;
      },
    );
  }

  async extractLines({ first, last }) {
    const view = this.view;
    const parts = [];
    for (let line = first - 1; line < last; line += BATCH) {
      const count = Math.min(BATCH, last - line);
      const answer = await this.invoke('huge_file_lines', { view, first: line, count });
      parts.push(answer.texts.join('\n'));
    }
    const name = `${baseName(this.path)} (lignes ${first} à ${last})`;
    this.hide();
    await this.extract(name, parts.join('\n'));
    this.notices.show({
      kind: 'info',
      text: `Les lignes ${grouped(first)} à ${grouped(last)} de «\u00a0${baseName(this.path)}\u00a0» sont dans un nouvel onglet, modifiable.`,
      actions: [{ label: `Revenir à ${baseName(this.path)}`, run: () => this.show() }],
      timeout: 8000,
    });
  }
}
