// « Versions précédentes… »: the earlier texts of the document's file, as the program's history
// of saved files keeps them (list_versions, read_version), listed by date and size; « Restaurer »
// puts one in place of the text as one undoable edit, not a save.
import { isolateHistory } from '@codemirror/commands';
import { Text } from '@codemirror/state';
import { narrowChange } from '../document/reload-change.js';
import { FileTextDecoder } from '../text-format.js';
import { messageOf } from '../shell.js';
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

/** A size as the list shows it: « 512 octets », « 1,2 ko », « 3,4 Mo » (decimal units). */
export function versionSize(bytes) {
  if (bytes < 1000) return `${bytes} octet${bytes > 1 ? 's' : ''}`;
  const [unit, scale] = bytes < 1e6 ? ['ko', 1e3] : bytes < 1e9 ? ['Mo', 1e6] : ['Go', 1e9];
  return `${(bytes / scale).toLocaleString('fr-FR', { maximumFractionDigits: 1 })} ${unit}`;
}

/**
 * The transaction that puts `text` (a version's text as read_version answers it: its own line
 * breaks, maybe a byte order mark) in place of the document of `state`: one step of its history,
 * sparing the lines both share. The document's format stays: the user saves in it.
 */
export function restoreTransaction(state, text) {
  const doc = Text.of(new FileTextDecoder().addLines(text));
  const change = narrowChange(state.doc, doc);
  return {
    changes: change,
    selection: { anchor: change.from },
    annotations: isolateHistory.of('full'),
    userEvent: 'restore',
    scrollIntoView: true,
  };
}

/** The list of versions to pick one from, newest first; resolves with its id, or null when cancelled. */
export function chooseVersion(name, versions, now = Date.now()) {
  const items = versions.map(({ id, time, size }) => ({
    value: id,
    label: `${versionDate(time, now)} — ${versionSize(size)}`,
  }));
  const title = `Versions précédentes de ${name}`;
  return chooseFromList({
    title,
    action: 'Restaurer',
    label: 'Versions, la plus récente en premier',
    className: 'version-dialog',
    items,
  });
}

/** Lists the document's versions and restores the one chosen; every failure is told. */
export async function showVersions({ notepad, invoke, notices, choose = chooseVersion }) {
  const { model, editor } = notepad;
  const { path } = model;
  if (path === null) {
    notices.info('Ce document n’a pas encore de fichier : il n’a pas de versions précédentes.', 6000);
    return;
  }
  try {
    const versions = await invoke('list_versions', { path });
    if (versions.length === 0) {
      notices.info(`Aucune version précédente de ${model.name} : chaque enregistrement en gardera une.`, 6000);
      return;
    }
    const id = await choose(model.name, versions);
    editor.focus();
    if (id === null) return;
    const { text } = await invoke('read_version', { path, id, encoding: model.format.encoding });
    if (model !== notepad.model) return;
    editor.view.dispatch(restoreTransaction(model.state, text));
  } catch (error) {
    notices.error(messageOf(error));
  }
}
