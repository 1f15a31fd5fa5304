// « Qu’ai-je modifié ? »: the document's text against its file as it is on disk now, read
// through the same stream commands as an open, shown as a diff. Asked from the Édition menu,
// from the question before unsaved text is closed, and from the bar that says the file changed
// on disk (there the disk's text is another program's).
import { showDiff } from '../ui/diff-dialog.js';

export class WhatChanged {
  /** `show(diff)`: shows a diff (ui/diff-dialog.js) and resolves once it is closed. */
  constructor({ notepad, loader, notices, show = showDiff }) {
    this.notepad = notepad;
    this.loader = loader;
    this.notices = notices;
    this.show = show;
  }

  /** The file of the document in front as it is on disk, read in the document's encoding: a CodeMirror text. */
  async diskText(model) {
    const first = await this.loader.read(model.path, model.format.encoding);
    return (await this.loader.readWhole(model.path, first)).doc;
  }

  /**
   * Shows the diff from the file on disk to the text of the document in front; `changedOnDisk`:
   * the file is another program's version. A document without a file, a text the same as its
   * file, and a file that cannot be read are told instead.
   */
  async showEdits({ changedOnDisk = false } = {}) {
    const { model } = this.notepad;
    if (model.path === null) {
      this.notices.info('Ce document n’a pas encore de fichier\u00a0: tout son texte est à enregistrer.', 6000);
      return;
    }
    let before;
    try {
      before = await this.diskText(model);
    } catch (error) {
      this.notices.error(error.message, error.detail);
      return;
    }
    const after = model.state.doc;
    if (before.eq(after)) {
      this.notices.info(
        `Le texte est celui de «\u00a0${model.name}\u00a0» sur le disque\u00a0: rien n’est modifié.`,
        6000,
      );
      return;
    }
    await this.show({
      title: changedOnDisk
        ? `Votre version et celle du disque de «\u00a0${model.name}\u00a0»`
        : `Qu’ai-je modifié dans «\u00a0${model.name}\u00a0»\u202f?`,
      before,
      after,
      beforeLabel: changedOnDisk ? 'Version du disque' : 'Fichier sur le disque',
      afterLabel: changedOnDisk ? 'Votre version' : 'Votre texte',
    });
  }
}
