import './styles.css';
import { buildCommands } from './commands.js';
import { DraftKeeper, IndexedDbDraftStore, MemoryDraftStore } from './drafts.js';
import { Editor } from './editor/create-editor.js';
import { Notepad } from './notepad.js';
import { hasShell, messageOf } from './shell.js';
import { commandForKey } from './shortcuts.js';
import { MenuBar } from './ui/menu-bar.js';
import { menuDescription } from './ui/menus.js';
import { Notices } from './ui/notices.js';
import { StatusBar } from './ui/status-bar.js';
import { choose } from './ui/choice-dialog.js';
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
    store: globalThis.indexedDB ? new IndexedDbDraftStore(globalThis.indexedDB) : new MemoryDraftStore(),
    onError: (error) => {
      if (draftErrorShown) return;
      draftErrorShown = true;
      notices.error(`Le brouillon de secours n'a pas pu être conservé : ${messageOf(error)}`);
    },
  });

  let notepad = null;
  const settings = new ViewSettings(localStorage, () => {
    editor.setWrap(settings.wrap);
    statusBar.showZoom(settings.zoom);
  });
  const editor = new Editor(document.getElementById('editor'), {
    wrap: settings.wrap,
    onUpdate: (update) => notepad?.updated(update),
  });
  notepad = new Notepad({ editor, notices, dialog, statusBar, drafts, storage: localStorage });
  statusBar.showZoom(settings.zoom);
  notepad.updated(null);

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
  const commands = buildCommands({ notepad, editor, settings, notices, about });
  new MenuBar(document.getElementById('menubar'), menuDescription(commands, notepad));

  window.addEventListener(
    'keydown',
    (event) => {
      const id = commandForKey(event);
      if (!id || dialog.open) return;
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
      notepad.openDropped(file);
    },
    { capture: true },
  );

  window.addEventListener('beforeunload', (event) => {
    if (!notepad.modified) return;
    drafts.flush();
    event.preventDefault();
    event.returnValue = '';
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') drafts.flush();
  });

  editor.focus();
  await notepad.start();
  document.body.dataset.ready = 'true';
}

start();
