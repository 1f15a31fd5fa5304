import './styles.css';
import { buildCommands } from './commands.js';
import { DocumentView } from './document/document-view.js';
import { DraftKeeper } from './drafts/draft-keeper.js';
import { DraftOffers } from './drafts/draft-offers.js';
import { IndexedDbDraftStore, MemoryDraftStore } from './drafts/draft-store.js';
import { Editor } from './editor/create-editor.js';
import { DiskWatch } from './files/disk-watch.js';
import { TextEncodings } from './files/encodings.js';
import { FileCommands } from './files/file-commands.js';
import { FileLoader } from './files/file-loader.js';
import { LastFolder } from './files/last-folder.js';
import { RecentFiles } from './files/recent-files.js';
import { Notepad } from './notepad.js';
import { OperationLock } from './operation-lock.js';
import { printDocument } from './printing.js';
import { hasShell, invoke, messageOf } from './shell.js';
import { commandForKey } from './shortcuts.js';
import { MenuBar } from './ui/menu-bar.js';
import { menuDescription } from './ui/menus.js';
import { Notices } from './ui/notices.js';
import { StatusBar } from './ui/status-bar.js';
import { choose } from './ui/choice-dialog.js';
import { chooseFont } from './ui/font-dialog.js';
import { ViewSettings } from './view-settings.js';

async function start() {
  if (import.meta.env.DEV && !hasShell()) {
    const { installFakeShell } = await import('./dev/fake-shell.js');
    installFakeShell();
  }

  const notices = new Notices(document.getElementById('notices'));
  const statusBar = new StatusBar(document.getElementById('statusbar'));
  const dialog = document.getElementById('choice-dialog');

  let draftErrorShown = false;
  const drafts = new DraftKeeper({
    store: globalThis.indexedDB ? new IndexedDbDraftStore(globalThis.indexedDB, globalThis.IDBKeyRange) : new MemoryDraftStore(),
    onError: (error) => {
      if (draftErrorShown) return;
      draftErrorShown = true;
      notices.error(`Le brouillon de secours n'a pas pu être conservé : ${messageOf(error)}`);
    },
  });

  let notepad = null;
  const settings = new ViewSettings(localStorage, () => {
    editor.setWrap(settings.wrap);
    editor.setSpellCheck(settings.spellCheck);
    statusBar.showZoom(settings.zoom);
  });
  const editor = new Editor(document.getElementById('editor'), {
    wrap: settings.wrap,
    spellCheck: settings.spellCheck,
    onUpdate: (update) => notepad?.editorChanged(update),
  });
  const view = new DocumentView({ nameLabel: document.getElementById('document-name'), statusBar });
  notepad = new Notepad({ editor, view });
  const lock = new OperationLock({ notices, statusBar });
  const recent = new RecentFiles(localStorage);
  const loader = new FileLoader({
    notepad,
    statusBar,
    shown: async (path) => {
      recent.remember(path);
      await watch.follow(path);
    },
  });
  const watch = new DiskWatch({ notepad, loader, lock, drafts, notices, dialog });
  const encodings = new TextEncodings();
  const lastFolder = new LastFolder(localStorage);
  const files = new FileCommands({ notepad, loader, watch, lock, recent, drafts, notices, dialog, statusBar, encodings, lastFolder });
  statusBar.onEncodingChosen(() => files.encodingActions());
  // Until the program names its encodings, the status bar shows their names.
  encodings
    .load()
    .then(() => {
      statusBar.setEncodingLabels(encodings.labels);
      notepad.showDocument();
    })
    .catch(() => {});
  const offers = new DraftOffers({ notepad, files, loader, lock, drafts, notices });
  statusBar.showZoom(settings.zoom);
  notepad.refresh();

  const about = async () => {
    let version = '';
    try {
      version = await globalThis.__TESSAVIN__.app.version();
    } catch {
      // The version is a nicety: the box is still worth showing without it.
    }
    await choose(dialog, {
      title: 'Tessavin Notepad',
      message: `Version ${version || 'inconnue'}. Un bloc-notes simple qui ne perd jamais votre texte.`,
      choices: [{ label: 'Fermer', value: 'close', primary: true }],
      cancelValue: 'close',
    });
    editor.focus();
  };
  const print = () => printDocument({ name: notepad.model.name, editor, settings, notices });
  const font = async () => {
    const families = await invoke('font_families').catch(() => undefined);
    const chosen = await chooseFont({ families, font: settings.font });
    if (chosen) settings.setFont(chosen);
    editor.focus();
  };
  const commands = buildCommands({ files, recent, editor, settings, notices, about, print, chooseFont: font });
  new MenuBar(document.getElementById('menubar'), menuDescription(commands, { recent, files }), { focusText: () => editor.focus() });

  window.addEventListener(
    'keydown',
    (event) => {
      const id = commandForKey(event);
      if (!id || document.querySelector('dialog[open]')) return;
      event.preventDefault();
      event.stopPropagation();
      commands[id].run();
    },
    { capture: true },
  );
  window.addEventListener(
    'wheel',
    (event) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      if (event.deltaY < 0) settings.zoomIn();
      else if (event.deltaY > 0) settings.zoomOut();
    },
    { passive: false },
  );
  document.getElementById('status-zoom').addEventListener('click', () => settings.resetZoom());

  // A dropped file opens in the editor; without this the web view would navigate to it.
  window.addEventListener('dragover', (event) => {
    if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
  });
  // Captured before the editor, which would otherwise insert the file's text at the drop point.
  window.addEventListener(
    'drop',
    (event) => {
      const file = event.dataTransfer?.files[0];
      if (!file) return;
      event.preventDefault();
      event.stopPropagation();
      files.openDropped(file);
    },
    { capture: true },
  );

  window.addEventListener('beforeunload', (event) => {
    if (!notepad.model.modified) return;
    drafts.flush();
    event.preventDefault();
    event.returnValue = '';
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') drafts.flush();
  });

  editor.focus();
  // Drafts are offered once the launch file is in; finding out which are left by windows that
  // are gone may take a few seconds more, and start-up does not wait for it.
  const launch = files.openLaunchFile();
  offers.offerAfter(launch).then(() => (document.body.dataset.draftsOffered = 'true'));
  await launch;
  document.body.dataset.ready = 'true';
}

start();
