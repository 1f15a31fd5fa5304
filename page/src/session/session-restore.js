// Bringing back the tabs of the window closed last, at a start without a launch
// file: each file read again from disk, unsaved text from its tab's draft, the
// tab that was in front in front again. A file that is no longer there still
// gets its tab (with its draft's text, if it had one), which says so.
import { everyDraftIsOurs } from '../drafts/draft-claims.js';
import { stamped } from '../document/document-field.js';
import { plainFormat } from '../editor/file-format-field.js';
import { pastEditorsLimit } from '../files/file-errors.js';
import { stampOf } from '../files/file-stamp.js';
import { placeWithin } from './window-session.js';

/** Without other windows, no file is edited elsewhere. */
const nowhere = { edited: async () => false };

export class SessionRestore {
  /** `elsewhere.edited(path)`: whether another open window holds unsaved edits to the file. */
  constructor({
    session,
    store,
    notepad,
    files,
    loader,
    offers,
    lock,
    notices,
    invoke,
    claims = everyDraftIsOurs,
    elsewhere = nowhere,
  }) {
    this.session = session;
    this.invoke = invoke;
    this.elsewhere = elsewhere;
    this.claims = claims;
    this.store = store;
    this.notepad = notepad;
    this.files = files;
    this.loader = loader;
    this.offers = offers;
    this.lock = lock;
    this.notices = notices;
  }

  /** Brings back the session of the window gone last, if there is one; resolves once its tabs are in. */
  async restore() {
    const record = await this.session.takeLatest();
    if (record === null) return;
    await this.bringBack(record);
  }

  /**
   * Brings back this window's own tabs after its page died (session/window-resume.js); a file
   * left out is named, and its unsaved text offered.
   */
  async resume({ record, skipped, skippedDraft }) {
    await this.bringBack(record);
    if (!skipped) return;
    this.notices.show({
      kind: 'error',
      text: `«\u00a0${skipped.name}\u00a0» n’a pas été rouvert\u00a0: il a arrêté l’éditeur deux fois de suite.`,
    });
    if (skippedDraft) this.offers.offer([skippedDraft]);
  }

  /** Brings back the tabs of `record` (a session taken, or this window's own after its page died). */
  async bringBack(record) {
    const { drafts } = await this.store.list();
    await this.lock.runWhenFree(() => this.showTabs(record, new Map(drafts.map((draft) => [draft.id, draft]))));
  }

  async showTabs(record, drafts) {
    const tabs = [];
    const gone = [];
    for (const [index, saved] of record.tabs.entries()) {
      const listed = drafts.get(saved.draft);
      const draft = listed ? await this.claims.take(listed) : undefined;
      // Its text came back in another window (restored from the offer there) or was deleted there.
      if (draft === null) continue;
      // Nothing to show, or a file opened meanwhile by hand.
      if (!draft && (saved.path === null || this.notepad.tabs.withPath(saved.path))) continue;
      // Its unsaved text is in another window's tab: restored there from the offer.
      if (!draft && saved.modified && (await this.elsewhere.edited(saved.path))) continue;
      try {
        await this.files.intoTab(() => this.showTab(saved, draft));
      } catch (error) {
        this.notices.error(error.message, error.detail);
        continue;
      }
      if (saved.place && !this.notepad.tab.huge)
        this.notepad.editor.restorePlace(placeWithin(saved.place, this.notepad.model.state.doc.length));
      tabs.push({ index, tab: this.notepad.tab });
      if (draft) await this.offers.adopt(draft);
      const { model } = this.notepad;
      if (saved.path !== null && model.path === saved.path && (await stampOf(this.invoke, saved.path)) === null) {
        // The file is nowhere on disk: the tab keeps what it shows, and says so.
        this.notepad.tell(model, stamped.of(null));
        gone.push(saved.name);
      }
    }
    const front = tabs.findLast(({ index }) => index <= record.active) ?? tabs[0];
    if (front) this.notepad.switchTo(front.tab);
    if (gone.length > 0) {
      const names = gone.map((name) => `«\u00a0${name}\u00a0»`).join(', ');
      this.notices.show({
        kind: 'error',
        text:
          gone.length === 1
            ? `${names} n’existe plus sur le disque.`
            : `Ces fichiers n’existent plus sur le disque\u00a0: ${names}.`,
      });
    }
  }

  /** Shows one tab of the session in the tab in front: its draft, else its file. */
  async showTab(saved, draft) {
    if (draft) {
      await this.offers.showDraft(draft);
      return;
    }
    let first;
    try {
      if (saved.huge) return await this.files.openHuge(saved.path, saved.place);
      first = await this.loader.read(saved.path);
    } catch (error) {
      // Grown past the editor's limit since: shown read-only, its tab left empty.
      if (pastEditorsLimit(error)) return this.files.openHuge(saved.path);
      if ((await stampOf(this.invoke, saved.path)) !== null) throw error;
      // Nothing to lose: the tab is there to say the file is gone, and Save makes it again.
      this.notepad.showText({ text: '', format: plainFormat, name: saved.name, path: saved.path, onDisk: true });
      return;
    }
    await this.loader.showFile(saved.path, first);
  }
}
