// The file of the tab in front, changed on disk by other programs: each document
// knows the stamp of its file as last read, written or seen (document-field.js),
// and one watch_file call waits on the file in front. A tab in the background is
// not watched: when it comes to the front its file's stamp is looked at again,
// and a change meanwhile is dealt with as if it had just happened. An unedited
// document follows the disk; an edited one is offered a reload; a save that
// finds the file changed asks before it writes over another program's text.
import { diskChanged, keptMine, restamped, stamped } from '../document/document-field.js';
import { choose } from '../ui/choice-dialog.js';
import { sameStamp, stampOf } from './file-stamp.js';

export class DiskWatch {
  /** `ask(question)`: the user's answer to a question of ui/choice-dialog.js, asked in `dialog` unless given. */
  constructor({ notepad, loader, lock, drafts, notices, dialog, invoke, ask = (question) => choose(dialog, question) }) {
    this.notepad = notepad;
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
   * old text back, which changes its stamp and nothing else: that stamp is taken as the
   * document's, not as another program's change.
   */
  async whileSaving(model, ownFile, write) {
    let done;
    this.saving = new Promise((resolve) => (done = resolve));
    const before = model.stamp;
    try {
      return await write();
    } catch (error) {
      if (ownFile) await this.tookBack(model, before);
      throw error;
    } finally {
      this.saving = null;
      done();
    }
  }

  /**
   * After a failed save of the file at stamp `before`: the old text put back fills the same file
   * to the same length. Another program's change in the moment since is not told apart from it
   * here; the save itself would have to answer the stamp it left.
   */
  async tookBack(model, before) {
    if (!before || model.path === null) return;
    const now = await stampOf(this.invoke, model.path);
    if (!now || sameStamp(now, before)) return;
    if (now.inode !== before.inode || now.device !== before.device || now.size !== before.size) return;
    this.notepad.tell(model, restamped.of({ from: before, to: now }));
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
      this.showDiskNotice({ text: `« ${model.name} » n'existe plus sur le disque.`, actions: [] });
      this.watchFile(model);
      return;
    }
    if (!model.modified && !this.lock.busy) {
      await this.lock.run(() => this.reloadFromDisk());
      // A reload that failed (shown as a notice) leaves the text as it was, over a changed file.
      if (this.notepad.tell(model, diskChanged.of(stamp))) this.watchFile(model);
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
      text: `« ${model.name} » a été modifié sur le disque.`,
      actions: [
        { label: 'Recharger', run: () => this.lock.run(() => this.reloadFromDisk()) },
        // The user's text stays; the next save writes it over the new file without asking again.
        { label: 'Garder ma version', run: () => model.path === path && this.notepad.tell(model, keptMine.of(stamp)) },
      ],
    });
  }

  showDiskNotice({ text, actions }) {
    const close = this.notices.show({ kind: 'draft', text, actions });
    this.closeDiskNotice = () => {
      close();
      this.closeDiskNotice = null;
    };
  }

  /**
   * Shows the file as it is on disk now, local changes dropped, the cursor and scroll kept where
   * they can be; read in `encoding`, or null to let the program find it. A refusal keeps the
   * document as it is.
   */
  async reloadFromDisk(encoding = null) {
    const { path } = this.notepad.model;
    if (path === null) return;
    const { view } = this.notepad.editor;
    const head = view.state.selection.main.head;
    const { scrollTop, scrollLeft } = view.scrollDOM;
    const first = await this.loader.read(path, encoding);
    this.closeDiskNotice?.();
    let shown = false;
    try {
      await this.drafts.discard();
      await this.loader.showFile(path, first);
      shown = true;
    } finally {
      if (!shown) this.loader.close(first);
    }
    if (this.notepad.model.path !== path) return;
    view.dispatch({ selection: { anchor: Math.min(head, view.state.doc.length) } });
    view.scrollDOM.scrollTop = scrollTop;
    view.scrollDOM.scrollLeft = scrollLeft;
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
        `« ${model.name} » a été modifié par un autre programme depuis son ouverture. ` +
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
}
