// What a draft record holds, and how a document comes back from it. A record
// costs what was edited, not what the document weighs:
//
// - kind 'edits', for a file on disk that still holds the document's base: the
//   edits since the file was read or written (a ChangeSet's JSON), the file's
//   stamp and encoding then, the format, and where each edit began (line,
//   column) in case the file changes before the draft is restored.
// - kind 'text', for text no file holds: the whole text in chunks, of which a
//   write replaces only those an edit touched, and for a file's document the
//   stamp of the file it may be written over (so that a file changed under the
//   text is still asked about after a restart).
//
// Records written before these kinds existed hold their `text` whole.
import { ChangeSet } from '@codemirror/state';
import { sameStamp } from '../files/file-stamp.js';
import { UTF8 } from '../text-format.js';

/** The length of a chunk cut anew; an edit rewrites one or two of them. */
export const CHUNK_LENGTH = 1 << 16;

/** Above this many inserted characters, edits are kept as text: chunks cost less to write again. */
export const EDITS_LIMIT = 1 << 20;

function insertedLength(changes) {
  let length = 0;
  changes.iterChanges((_fromA, _toA, _fromB, _toB, inserted) => (length += inserted.length));
  return length;
}

/** Whether the document is kept as the file on disk plus edits (a draft of kind 'edits'): the file holds its base still. */
export function keepsEdits(model) {
  const { base, edits, stamp } = model;
  const fileHoldsBase = base !== null && Boolean(base.stamp) && Boolean(stamp) && sameStamp(base.stamp, stamp);
  return model.path !== null && edits !== null && fileHoldsBase && insertedLength(edits) <= EDITS_LIMIT;
}

/** The record of a document that is its file plus edits: kind 'edits'. */
export function editsRecord(model) {
  const { base, edits, format } = model;
  const places = [];
  edits.iterChanges((fromA) => {
    const line = base.doc.lineAt(fromA);
    places.push([line.number, fromA - line.from + 1]);
  });
  return {
    kind: 'edits',
    name: model.name,
    path: model.path,
    // A mixed file's per-break codes come back from the file, mapped through the edits.
    format: { encoding: format.encoding, bom: format.bom, style: format.style, fill: format.fill },
    // The file is read again in the encoding it was read in: another one may give other text.
    baseEncoding: base.format.encoding,
    stamp: base.stamp,
    changes: edits.toJSON(),
    places,
  };
}

/** The record of a document kept as text: kind 'text', its chunks listed by number. */
export function textRecord(model, layout) {
  return {
    kind: 'text',
    name: model.name,
    path: model.path,
    stamp: model.expected,
    format: model.format,
    chunks: layout.map((chunk) => chunk.number),
    length: model.state.doc.length,
  };
}

function cut(doc, from, to, newNumber, layout, put) {
  for (let start = from; start < to; start += CHUNK_LENGTH) {
    const end = Math.min(start + CHUNK_LENGTH, to);
    const number = newNumber();
    layout.push({ number, length: end - start });
    put.push({ number, text: doc.sliceString(start, end) });
  }
}

/**
 * Brings the chunks of a text draft up to `doc`. `layout` ([{ number, length }], in order) cuts
 * the text as last stored, and `changes` lead from that text to `doc`; without them (null) the
 * whole text is cut anew. Chunks no change touches are kept; each run of touched chunks is cut
 * anew from `doc`, with numbers from `newNumber()`. Returns the new layout, the chunks to put
 * and those to drop ('all' when everything was cut anew).
 */
export function rechunk(layout, changes, doc, newNumber) {
  const kept = [];
  const put = [];
  const stored = layout.reduce((sum, chunk) => sum + chunk.length, 0);
  if (changes === null || layout.length === 0 || changes.length !== stored) {
    cut(doc, 0, doc.length, newNumber, kept, put);
    return { layout: kept, put, drop: 'all' };
  }
  const drop = [];
  let run = null;
  const cutRun = () => {
    cut(doc, changes.mapPos(run.from, -1), changes.mapPos(run.to, 1), newNumber, kept, put);
    run = null;
  };
  let from = 0;
  for (const chunk of layout) {
    const to = from + chunk.length;
    if (changes.touchesRange(from, to)) {
      drop.push(chunk.number);
      run = { from: run ? run.from : from, to };
    } else {
      if (run) cutRun();
      kept.push(chunk);
    }
    from = to;
  }
  if (run) cutRun();
  return { layout: kept, put, drop };
}

/** The text of a 'text' record (or an older whole-text one), from the texts of its chunks. */
export function textOf(record, chunkTexts = []) {
  if (record.kind === undefined) return record.text;
  if (chunkTexts.some((text) => typeof text !== 'string')) throw new Error('des morceaux du brouillon manquent');
  const text = chunkTexts.join('');
  if (text.length !== record.length) throw new Error('le brouillon est incomplet');
  return text;
}

/** The format of a restored text; records from before formats named their encoding were UTF-8. */
export function formatOf(record) {
  return { encoding: UTF8, ...record.format };
}

/**
 * The edits of an 'edits' record as a change set on `doc`, the file read now with the stamp
 * `stamp`; null when the file is not the one the edits were made to.
 */
export function editsOn(record, doc, stamp) {
  if (!stamp || !sameStamp(record.stamp, stamp)) return null;
  let changes;
  try {
    changes = ChangeSet.fromJSON(record.changes);
  } catch {
    return null;
  }
  return changes.length === doc.length ? changes : null;
}

/** The format of a document restored from an 'edits' record, `current` being its format with the edits in. */
export function restoredFormat(record, current) {
  const { encoding, bom, style, fill } = record.format;
  if (style === 'mixed') return { ...current, encoding, bom };
  return { ...current, encoding, bom, style, fill, separators: null };
}

const plural = (count, word) => `${count} ${word}${count > 1 ? 's' : ''}`;

/**
 * The edits of an 'edits' record as a text to read, for when the file changed since: where each
 * began in the file as it was, what it removed (its length) and what it put there.
 */
export function editsListing(record, heading) {
  const lines = [heading, '', `Modifications de ${record.path}, aux lignes du fichier tel qu’il était\u00a0:`, ''];
  let index = 0;
  ChangeSet.fromJSON(record.changes).iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    const [line, column] = record.places?.[index++] ?? [];
    const where = line ? `Ligne ${line}, colonne ${column}` : `Caractère ${fromA + 1}`;
    const removed = toA - fromA;
    if (inserted.length === 0) {
      lines.push(`${where}\u00a0: ${plural(removed, 'caractère')} supprimé${removed > 1 ? 's' : ''}.`, '');
      return;
    }
    const what = removed === 0 ? 'ajouté' : `à la place de ${plural(removed, 'caractère')}`;
    lines.push(`${where}, ${what}\u00a0:`, inserted.toString(), '');
  });
  return lines.join('\n');
}
