// The file of the tab in front, changed on disk by other programs: each document
// knows the stamp of its file as last read, written or seen (document-field.js),
// and one watch_file call waits on the file in front. A tab in the background is
// not watched: when it comes to the front its file's stamp is looked at again,
// and a change meanwhile is dealt with as if it had just happened. An unedited
// document follows the disk; an edited one is offered a reload; a save that
// finds the file changed asks before it writes over another program's text.
import { announce } from '../editor/accessibility.js';
import { diskChanged, keptMine, restamped, stamped } from '../document/document-field.js';
import { grownTransaction, reloadKeepsHistory, reloadTransaction } from '../document/reload-change.js';
import { choose } from '../ui/choice-dialog.js';
import { keepCurrentText } from './file-versions.js';
import { sameStamp, stampOf } from './file-stamp.js';

export class DiskWatch {
  /** `ask(question)`: the user's answer to a question of ui/choice-dialog.js, asked in `dialog` unless given. */
  /** `whatChanged.showEdits({ changedOnDisk })` shows the document's text against the file on disk (what-changed.js). */
  /** `followEnd()`: whether an unedited file that grew at its end shows its new lines as a log viewer does (« Suivre la fin du fichier »). */
  constructor({
    notepad,
    loader,
    lock,
    drafts,
    notices,
    dialog,
    invoke,
    whatChanged,
    ask = (question) => choose(dialog, question),
    followEnd = () => true,
  }) {
    this.notepad = notepad;
    this.followEnd = followEnd;
    this.whatChanged = whatChanged;
    this.loader = loader;
    this.lock = lock;
    this.drafts = drafts;
    this.notices = notices;
    this.ask = ask;
    this.invoke = invoke;
    this.closeDiskNotice = null;
    // The pending watch_file call ({ model, path, stamp } it waits on), and a generation that
    // tells its answer from the answer of a watch let go since.
    this.watching = null;
    this.generation = 0;
    // The save under way, which the file's own change on disk must not be taken for.
    this.saving = null;
    notepad.on('replacing', () => {
      this.stopWatching();
      this.closeDiskNotice?.();
    });
    notepad.on('shown', (model) => this.lookAgain(model));
  }

  /** A tab came to the front: its file may have changed while it was in the background. */
  async lookAgain(model) {
    if (model.path === null || model.stamp === undefined) return;
    const stamp = await stampOf(this.invoke, model.path);
    if (stamp === undefined || model !== this.notepad.model) return;
    if (sameStamp(stamp, model.stamp) && model.modified && model.changedUnderText) this.showChanged(model);
    await this.changedOnDisk(model, stamp);
  }

  /**
   * The document in front was just read from `path`, or its draft restored: takes the file's
   * stamp and watches it. A draft's text over a file that changed since is told as a change.
   */
  async follow(path) {
    const { model } = this.notepad;
    const stamp = await stampOf(this.invoke, path);
    if (model !== this.notepad.model || path !== model.path || stamp === undefined) return;
    this.notepad.tell(model, stamped.of(stamp));
    if (model.modified && model.changedUnderText) this.showChanged(model);
    this.watchFile(model);
  }

  /** Keeps one watch_file call pending for the model's file, waiting for its stamp to change. */
  watchFile(model) {
    const { path, stamp } = model;
    const watching = this.watching;
    if (watching?.model === model && watching.path === path && sameStamp(watching.stamp, stamp ?? null)) return;
    this.stopWatching();
    if (path === null || stamp === undefined) return;
    const generation = ++this.generation;
    this.watching = { model, path, stamp };
    const current = () => generation === this.generation;
    this.invoke('watch_file', { path, stamp }).then(
      (answer) => {
        if (!current()) return;
        this.watching = null;
        // null: the program let the watch go.
        if (answer !== null) this.changedOnDisk(model, answer.stamp);
      },
      (error) => {
        if (!current()) return;
        this.watching = null;
        this.notices.error(error.message);
      },
    );
  }

  /** Lets the pending watch go: its answer, if it comes, is ignored. */
  stopWatching() {
    const { watching } = this;
    this.generation += 1;
    this.watching = null;
    if (watching) this.invoke('unwatch_file', { path: watching.path }).catch(() => {});
  }

  /**
   * Runs `write()`, a save of the document in front to its own file (`ownFile`), and answers what
   * it answers: the file's changes meanwhile are the save's own. A save that fails puts the file's
   * old text back, which changes its stamp and nothing else: the program answers `{ failed, stamp }`
   * with the stamp it took before it let go of the file, which becomes the document's (another
   * program's change since is still told), and the failure is thrown as a refused call's.
   */
  async whileSaving(model, ownFile, write) {
    let done;
    this.saving = new Promise((resolve) => (done = resolve));
    const before = model.stamp;
    try {
      const answer = await write();
      if (answer?.failed === undefined) return answer;
      if (ownFile && before && model.path !== null)
        this.notepad.tell(model, restamped.of({ from: before, to: answer.stamp }));
      throw answer.failed;
    } finally {
      this.saving = null;
      done();
    }
  }

  /** After the model was written to its file: follows the file it now belongs to. */
  savedTo(model) {
    this.closeDiskNotice?.();
    if (model.stamp === undefined) this.follow(model.path);
    else this.watchFile(model);
  }

  async changedOnDisk(model, stamp) {
    // A save of ours changes the file too: wait for it, then see whether someone else did. The
    // file is written off the window's thread, so the stamp given may have been taken half way
    // through that save: look again once it is done.
    if (this.saving) {
      while (this.saving) await this.saving;
      const now = model.path === null ? undefined : await stampOf(this.invoke, model.path);
      if (now !== undefined) stamp = now;
    }
    if (model !== this.notepad.model || model.path === null || this.watching?.model === model) return;
    if (sameStamp(stamp, model.stamp ?? null)) {
      this.watchFile(model);
      return;
    }
    this.closeDiskNotice?.();
    if (stamp === null) {
      this.notepad.tell(model, diskChanged.of(null));
      this.showDiskNotice({ text: `«\u00a0${model.name}\u00a0» n’existe plus sur le disque.`, actions: [] });
      this.watchFile(model);
      return;
    }
    if (!model.modified && !this.lock.busy) {
      let shown = false;
      await this.lock.run(async () => (shown = await this.reloadFromDisk()));
      if (shown)
        announce(this.notepad.editor.view, `${model.name} a été modifié sur le disque\u00a0: son texte a été relu`);
      // A reload that failed (shown as a notice) leaves the text as it was, over a changed file.
      if (!shown && this.notepad.tell(model, diskChanged.of(stamp))) this.watchFile(model);
      return;
    }
    // From now on the text's draft cannot lean on the file.
    this.notepad.tell(model, diskChanged.of(stamp));
    this.showChanged(model);
    this.watchFile(model);
  }

  /** The bar that says the file changed under the document's text, with what to do about it. */
  showChanged(model) {
    const { path, stamp } = model;
    this.closeDiskNotice?.();
    this.showDiskNotice({
      text: `«\u00a0${model.name}\u00a0» a été modifié sur le disque.`,
      actions: [
        { label: 'Recharger', run: () => this.lock.run(() => this.reloadFromDisk()) },
        // The user's text stays; the next save writes it over the new file without asking again.
        { label: 'Garder ma version', run: () => model.path === path && this.notepad.tell(model, keptMine.of(stamp)) },
        { label: 'Comparer', run: () => this.compare(model) },
      ],
    });
  }

  /** The user's text against the file's new version on disk, then the choice again while it still stands. */
  async compare(model) {
    await this.lock.run(() => this.whatChanged.showEdits({ changedOnDisk: true }));
    this.notepad.editor.focus();
    if (model === this.notepad.model && model.changedUnderText) this.showChanged(model);
  }

  showDiskNotice({ text, actions }) {
    const close = this.notices.show({ kind: 'draft', text, actions });
    this.closeDiskNotice = () => {
      close();
      this.closeDiskNotice = null;
    };
  }

  /**
   * Shows the file as it is on disk now, read in `encoding` (null: let the program find it), as
   * one step of the document's undo history: Ctrl+Z gives the text as it was back. A document or
   * file past `UNDOABLE_RELOAD_LIMIT` is shown afresh instead, its history started again. Answers
   * whether the file is shown; a refusal keeps the document as it is.
   */
  async reloadFromDisk(encoding = null) {
    const { model } = this.notepad;
    const { path } = model;
    if (path === null) return false;
    const first = await this.loader.read(path, encoding);
    this.closeDiskNotice?.();
    if (!reloadKeepsHistory(model.state.doc.length, first.size)) return this.showAfresh(path, first);
    // Text typed while the rest arrives would be lost to the reload: the text is read-only meanwhile.
    const { editor } = this.notepad;
    if (!first.done) editor.setLoading(true);
    let whole;
    try {
      whole = await this.loader.readWhole(path, first);
    } catch (error) {
      this.loader.close(first);
      throw error;
    } finally {
      if (!first.done) editor.setLoading(false);
    }
    if (model !== this.notepad.model || model.path !== path) return false;
    if (model.modified) await keepCurrentText({ model, invoke: this.invoke, notices: this.notices });
    await this.drafts.discard();
    const grown = !model.modified && this.followEnd() && grownTransaction(model.state, whole.doc, whole.format);
    if (grown) editor.showGrowth(grown);
    else editor.view.dispatch(reloadTransaction(model.state, whole.doc, whole.format));
    await this.follow(path);
    return true;
  }

  /** A reload past the limit: the file shown as when it is opened, the cursor and scroll kept where they can be. */
  async showAfresh(path, first) {
    const { view } = this.notepad.editor;
    const head = view.state.selection.main.head;
    const { scrollTop, scrollLeft } = view.scrollDOM;
    let shown = false;
    try {
      const { model } = this.notepad;
      if (model.modified) await keepCurrentText({ model, invoke: this.invoke, notices: this.notices });
      await this.drafts.discard();
      await this.loader.showFile(path, first);
      shown = true;
    } finally {
      if (!shown) this.loader.close(first);
    }
    if (this.notepad.model.path !== path) return true;
    view.dispatch({ selection: { anchor: Math.min(head, view.state.doc.length) } });
    view.scrollDOM.scrollTop = scrollTop;
    view.scrollDOM.scrollLeft = scrollLeft;
    return true;
  }

  /**
   * Asks before the document is written over another program's version of its file: true when the
   * user chose to write over it anyway; « Recharger » shows that version instead.
   */
  async mayOverwrite() {
    const { model } = this.notepad;
    const answer = await this.ask({
      title: 'Fichier modifié sur le disque',
      message:
        `«\u00a0${model.name}\u00a0» a été modifié par un autre programme depuis son ouverture. ` +
        'Écraser remplace sa nouvelle version par votre texte\u202f; Recharger affiche sa nouvelle version et abandonne vos modifications.',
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
}
