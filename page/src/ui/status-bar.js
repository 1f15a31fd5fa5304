// The line under the text: cursor position, selection, the words and characters,
// kind of file, indentation, line endings, encoding and zoom, or what the notepad is busy with.
import { indentationLabel } from '../editor/whitespace.js';
import { countLabel } from '../editor/word-count.js';
import { KIND_LABELS } from '../language-kinds.js';
import { encodingLabel, lineEndingLabel } from '../text-format.js';
import { zoomLabel } from '../view-settings.js';

export class StatusBar {
  constructor(element) {
    this.fields = {};
    for (const name of [
      'activity',
      'position',
      'count',
      'read-only',
      'language',
      'indent',
      'eol',
      'encoding',
      'zoom',
    ]) {
      this.fields[name] = element.querySelector(`#status-${name}`);
    }
    // Names of encodings to their labels, once the program told them.
    this.encodingLabels = new Map();
  }

  /** The labels of encodings by name, as the program gives them. */
  setEncodingLabels(labels) {
    this.encodingLabels = labels;
  }

  /** Clicking the encoding (or Enter or Space on it) runs `choose`. */
  onEncodingChosen(choose) {
    const field = this.fields.encoding;
    field.setAttribute('role', 'button');
    field.tabIndex = 0;
    field.title = 'Encodage (cliquer pour rouvrir ou enregistrer avec un autre)';
    field.classList.add('status-button');
    field.addEventListener('click', choose);
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      choose();
    });
  }

  showSelection(state) {
    const { main } = state.selection;
    const line = state.doc.lineAt(main.head);
    let text = `Ligne ${line.number}, colonne ${main.head - line.from + 1}`;
    const selected = state.selection.ranges.reduce((sum, range) => sum + range.to - range.from, 0);
    if (selected > 0) text += ` (${selected} sélectionné${selected > 1 ? 's' : ''})`;
    this.fields.position.textContent = text;
  }

  /** `counts`: {words, characters} of the `scope` ('selection' or 'document'), or null while they are counted. */
  showCount(counts, scope) {
    this.fields.count.textContent = countLabel(counts);
    this.fields.count.title =
      scope === 'selection' ? 'Mots et caractères de la sélection' : 'Mots et caractères du document';
  }

  showFormat(format, kind, colouringOff) {
    this.fields.language.textContent =
      KIND_LABELS[kind] + (colouringOff && kind !== 'plain' ? ' (sans coloration)' : '');
    this.fields.eol.textContent = lineEndingLabel(format.style);
    this.fields.encoding.textContent = encodingLabel(format, this.encodingLabels);
  }

  /** « Lecture seule » while the text refuses edits; clicking it (or Enter on it) runs `toggle`. */
  showReadOnly(readOnly) {
    this.fields['read-only'].hidden = !readOnly;
  }

  onReadOnlyToggled(toggle) {
    this.fields['read-only'].addEventListener('click', toggle);
  }

  showIndentation(indentation) {
    this.fields.indent.textContent = indentationLabel(indentation);
  }

  /** Clicking the indentation (a button: Enter and Space too) runs `choose`. */
  onIndentationChosen(choose) {
    this.fields.indent.addEventListener('click', choose);
  }

  showZoom(zoom) {
    this.fields.zoom.textContent = zoomLabel(zoom);
  }

  /**
   * A file in the view of huge files (`{ position, count, encoding }`, huge/huge-view.js): its
   * line, its selection or how far it is read, and its encoding, the editor's own fields hidden;
   * null shows those again.
   */
  showHuge(status) {
    const { fields } = this;
    for (const name of ['language', 'indent', 'eol']) fields[name].hidden = status !== null;
    if (status === null) {
      if (this.hugeShown) fields.count.hidden = false;
      this.hugeShown = false;
      return;
    }
    this.hugeShown = true;
    fields.position.textContent = status.position;
    fields.count.textContent = status.count;
    fields.count.title = 'Lignes sélectionnées';
    fields.count.hidden = status.count === '';
    fields.encoding.textContent = encodingLabel({ encoding: status.encoding, bom: false }, this.encodingLabels);
  }

  showActivity(text) {
    this.fields.activity.textContent = text;
    this.fields.activity.hidden = text === '';
  }
}
