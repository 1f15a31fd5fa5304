// The open document and the file commands: new, open, save, save as, drafts,
// recent files and dropped files. Nothing here replaces a modified document
// without asking, and every failure reaches the user as a notice.
import { fileFormatField, fileTextOf, plainFormat } from './editor/file-format-field.js';
import { UNTITLED, baseName, proposedSaveName } from './file-names.js';
import { COLOURING_LIMIT, languageKindFor } from './language-kinds.js';
import { loadRecent, saveRecent, withRecent, withoutRecent } from './recent.js';
import { invoke } from './shell.js';
import { LineEndingTally, decodeFileText } from './text-format.js';
import { choose } from './ui/choice-dialog.js';

const APP_NAME = 'Tessavin Notepad';

export function windowTitle(name, modified) {
  return `${modified ? '*' : ''}${name} – ${APP_NAME}`;
}

/**
 * Resolves once the screen shows what is on it now: after the next paint. A window that is not
 * shown paints nothing, so it does not wait for one there, nor long when it is hidden meanwhile.
 */
function nextPaint() {
  if (document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 250);
  });
}

/** Marks, for timing tools, the moment the screen shows what is on it now. */
function markWhenPainted(name) {
  nextPaint().then(() => performance.mark(name));
}

/** Whether two file stamps (from `file_stamp`; null for no file) describe the same file state. */
export function sameStamp(a, b) {
  if (a === null || b === null) return a === b;
  return ['size', 'modified', 'changed', 'inode', 'device'].every((key) => a[key] === b[key]);
}

function formatDate(milliseconds) {
  return new Date(milliseconds).toLocaleString('fr-FR', { dateStyle: 'short', timeStyle: 'short' });
}

export class Notepad {
  constructor({ editor, notices, dialog, statusBar, drafts, storage }) {
    this.editor = editor;
    this.notices = notices;
    this.dialog = dialog;
    this.statusBar = statusBar;
    this.drafts = drafts;
    this.storage = storage;
    this.path = null;
    this.name = UNTITLED;
    // The document and format as last loaded or saved; null when nothing on disk matches it.
    this.base = { doc: editor.state.doc, format: plainFormat };
    this.modified = false;
    this.busy = false;
    // True while the rest of a file arrives: the document is not the user's yet.
    this.loading = false;
    this.recent = loadRecent(storage);
    // The file as last read or written (its stamp; null: no file there; undefined: unknown),
    // and the stamp the pending watch_file call waits to change.
    this.stamp = undefined;
    this.watch = { generation: 0, path: null, stamp: undefined };
    // The save under way, which the file's own change on disk must not be taken for.
    this.saving = null;
    this.closeDiskNotice = null;
  }

  // ---- state shown to the user

  /** Called by the editor after every change of text, selection or format. */
  updated(update) {
    const { state } = this.editor;
    this.statusBar.showSelection(state);
    if (update && !update.docChanged) return;
    if (this.loading) {
      // Parts arriving are not changes; the name shows from the first one.
      if (!update) {
        this.modified = false;
        this.showDocument();
      }
      return;
    }
    const format = state.field(fileFormatField);
    const modified =
      this.base === null ||
      !state.doc.eq(this.base.doc) ||
      format.bom !== this.base.format.bom ||
      format.style !== this.base.format.style;
    if (modified !== this.modified || !update) {
      this.modified = modified;
      this.showDocument();
    }
    this.drafts.changed(() => (this.modified ? this.draftFields() : null), state.doc.length);
  }

  showDocument() {
    const { state } = this.editor;
    document.title = windowTitle(this.name, this.modified);
    // The program's window keeps its own title, so the page shows the name too.
    const label = document.getElementById('document-name');
    label.textContent = this.name;
    label.classList.toggle('modified', this.modified);
    label.title = (this.path ?? this.name) + (this.modified ? ' (modifié)' : '');
    this.statusBar.showFormat(state.field(fileFormatField), this.editor.kind, state.doc.length > COLOURING_LIMIT);
  }

  draftFields() {
    const { state } = this.editor;
    return { name: this.name, path: this.path, text: state.doc.toString(), format: state.field(fileFormatField) };
  }

  /** Puts a new document in the editor; `onDisk` false marks text that no file holds yet. */
  showText({ text, format, name, path, onDisk, expectedLength }) {
    this.stopWatching();
    this.closeDiskNotice?.();
    this.stamp = undefined;
    this.path = path;
    this.name = name;
    this.editor.load(text, format, languageKindFor(name), expectedLength);
    this.base = onDisk ? { doc: this.editor.state.doc, format } : null;
    this.updated(null);
    this.editor.focus();
  }

  /**
   * Shows a file from the first part of its stream, then adds the rest as it arrives:
   * a big file's first screen is there at once. Until the last part the text cannot
   * be changed, and if a part fails to arrive the partial text is not left to pass
   * for the file.
   */
  async showFile(path, first) {
    const { text, format } = decodeFileText(first.text);
    const name = baseName(path);
    if (first.done) {
      this.showText({ text, format, name, path, onDisk: true });
      this.remember(path);
      markWhenPainted('notepad:file-shown');
      markWhenPainted('notepad:file-complete');
      await this.follow(path);
      return;
    }
    const lineEndings = new LineEndingTally();
    lineEndings.add(text);
    this.loading = true;
    this.showText({ text, format, name, path, onDisk: true, expectedLength: first.size });
    this.editor.setLoading(true);
    markWhenPainted('notepad:file-shown');
    let failure = null;
    try {
      await this.addParts(first, name, lineEndings);
    } catch (error) {
      failure = error;
    }
    this.loading = false;
    this.editor.setLoading(false);
    if (failure) {
      this.showText({ text: '', format: plainFormat, name: UNTITLED, path: null, onDisk: true });
      throw failure;
    }
    const fileFormat = { bom: format.bom, ...lineEndings.result() };
    this.base = { doc: this.editor.state.doc, format: fileFormat };
    this.editor.setFormat(fileFormat);
    this.remember(path);
    markWhenPainted('notepad:file-complete');
    await this.follow(path);
  }

  /** Adds the parts after the first to the editor as they arrive. */
  async addParts(first, name, lineEndings) {
    // The parts' arrival must not hold the first screen back. Then one part is always on its
    // way while the page adds the last one.
    await nextPaint();
    const nextPart = () => invoke('read_text_stream', { stream: first.stream });
    let coming = nextPart();
    for (let part = first; !part.done; ) {
      this.statusBar.showActivity(`Ouverture de ${name}… ${Math.floor((100 * part.loaded) / part.size)} %`);
      part = await coming;
      if (!part.done) coming = nextPart();
      lineEndings.add(part.text);
      this.editor.append(part.text);
    }
  }

  // ---- the file on disk, changed by other programs

  /** Remembers the stamp of the file just read or written, and watches it for changes. */
  async follow(path) {
    const stamp = await invoke('file_stamp', { path }).catch(() => undefined);
    if (path !== this.path) return;
    this.stamp = stamp;
    if (stamp !== undefined) this.watchFile(stamp);
  }

  /** Keeps one watch_file call pending for the open file, waiting for `stamp` to change. */
  watchFile(stamp) {
    if (this.watch.path === this.path && sameStamp(this.watch.stamp ?? null, stamp)) return;
    this.stopWatching();
    const generation = this.watch.generation;
    const path = this.path;
    this.watch = { generation, path, stamp };
    invoke('watch_file', { path, stamp }).then(
      (answer) => {
        if (generation !== this.watch.generation) return;
        this.watch = { generation, path: null, stamp: undefined };
        // null: the program let the watch go.
        if (answer !== null) this.changedOnDisk(answer.stamp);
      },
      (error) => {
        if (generation !== this.watch.generation) return;
        this.watch = { generation, path: null, stamp: undefined };
        this.notices.error(error.message);
      },
    );
  }

  /** Lets the pending watch go: its answer, if it comes, is ignored. */
  stopWatching() {
    const { generation, path } = this.watch;
    this.watch = { generation: generation + 1, path: null, stamp: undefined };
    if (path !== null) invoke('unwatch_file', { path }).catch(() => {});
  }

  async changedOnDisk(stamp) {
    // A save of ours changes the file too: wait for it, then see whether someone else did.
    while (this.saving) await this.saving;
    if (this.path === null || this.watch.path !== null) return;
    if (sameStamp(stamp, this.stamp ?? null)) {
      this.watchFile(stamp);
      return;
    }
    this.closeDiskNotice?.();
    const { path } = this;
    if (stamp === null) {
      // The text is now nowhere on disk: it counts as unsaved until it is saved again.
      this.stamp = null;
      this.base = null;
      this.updated(null);
      this.showDiskNotice({ text: `« ${this.name} » n'existe plus sur le disque.`, actions: [] });
      this.watchFile(null);
      return;
    }
    if (!this.modified && !this.busy) {
      await this.exclusive(() => this.reloadFromDisk());
      // A reload that failed (shown as a notice) leaves the text as it was: keep watching.
      if (this.path === path && this.watch.path === null) this.watchFile(stamp);
      return;
    }
    this.showDiskNotice({
      text: `« ${this.name} » a été modifié sur le disque.`,
      actions: [
        { label: 'Recharger', run: () => this.exclusive(() => this.reloadFromDisk()) },
        // The user's text stays; the next save writes it over the new file without asking again.
        {
          label: 'Garder ma version',
          run: () => {
            if (this.path === path) this.stamp = stamp;
          },
        },
      ],
    });
    this.watchFile(stamp);
  }

  showDiskNotice({ text, actions }) {
    const close = this.notices.show({ kind: 'draft', text, actions });
    this.closeDiskNotice = () => {
      close();
      this.closeDiskNotice = null;
    };
  }

  /** Shows the file as it is on disk now, local changes dropped, the cursor and scroll kept where they can be. */
  async reloadFromDisk() {
    const { path } = this;
    if (path === null) return;
    const { view } = this.editor;
    const head = view.state.selection.main.head;
    const { scrollTop, scrollLeft } = view.scrollDOM;
    const first = await this.read(path);
    this.closeDiskNotice?.();
    let shown = false;
    try {
      await this.drafts.discard();
      await this.showFile(path, first);
      shown = true;
    } finally {
      if (!shown && !first.done) invoke('close_text_stream', { stream: first.stream }).catch(() => {});
    }
    if (this.path !== path) return;
    this.editor.view.dispatch({ selection: { anchor: Math.min(head, this.editor.state.doc.length) } });
    this.editor.view.scrollDOM.scrollTop = scrollTop;
    this.editor.view.scrollDOM.scrollLeft = scrollLeft;
  }

  /**
   * Before the document is written over its file: true when the file is as it was read or last
   * written, is gone, or the user chose to write over it anyway.
   */
  async mayOverwrite(path) {
    if (path !== this.path || this.stamp === undefined) return true;
    const now = await invoke('file_stamp', { path });
    if (now === null || sameStamp(now, this.stamp)) return true;
    const answer = await choose(this.dialog, {
      title: 'Fichier modifié sur le disque',
      message:
        `« ${this.name} » a été modifié par un autre programme depuis son ouverture. ` +
        'Écraser remplace sa nouvelle version par votre texte ; Recharger affiche sa nouvelle version et abandonne vos modifications.',
      choices: [
        { label: 'Écraser', value: 'overwrite' },
        { label: 'Recharger', value: 'reload' },
        { label: 'Annuler', value: 'cancel', primary: true },
      ],
      cancelValue: 'cancel',
    });
    if (answer === 'reload') await this.reloadFromDisk();
    return answer === 'overwrite';
  }

  remember(path) {
    this.recent = withRecent(this.recent, path);
    saveRecent(this.storage, this.recent);
  }

  forgetRecent(path) {
    this.recent = withoutRecent(this.recent, path);
    saveRecent(this.storage, this.recent);
  }

  clearRecent() {
    this.recent = [];
    saveRecent(this.storage, this.recent);
  }

  // ---- one file operation at a time

  /** Runs a user command unless another is under way (the file dialogs do not block the page). */
  async exclusive(work) {
    if (this.busy) {
      this.notices.info('Une autre opération est en cours : terminez-la d’abord.', 4000);
      return;
    }
    this.busy = true;
    try {
      await work();
    } catch (error) {
      this.notices.error(error.message);
    } finally {
      this.busy = false;
      this.statusBar.showActivity('');
    }
  }

  /** Asks what to do with unsaved changes; true when the document may be replaced. */
  async mayReplace() {
    if (!this.modified) return true;
    const answer = await choose(this.dialog, {
      title: 'Modifications non enregistrées',
      message: `Voulez-vous enregistrer les modifications de « ${this.name} » ?`,
      choices: [
        { label: 'Enregistrer', value: 'save', primary: true },
        { label: 'Ne pas enregistrer', value: 'discard' },
        { label: 'Annuler', value: 'cancel' },
      ],
      cancelValue: 'cancel',
    });
    if (answer === 'save') return this.saveDocument();
    return answer === 'discard';
  }

  /** Replaces the document unless the user keeps it; true once `show` ran. */
  async replaceWith(show) {
    if (!(await this.mayReplace())) return false;
    await this.drafts.discard();
    await show();
    return true;
  }

  /** Shows a file whose first part was read, or lets its stream go if it is not shown whole. */
  async replaceWithFile(path, first) {
    let shown = false;
    try {
      shown = await this.replaceWith(() => this.showFile(path, first));
    } finally {
      if (!shown && !first.done) invoke('close_text_stream', { stream: first.stream }).catch(() => {});
    }
  }

  // ---- commands

  newDocument() {
    return this.exclusive(() =>
      this.replaceWith(() => this.showText({ text: '', format: plainFormat, name: UNTITLED, path: null, onDisk: true })),
    );
  }

  open() {
    return this.exclusive(async () => {
      const path = await invoke('pick_open_path');
      if (path !== null) await this.readAndShow(path);
    });
  }

  openRecent(path) {
    return this.exclusive(async () => {
      const first = await this.read(path).catch((error) => {
        this.notices.show({
          kind: 'error',
          text: error.message,
          actions: [{ label: 'Retirer de la liste', run: () => this.forgetRecent(path) }],
        });
        return null;
      });
      if (first !== null) await this.replaceWithFile(path, first);
    });
  }

  async read(path) {
    this.statusBar.showActivity(`Ouverture de ${baseName(path)}…`);
    try {
      return await invoke('open_text_stream', { path });
    } finally {
      this.statusBar.showActivity('');
    }
  }

  async readAndShow(path) {
    const first = await this.read(path);
    await this.replaceWithFile(path, first);
  }

  save() {
    return this.exclusive(() => this.saveDocument());
  }

  saveAs() {
    return this.exclusive(() => this.saveDocumentAs());
  }

  async saveDocument() {
    return this.path === null ? this.saveDocumentAs() : this.writeTo(this.path);
  }

  async saveDocumentAs() {
    const path = await invoke('pick_save_path', { defaultName: proposedSaveName(this.name) });
    return path === null ? false : this.writeTo(path);
  }

  /** Writes the document; the user may go on typing meanwhile, so what was written becomes the base. */
  async writeTo(path) {
    try {
      if (!(await this.mayOverwrite(path))) return false;
    } catch (error) {
      this.notices.error(error.message);
      return false;
    }
    const { state } = this.editor;
    const content = fileTextOf(state, this.base);
    this.statusBar.showActivity(`Enregistrement de ${baseName(path)}…`);
    let saved;
    this.saving = new Promise((resolve) => (saved = resolve));
    try {
      await invoke('write_text_file', { path, content });
      // What was written, so that the file's change on disk is known as ours.
      this.stamp = path === this.path ? await invoke('file_stamp', { path }).catch(() => undefined) : undefined;
    } catch (error) {
      this.notices.error(error.message);
      return false;
    } finally {
      this.statusBar.showActivity('');
      this.saving = null;
      saved();
    }
    this.closeDiskNotice?.();
    if (path !== this.path) {
      this.stopWatching();
      this.path = path;
      this.follow(path);
    } else if (this.stamp !== undefined && this.watch.path === null) {
      this.watchFile(this.stamp);
    }
    this.base = { doc: state.doc, format: state.field(fileFormatField) };
    this.path = path;
    this.name = baseName(path);
    this.editor.setKind(languageKindFor(this.name));
    this.remember(path);
    this.updated(null);
    if (!this.modified) await this.drafts.discard();
    return true;
  }

  associate() {
    return this.exclusive(async () => {
      const message = await invoke('associate_files');
      this.notices.show({ kind: 'success', text: message, timeout: 20000 });
    });
  }

  /** A file dropped on the window: a new unsaved document under its name. */
  openDropped(file) {
    return this.exclusive(async () => {
      let raw;
      try {
        // Strict decoding: a file in another encoding must not be turned silently into replacement characters.
        raw = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(await file.arrayBuffer());
      } catch {
        throw new Error(`Lecture impossible de ${file.name} : stream did not contain valid UTF-8`);
      }
      await this.replaceWith(() => {
        const { text, format } = decodeFileText(raw);
        this.showText({ text, format, name: file.name, path: null, onDisk: false });
      });
    });
  }

  /** Asks at start-up whether to bring back text left unsaved by an earlier run. */
  offerDrafts(drafts) {
    if (drafts.length === 0) return;
    const [latest] = drafts;
    const others = drafts.length > 1 ? ` (et ${drafts.length - 1} autre${drafts.length > 2 ? 's' : ''})` : '';
    this.notices.show({
      kind: 'draft',
      text: `Texte non enregistré retrouvé : « ${latest.name} », modifié le ${formatDate(latest.updatedAt)}${others}.`,
      actions: [
        { label: 'Restaurer', run: () => this.restoreDraft(latest, drafts.slice(1)) },
        { label: 'Supprimer', run: () => this.deleteDraft(latest, drafts.slice(1)) },
      ],
    });
  }

  restoreDraft(draft, rest) {
    return this.exclusive(async () => {
      if (!(await this.mayReplace())) {
        this.offerDrafts([draft, ...rest]);
        return;
      }
      await this.drafts.discard();
      this.showText({ text: draft.text, format: draft.format, name: draft.name, path: draft.path, onDisk: false });
      // Keep it under this session before the old record goes.
      await this.drafts.flush();
      await this.drafts.forget(draft.id);
      this.offerDrafts(rest);
    });
  }

  async deleteDraft(draft, rest) {
    await this.drafts.forget(draft.id);
    this.offerDrafts(rest);
  }

  /** Shows the file the program was started with, if any, and drafts from earlier runs. */
  async start() {
    const launch = this.exclusive(async () => {
      const first = await invoke('open_launch_stream');
      if (first) await this.showFile(first.path, first);
    });
    const [drafts] = await Promise.allSettled([this.drafts.others(), launch]);
    if (drafts.status === 'rejected') this.notices.error(`Brouillons illisibles : ${drafts.reason.message}`);
    else this.offerDrafts(drafts.value);
  }
}
