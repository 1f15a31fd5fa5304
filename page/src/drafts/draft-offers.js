// The drafts as the user meets them: each tab's draft follows its document, and
// drafts left by earlier runs (and not brought back with their window's tabs)
// are offered at start, to restore in a tab or delete. A restored draft is kept
// under its new tab before the old record goes; each is taken first (see
// draft-claims.js), so that one another window brought back meanwhile is not
// restored or deleted here too.
import { everyDraftIsOurs } from './draft-claims.js';
import { plainFormat } from '../editor/file-format-field.js';
import { sameStamp, stampOf } from '../files/file-stamp.js';
import { editsListing, editsOn, formatOf, restoredFormat } from './draft-records.js';
import { keepCurrentText } from '../files/file-versions.js';

function formatDate(milliseconds) {
  return new Date(milliseconds).toLocaleString('fr-FR', { dateStyle: 'short', timeStyle: 'short' });
}

export class DraftOffers {
  /** `claims` takes a draft for this window (draft-claims.js); without other windows, every draft is this one's. */
  constructor({ notepad, files, loader, watch, lock, drafts, notices, invoke, claims = everyDraftIsOurs }) {
    this.notepad = notepad;
    this.watch = watch;
    this.invoke = invoke;
    this.claims = claims;
    this.files = files;
    this.loader = loader;
    this.lock = lock;
    this.drafts = drafts;
    this.notices = notices;
  }

  /**
   * Once `launch` (the launch file's opening, or the tabs brought back) is over, offers the
   * drafts of earlier runs that are left.
   */
  async offerAfter(launch) {
    await launch.catch(() => {});
    try {
      this.offer(await this.drafts.others());
    } catch (error) {
      this.notices.windowError(`Brouillons illisibles\u00a0: ${error.message}`);
    }
  }

  offer(drafts) {
    if (drafts.length === 0) return;
    const [latest] = drafts;
    const others = drafts.length > 1 ? ` (et ${drafts.length - 1} autre${drafts.length > 2 ? 's' : ''})` : '';
    this.notices.show({
      kind: 'draft',
      text: `Texte non enregistré retrouvé\u00a0: «\u00a0${latest.name}\u00a0», modifié le ${formatDate(latest.updatedAt)}${others}.`,
      actions: [
        { label: 'Restaurer', run: () => this.restore(latest, drafts.slice(1)) },
        { label: 'Supprimer', run: () => this.delete(latest, drafts.slice(1)) },
      ],
    });
  }

  restore(offered, rest) {
    return this.lock.run(async () => {
      const draft = await this.take(offered, rest);
      if (draft === null) return;
      try {
        await this.files.intoTab(() => this.showDraft(draft));
      } catch (error) {
        // The draft stays where it is, and is offered again.
        this.offer([draft, ...rest]);
        throw error;
      }
      // The restored text is among the file's versions, whatever is chosen for it next.
      await keepCurrentText({ model: this.notepad.model, invoke: this.invoke, notices: this.notices });
      await this.adopt(draft);
      this.offer(rest);
    });
  }

  /** Shows a draft's document in the tab in front. */
  showDraft(draft) {
    return draft.kind === 'edits' ? this.showEdits(draft) : this.showText(draft);
  }

  /** The draft's text is in the tab in front: the old record goes once the tab's own draft holds it. */
  async adopt(draft) {
    await this.drafts.flush();
    if (this.drafts.upToDate()) await this.drafts.forget(draft.id);
  }

  async showText(draft) {
    const text = await this.drafts.textOf(draft).catch((error) => {
      throw new Error(`Brouillon «\u00a0${draft.name}\u00a0» illisible\u00a0: ${error.message}`);
    });
    // The stamp of the file the text may be written over: a file changed since is told as a change, and asked about before a save.
    this.notepad.showText({
      text,
      format: formatOf(draft),
      name: draft.name,
      path: draft.path,
      onDisk: false,
      expected: draft.stamp,
    });
    if (draft.path) await this.watch.follow(draft.path);
  }

  /**
   * Shows the draft's file with its edits in, as an edited document. When the file is no longer
   * the one they were made to, they are shown in a new document instead, and the user told so.
   */
  async showEdits(draft) {
    // The stamp first: a file that changed is not read for nothing.
    const stamp = await stampOf(this.invoke, draft.path);
    if (stamp && sameStamp(stamp, draft.stamp) && (await this.showFileWithEdits(draft))) return;
    const heading =
      `«\u00a0${draft.name}\u00a0» a changé sur le disque (ou ne peut plus être lu) depuis ce brouillon du ${formatDate(draft.updatedAt)}\u00a0: ` +
      'ses modifications n’ont pas pu y être réappliquées. Les voici, pour les reporter à la main.';
    const name = `Modifications de ${draft.name}`;
    this.notepad.showText({ text: editsListing(draft, heading), format: plainFormat, name, path: null, onDisk: false });
    this.notices.show({
      kind: 'error',
      text: `«\u00a0${draft.name}\u00a0» a changé depuis le brouillon\u00a0: ses modifications sont dans le document «\u00a0${name}\u00a0», sans être réappliquées.`,
    });
  }

  /** Shows the draft's file with its edits in; false when they do not fit the file as read. */
  async showFileWithEdits(draft) {
    const first = await this.loader.read(draft.path, draft.baseEncoding ?? null).catch(() => null);
    if (first === null) return false;
    let shown = false;
    try {
      await this.loader.showFile(draft.path, first);
      shown = true;
    } finally {
      if (!shown) this.loader.close(first);
    }
    const { model, editor } = this.notepad;
    const changes = editsOn(draft, model.state.doc, model.base?.stamp);
    if (changes === null) return false;
    // One undo step takes the document back to the file.
    editor.view.dispatch({ changes, userEvent: 'input.restore' });
    editor.setFormat(restoredFormat(draft, model.format));
    return true;
  }

  async delete(offered, rest) {
    const draft = await this.take(offered, rest);
    if (draft === null) return;
    await this.drafts.forget(draft.id);
    this.offer(rest);
  }

  /** The offered draft as taken for this window; null (told, and the others offered) when another window has it. */
  async take(offered, rest) {
    const draft = await this.claims.take(offered);
    if (draft === null) {
      this.notices.info(`«\u00a0${offered.name}\u00a0» a déjà été rouvert dans une autre fenêtre.`, 6000);
      this.offer(rest);
    }
    return draft;
  }
}
