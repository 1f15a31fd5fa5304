import './styles.css';
import { buildCommands } from './commands.js';
import { DocumentView } from './document/document-view.js';
import { newWindowId } from './drafts/draft-keeper.js';
import { DraftClaims } from './drafts/draft-claims.js';
import { DraftOffers } from './drafts/draft-offers.js';
import { IndexedDbDraftStore, MemoryDraftStore } from './drafts/draft-store.js';
import { TabDrafts } from './drafts/tab-drafts.js';
import { blinkFieldCarets } from './editor/caret-blink.js';
import { announce, positionSummary } from './editor/accessibility.js';
import { Editor } from './editor/create-editor.js';
import { LiveCount, idleLater } from './editor/word-count.js';
import { DiskWatch } from './files/disk-watch.js';
import { TextEncodings } from './files/encodings.js';
import { FileCommands } from './files/file-commands.js';
import { FileLoader, markWhenPainted } from './files/file-loader.js';
import { HugeView } from './huge/huge-view.js';
import { WhatChanged } from './files/what-changed.js';
import { droppedPaths } from './files/dropped-files.js';
import { LastFolder } from './files/last-folder.js';
import { RecentFiles } from './files/recent-files.js';
import { Notepad } from './notepad.js';
import { OperationLock } from './operation-lock.js';
import { printDocument } from './printing.js';
import { OpenWindows } from './session/open-windows.js';
import { EditedElsewhere } from './session/edited-elsewhere.js';
import { SessionRestore } from './session/session-restore.js';
import { CrashSuspects, planResume } from './session/window-resume.js';
import { WindowSession } from './session/window-session.js';
import { TabCommands } from './tabs/tab-commands.js';
import { hasShell, invoke, messageOf } from './shell.js';
import { commandForKey, editorCommandForKey } from './shortcuts.js';
import { MenuBar } from './ui/menu-bar.js';
import { menuDescription } from './ui/menus.js';
import { Notices } from './ui/notices.js';
import { StatusBar } from './ui/status-bar.js';
import { TabBar } from './ui/tab-bar.js';
import { regionCycle } from './ui/regions.js';
import { choose } from './ui/choice-dialog.js';
import { chooseFromList } from './ui/list-dialog.js';
import { matchLabel, matchesInTabs } from './tabs/search-tabs.js';
import { getSearchQuery, searchPanelOpen, setSearchQuery } from '@codemirror/search';
import { chooseFont } from './ui/font-dialog.js';
import { ViewSettings } from './view-settings.js';
import { SpellingLanguage } from './spelling-language.js';
import { TAB_WIDTHS } from './editor/whitespace.js';
import { keepPageOffline } from './offline/keep-offline.js';
import { frenchNumber } from './french-numbers.js';

async function start() {
  if (import.meta.env.DEV && !hasShell()) {
    const { installFakeShell } = await import('./dev/fake-shell.js');
    installFakeShell();
  }
  if (!import.meta.env.DEV) keepPageOffline();

  blinkFieldCarets(document);
  const notices = new Notices(document.getElementById('notices'), { focusText: () => editor.focus() });
  const statusBar = new StatusBar(document.getElementById('statusbar'));
  const dialog = document.getElementById('choice-dialog');

  let draftErrorShown = false;
  const onDraftError = (error) => {
    if (draftErrorShown) return;
    draftErrorShown = true;
    notices.windowError(`Le brouillon de secours n’a pas pu être conservé\u00a0: ${messageOf(error)}`);
  };
  const store = globalThis.indexedDB
    ? new IndexedDbDraftStore(globalThis.indexedDB, globalThis.IDBKeyRange)
    : new MemoryDraftStore();
  // This window: its tabs' drafts and its session are named after it, and it is known to be open
  // under that name before anything is written under it. A page loaded again after its web
  // process died is the window it was (session/window-resume.js).
  const windows = new OpenWindows({ call: invoke });
  const resumed = await windows.resumed().catch(() => null);
  const windowId = resumed?.window ?? newWindowId();
  await windows.hold(windowId).catch((error) => notices.windowError(messageOf(error)));
  const resume = resumed
    ? await planResume({ store, windowId, crashes: resumed.crashes }).catch((error) => {
        notices.windowError(
          `Les onglets d’avant l’arrêt de l’éditeur n’ont pas pu être relus\u00a0: ${messageOf(error)}`,
        );
        // Tab numbers the window's drafts cannot have used yet: none is written over.
        return {
          record: { id: windowId, tabs: [], active: 0 },
          skipped: null,
          skippedDraft: null,
          firstTabId: Date.now(),
        };
      })
    : null;

  let notepad = null;
  const settings = new ViewSettings(localStorage, () => {
    editor.setWrap(settings.wrap);
    editor.setSpellCheck(settings.spellCheck);
    editor.setWhitespace(settings.whitespace);
    // Wrapped lines change height with the font: the line numbers must follow at once, not at the next edit.
    editor.view.requestMeasure();
    statusBar.showZoom(settings.zoom);
  });
  const editor = new Editor(document.getElementById('editor'), {
    wrap: settings.wrap,
    spellCheck: settings.spellCheck,
    whitespace: settings.whitespace,
    indentation: settings.indentation,
    onUpdate: (update) => notepad?.editorChanged(update),
    onRefusedEdit: () => tellReadOnly(),
    checkSpelling: hasShell() ? (words) => invoke('misspelt_words', { words }) : null,
    speak: hasShell() ? (text) => invoke('announce', { text }).catch(() => {}) : null,
    searchAllTabs: () => searchAllTabs(),
    pickFromHistory: (entries) =>
      chooseFromList({
        title: 'Recherches précédentes',
        action: 'Rechercher',
        label: 'Recherche',
        className: 'search-history-dialog',
        items: entries.map((entry) => ({ value: entry, label: entry })),
      }),
    selections: hasShell()
      ? {
          share: (selection, text) => invoke('set_selection_text', { selection, text }),
          read: (selection) => invoke('selection_text', { selection }),
        }
      : null,
  });
  // The view asks for the count once the frame of a change is painted: its first slice runs then.
  const count = new LiveCount({
    show: (counts, scope) => statusBar.showCount(counts, scope),
    later: (run, going) => (going ? idleLater(run, true) : run()),
  });
  const view = new DocumentView({ nameLabel: document.getElementById('document-name'), statusBar, count });
  notepad = new Notepad({ editor, view, firstTabId: resume?.firstTabId });
  notices.followTabs(notepad);
  const drafts = new TabDrafts({ store, notepad, windowId, windows, onError: onDraftError });
  const session = new WindowSession({ store, windowId, windows, notepad, drafts, onError: onDraftError });
  // The page's state for whoever drives it: an operation under way refuses another one.
  const lock = new OperationLock({
    notices,
    statusBar,
    onChange: (busy) => (document.body.dataset.busy = String(busy)),
  });
  const recent = new RecentFiles(localStorage);
  const loader = new FileLoader({
    notepad,
    statusBar,
    invoke,
    shown: async (path) => {
      recent.remember(path);
      await watch.follow(path);
    },
  });
  const whatChanged = new WhatChanged({ notepad, loader, notices });
  const followEnd = () => settings.followEnd;
  const watch = new DiskWatch({ notepad, loader, lock, drafts, notices, dialog, invoke, whatChanged, followEnd });
  const encodings = new TextEncodings(invoke);
  const lastFolder = new LastFolder(localStorage);
  const elsewhere = new EditedElsewhere({
    store,
    windows,
    windowId,
    ask: (question) => choose(dialog, question).finally(() => editor.focus()),
  });
  const files = new FileCommands({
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
    elsewhere,
    trimOnSave: () => settings.trimOnSave,
  });
  files.huge = new HugeView({
    root: document.getElementById('huge-view'),
    invoke,
    notices,
    statusBar,
    notepad,
    extract: (name, text) => lock.run(() => files.showNewText(name, text)),
    showTab: (tab) => tabs.showTab(tab),
    closeTab: () => tabs.closeTab(),
  });
  const tabs = new TabCommands({ notepad, lock, files, notices });
  // A huge file is read-only for good: what would change or read it whole is told so instead.
  const hugeInFront = () => {
    if (!notepad.tab.huge) return false;
    notices.info(
      `«\u00a0${notepad.model.name}\u00a0» est ouvert dans la vue des grands fichiers, en lecture seule\u00a0: «\u00a0Extraire les lignes…\u00a0» en met une partie dans un nouvel onglet, modifiable.`,
      8000,
    );
    return true;
  };
  statusBar.onEncodingChosen(() => hugeInFront() || files.encodingActions());
  statusBar.onReadOnlyToggled(() => hugeInFront() || files.toggleReadOnly());
  // The indentation chosen applies to the document in front, and to new ones from then on.
  const indent = (indentation) => {
    editor.setIndentation(indentation);
    settings.setIndentation(indentation);
    notepad.showDocument();
  };
  statusBar.onIndentationChosen(async () => {
    const current = editor.indentation;
    const chosen = await chooseFromList({
      title: 'Indentation',
      action: 'Choisir',
      label: 'Indenter avec',
      className: 'indentation-dialog',
      items: [true, false].flatMap((tabs) =>
        TAB_WIDTHS.map((width) => ({
          value: `${tabs ? 'tabs' : 'spaces'}-${width}`,
          label: `${tabs ? 'Tabulations' : 'Espaces'}, largeur ${width}`,
        })),
      ),
      current: `${current.tabs ? 'tabs' : 'spaces'}-${current.width}`,
    });
    if (chosen) indent({ tabs: chosen.startsWith('tabs'), width: Number(chosen.split('-')[1]) });
    editor.focus();
  });
  // Until the program names its encodings, the status bar shows their names.
  encodings
    .load()
    .then(() => {
      statusBar.setEncodingLabels(encodings.labels);
      notepad.showDocument();
    })
    .catch(() => {});
  const claims = new DraftClaims({ store, windowId, windows });
  const offers = new DraftOffers({ notepad, files, loader, watch, lock, drafts, notices, invoke, claims });
  const restore = new SessionRestore({
    session,
    store,
    notepad,
    files,
    loader,
    offers,
    lock,
    notices,
    invoke,
    claims,
    elsewhere,
  });
  new TabBar(document.getElementById('tabbar'), notepad, {
    show: (tab) => tabs.showTab(tab),
    close: (tab) => tabs.showTab(tab).then(() => notepad.tab === tab && tabs.closeTab()),
    focusText: () => editor.focus(),
  });
  // A resumed window writes its record once its tabs are back: until then the record it left
  // still names them, should the editor end again meanwhile.
  if (!resume) session.start();
  // Scrolling moves no caret: the session hears of it itself, to keep the line on top.
  document
    .getElementById('editor')
    .addEventListener('scroll', () => session.changed(), { capture: true, passive: true });
  statusBar.showZoom(settings.zoom);
  view.showSelection(editor.state);
  notepad.showDocument();

  // Keys pressed in a read-only text: told once, not again while the notice is shown.
  let closeReadOnly = null;
  const tellReadOnly = () => {
    if (hugeInFront()) return;
    if (closeReadOnly && notices.showing(closeReadOnly)) return;
    closeReadOnly = notices.show({
      kind: 'info',
      text: `«\u00a0${notepad.model.name}\u00a0» est en lecture seule\u00a0: son texte ne peut pas être modifié.`,
      actions: [{ label: 'Modifier quand même', run: () => files.toggleReadOnly() }],
      timeout: 8000,
    });
  };

  // The search panel's query over every tab's text; the match chosen is shown selected in its tab.
  const searchAllTabs = async () => {
    const query = getSearchQuery(editor.state);
    if (!searchPanelOpen(editor.state) || !query.valid) {
      commands.find.run();
      notices.info('Tapez le texte à rechercher, puis choisissez «\u00a0Dans tous les onglets\u00a0».');
      return;
    }
    const entries = [...notepad.tabs].map((tab) => ({
      tab,
      name: tab.model.name,
      state: tab === notepad.tab ? editor.state : editor.stateOf(tab.kept),
    }));
    const { matches, more } = matchesInTabs(entries, query);
    const quoted = `«\u00a0${query.search}\u00a0»`;
    if (matches.length === 0) {
      notices.info(`Aucune occurrence de ${quoted} dans les onglets.`);
      return;
    }
    const count = frenchNumber(matches.length);
    const chosen = await chooseFromList({
      title: 'Rechercher dans tous les onglets',
      action: 'Aller',
      label: `${more ? `Les ${count} premières occurrences` : `${count} occurrence${matches.length > 1 ? 's' : ''}`} de ${quoted}`,
      className: 'tab-matches-dialog',
      items: matches.map((match, index) => ({ value: String(index), label: matchLabel(match) })),
    });
    if (chosen !== null) {
      const { tab, from, to } = matches[Number(chosen)];
      await tabs.showTab(tab);
      if (notepad.tab === tab)
        editor.view.dispatch({
          selection: { anchor: from, head: to },
          effects: setSearchQuery.of(query),
          scrollIntoView: true,
        });
    }
    editor.focus();
  };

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
  const print = () => printDocument({ name: notepad.model.name, editor, settings, notices, invoke });
  const font = async () => {
    const families = await invoke('font_families').catch(() => undefined);
    const chosen = await chooseFont({ families, font: settings.font });
    if (chosen) settings.setFont(chosen);
    editor.focus();
  };
  // The window closes with its session kept: unsaved text stays in the drafts and comes back.
  const closeWindow = async () => {
    await drafts.flush();
    await session.close();
    new CrashSuspects().forget(windowId);
    if (hasShell()) await invoke('close_window');
    else window.close();
  };
  const quit = () => lock.run(closeWindow);
  // Each window is a start of its own: a process, a lock and a session of its own.
  const newWindow = () =>
    hasShell()
      ? invoke('open_new_window').catch((error) => notices.error(messageOf(error)))
      : window.open(location.href);
  // The window's close button asks the page first, so that it keeps the session as Quitter
  // does, even in the middle of another operation (the shell closes anyway after a while).
  if (hasShell()) {
    invoke('wait_for_close_request')
      .then(() => closeWindow().catch(() => invoke('close_window')))
      .catch(() => {});
  }
  // A site's file is never saved by itself (the shell refuses every download): each refusal is told.
  const hearOfRefusedDownloads = () =>
    invoke('wait_for_refused_download')
      .then(({ name }) => {
        notices.info(
          `«\u00a0${name}\u00a0» n’a pas été téléchargé\u00a0: le bloc-notes n’enregistre aucun fichier qu’une page lui envoie.`,
        );
        hearOfRefusedDownloads();
      })
      .catch(() => {});
  if (hasShell()) hearOfRefusedDownloads();
  // The engine lets a page read only what it copied itself: the shell reads any program's.
  const readClipboard = hasShell()
    ? () => invoke('selection_text', { selection: 'clipboard' })
    : () => navigator.clipboard.readText();
  const commands = buildCommands({
    files,
    tabs,
    recent,
    editor,
    settings,
    notices,
    about,
    print,
    chooseFont: font,
    quit,
    newWindow,
    readClipboard,
    moveRegion: (step) => moveRegion(step),
    sayPosition: () => announce(editor.view, positionSummary(editor.state, encodings.labels)),
    searchAllTabs,
    indent,
  });
  const spelling = new SpellingLanguage({
    storage: localStorage,
    invoke,
    text: () => editor.state.doc.sliceString(0, 20_000),
    onError: (message) => notices.error(message),
    onChanged: () => editor.checkSpellingAgain(),
  });
  notepad.on('tabs', () => spelling.apply());
  notepad.on('changed', () => spelling.textChanged());
  if (hasShell()) spelling.start();
  const statusElement = document.getElementById('statusbar');
  const moveRegion = regionCycle(
    [
      { element: document.getElementById('menubar'), focus: () => document.querySelector('.menu-button')?.focus() },
      {
        element: document.getElementById('tabbar'),
        focus: () => document.querySelector('[role=tab][aria-selected=true]')?.focus(),
      },
      { element: document.getElementById('editor'), focus: () => editor.focus() },
      { element: statusElement, focus: () => statusElement.focus() },
    ],
    2,
  );
  // In the view of huge files, the commands that would act on the text act on the file's lines,
  // and those that would change it or read it whole are refused.
  const hugeCommands = {
    copy: () => files.huge.copyCommand(),
    selectAll: () => files.huge.selectAll(),
    find: () => files.huge.focusSearch(),
    gotoLine: () => files.huge.askLine(),
    whereAmI: () => announce(editor.view, files.huge.summary(encodings.labels)),
  };
  const refusedForHuge = [
    'save',
    'saveAs',
    'readOnly',
    'print',
    'versions',
    'whatChanged',
    'reopenWithEncoding',
    'saveWithEncoding',
    'readingMode',
    'replace',
    'cut',
    'paste',
    'undo',
    'redo',
  ];
  for (const [id, command] of Object.entries(commands)) {
    const { run } = command;
    if (hugeCommands[id]) command.run = () => (notepad.tab.huge ? hugeCommands[id]() : run());
    else if (refusedForHuge.includes(id)) command.run = () => hugeInFront() || run();
  }
  new MenuBar(document.getElementById('menubar'), menuDescription(commands, { recent, files, spelling }), {
    focusText: () => editor.focus(),
  });

  window.addEventListener(
    'keydown',
    (event) => {
      // Ctrl+A on a button (the search panel's) would select the whole page: it selects the text.
      // The view of a huge file takes its own keys (moving, search, going to a line) first.
      if (files.huge.handleKey(event)) return;
      const inField = event.target.closest?.('input, textarea, select, [contenteditable=true]');
      const id =
        commandForKey(event) ?? (!inField && editorCommandForKey(event) === 'selectAll' ? 'selectAll' : undefined);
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

  // Every drop on the window is the page's. One the page leaves to the engine is the engine's to
  // settle: over the text it types a dropped file's address, over the bars it loads a dropped link
  // in place of the editor. So every drag is accepted, and every drop ends in the page.
  window.addEventListener('dragover', (event) => event.preventDefault(), { capture: true });
  // Captured before the editor, which would otherwise insert the files' text (or addresses) at the
  // drop point. Files open like Open opens them, by path. The engine hides a drop's file addresses
  // from the page (its address list reads empty) and gives its files without their paths: the
  // shell kept them. An address list that names local files (from a drop the engine shows whole)
  // gives them too. Text, and web links as text, go on to the editor.
  window.addEventListener(
    'drop',
    (event) => {
      const transfer = event.dataTransfer;
      if (!transfer) return;
      const addresses = transfer.getData('text/uri-list');
      const paths = droppedPaths(addresses);
      const [file] = transfer.files;
      const hidden = transfer.types.includes('text/uri-list') && addresses === '';
      if (paths.length === 0 && !file && !hidden) return;
      event.preventDefault();
      event.stopPropagation();
      openDrop(paths, file).catch((error) =>
        notices.windowError(`Les fichiers déposés n’ont pas pu être ouverts\u00a0: ${messageOf(error)}`),
      );
    },
    { capture: true },
  );
  const openDrop = async (paths, file) => {
    const kept = paths.length > 0 || !hasShell() ? paths : await invoke('dropped_paths');
    if (kept.length > 0) await files.openDroppedPaths(kept);
    else if (file) await files.openDropped(file);
    else notices.windowError('Les fichiers déposés n’ont pas pu être ouverts\u00a0: leur chemin n’a pas pu être lu.');
  };
  // Text dropped on the editor is inserted there by the editor; any other drop (on the bars, or
  // a link without text) goes nowhere.
  window.addEventListener('drop', (event) => event.preventDefault());

  window.addEventListener('beforeunload', (event) => {
    if (![...notepad.tabs].some((tab) => tab.model.modified)) return;
    drafts.flush();
    event.preventDefault();
    event.returnValue = '';
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') drafts.flush();
  });

  editor.focus();
  // Without a launch file, the tabs of the window closed last come back. Drafts left are offered
  // after that; start-up does not wait for either.
  const launch = files.openLaunchFile();
  // Timing tools find the last session back (all its files whole, the front tab editable) by its mark.
  const restored = resume
    ? launch.then(() => restore.resume(resume)).finally(() => session.start())
    : launch.then(() =>
        files.launched ? undefined : restore.restore().then(() => markWhenPainted('notepad:session-restored')),
      );
  restored.catch((error) =>
    notices.windowError(`Les onglets de la dernière fois n’ont pas pu revenir\u00a0: ${messageOf(error)}`),
  );
  restored.finally(() => (document.body.dataset.sessionRestored = 'true')).catch(() => {});
  // Every draft of a window gone is offered, also those of sessions left for other starts: nothing
  // typed waits for a second window to be seen again (one taken meanwhile stays where it went).
  offers.offerAfter(restored).then(() => (document.body.dataset.draftsOffered = 'true'));
  await launch;
  document.body.dataset.ready = 'true';
}

start();
