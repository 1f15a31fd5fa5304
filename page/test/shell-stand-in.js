// A stand-in for the program's file commands, over files of its own: stamps
// that move on with every write, watch_file calls woken by a change as the file
// monitor wakes them, and save_text_file comparing `expected` as the program
// does under its lock (unless `compares` is false: an older program).
import { sameStamp } from '../src/files/file-stamp.js';

export function shellStandIn() {
  let version = 0;
  const shell = {
    files: new Map(),
    calls: [],
    watches: [],
    // The texts keep_version kept, [{ path, content, encoding }].
    kept: [],
    compares: true,
    // `failSave(path)`: a save that fails after putting the file's old text back (as on a full disk).
    failSave: null,
    // `duringSave(path)`: runs while a save of `path` holds the file, after its write.
    duringSave: null,
    stampOf: (path) => shell.files.get(path)?.stamp ?? null,
    textOf: (path) => shell.files.get(path)?.text,
    /**
     * Another program (or the save) writes `text` to `path`, null to remove it; waiting watches are
     * woken unless `quiet` (the file monitor has not told yet).
     */
    write(path, text, { quiet = false } = {}) {
      if (text === null) shell.files.delete(path);
      else
        shell.files.set(path, {
          text,
          stamp: { size: text.length, modified: String(++version), changed: String(version), inode: '5', device: '1' },
        });
      const now = shell.stampOf(path);
      if (quiet) return;
      for (const watch of shell.watches.filter((each) => each.path === path && !sameStamp(each.stamp, now))) {
        shell.watches.splice(shell.watches.indexOf(watch), 1);
        watch.resolve({ stamp: now });
      }
    },
    /** Lets every promise the page is waiting on settle. */
    async settle() {
      for (let turn = 0; turn < 50; turn++) await new Promise((resolve) => setImmediate(resolve));
    },
  };
  const commands = {
    file_stamp: ({ path }) => shell.stampOf(path),
    keep_version: (args) => {
      shell.kept.push(args);
      return null;
    },
    watch_file: ({ path, stamp }) => {
      if (!sameStamp(shell.stampOf(path), stamp)) return { stamp: shell.stampOf(path) };
      return new Promise((resolve) => shell.watches.push({ path, stamp, resolve }));
    },
    unwatch_file: ({ path }) => {
      for (const watch of shell.watches.filter((each) => each.path === path)) {
        shell.watches.splice(shell.watches.indexOf(watch), 1);
        watch.resolve(null);
      }
      return null;
    },
    open_text_stream: ({ path }) => {
      if (!shell.files.has(path)) throw `Lecture impossible de ${path} : No such file or directory (os error 2)`;
      return { stream: 's', text: shell.textOf(path), loaded: 1, size: 1, done: true, encoding: 'UTF-8' };
    },
    save_text_file: async ({ path, content, expected }) => {
      if (shell.compares && expected !== undefined && !sameStamp(shell.stampOf(path), expected))
        return { changed: shell.stampOf(path) };
      if (shell.failSave?.(path)) {
        // The old text put back: the same bytes, a new stamp, answered to a page that expects one.
        shell.write(path, shell.textOf(path));
        const stamp = shell.stampOf(path);
        await shell.duringSave?.(path);
        const failed = 'Écriture impossible : No space left on device (os error 28)';
        if (expected === undefined || !shell.compares) throw failed;
        return { failed, stamp };
      }
      shell.write(path, content);
      const stamp = shell.stampOf(path);
      await shell.duringSave?.(path);
      return { stamp };
    },
  };
  shell.invoke = async (name, args = {}) => {
    shell.calls.push({ name, args });
    if (!commands[name]) throw `Command ${name} not found`;
    return commands[name](args);
  };
  return shell;
}
