import { test } from 'node:test';
import assert from 'node:assert/strict';
import { StringStream } from '@codemirror/language';
import { baseName, displayPath, extensionOf, proposedSaveName } from '../src/file-names.js';
import { languageKindFor } from '../src/language-kinds.js';
import { delimitedMode } from '../src/modes/delimited.js';
import { RECENT_LIMIT, loadRecent, withRecent, withoutRecent } from '../src/files/recent-files.js';
import { messageOf, invoke, NO_SHELL_MESSAGE } from '../src/shell.js';
import { buildCommands } from '../src/commands.js';
import { commandForKey, shortcutList } from '../src/shortcuts.js';
import { steppedZoom } from '../src/view-settings.js';
import { BLINK_FOR, CaretBlink, HALF_BLINK } from '../src/editor/caret-blink.js';

test('the colouring follows the extension, in any case', () => {
  const cases = [
    ['notes.md', 'markdown'],
    ['LISEZMOI.MD', 'markdown'],
    ['data.json', 'json'],
    ['index.html', 'html'],
    ['page.htm', 'html'],
    ['style.css', 'css'],
    ['app.js', 'javascript'],
    ['module.mjs', 'javascript'],
    ['php.ini', 'ini'],
    ['table.csv', 'csv'],
    ['table.tsv', 'tsv'],
    ['syslog.log', 'log'],
    ['notes.txt', 'plain'],
    ['Sans titre', 'plain'],
    ['.bashrc', 'plain'],
    ['archive.tar.gz', 'plain'],
    ['rapport.json.txt', 'plain'],
    ['fin.', 'plain'],
  ];
  for (const [name, kind] of cases) assert.equal(languageKindFor(name), kind, name);
});

test('file names come from either kind of path', () => {
  const cases = [
    ['/home/moi/notes.txt', 'notes.txt'],
    ['C:\\Users\\moi\\notes.txt', 'notes.txt'],
    ['notes.txt', 'notes.txt'],
    ['./a b/é.md', 'é.md'],
    ['/dossier/', '/dossier/'],
  ];
  for (const [path, name] of cases) assert.equal(baseName(path), name, path);
  assert.equal(extensionOf('.hidden'), '');
  assert.equal(proposedSaveName('Sans titre'), 'Sans titre.txt');
  assert.equal(proposedSaveName('lettre.md'), 'lettre.md');
});

test('a name that is not UTF-8 is shown with U+FFFD, from the URL that names its bytes', () => {
  const cases = [
    ['file:///tmp/caf%E9.txt', '/tmp/caf\uFFFD.txt', 'caf\uFFFD.txt'],
    ['file:///d%C3%A9j%E0%20vu/caf%E9%E9.md', '/déj\uFFFD vu/caf\uFFFD\uFFFD.md', 'caf\uFFFD\uFFFD.md'],
    ['file://localhost/x%F0%9F%98.txt', '/x\uFFFD.txt', 'x\uFFFD.txt'],
    ['/tmp/100%E9.txt', '/tmp/100%E9.txt', '100%E9.txt'],
    ['fichier:/a.txt', 'fichier:/a.txt', 'a.txt'],
  ];
  for (const [path, shown, name] of cases) {
    assert.equal(displayPath(path), shown, path);
    assert.equal(baseName(path), name, path);
  }
});

test('recent files: newest first, no duplicates, bounded, bad storage ignored', () => {
  let list = [];
  for (let index = 0; index < RECENT_LIMIT + 3; index++) list = withRecent(list, `/f${index}`);
  assert.equal(list.length, RECENT_LIMIT);
  assert.equal(list[0], `/f${RECENT_LIMIT + 2}`);
  list = withRecent(list, '/f5');
  assert.deepEqual(list.slice(0, 2), ['/f5', `/f${RECENT_LIMIT + 2}`]);
  assert.equal(list.filter((path) => path === '/f5').length, 1);
  assert.ok(!withoutRecent(list, '/f5').includes('/f5'));

  const storage = (value) => ({ getItem: () => value });
  const cases = [
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["/a", 3, "/b"]', ['/a', '/b']],
  ];
  for (const [stored, expected] of cases) assert.deepEqual(loadRecent(storage(stored)), expected, String(stored));
});

test('zoom moves by steps and stops at both ends', () => {
  const cases = [
    [100, 1, 110],
    [100, -1, 90],
    [300, 1, 300],
    [50, -1, 50],
    [105, 1, 110],
    [105, -1, 100],
    [20, 1, 50],
  ];
  for (const [from, direction, to] of cases) assert.equal(steppedZoom(from, direction), to, `${from} ${direction}`);
});

test('shortcuts are recognised on QWERTY and AZERTY keyboards', () => {
  const key = (key, code, modifiers = {}) => ({
    key,
    code,
    ctrlKey: true,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    ...modifiers,
  });
  const cases = [
    [key('n', 'KeyN'), 'newTab'],
    [key('N', 'KeyN', { shiftKey: true }), 'newWindow'],
    [key('o', 'KeyO'), 'open'],
    [key('s', 'KeyS'), 'save'],
    [key('S', 'KeyS', { shiftKey: true }), 'saveAs'],
    [key('g', 'KeyG'), 'gotoLine'],
    [key('h', 'KeyH'), 'replace'],
    [key('+', 'Equal', { shiftKey: true }), 'zoomIn'],
    [key('=', 'Equal'), 'zoomIn'],
    [key('+', 'NumpadAdd'), 'zoomIn'],
    [key('-', 'Minus'), 'zoomOut'],
    [key('-', 'Digit6'), 'zoomOut'],
    [key('0', 'Digit0'), 'zoomReset'],
    [key('à', 'Digit0'), 'zoomReset'],
    [key('z', 'KeyW', { ctrlKey: false, altKey: true }), 'wrap'],
    [key('z', 'KeyZ'), undefined],
    [key('Z', 'KeyZ', { shiftKey: true }), undefined],
    [key('n', 'KeyN', { ctrlKey: false }), undefined],
    [key('o', 'KeyO', { altKey: true }), undefined],
    [key('t', 'KeyT'), 'newTab'],
    [key('w', 'KeyW'), 'closeTab'],
    [key('q', 'KeyQ'), 'quit'],
    [key('Tab', 'Tab'), 'nextTab'],
    [key('PageDown', 'PageDown'), 'nextTab'],
    [key('Tab', 'Tab', { shiftKey: true }), 'previousTab'],
    [key('ISO_Left_Tab', 'Tab', { shiftKey: true }), 'previousTab'],
    [key('PageUp', 'PageUp'), 'previousTab'],
    [key('Tab', 'Tab', { ctrlKey: false }), undefined],
    [key('PageDown', 'PageDown', { ctrlKey: false }), undefined],
  ];
  for (const [event, command] of cases) assert.equal(commandForKey(event), command, JSON.stringify(event));
});

test('every shortcut shown in the menus runs its command, except the keys the editor handles itself', () => {
  const commands = buildCommands({});
  const handledByEditor = [];
  for (const [id, { shortcut }] of Object.entries(commands)) {
    if (!shortcut) continue;
    const [, modifiers, key] = shortcut.match(/^((?:Ctrl\+|Alt\+|Maj\+)*)(.+)$/);
    const shiftKey = modifiers.includes('Maj');
    const event = {
      key: shiftKey || key.length > 1 ? key : key.toLowerCase(),
      code: '',
      ctrlKey: modifiers.includes('Ctrl'),
      altKey: modifiers.includes('Alt'),
      shiftKey,
      metaKey: false,
    };
    const command = commandForKey(event);
    if (command === undefined) handledByEditor.push(id);
    else assert.equal(command, id, shortcut);
  }
  assert.deepEqual(handledByEditor, [
    'undo',
    'redo',
    'cut',
    'copy',
    'paste',
    'selectAll',
    'find',
    'duplicateLine',
    'moveLineUp',
    'moveLineDown',
    'deleteLine',
    'leaveText',
  ]);
  assert.deepEqual(
    ['newTab', 'saveAs', 'wrap', 'zoomIn', 'nextTab', 'previousTab'].map((id) => commands[id].shortcut),
    ['Ctrl+N', 'Ctrl+Maj+S', 'Alt+Z', 'Ctrl++', 'Ctrl+Tab', 'Ctrl+Maj+Tab'],
  );
});

test('CSV colouring counts columns, quoted separators and quoted line breaks included', () => {
  const mode = delimitedMode(',');
  const state = mode.startState();
  const tokens = (line) => {
    const stream = new StringStream(line, 4, 2);
    const seen = [];
    while (!stream.eol()) {
      const style = mode.token(stream, state);
      seen.push([stream.current(), style]);
      stream.start = stream.pos;
    }
    return seen;
  };
  assert.deepEqual(tokens('a,"b,c",d'), [
    ['a', 'variableName'],
    [',', 'punctuation'],
    ['"b,c"', 'string'],
    [',', 'punctuation'],
    ['d', 'number'],
  ]);
  assert.deepEqual(tokens('x,"deux'), [
    ['x', 'variableName'],
    [',', 'punctuation'],
    ['"deux', 'string'],
  ]);
  assert.deepEqual(tokens('lignes"" ok",y'), [
    ['lignes"" ok"', 'string'],
    [',', 'punctuation'],
    ['y', 'number'],
  ]);
});

test('rejections reach the user as text, whatever their shape', async () => {
  const cases = [
    [
      'Lecture impossible de /a : stream did not contain valid UTF-8',
      'Lecture impossible de /a : stream did not contain valid UTF-8',
    ],
    [new Error('Écriture impossible : disque plein'), 'Écriture impossible : disque plein'],
    [{ message: 'Command x not allowed by ACL' }, 'Command x not allowed by ACL'],
    [{ code: 3 }, '{"code":3}'],
  ];
  for (const [reason, text] of cases) {
    assert.equal(messageOf(reason), text);
    const global = { __TESSAVIN__: { core: { invoke: async () => Promise.reject(reason) } } };
    await assert.rejects(invoke('read_text_file', { path: '/a' }, global), { message: text });
  }
  await assert.rejects(invoke('open_from_arg', {}, {}), { message: NO_SHELL_MESSAGE });
});

test('the caret blinks after each move, and rests shown a while after the last', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'setInterval'] });
  const seen = [];
  const blink = new CaretBlink((visible) => seen.push(visible));
  blink.wake(true);
  t.mock.timers.tick(HALF_BLINK * 3);
  assert.deepEqual(seen, [false, true, false]);
  // A key while hidden shows it at once and starts the time again.
  blink.wake(true);
  assert.deepEqual(seen.at(-1), true);
  seen.length = 0;
  t.mock.timers.tick(BLINK_FOR - 1);
  const blinks = seen.length;
  assert.ok(blinks >= 15, `blinked ${blinks} times`);
  t.mock.timers.tick(1);
  assert.equal(seen.at(-1), true, 'rests shown');
  const rested = seen.length;
  t.mock.timers.tick(BLINK_FOR * 3);
  assert.equal(seen.length, rested, 'no change once resting');
  // Without focus it does not blink at all; losing focus while hidden shows it again.
  blink.wake(true);
  t.mock.timers.tick(HALF_BLINK);
  blink.wake(false);
  t.mock.timers.tick(BLINK_FOR);
  assert.deepEqual(seen.slice(rested), [false, true]);
});

test('« Raccourcis clavier » names every shortcut of the table after its command, each key once', () => {
  const commands = buildCommands({
    files: {},
    tabs: {},
    recent: {},
    editor: {},
    settings: {},
    notices: {},
    about() {},
    print() {},
    chooseFont() {},
    quit() {},
    readClipboard() {},
  });
  const list = shortcutList();
  for (const { command, keys } of list) {
    assert.ok(commands[command]?.label, `${command} has a command to name it`);
    assert.ok(keys.length > 0 && keys.every((key) => /^(Ctrl|Alt)\+/.test(key) || !key.includes('undefined')), command);
    assert.equal(new Set(keys).size, keys.length, command);
  }
  const keysOf = (command) => list.find((row) => row.command === command).keys;
  assert.deepEqual(keysOf('saveAs'), ['Ctrl+Maj+S']);
  assert.deepEqual(keysOf('previousTab'), ['Ctrl+Maj+Tab', 'Ctrl+PageUp']);
  assert.deepEqual(keysOf('zoomIn'), ['Ctrl++', 'Ctrl+=', 'Ctrl++ (pavé numérique)']);
  assert.deepEqual(keysOf('zoomReset'), ['Ctrl+0', 'Ctrl+0 (pavé numérique)']);
  // The keyboard's ways around the window, the editor's own one included.
  assert.deepEqual(keysOf('whereAmI'), ['Ctrl+Maj+I']);
  assert.deepEqual(keysOf('nextRegion'), ['F6']);
  assert.deepEqual(keysOf('previousRegion'), ['Maj+F6']);
  assert.deepEqual(keysOf('leaveText'), ['Échap puis Tab']);
});
