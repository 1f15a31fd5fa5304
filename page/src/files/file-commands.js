// The file commands: open, open recent, save, save as, dropped files, the
// file the program was started with and the association with
// text files. A file opens in a tab of its own (in place of an empty document
// nobody has typed in); nothing modified is closed without asking, and every
// failure reaches the user as a notice.
import { readOnlyChosen, saveFailed, saveStarted, saved } from '../document/document-field.js';
import { reworkLines, trimmedLines } from '../editor/line-commands.js';
import { fileFormatField, plainFormat } from '../editor/file-format-field.js';
import { baseName, proposedSaveName } from '../file-names.js';
import { UTF8, decodeFileText, encodingHasMark } from '../text-format.js';
import { choose } from '../ui/choice-dialog.js';
import { associationQuestion, UNDO_ASSOCIATION } from './associations.js';
import { chooseEncoding } from './encoding-dialog.js';
import { reopenQuestion, unencodableQuestion, unsureNotice } from './encodings.js';
import { fileError, fileErrorMessage, pastEditorsLimit, savesAsAdministrator, savesElsewhere } from './file-errors.js';
import { chooseHistoryBudget, showVersions } from './file-versions.js';
import { markFileRequested } from './file-loader.js';
import { untouched } from '../tabs/tab-list.js';

/** Without other windows, any file may open. */
const anywhere = { mayOpen: async () => true };

export class FileCommands {
  /**
   * `elsewhere.mayOpen(path)`: false when the user would rather not open a file another window has
   * edited; `trimOnSave()`: whether a save takes the spaces off the ends of the lines first.
   */
  constructor({
    notepad,
    loader,
    watch,
    lock,
    recent,
    drafts,
    notices,
    dialog,
    statusBar,
    encodings,
    lastFolder,
    invoke,
    whatChanged,
    elsewhere = anywhere,
    trimOnSave = () => false,
  }) {
    this.notepad = notepad;
    this.whatChanged = whatChanged;
    this.trimOnSave = trimOnSave;
    // The view of files too big for the editor (huge/huge-view.js), given once it is made.
    this.huge = null;
    this.invoke = invoke;
    this.elsewhere = elsewhere;
    this.loader = loader;
    this.watch = watch;
    this.lock = lock;
    this.recent = recent;
    this.drafts = drafts;
    this.notices = notices;
    this.dialog = dialog;
    this.statusBar = statusBar;
    this.encodings = encodings;
    this.lastFolder = lastFolder;
    // Whether the program was started with a file.
    this.launched = false;
  }

  open() {
    return this.lock.run(async () => {
      const paths = await this.invoke('pick_open_paths', { ...this.dialogFolder(), multiple: true });
      if (paths === null || paths.length === 0) return;
      this.lastFolder.used(paths[0]);
      await this.openPaths(paths);
    });
  }

  openRecent(path) {
    return this.lock.run(() =>
      this.openPath(path).catch((error) => {
        this.notices.show({
          kind: 'error',
          text: error.message,
          detail: error.detail,
          actions: [{ label: 'Retirer de la liste', run: () => this.recent.forget(path) }],
        });
      }),
    );
  }

  /** The file the program was started with, if any. */
  openLaunchFile() {
    return this.lock.run(async () => {
      markFileRequested();
      const first = await this.invoke('open_launch_stream').catch((error) => {
        throw fileError('open', null, error);
      });
      this.launched = Boolean(first);
      if (!first) return;
      if (first.missing) {
        this.offerToCreate(first.path);
        return;
      }
      if (first.huge) {
        await this.openHuge(first.path);
        return;
      }
      if (!(await this.elsewhere.mayOpen(first.path))) {
        this.loader.close(first);
        return;
      }
      await this.loader.showFile(first.path, first);
      this.tellUnsureEncoding(first);
    });
  }

  /**
   * The program was started with a file that is not there: said so, and « Créer » gives an empty
   * document under that path, written at its first save (where no file should be by then).
   */
  offerToCreate(path) {
    const name = baseName(path);
    this.notices.show({
      kind: 'info',
      text: `«\u00a0${name}\u00a0» n’existe pas.`,
      actions: [
        {
          label: 'Créer',
          run: () =>
            this.lock.run(() =>
              this.intoTab(() =>
                this.notepad.showText({ text: '', format: plainFormat, name, path, onDisk: false, expected: null }),
              ),
            ),
        },
      ],
    });
  }

  /** Files dropped on the window, by path: each opens like a file chosen with Open. */
  openDroppedPaths(paths) {
    return this.lock.run(() => this.openPaths(paths));
  }

  /** A file dropped without a path (from a program that hands over its bytes alone): a new unsaved document under its name. */
  openDropped(file) {
    return this.lock.run(async () => {
      let raw;
      try {
        // Strict decoding: a file in another encoding must not be turned silently into replacement characters.
        raw = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(await file.arrayBuffer());
      } catch {
        throw new Error(`Lecture impossible de ${file.name}\u00a0: stream did not contain valid UTF-8`);
      }
      await this.showNewText(file.name, raw);
    });
  }

  /** `raw` as a new unsaved document named `name`, in its tab. */
  showNewText(name, raw) {
    return this.intoTab(() => {
      const { text, format } = decodeFileText(raw);
      this.notepad.showText({ text, format, name, path: null, onDisk: false });
    });
  }

  /**
   * Shows `path` read-only in the view of files too big for the editor, in a tab of its own (its
   * tab when it is open already), standing at `place` (`{ top, line }`, from a session).
   */
  async openHuge(path, place = null) {
    const open = this.notepad.tabs.withPath(path);
    if (open) {
      this.notepad.switchTo(open);
      return;
    }
    let huge;
    try {
      huge = await this.huge.open(path, place);
    } catch (error) {
      throw fileError('open', path, error);
    }
    const format = { ...plainFormat, encoding: huge.encoding };
    try {
      await this.intoTab(() =>
        this.notepad.showText({ text: '', format, name: baseName(path), path, onDisk: true, writable: false, huge }),
      );
    } catch (error) {
      this.huge.closeFile(huge);
      throw error;
    }
    this.recent.remember(path);
  }

  /** « Ouvrir en lecture seule (grand fichier)… »: a file of any size, in that view. */
  openInHugeView() {
    return this.lock.run(async () => {
      const paths = await this.invoke('pick_open_paths', { ...this.dialogFolder(), multiple: false });
      if (paths === null || paths.length === 0) return;
      this.lastFolder.used(paths[0]);
      await this.openHuge(paths[0]);
    });
  }

  save() {
    return this.lock.run(() => this.saveDocument());
  }

  saveAs() {
    return this.lock.run(() => this.saveDocumentAs());
  }

  /** « Enregistrer en tant qu’administrateur… »: the text written at `path` by the program's helper, once the user authenticates. */
  saveAsAdministrator(path) {
    return this.lock.run(async () => {
      try {
        return await this.writeAsAdministrator(path);
      } finally {
        // The notice's button is gone with the notice: the keys go back to the text.
        this.notepad.editor.focus();
      }
    });
  }

  /** Whether the document in front refuses edits. */
  get readOnly() {
    return this.notepad.model.readOnly;
  }

  /** « Lecture seule »: the text refuses edits, or takes them again (a file the user may not write is then saved under another name). */
  toggleReadOnly() {
    const { model, editor } = this.notepad;
    // A huge file has no text to edit: only its lines on screen.
    if (this.notepad.tab.huge) return;
    this.notepad.tell(model, readOnlyChosen.of(!model.readOnly));
    editor.focus();
  }

  /** « Versions précédentes… »: one of the file's earlier texts in place of the text, as one undoable edit. */
  showVersions() {
    return this.lock.run(() => showVersions({ notepad: this.notepad, invoke: this.invoke, notices: this.notices }));
  }

  /** « Taille de l’historique… »: the most the history of saved files may hold. */
  chooseHistoryBudget() {
    return this.lock.run(async () => {
      await chooseHistoryBudget({ invoke: this.invoke, notices: this.notices });
      this.notepad.editor.focus();
    });
  }

  /** « Qu’ai-je modifié ? »: the text against its file as it is on disk. */
  showEdits() {
    return this.lock.run(async () => {
      await this.whatChanged.showEdits();
      this.notepad.editor.focus();
    });
  }

  /** Reads the file again in an encoding the user picks; the document's edits go, after asking. */
  reopenWithEncoding() {
    return this.lock.run(async () => {
      const { model } = this.notepad;
      if (model.path === null) {
        this.notices.info('Ce document n’a pas encore de fichier\u00a0: il n’y a rien à rouvrir.', 6000);
        return;
      }
      const encoding = await this.pickEncoding('Rouvrir avec l’encodage', 'Rouvrir');
      if (encoding === null) return;
      const label = this.encodings.labelOf(encoding);
      if (this.notepad.model.modified && (await choose(this.dialog, reopenQuestion(model.name, label))) !== 'reopen')
        return;
      // A refusal (the bytes are not text in that encoding) throws before the document is touched.
      await this.watch.reloadFromDisk(encoding);
    });
  }

  /** The next saves write the text in an encoding the user picks. */
  saveWithEncoding() {
    return this.lock.run(async () => {
      const encoding = await this.pickEncoding('Enregistrer avec l’encodage', 'Choisir', { saving: true });
      if (encoding === null) return;
      const { editor } = this.notepad;
      const format = this.notepad.model.format;
      editor.setFormat({ ...format, encoding, bom: format.bom && encodingHasMark(encoding) });
    });
  }

  /** The encoding in the status bar was clicked: what to do with it. */
  async encodingActions() {
    const { format } = this.notepad.model;
    const answer = await choose(this.dialog, {
      title: 'Encodage',
      message: `Ce document est en ${this.encodings.labelOf(format.encoding)}.`,
      choices: [
        { label: 'Rouvrir avec l’encodage…', value: 'reopen' },
        { label: 'Enregistrer avec l’encodage…', value: 'save' },
        { label: 'Annuler', value: 'cancel', primary: true },
      ],
      cancelValue: 'cancel',
    });
    this.notepad.editor.focus();
    if (answer === 'reopen') await this.reopenWithEncoding();
    else if (answer === 'save') await this.saveWithEncoding();
  }

  /** The encoding chosen in the list, or null; the document's own is selected first. Only those a text is saved in, `saving`. */
  async pickEncoding(title, action, { saving = false } = {}) {
    const encodings = (await this.encodings.load()).filter((encoding) => !saving || encoding.saves !== false);
    const chosen = await chooseEncoding({ title, action, encodings, current: this.notepad.model.format.encoding });
    this.notepad.editor.focus();
    return chosen;
  }

  associate() {
    return this.lock.run(async () => {
      if ((await choose(this.dialog, associationQuestion())) !== 'associate') return;
      const message = await this.invoke('associate_files');
      // Kept until closed: it says how to undo what was just done.
      this.notices.show({ kind: 'success', text: `${message}. ${UNDO_ASSOCIATION}` });
    });
  }

  // ---- under the lock

  /** Asks what to do with unsaved changes, the changes shown first if the user wants; true when the document may be replaced. */
  async mayReplace() {
    const { model } = this.notepad;
    if (!model.modified) return true;
    let answer;
    for (;;) {
      answer = await choose(this.dialog, {
        title: 'Modifications non enregistrées',
        message: `Voulez-vous enregistrer les modifications de «\u00a0${model.name}\u00a0»\u202f?`,
        choices: [
          ...(model.path === null ? [] : [{ label: 'Voir les modifications', value: 'show' }]),
          { label: 'Enregistrer', value: 'save', primary: true },
          { label: 'Ne pas enregistrer', value: 'discard' },
          { label: 'Annuler', value: 'cancel' },
        ],
        cancelValue: 'cancel',
      });
      if (answer !== 'show') break;
      await this.whatChanged.showEdits();
    }
    if (answer === 'save') return this.saveDocument();
    return answer === 'discard';
  }

  /** Opens each file in turn, each in its tab; one that cannot be read is told and the others still open. */
  async openPaths(paths) {
    for (const path of paths) {
      try {
        await this.openPath(path);
      } catch (error) {
        this.notices.error(error.message, error.detail);
      }
    }
  }

  /** Shows the file at `path`: its tab when it is open already, else a tab of its own. */
  async openPath(path) {
    const open = this.notepad.tabs.withPath(path);
    if (open) {
      this.notepad.switchTo(open);
      return;
    }
    if (!(await this.elsewhere.mayOpen(path))) return;
    let first;
    try {
      first = await this.loader.read(path);
    } catch (error) {
      if (!pastEditorsLimit(error)) throw error;
      await this.openHuge(path);
      return;
    }
    await this.intoTab(() => this.loader.showFile(path, first), first);
    this.tellUnsureEncoding(first);
  }

  /** The program found the encoding of a file just shown on little evidence: the notice says which, with the way to another. */
  tellUnsureEncoding(first) {
    if (!first?.unsure) return;
    this.encodings
      .load()
      .catch(() => {})
      .then(() =>
        this.notices.show(unsureNotice(this.encodings.statusNameOf(first.encoding), () => this.reopenWithEncoding())),
      );
  }

  /**
   * Runs `show` in a new tab, or in the tab in front when it is an empty document nobody typed
   * in. If `show` fails, a new tab left empty goes again, and the stream of `first` (a file's first
   * part) is let go.
   */
  async intoTab(show, first = null) {
    const reuse = this.notepad.untouched();
    const tab = reuse ? this.notepad.tab : this.notepad.addTab();
    let shown = false;
    try {
      await show();
      shown = true;
    } finally {
      if (!shown) {
        if (first) this.loader.close(first);
        if (!reuse && this.notepad.tabs.indexOf(tab) >= 0 && untouched(tab.model)) this.notepad.closeTab(tab);
      }
    }
  }

  async saveDocument() {
    const { path, readOnly, name } = this.notepad.model;
    if (path === null) return this.saveDocumentAs();
    if (!readOnly) return this.writeTo(path);
    const answer = await choose(this.dialog, {
      title: 'Fichier en lecture seule',
      message: `«\u00a0${name}\u00a0» est en lecture seule\u00a0: son fichier reste tel qu’il est. Enregistrer le texte sous un autre nom\u202f?`,
      choices: [
        { label: 'Enregistrer sous…', value: 'saveAs', primary: true },
        { label: 'Annuler', value: 'cancel' },
      ],
      cancelValue: 'cancel',
    });
    this.notepad.editor.focus();
    return answer === 'saveAs' ? this.saveDocumentAs() : false;
  }

  async saveDocumentAs() {
    const path = await this.invoke('pick_save_path_in', {
      ...this.dialogFolder(),
      defaultName: proposedSaveName(this.notepad.model.name),
    });
    if (path === null) return false;
    this.lastFolder.used(path);
    return this.writeTo(path);
  }

  /** Where a file dialog starts: `{ folder }`, or nothing to let the program start at home. */
  dialogFolder() {
    const folder = this.lastFolder.startFor(this.notepad.model.path);
    return folder === null ? {} : { folder };
  }

  /**
   * Writes the document in its encoding; the user may go on typing meanwhile, so what was written
   * becomes the base. Over its own file, the save expects the file the text may be written over,
   * and asks before writing over another program's version. Text the encoding cannot hold is
   * written in UTF-8 if the user agrees.
   */
  async writeTo(path) {
    const { model, editor } = this.notepad;
    let expect = path === model.path;
    if (this.trimOnSave() && !model.loading) {
      // One undoable change before the text is taken, so that what is written is what is shown.
      const trimming = reworkLines(editor.state, trimmedLines, { whole: true });
      if (trimming) editor.view.dispatch({ ...trimming, selection: undefined });
    }
    try {
      if (expect && model.changedUnderText) {
        if (!(await this.watch.mayOverwrite())) return false;
        expect = false;
      }
      let asked = false;
      for (;;) {
        const outcome = await this.writeOnce(path, expect);
        if (outcome === true || outcome === false) return outcome;
        if (outcome.changed !== undefined) {
          // A file gone meanwhile has no other text to lose.
          if (outcome.changed !== null && !(await this.watch.mayOverwrite())) return false;
          expect = false;
          continue;
        }
        if (asked) return false;
        asked = true;
        await this.encodings.load().catch(() => {});
        const label = this.encodings.labelOf(model.format.encoding);
        const answer = await choose(this.dialog, unencodableQuestion(outcome.unencodable, label));
        editor.focus();
        if (answer !== 'utf8') return false;
        editor.setFormat({ ...model.format, encoding: UTF8 });
      }
    } catch (error) {
      this.notices.error(error.message);
      return false;
    }
  }

  /**
   * One save: true once written, false when it failed (told); `{ unencodable }` where the encoding
   * fell short, or `{ changed }` where the file is not the one expected: nothing written then.
   * `expect`: the file at `path` must be the one the document may be written over.
   */
  async writeOnce(path, expect) {
    const { model, editor } = this.notepad;
    const { state } = editor;
    const content = model.fileText(state);
    const { encoding } = model.format;
    const args = { path, content, encoding };
    if (expect && model.expected !== undefined) args.expected = model.expected;
    // Saved under a new name, the document takes its file's history along.
    if (model.path !== null && path !== model.path) args.from = model.path;
    this.statusBar.showActivity(`Enregistrement de ${baseName(path)}…`);
    this.notepad.tell(model, saveStarted.of(null));
    let answer;
    try {
      answer = await this.watch.whileSaving(model, path === model.path, () => this.invoke('save_text_file', args));
    } catch (error) {
      this.notepad.tell(model, saveFailed.of(null));
      const { text, detail } = fileErrorMessage('save', path, error);
      // The file or its disk may not be written: another name may be, or the administrator may write it.
      const actions = [];
      if (savesAsAdministrator(error))
        actions.push({ label: 'Enregistrer en tant qu’administrateur…', run: () => this.saveAsAdministrator(path) });
      if (savesElsewhere(error)) actions.push({ label: 'Enregistrer sous…', run: () => this.saveAs() });
      if (actions.length > 0) this.notices.show({ kind: 'error', text, detail, actions });
      else this.notices.error(text, detail);
      return false;
    } finally {
      this.statusBar.showActivity('');
    }
    // A shell that does not compare stamps answers neither: the text was written.
    if (answer.unencodable || answer.changed !== undefined) {
      this.notepad.tell(model, saveFailed.of(null));
      return answer.unencodable ? { unencodable: answer.unencodable } : { changed: answer.changed };
    }
    await this.wasSaved(model, path, state, answer.stamp);
    return true;
  }

  /**
   * The text in front written at `path` by the program's helper as administrator: true once
   * written, false when the user gave up authenticating or it failed (told).
   */
  async writeAsAdministrator(path) {
    const { model, editor } = this.notepad;
    const { state } = editor;
    const args = { path, content: model.fileText(state), encoding: model.format.encoding };
    this.statusBar.showActivity(`Enregistrement de ${baseName(path)} en tant qu’administrateur…`);
    this.notepad.tell(model, saveStarted.of(null));
    let answer;
    try {
      answer = await this.watch.whileSaving(model, path === model.path, () =>
        this.invoke('save_as_administrator', args),
      );
    } catch (error) {
      this.notepad.tell(model, saveFailed.of(null));
      const { text, detail } = fileErrorMessage('save', path, error);
      this.notices.error(text, detail);
      return false;
    } finally {
      this.statusBar.showActivity('');
    }
    if (answer === null || answer.unencodable) {
      this.notepad.tell(model, saveFailed.of(null));
      // The first save converted the same text; only an edit since can fall short here.
      if (answer?.unencodable)
        this.notices.error(
          `Impossible d’enregistrer ${baseName(path)}\u00a0: «\u00a0${answer.unencodable.character}\u00a0» (ligne ${answer.unencodable.line}) ne s’écrit pas dans son encodage.`,
        );
      return false;
    }
    await this.wasSaved(model, path, state, answer.stamp);
    return true;
  }

  /** What follows a save of `state` at `path`, whose file then had `stamp`. */
  async wasSaved(model, path, state, stamp) {
    const { editor } = this.notepad;
    // The stamp is taken by the save itself, so that the file's change on disk is known as ours, and only ours.
    this.notepad.tell(model, saved.of({ path, doc: state.doc, format: state.field(fileFormatField), stamp }));
    this.watch.savedTo(model);
    editor.setKind(model.kind);
    this.notepad.showDocument();
    this.recent.remember(path);
    if (!model.modified) await this.drafts.discard();
  }
}
