// « Versions précédentes… »: the earlier texts of the document's file, as the program's history
// of saved files keeps them (list_versions, read_version), listed by date and size; « Restaurer »
// puts one in place of the text as one undoable edit, not a save.
import { isolateHistory } from '@codemirror/commands';
import { Text } from '@codemirror/state';
import { narrowChange } from '../document/reload-change.js';
import { FileTextDecoder } from '../text-format.js';
import { messageOf } from '../shell.js';
import { DiffView, countsLabel, diffCounts, layoutToggle } from '../ui/diff-view.js';
import { chooseFromList } from '../ui/list-dialog.js';

const MONTHS = [
  'janvier',
  'février',
  'mars',
  'avril',
  'mai',
  'juin',
  'juillet',
  'août',
  'septembre',
  'octobre',
  'novembre',
  'décembre',
];
const DAY = 24 * 60 * 60 * 1000;

const twoDigits = (number) => String(number).padStart(2, '0');

function startOfDay(date) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** When a version was replaced, in local time: « aujourd’hui 14:32 », « hier 09:05 », « 3 décembre 14:32 », « 3 décembre 2025 ». */
export function versionDate(time, now = Date.now()) {
  const date = new Date(time);
  const clock = `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  const today = startOfDay(new Date(now));
  if (time >= today) return `aujourd’hui ${clock}`;
  if (time >= today - DAY) return `hier ${clock}`;
  const day = `${date.getDate() === 1 ? '1er' : date.getDate()} ${MONTHS[date.getMonth()]}`;
  return date.getFullYear() === new Date(now).getFullYear() ? `${day} ${clock}` : `${day} ${date.getFullYear()}`;
}

// One formatter for every row: toLocaleString makes a new one at each call, which a list of
// 1,000 versions pays for before it shows.
const decimal = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 1 });

/** A size as the list shows it: « 512 octets », « 1,2 ko », « 3,4 Mo » (decimal units). */
export function versionSize(bytes) {
  if (bytes < 1000) return `${bytes} octet${bytes > 1 ? 's' : ''}`;
  const [unit, scale] = bytes < 1e6 ? ['ko', 1e3] : bytes < 1e9 ? ['Mo', 1e6] : ['Go', 1e9];
  return `${decimal.format(bytes / scale)} ${unit}`;
}

/** The choices « Taille de l’historique… » offers, in bytes. */
export const HISTORY_BUDGETS = [100e6, 300e6, 1e9, 5e9];

/** How much of its budget the history takes: « Historique : 207 Mo sur 300 Mo ». */
export function historyUsage({ used, budget }) {
  const size = (bytes) => (bytes === 0 ? '0 Mo' : versionSize(bytes));
  return `Historique\u00a0: ${size(used)} sur ${size(budget)}`;
}

/**
 * The transaction that puts `text` (a version's text as read_version answers it: its own line
 * breaks, maybe a byte order mark; or a CodeMirror text made of it) in place of the document of
 * `state`: one step of its history, sparing the lines both share. The document's format stays:
 * the user saves in it.
 */
export function restoreTransaction(state, text) {
  const doc = typeof text === 'string' ? Text.of(new FileTextDecoder().addLines(text)) : text;
  const change = narrowChange(state.doc, doc);
  return {
    changes: change,
    selection: { anchor: change.from },
    annotations: isolateHistory.of('full'),
    userEvent: 'restore',
    scrollIntoView: true,
  };
}

/**
 * The versions' texts and how each differs from `current` (the document's text, a CodeMirror
 * text), read only when asked: the chosen one, and the line counts of the rows on screen, one
 * read at a time. `read(id)` answers a version's text as read_version does.
 */
export class VersionTexts {
  constructor({ read, current }) {
    this.read = read;
    this.current = current;
    this.counts = new Map();
    // Only the chosen version's text is kept: a long list of big files would not fit.
    this.last = null;
    this.queue = [];
    this.running = null;
  }

  /** The version's text as a CodeMirror text. */
  async text(id) {
    if (this.last?.id === id) return this.last.doc;
    const doc = await this.load(id);
    this.last = { id, doc };
    return doc;
  }

  async load(id) {
    return Text.of(new FileTextDecoder().addLines(await this.read(id)));
  }

  /** Gives the counts of `ids` not known yet to `told(id, counts)`, in their order; a later call replaces the ones not done. */
  summarize(ids, told) {
    this.queue = ids.filter((id) => !this.counts.has(id));
    this.told = told;
    this.running ??= this.work().finally(() => (this.running = null));
    return this.running;
  }

  async work() {
    while (this.queue.length > 0) {
      const id = this.queue.shift();
      if (this.counts.has(id)) continue;
      try {
        this.know(id, diffCounts(await this.load(id), this.current));
      } catch {
        // A version that cannot be read says so when it is chosen.
        this.counts.set(id, null);
      }
    }
  }

  know(id, counts) {
    this.counts.set(id, counts);
    this.told?.(id, counts);
  }
}

/** Which rows of a list of `count` rows of equal height are on screen, given its scroll position and heights. */
export function rowsOnScreen({ count, scrollTop, scrollHeight, clientHeight }) {
  if (count === 0 || scrollHeight <= 0) return { first: 0, last: -1 };
  const row = scrollHeight / count;
  const first = Math.min(count - 1, Math.floor(scrollTop / row));
  return { first, last: Math.min(count - 1, Math.ceil((scrollTop + clientHeight) / row) - 1) };
}

/**
 * The list of versions to pick one from, newest first, the chosen one's diff against the current
 * text below it, and `usage` (a line, or a promise of one) under them; resolves with its id, or
 * null when cancelled. Tab goes from the list to the diff.
 */
export function chooseVersion({ name, versions, texts, usage = null, now = Date.now() }) {
  const rowLabel = ({ time, size }) => `${versionDate(time, now)} — ${versionSize(size)}`;
  const items = versions.map((version) => ({ value: version.id, label: rowLabel(version) }));
  const byId = new Map(versions.map((version) => [version.id, version]));

  const details = document.createElement('div');
  details.className = 'version-diff';
  const caption = document.createElement('p');
  caption.className = 'version-diff-caption';
  caption.setAttribute('aria-live', 'polite');
  const host = document.createElement('div');
  host.className = 'version-diff-host';
  const layout = layoutToggle(() => list.value && show(list.value));
  details.append(caption, host, layout.element);
  const usageLine = Object.assign(document.createElement('p'), { className: 'version-usage' });
  details.append(usageLine);
  Promise.resolve(usage).then((text) => (usageLine.textContent = text ?? ''));

  let list = null;
  let shown = null;
  let diff = null;
  const showCounts = (id, counts) => {
    const option = [...list.options].find((entry) => entry.value === id);
    if (option && counts) option.textContent = `${rowLabel(byId.get(id))} — ${countsLabel(counts)}`;
  };
  const show = async (id) => {
    shown = id;
    const date = versionDate(byId.get(id).time, now);
    caption.textContent = `Lecture de la version (${date})…`;
    let before;
    try {
      before = await texts.text(id);
    } catch (error) {
      if (shown === id) caption.textContent = messageOf(error);
      return;
    }
    if (shown !== id) return;
    diff?.destroy();
    diff = new DiffView(host, {
      before,
      after: texts.current,
      beforeLabel: `Version (${date})`,
      afterLabel: 'Texte actuel',
      sideBySide: layout.sideBySide,
    });
    texts.know(id, diff.counts);
    caption.textContent = `Version (${date}) → texte actuel\u00a0: ${countsLabel(diff.counts)}`;
  };
  const summarizeOnScreen = () => {
    const { scrollTop, scrollHeight, clientHeight } = list;
    const { first, last } = rowsOnScreen({ count: list.options.length, scrollTop, scrollHeight, clientHeight });
    texts.summarize(
      versions.slice(first, last + 1).map(({ id }) => id),
      showCounts,
    );
  };

  const chosen = chooseFromList({
    title: `Versions précédentes de ${name}`,
    action: 'Restaurer',
    label: 'Versions, la plus récente en premier',
    className: 'version-dialog',
    items,
    details,
    wire(select) {
      list = select;
      list.addEventListener('change', () => list.value && show(list.value));
      list.addEventListener('scroll', summarizeOnScreen, { passive: true });
    },
  });
  show(list.value);
  // The rows are measured once the dialog is on screen.
  requestAnimationFrame(summarizeOnScreen);
  return chosen.finally(() => {
    diff?.destroy();
    texts.summarize([], null);
  });
}

/**
 * Keeps the document's text as it is now among its file's versions (keep_version), before a
 * choice replaces it; a document without a file has no history. A failure is told, and the
 * choice goes on: the undo history still holds the text.
 */
export async function keepCurrentText({ model, invoke, notices }) {
  if (model.path === null) return;
  try {
    await invoke('keep_version', {
      path: model.path,
      content: model.fileText(model.state),
      encoding: model.format.encoding,
    });
  } catch (error) {
    notices.error(
      `Le texte de «\u00a0${model.name}\u00a0» n’a pas pu être gardé dans ses versions précédentes\u00a0: ${messageOf(error)}`,
    );
  }
}

/** Lists the document's versions and restores the one chosen; every failure is told. */
export async function showVersions({ notepad, invoke, notices, choose = chooseVersion }) {
  const { model, editor } = notepad;
  const { path } = model;
  if (path === null) {
    notices.info('Ce document n’a pas encore de fichier\u00a0: il n’a pas de versions précédentes.', 6000);
    return;
  }
  try {
    // The list waits neither for the history's size nor fails without it.
    const usage = invoke('history_size').then(historyUsage, () => null);
    const versions = await invoke('list_versions', { path });
    if (versions.length === 0) {
      notices.info(`Aucune version précédente de ${model.name}\u00a0: chaque enregistrement en gardera une.`, 6000);
      return;
    }
    const texts = new VersionTexts({
      read: async (id) => (await invoke('read_version', { path, id, encoding: model.format.encoding })).text,
      current: model.state.doc,
    });
    const id = await choose({ name: model.name, versions, texts, usage });
    editor.focus();
    if (id === null) return;
    const doc = await texts.text(id);
    if (model !== notepad.model) return;
    editor.view.dispatch(restoreTransaction(model.state, doc));
  } catch (error) {
    notices.error(messageOf(error));
  }
}

/** « Taille de l’historique… »: the most the history of saved files may hold, kept across starts; a lower one drops the oldest versions. */
export async function chooseHistoryBudget({ invoke, notices, choose = chooseFromList }) {
  try {
    const size = await invoke('history_size');
    const items = HISTORY_BUDGETS.map((bytes) => ({ value: String(bytes), label: versionSize(bytes) }));
    const chosen = await choose({
      title: 'Taille de l’historique',
      action: 'Choisir',
      label: `${historyUsage(size)}. Taille la plus grande de l’historique des enregistrements`,
      className: 'history-budget-dialog',
      items,
      current: String(size.budget),
    });
    if (chosen === null || Number(chosen) === size.budget) return;
    notices.info(historyUsage(await invoke('set_history_budget', { budget: Number(chosen) })), 6000);
  } catch (error) {
    notices.error(messageOf(error));
  }
}
