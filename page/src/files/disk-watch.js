// The file of the tab in front, changed on disk by other programs: the page keeps
// the stamp of what each tab read or wrote, and one watch_file call waiting on the
// file in front. A tab in the background is not watched: when it comes to the
// front its file's stamp is looked at again, and a change meanwhile is dealt with
// as if it had just happened. An unedited
// document follows the disk; an edited one is offered a reload; a save checks the
// stamp first and asks before it writes over another program's text.
import { invoke } from '../shell.js';
import { choose } from '../ui/choice-dialog.js';
import { closeStream } from './file-loader.js';
import { sameStamp } from './file-stamp.js';

export class DiskWatch {
  constructor({ notepad, loader, lock, drafts, notices, dialog }) {
    this.notepad = notepad;
    this.loader = loader;
    this.lock = lock;
    this.drafts = drafts;
    this.notices = notices;
    this.dialog = dialog;
    this.closeDiskNotice = null;
    notepad.on('replacing', (model) => {
      this.stopWatching(model);
      this.closeDiskNotice?.();
    });
    notepad.on('shown', (model) => this.lookAgain(model));
  }

  /** A tab came to the front: its file may have changed while it was in the background. */
  async lookAgain(model) {
    if (model.path === null || model.stamp === undefined) return;
    const stamp = await this.stampOf(model.path);
    if (stamp === undefined || model !== this.notepad.model) return;
    await this.changedOnDisk(model, stamp);
  }

  /** Remembers the stamp of the file just read or written, and watches it for changes. */
  async follow(path) {
    const { model } = this.notepad;
    const stamp = await this.stampOf(path);
    if (model !== this.notepad.model || path !== model.path) return;
    model.setStamp(stamp);
    if (stamp !== undefined) this.watchFile(model, stamp);
  }

  /** Keeps one watch_file call pending for the model's file, waiting for `stamp` to change. */
  watchFile(model, stamp) {
    if (model.watch.path === model.path && sameStamp(model.watch.stamp ?? null, stamp)) return;
    this.stopWatching(model);
    const { generation } = model.watch;
    const { path } = model;
    model.watch = { generation, path, stamp };
    const current = () => generation === model.watch.generation;
    invoke('watch_file', { path, stamp }).then(
      (answer) => {
        if (!current()) return;
        model.watch = { generation, path: null, stamp: undefined };
        // null: the program let the watch go.
        if (answer !== null) this.changedOnDisk(model, answer.stamp);
      },
      (error) => {
        if (!current()) return;
        model.watch = { generation, path: null, stamp: undefined };
        this.notices.error(error.message);
      },
    );
  }

  /** Lets the pending watch go: its answer, if it comes, is ignored. */
  stopWatching(model) {
    const { generation, path } = model.watch;
    model.watch = { generation: generation + 1, path: null, stamp: undefined };
    if (path !== null) invoke('unwatch_file', { path }).catch(() => {});
  }

  /** The file's stamp now, or undefined when it cannot be known. */
  stampOf(path) {
    return invoke('file_stamp', { path }).catch(() => undefined);
  }

  /** After the model was written to `path`, its stamp as the save answered it: follows the file it now belongs to. */
  savedTo(model, path) {
    this.closeDiskNotice?.();
    if (path !== model.path) {
      this.stopWatching(model);
      model.path = path;
      if (model.stamp === undefined) this.follow(path);
      else this.watchFile(model, model.stamp);
    } else if (model.stamp !== undefined && model.watch.path === null) {
      this.watchFile(model, model.stamp);
    }
  }

  async changedOnDisk(model, stamp) {
    // A save of ours changes the file too: wait for it, then see whether someone else did. The
    // file is written off the window's thread, so the stamp given may have been taken half way
    // through that save: look again once it is done.
    if (model.saving) {
      while (model.saving) await model.saving;
      const now = model.path === null ? undefined : await this.stampOf(model.path);
      if (now !== undefined) stamp = now;
    }
    if (model !== this.notepad.model || model.path === null || model.watch.path !== null) return;
    if (sameStamp(stamp, model.stamp ?? null)) {
      this.watchFile(model, stamp);
      return;
    }
    this.closeDiskNotice?.();
    const { path } = model;
    if (stamp === null) {
      // The text is now nowhere on disk: it counts as unsaved until it is saved again.
      model.stamp = null;
      model.dropBase();
      this.notepad.refresh();
      this.showDiskNotice({ text: `« ${model.name} » n'existe plus sur le disque.`, actions: [] });
      this.watchFile(model, null);
      return;
    }
    if (!model.modified && !this.lock.busy) {
      await this.lock.run(() => this.reloadFromDisk());
      // A reload that failed (shown as a notice) leaves the text as it was: keep watching.
      const shown = this.notepad.model;
      if (shown.path === path && shown.watch.path === null) this.watchFile(shown, stamp);
      return;
    }
    // From now on the text's draft cannot lean on the file.
    model.diskChanged();
    this.notepad.refresh();
    this.showDiskNotice({
      text: `« ${model.name} » a été modifié sur le disque.`,
      actions: [
        { label: 'Recharger', run: () => this.lock.run(() => this.reloadFromDisk()) },
        // The user's text stays; the next save writes it over the new file without asking again.
        {
          label: 'Garder ma version',
          run: () => {
            if (model === this.notepad.model && model.path === path) model.stamp = stamp;
          },
        },
      ],
    });
    this.watchFile(model, stamp);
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
      if (!shown) closeStream(first);
    }
    if (this.notepad.model.path !== path) return;
    view.dispatch({ selection: { anchor: Math.min(head, view.state.doc.length) } });
    view.scrollDOM.scrollTop = scrollTop;
    view.scrollDOM.scrollLeft = scrollLeft;
  }

  /**
   * Before the document is written over its file: true when the file is as it was read or last
   * written, is gone, or the user chose to write over it anyway.
   */
  async mayOverwrite(path) {
    const { model } = this.notepad;
    if (path !== model.path || model.stamp === undefined) return true;
    const now = await invoke('file_stamp', { path });
    if (now === null || sameStamp(now, model.stamp)) return true;
    const answer = await choose(this.dialog, {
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
