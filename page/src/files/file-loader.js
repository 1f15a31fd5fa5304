// A file streamed into the editor: its first part is shown at once, the rest is
// added as it arrives, and the file's format is worked out over all the parts.
import { loaded } from '../document/document-field.js';
import { Text } from '@codemirror/state';
import { plainFormat, setFileFormat } from '../editor/file-format-field.js';
import { UNTITLED, baseName } from '../file-names.js';
import { FileTextDecoder, UTF8 } from '../text-format.js';
import { fileError } from './file-errors.js';
import { nextPaint } from '../next-paint.js';

/** Marks, for timing tools, the moment the screen shows what is on it now. */
export function markWhenPainted(name) {
  nextPaint().then(() => performance.mark(name));
}

/** Marks the page's request for a file: timing tools measure the file's own share of a start from here. */
export function markFileRequested() {
  performance.mark('notepad:file-requested');
}

export class FileLoader {
  /** `shown(path)` runs once a file is the document, whole. */
  constructor({ notepad, statusBar, shown, invoke }) {
    this.notepad = notepad;
    this.invoke = invoke;
    this.editor = notepad.editor;
    this.statusBar = statusBar;
    this.shown = shown;
  }

  /**
   * Opens a file's stream and answers its first part; `encoding` (a name from `text_encodings`)
   * is the one to read it in, null to let the program find it. A refusal is told in French.
   */
  async read(path, encoding = null) {
    markFileRequested();
    this.statusBar.showActivity(`Ouverture de ${baseName(path)}…`);
    try {
      return await this.invoke('open_text_stream', encoding === null ? { path } : { path, encoding });
    } catch (error) {
      throw fileError('open', path, error);
    } finally {
      this.statusBar.showActivity('');
    }
  }

  /** Lets a stream go when its file will not be shown whole. */
  close(first) {
    if (!first.done) this.invoke('close_text_stream', { stream: first.stream }).catch(() => {});
  }

  /**
   * Shows a file from the first part of its stream, then adds the rest as it arrives:
   * a big file's first screen is there at once. Until the last part the text cannot
   * be changed, and if a part fails to arrive the partial text is not left to pass
   * for the file.
   */
  async showFile(path, first) {
    const decoder = new FileTextDecoder(first.encoding ?? UTF8);
    const text = decoder.add(first.text);
    const name = baseName(path);
    // A program that does not say lets the user write.
    const writable = first.writable !== false;
    if (first.done) {
      this.notepad.showText({ text, format: decoder.format(), name, path, onDisk: true, writable });
      markWhenPainted('notepad:file-shown');
      markWhenPainted('notepad:file-complete');
      await this.shown(path);
      return;
    }
    const model = this.notepad.showText({
      text,
      format: decoder.format(),
      name,
      path,
      onDisk: true,
      loading: true,
      expectedLength: first.size,
      writable,
    });
    this.editor.setLoading(true);
    markWhenPainted('notepad:file-shown');
    let failure = null;
    try {
      await this.addParts(first, name, decoder);
    } catch (error) {
      failure = error;
    }
    this.editor.setLoading(false);
    if (failure) {
      this.notepad.showText({ text: '', format: plainFormat, name: UNTITLED, path: null, onDisk: true });
      throw failure;
    }
    // One update that the notepad hears of: the whole text, in its format, is the base now.
    this.notepad.tell(model, setFileFormat.of(decoder.format()), loaded.of(null));
    markWhenPainted('notepad:file-complete');
    await this.shown(path);
  }

  /**
   * Reads a file whole from the first part of its stream, for a document that stays shown
   * meanwhile (a reload): answers `{ doc, format }`, the text as a CodeMirror text.
   */
  async readWhole(path, first) {
    const decoder = new FileTextDecoder(first.encoding ?? UTF8);
    const lines = decoder.addLines(first.text);
    const name = baseName(path);
    for (let part = first; !part.done;) {
      this.statusBar.showActivity(`Ouverture de ${name}… ${Math.floor((100 * part.loaded) / part.size)} %`);
      part = await this.invoke('read_text_stream', { stream: first.stream });
      const [rest, ...more] = decoder.addLines(part.text);
      lines[lines.length - 1] += rest;
      for (const line of more) lines.push(line);
    }
    this.statusBar.showActivity('');
    return { doc: Text.of(lines), format: decoder.format() };
  }

  /** Adds the parts after the first to the editor as they arrive. */
  async addParts(first, name, decoder) {
    // The parts' arrival must not hold the first screen back. Then one part is always on its
    // way while the page adds the last one.
    await nextPaint();
    const nextPart = () => this.invoke('read_text_stream', { stream: first.stream });
    let coming = nextPart();
    for (let part = first; !part.done;) {
      this.statusBar.showActivity(`Ouverture de ${name}… ${Math.floor((100 * part.loaded) / part.size)} %`);
      part = await coming;
      if (!part.done) coming = nextPart();
      this.editor.append(decoder.addLines(part.text));
    }
  }
}
