// Development only (`npm run dev` in a plain browser): a stand-in for the
// object the native program gives the page, with files kept in memory. Paths
// are asked with prompt(); `?launch=PATH` plays a launch file. Tests may set
// `__FAKE_SHELL__.answers` to script the dialogs.

const SAMPLES = {
  '/exemples/notes.txt': 'Bonjour\r\nle monde\r\n',
  '/exemples/unix.md': '# Titre\n\nDu *texte* en Markdown.\n',
  '/exemples/avec-bom.txt': '\uFEFFDébut avec BOM\n',
  '/exemples/mixte.txt': 'un\r\ndeux\ntrois\rquatre',
  '/exemples/config.ini': '[section]\nclé = valeur\n; commentaire\n',
  '/exemples/table.csv': 'nom,âge,ville\n"Dupont, Jean",42,Paris\n',
  '/exemples/journal.log': '2026-12-13 10:00:01 INFO démarrage\n2026-12-13 10:00:02 ERROR "échec" code 42\n',
};
const LATIN1 = '/exemples/latin1.txt';

export function installFakeShell() {
  const files = new Map(Object.entries(SAMPLES));
  const fake = { files, answers: [], calls: [], launch: new URLSearchParams(location.search).get('launch') };
  const answer = (question, proposal) => (fake.answers.length ? fake.answers.shift() : prompt(question, proposal));

  const readText = (path) => {
    if (path === LATIN1) throw `Lecture impossible de ${path} : stream did not contain valid UTF-8`;
    if (!files.has(path)) throw `Lecture impossible de ${path} : No such file or directory (os error 2)`;
    return files.get(path);
  };

  // Streams hand the text out in small parts, so that the page's part handling runs here too.
  const PART = 16;
  const streams = new Map();
  const nextPart = (id) => {
    const stream = streams.get(id);
    if (!stream) throw `Lecture impossible : flux ${id} inconnu ou déjà terminé`;
    // Like the program, never between a CR and its LF, nor inside a character.
    let end = Math.min(stream.offset + PART, stream.text.length);
    if (stream.text[end - 1] === '\r' && stream.text[end] === '\n') end += 1;
    else if (/[\uD800-\uDBFF]/.test(stream.text[end - 1] ?? '')) end += 1;
    const text = stream.text.slice(stream.offset, end);
    stream.offset = end;
    const done = stream.offset >= stream.text.length;
    if (done) streams.delete(id);
    return { text, loaded: stream.offset, size: stream.text.length, done };
  };
  const openStream = (path) => {
    const id = crypto.randomUUID();
    streams.set(id, { text: readText(path), offset: 0 });
    return { stream: id, ...nextPart(id), encoding: 'UTF-8' };
  };

  const commands = {
    open_from_arg() {
      const path = fake.launch;
      fake.launch = null;
      return path ? { path, content: readText(path) } : null;
    },
    open_launch_stream() {
      const path = fake.launch;
      fake.launch = null;
      return path ? { path, ...openStream(path) } : null;
    },
    open_text_stream: ({ path }) => openStream(path),
    read_text_stream: ({ stream }) => nextPart(stream),
    close_text_stream: ({ stream }) => {
      streams.delete(stream);
      return null;
    },
    pick_open_path: () => answer('Fichier à ouvrir :', '/exemples/notes.txt') || null,
    read_text_file: ({ path }) => readText(path),
    pick_save_path: ({ defaultName }) => answer('Enregistrer sous :', `/exemples/${defaultName ?? ''}`) || null,
    pick_open_paths: ({ folder }) => {
      const path = answer('Fichier à ouvrir :', `${folder ?? '/exemples'}/notes.txt`);
      return path ? [path] : null;
    },
    pick_save_path_in: ({ folder, defaultName }) =>
      answer('Enregistrer sous :', `${folder ?? '/exemples'}/${defaultName ?? ''}`) || null,
    // Files are kept as text here: the encoding is only checked to be one the program knows.
    text_encodings: () => [
      { name: 'UTF-8', label: 'UTF-8' },
      { name: 'WINDOWS-1252', label: 'Windows-1252' },
    ],
    save_text_file({ path, content, encoding, expected }) {
      // What stands at the path is compared with what the page expects, as the program does under its lock.
      const found = commands.file_stamp({ path });
      if (expected !== undefined && (expected === null) !== (found === null)) return { changed: found };
      // eslint-disable-next-line no-control-regex -- Latin-1 starts at U+0000
      if (encoding !== 'UTF-8' && /[^\u0000-\u00FF\uFEFF]/u.test(content)) {
        // eslint-disable-next-line no-control-regex
        const at = content.search(/[^\u0000-\u00FF\uFEFF]/u);
        const character = String.fromCodePoint(content.codePointAt(at));
        const line = content.slice(0, at).split(/\r\n?|\n/).length;
        return { unencodable: { character, codePoint: character.codePointAt(0), line, column: 1 } };
      }
      commands.write_text_file({ path, content });
      return { stamp: commands.file_stamp({ path }) };
    },
    write_text_file({ path, content }) {
      if (path.startsWith('/lecture-seule/')) throw 'Écriture impossible : Permission denied (os error 13)';
      files.set(path, content);
      return null;
    },
    // A browser tab has no administrator to ask: the user gives up at once.
    save_as_administrator: () => null,
    // Files here never change behind the page's back: one stamp for all, and watches never answer.
    file_stamp: ({ path }) =>
      files.has(path) ? { size: 0, modified: '0', changed: '0', inode: '1', device: '1' } : null,
    watch_file: () => new Promise(() => {}),
    // Nothing is dropped from outside, and no download refused, in a browser tab.
    dropped_paths: () => [],
    wait_for_refused_download: () => new Promise(() => {}),
    unwatch_file: () => null,
    // One page, one window: the only one open is this one.
    hold_window({ window }) {
      fake.window = window;
      return null;
    },
    held_windows: ({ windows }) => windows.filter((id) => id === fake.window),
    associate_files: () =>
      'Associations créées : /home/moi/.local/share/applications/tessavin-notepad.desktop (réinstallez ou relancez le gestionnaire de fichiers)',
  };

  globalThis.__FAKE_SHELL__ = fake;
  globalThis.__TESSAVIN__ = {
    core: {
      async invoke(name, args = {}) {
        fake.calls.push({ name, args });
        if (!commands[name]) throw `Command ${name} not found`;
        return commands[name](args);
      },
    },
    app: { version: async () => '0.0.0-dev' },
    dialog: { message: async (text) => alert(text) },
  };
}
