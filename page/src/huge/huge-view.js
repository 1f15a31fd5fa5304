// A file too big for the editor, shown read-only in a view of its own: the program indexes its
// lines and hands out the ones on screen, so the page holds a screenful, never the file. Its
// scrollbar counts lines; search, the count and the line numbers are the program's, over the
// file on disk.
import { baseName } from '../file-names.js';
import { markWhenPainted } from '../files/file-loader.js';
import { messageOf } from '../shell.js';
import { frenchNumber } from '../french-numbers.js';
import { encodingLabel } from '../text-format.js';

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

/**
 * Where a key takes the view, from `{ top, line, anchor }` (line numbers from 0: the line on top,
 * the current line and, while lines are selected, the line the selection started from), for a
 * screen of `rows` lines in a file of `lines`. `extend` (Maj) selects from the current line to
 * where it goes; any other move drops the selection. `action`: down, up, pageDown, pageUp, home,
 * end, or all (every line selected, the screen left where it is).
 */
export function moveTo({ top, line, anchor }, action, { rows, lines, extend = false }) {
  const last = Math.max(0, lines - 1);
  const lastTop = Math.max(0, lines - rows);
  const within = (value, most) => Math.min(Math.max(0, value), most);
  if (action === 'all') return { top, line: last, anchor: lines === 0 ? null : 0 };
  const page = Math.max(1, rows - 1);
  const steps = { down: 1, up: -1, pageDown: page, pageUp: -page, home: -Infinity, end: Infinity };
  const step = steps[action];
  const next = within(line + step, last);
  let nextTop = top;
  if (action === 'pageDown' || action === 'pageUp') nextTop = top + step;
  else if (action === 'home') nextTop = 0;
  else if (action === 'end') nextTop = lastTop;
  if (next < nextTop) nextTop = next;
  if (next >= nextTop + rows) nextTop = next - rows + 1;
  return { top: within(nextTop, lastTop), line: next, anchor: extend ? (anchor ?? line) : null };
}

/** The lines selected, `{ first, last }` from 0, or null. */
export function selectedLines({ line, anchor }) {
  if (anchor === null || anchor === undefined) return null;
  return { first: Math.min(anchor, line), last: Math.max(anchor, line) };
}

/** What the status bar says of a file in the view: `{ position, count, encoding }`. */
export function hugeStatus({ line, anchor, lines, progress, encoding }) {
  const position = lines === 0 ? 'Fichier vide' : `Ligne ${grouped(line + 1)} sur ${grouped(lines)}`;
  const selected = selectedLines({ line, anchor });
  let count = '';
  if (selected) {
    const many = selected.last - selected.first + 1;
    count = `${grouped(many)} ligne${many > 1 ? 's' : ''} sélectionnée${many > 1 ? 's' : ''}`;
  } else if (!progress.done) {
    count = `Lecture des lignes\u00a0: ${Math.floor((100 * progress.indexed) / Math.max(progress.size, 1))}\u00a0%`;
  }
  return { position, count, encoding };
}

/** One file shown in the view, as its tab keeps it: the program's view of it, where it stands, its search. */
export class HugeFile {
  /** `place`: where it stood (`{ top, line }`, from a session), else null. */
  constructor(path, opened, place = null) {
    const { top = 0, line = top } = place ?? {};
    this.path = path;
    this.view = opened.view;
    this.encoding = opened.encoding;
    this.lines = opened.lines;
    this.progress = opened;
    const whole = (value) => (Number.isInteger(value) && value > 0 ? value : 0);
    this.top = whole(top);
    this.line = whole(line);
    this.anchor = null;
    this.match = null;
    this.counted = null;
    this.follow = false;
  }

  get selection() {
    return selectedLines(this);
  }

  /** Where the tab stands, for the session: the line on top and the current line. */
  get place() {
    return { top: this.top, line: this.line };
  }

  get status() {
    return hugeStatus(this);
  }

  takeProgress(progress) {
    this.progress = progress;
    this.lines = progress.lines;
  }
}

export class HugeView {
  /**
   * `root`: the element the view fills; `invoke`: the program's commands; `extract(name, text)`
   * opens text as a new document; `showTab(tab)` brings a tab to the front, `closeTab()` closes
   * the one in front. The view shows the file of the tab in front, when it holds one.
   */
  constructor({ root, invoke, notices, statusBar, notepad, extract, showTab, closeTab }) {
    this.root = root;
    this.invoke = invoke;
    this.notices = notices;
    this.statusBar = statusBar;
    this.notepad = notepad;
    this.extract = extract;
    this.showTab = showTab;
    this.closeTab = closeTab;
    this.file = null;
    this.build();
    notepad.on('tabs', () => this.showFile(notepad.tab.huge ?? null));
    notepad.on('closed', (tab) => tab.huge && this.closeFile(tab.huge));
  }

  get shown() {
    return this.file !== null && !this.root.hidden;
  }

  build() {
    this.name = element('span', { class: 'huge-name' });
    this.note = element('span', {
      class: 'huge-note',
      // A file past the editor's limit, or one the user chose to open here: the note fits both.
      text: 'Lecture seule\u00a0: ce fichier est ouvert dans la vue des grands fichiers. Pour en modifier une partie\u00a0: «\u00a0Extraire les lignes… dans un nouvel onglet\u00a0».',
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
      button('Fermer', 'close', 'Fermer ce fichier (Ctrl+W)'),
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
    this.root.replaceChildren(bar, search, this.ask, element('div', { class: 'huge-body' }, this.body, this.scrollbar));

    bar.addEventListener('click', (event) => {
      const action = event.target.closest('[data-action]')?.dataset.action;
      if (action === 'close') this.closeTab();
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
      field.addEventListener('input', () => this.file && (this.file.counted = null));
    }
    this.follow.addEventListener('change', () => this.followEnd());
    this.body.addEventListener('wheel', (event) => {
      event.preventDefault();
      if (this.file) this.scrollTo(this.file.top + Math.sign(event.deltaY) * 3);
    });
    // A click makes its line the current one; a drag still selects text on screen as the engine does.
    this.body.addEventListener('mousedown', (event) => {
      const number = Number(event.target.closest?.('.huge-line')?.dataset.line);
      if (!this.file || !number || event.button !== 0) return;
      this.file.line = number - 1;
      this.file.anchor = null;
      this.markLines();
      this.showPosition();
    });
    this.body.addEventListener('copy', (event) => this.copy(event));
    this.scrollbar.addEventListener('pointerdown', (event) => this.dragThumb(event));
    new ResizeObserver(() => this.shown && this.render()).observe(this.body);
  }

  /** Opens the file at `path` in the program, standing at `place` (`{ top, line }`); its HugeFile, for a tab to hold. */
  async open(path, place) {
    performance.mark('notepad:huge-requested');
    const opened = await this.invoke('open_huge_file', { path });
    return new HugeFile(path, opened, place);
  }

  /** Shows `file` (a tab's), or nothing when null. */
  async showFile(file) {
    if (file === this.file && (file === null || !this.root.hidden)) return;
    clearInterval(this.poll);
    this.file = file;
    this.ask.hidden = true;
    if (!file) {
      this.root.hidden = true;
      delete this.root.dataset.view;
      this.statusBar.showHuge(null);
      return;
    }
    this.follow.checked = file.follow;
    this.name.textContent = baseName(file.path);
    this.name.title = file.path;
    this.count.textContent = '';
    this.root.hidden = false;
    this.root.dataset.view = 'open';
    delete this.root.dataset.match;
    delete this.root.dataset.count;
    this.body.focus();
    await this.render();
    markWhenPainted('notepad:huge-shown');
    if (this.file === file) this.poll = setInterval(() => this.refresh(), POLL_MS);
  }

  /** The program no longer keeps the file's index: its tab closed. */
  closeFile(file) {
    if (file === this.file) this.showFile(null);
    this.invoke('close_huge_file', { view: file.view }).catch(() => {});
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
    return Math.max(0, this.file.lines - this.rows());
  }

  scrollTo(top) {
    this.file.top = Math.min(Math.max(0, Math.round(top)), this.lastTop());
    return this.render();
  }

  /** Goes where a key takes the current line (moveTo), selecting with `extend`. */
  moveBy(action, extend = false) {
    const file = this.file;
    const moved = moveTo(file, action, { rows: this.rows(), lines: file.lines, extend });
    if (moved.anchor !== null) getSelection()?.removeAllRanges();
    Object.assign(file, moved);
    return this.render();
  }

  /** Draws the lines from the top, fetched from the program. */
  async render() {
    const file = this.file;
    if (!file) return;
    const { view, top } = file;
    const rows = this.rows();
    let answer;
    try {
      answer = await this.invoke('huge_file_lines', { view, first: top, count: Math.min(rows, BATCH) });
    } catch (error) {
      if (this.file === file) this.statusBar.showActivity(messageOf(error));
      return;
    }
    if (this.file !== file || file.top !== top) return;
    file.takeProgress(answer);
    const cut = new Set(answer.cut);
    const width = String(file.lines).length;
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
    this.markLines();
    this.showPosition();
    // Timing tools take the latest of these for a jump's time.
    markWhenPainted('notepad:huge-drawn');
  }

  /** Marks the current line and the selected ones among those drawn. */
  markLines() {
    const { line, selection } = this.file;
    for (const element of this.body.children) {
      const number = Number(element.dataset.line) - 1;
      element.classList.toggle('huge-current', number === line);
      element.classList.toggle(
        'huge-selected',
        selection !== null && number >= selection.first && number <= selection.last,
      );
    }
  }

  lineText(text, number) {
    const span = element('span', { class: 'huge-text' });
    const match = this.file.match;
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

  showPosition() {
    const file = this.file;
    const rows = this.rows();
    const total = Math.max(file.lines, 1);
    this.thumb.style.height = `${Math.max(2, Math.min(100, (100 * rows) / total))}%`;
    const room = 100 - parseFloat(this.thumb.style.height);
    this.thumb.style.top = `${this.lastTop() === 0 ? 0 : (room * file.top) / this.lastTop()}%`;
    this.statusBar.showHuge(file.status);
    // The session keeps where the tab stands, as it keeps an editor's caret.
    if (this.notepad.tab.huge === file) this.notepad.emit('moved', this.notepad.model);
    this.root.dataset.lines = String(file.lines);
    this.root.dataset.indexed = String(file.progress.done);
    this.root.dataset.line = String(file.line + 1);
  }

  /** The index grows while the file is read and while a log is written to: the view follows. */
  async refresh() {
    const file = this.file;
    if (!file || this.root.hidden) return;
    const before = file.lines;
    const answer = await this.invoke('huge_file_lines', { view: file.view, first: 0, count: 0 }).catch(() => null);
    if (!answer || this.file !== file) return;
    file.takeProgress(answer);
    if (file.follow && this.lastTop() !== file.top) await this.scrollTo(this.lastTop());
    else if (file.lines !== before || !file.progress.done) this.showPosition();
    if (file.lines !== before && file.top + this.rows() > before) await this.render();
  }

  followEnd() {
    if (!this.file) return;
    this.file.follow = this.follow.checked;
    if (this.file.follow) this.scrollTo(this.lastTop());
  }

  dragThumb(event) {
    event.preventDefault();
    const box = this.scrollbar.getBoundingClientRect();
    const move = (moved) => {
      const share = Math.min(Math.max((moved.clientY - box.top) / Math.max(box.height, 1), 0), 1);
      if (this.file) this.scrollTo(share * this.lastTop());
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
    const moves = { ArrowDown: 'down', ArrowUp: 'up', PageDown: 'pageDown', PageUp: 'pageUp' };
    let run = null;
    if (ctrl && key === 'f') run = () => this.focusSearch();
    else if (ctrl && key === 'g') run = () => this.askLine();
    else if (key === 'F3') run = () => this.findNext(event.shiftKey);
    else if (inField || event.altKey) return false;
    else if (ctrl && key === 'c') {
      // Lines selected with the keyboard are copied by the program; text selected on screen, by the engine (see copy()).
      if (!this.file.selection) return false;
      run = () => this.copyLines();
    } else if (ctrl && key === 'a') run = () => this.moveBy('all');
    else if (ctrl && key === 'End') run = () => this.moveBy('end', event.shiftKey);
    else if (ctrl && key === 'Home') run = () => this.moveBy('home', event.shiftKey);
    else if (!ctrl && key in moves) run = () => this.moveBy(moves[key], event.shiftKey);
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

  /** What Ctrl+Maj+I says of the file in front: its line, its selection, its encoding, read-only. */
  summary(labels = new Map()) {
    const { position, count, encoding } = this.file.status;
    return [position, count, encodingLabel({ encoding, bom: false }, labels), 'lecture seule']
      .filter(Boolean)
      .join(', ');
  }

  /** « Copier »: the lines selected, else the text selected on screen. */
  copyCommand() {
    if (!this.shown) return;
    if (this.file.selection) this.copyLines();
    else document.execCommand('copy');
  }

  /** All the lines, selected (Ctrl+A, « Tout sélectionner »). */
  selectAll() {
    if (!this.shown) return;
    this.moveBy('all');
    this.body.focus();
  }

  /**
   * Lines copied by the program, up to its bound: the lines selected with the keyboard, whole,
   * or `range` (`{ first, last, column, endColumn }`, from text selected on screen); a selection
   * past the bound is told.
   */
  async copyLines(range = this.file.selection) {
    const file = this.file;
    const { first, last } = range;
    const many = last - first + 1;
    this.statusBar.showActivity(`Copie de ${grouped(many)} ligne${many > 1 ? 's' : ''}…`);
    let answer;
    try {
      answer = await this.invoke('copy_huge_file_lines', { ...range, view: file.view });
    } catch (error) {
      this.notices.error(`La copie n’a pas pu se faire\u00a0: ${messageOf(error)}`);
      return;
    } finally {
      this.statusBar.showActivity('');
    }
    if (answer.whole) return;
    const mebibytes = grouped(Math.round(answer.bytes / (1024 * 1024)));
    this.notices.show({
      kind: 'info',
      text: `La sélection dépasse ${mebibytes}\u00a0Mio\u00a0: seuls ses ${mebibytes} premiers Mio sont copiés (${grouped(answer.lines)} ligne${answer.lines > 1 ? 's' : ''} sur ${grouped(many)}).`,
      timeout: 12000,
    });
  }

  /**
   * The text selected on screen as the file has it, without the line numbers; over a line shown
   * cut, the program copies it whole from where the selection starts.
   */
  copy(event) {
    const selection = getSelection();
    if (!selection || selection.isCollapsed) return;
    const range = selection.getRangeAt(0);
    const lines = [...this.body.querySelectorAll('.huge-line')].filter((line) =>
      range.intersectsNode(line.querySelector('.huge-text')),
    );
    if (lines.length === 0) return;
    const columnAt = (text, node, offset) => {
      const before = document.createRange();
      before.selectNodeContents(text);
      before.setEnd(node, offset);
      return before.toString().length;
    };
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
    // The engine writes the event's data once its handlers are done: the real text goes after it.
    if (!lines.some((line) => line.querySelector('.huge-cut'))) {
      const text = texts.join('\n');
      setTimeout(() => this.invoke('set_selection_text', { selection: 'clipboard', text }).catch(() => {}));
      return;
    }
    const [start, end] = [lines[0], lines[lines.length - 1]];
    const startText = start.querySelector('.huge-text');
    const endText = end.querySelector('.huge-text');
    const column = startText.contains(range.startContainer)
      ? columnAt(startText, range.startContainer, range.startOffset)
      : 0;
    const endColumn = endText.contains(range.endContainer)
      ? columnAt(endText, range.endContainer, range.endOffset)
      : null;
    // A selection that reaches the end of what a cut line shows takes the line whole.
    const wholeEnd = endColumn === null || (end.querySelector('.huge-cut') && endColumn >= endText.textContent.length);
    const copied = {
      first: Number(start.dataset.line) - 1,
      last: Number(end.dataset.line) - 1,
      column,
      endColumn: wholeEnd ? null : endColumn,
    };
    setTimeout(() => this.copyLines(copied));
  }

  queryArgs() {
    return {
      view: this.file.view,
      query: this.query.value,
      regex: this.regex.checked,
      matchCase: this.matchCase.checked,
    };
  }

  /** The next match after the one shown (or the screen's top), or the one before it. */
  async findNext(backward = false) {
    const file = this.file;
    if (!file) return;
    if (this.query.value === '') {
      this.focusSearch();
      return;
    }
    const from = file.match
      ? { line: file.match.line, column: file.match.column + (backward ? 0 : 1) }
      : { line: backward ? Math.min(file.top + this.rows(), file.lines) : file.top, column: 0 };
    this.count.textContent = 'Recherche…';
    let found;
    try {
      found = await this.invoke('find_in_huge_file', { ...this.queryArgs(), ...from, backward });
    } catch (error) {
      this.count.textContent = messageOf(error);
      return;
    }
    if (this.file !== file) return;
    if (!found) {
      this.count.textContent = backward ? 'Aucune occurrence avant.' : 'Aucune occurrence après.';
      this.countAll();
      return;
    }
    file.match = found;
    file.line = found.line;
    file.anchor = null;
    this.root.dataset.match = String(found.line + 1);
    const rows = this.rows();
    const onScreen = found.line >= file.top && found.line < file.top + rows;
    await this.scrollTo(onScreen ? file.top : Math.max(0, found.line - Math.floor(rows / 3)));
    this.countAll();
  }

  /** The count of the query's matches, once per query: it reads the whole file. */
  async countAll() {
    const file = this.file;
    const args = this.queryArgs();
    const key = JSON.stringify(args);
    const where = () => (file.match ? `Ligne ${grouped(file.match.line + 1)}` : '');
    if (file.counted?.key === key) {
      if (file.counted.count !== undefined) this.showCount(where(), file.counted.count);
      return;
    }
    file.counted = { key };
    this.count.textContent = `${where()} · comptage…`;
    try {
      const { count } = await this.invoke('count_in_huge_file', args);
      if (file.counted?.key !== key) return;
      file.counted.count = count;
      performance.mark('notepad:huge-counted');
      if (this.file === file) this.showCount(where(), count);
    } catch (error) {
      if (this.file === file) this.count.textContent = messageOf(error);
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
    if (!this.shown) return;
    const file = this.file;
    this.askFor('Aller à la ligne', [[`Ligne (1 à ${grouped(file.lines)})`, '']], async ([text]) => {
      const number = lineNumberOf(text, file.lines);
      if (number === null) return `Donnez un numéro de ligne de 1 à ${grouped(file.lines)}.`;
      file.line = number - 1;
      file.anchor = null;
      await this.scrollTo(number - 1 - Math.floor(this.rows() / 3));
      return null;
    });
  }

  askExtract() {
    const file = this.file;
    const selected = file.selection;
    const first = selected ? selected.first + 1 : file.top + 1;
    const last = selected ? selected.last + 1 : Math.min(file.top + this.rows(), file.lines);
    this.askFor(
      'Extraire les lignes dans un nouvel onglet',
      [
        ['de', String(first)],
        ['à', String(last)],
      ],
      async ([fromText, toText]) => {
        const range = extractRange(fromText, toText, file.lines);
        if (range.error) return range.error;
        await this.extractLines(range);
        return null;
      },
    );
  }

  async extractLines({ first, last }) {
    const file = this.file;
    const tab = this.notepad.tab;
    const parts = [];
    for (let line = first - 1; line < last; line += BATCH) {
      const count = Math.min(BATCH, last - line);
      const answer = await this.invoke('huge_file_lines', { view: file.view, first: line, count });
      parts.push(answer.texts.join('\n'));
    }
    const name = baseName(file.path);
    await this.extract(`${name} (lignes ${first} à ${last})`, parts.join('\n'));
    this.notices.show({
      kind: 'info',
      text: `Les lignes ${grouped(first)} à ${grouped(last)} de «\u00a0${name}\u00a0» sont dans un nouvel onglet, modifiable.`,
      actions: [{ label: `Revenir à ${name}`, run: () => this.showTab(tab) }],
      timeout: 8000,
    });
  }
}
