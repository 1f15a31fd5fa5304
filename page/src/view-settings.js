// Zoom, word wrap, spell checking, the text's font, trimming on save, the whitespace shown, the
// usual indentation and following a growing file's end, remembered in localStorage between runs.
import { DEFAULT_INDENTATION, TAB_WIDTHS } from './editor/whitespace.js';

export const ZOOM_STEPS = [50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300];
export const DEFAULT_ZOOM = 100;
const ZOOM_KEY = 'tessavin.zoom';
const WRAP_KEY = 'tessavin.wordWrap';
const SPELL_CHECK_KEY = 'tessavin.spellCheck';
const FONT_KEY = 'tessavin.font';
const TRIM_ON_SAVE_KEY = 'tessavin.trimOnSave';
const SHOW_SPACES_KEY = 'tessavin.showSpaces';
const SHOW_LINE_ENDS_KEY = 'tessavin.showLineEnds';
const INDENTATION_KEY = 'tessavin.indentation';
const FOLLOW_END_KEY = 'tessavin.followEnd';

// The text's font: `family` null means the built-in list of monospace fonts; `size` in points.
export const DEFAULT_FONT = { family: null, size: 10.5 };
export const FONT_SIZES = { smallest: 6, largest: 48 };
const PX_PER_POINT = 4 / 3;

/** The next zoom step up (direction 1) or down (-1); a level between steps moves to the nearest step that way. */
export function steppedZoom(current, direction) {
  const steps = direction > 0 ? ZOOM_STEPS : [...ZOOM_STEPS].reverse();
  return steps.find((step) => (direction > 0 ? step > current : step < current)) ?? steps[steps.length - 1];
}

export function zoomLabel(zoom) {
  return `${zoom} %`;
}

function storedFont(storage) {
  try {
    const { family, size } = JSON.parse(storage.getItem(FONT_KEY));
    if ((family === null || (typeof family === 'string' && family !== '')) && validFontSize(size))
      return { family, size };
  } catch {
    // Nothing stored, or not by this page: the default font.
  }
  return DEFAULT_FONT;
}

export function validFontSize(size) {
  return Number.isFinite(size) && size >= FONT_SIZES.smallest && size <= FONT_SIZES.largest;
}

/** A family name as a CSS font-family value, falling back on monospace. */
export function cssFontFamily(family) {
  return `"${family.replace(/["\\]/g, '\\$&')}", monospace`;
}

function storedIndentation(storage) {
  try {
    const { tabs, width } = JSON.parse(storage.getItem(INDENTATION_KEY));
    if (typeof tabs === 'boolean' && TAB_WIDTHS.includes(width)) return { tabs, width };
  } catch {
    // Nothing stored, or not by this page: tabs four wide.
  }
  return DEFAULT_INDENTATION;
}

function storedZoom(storage) {
  const value = Number(storage.getItem(ZOOM_KEY));
  return ZOOM_STEPS.includes(value) ? value : DEFAULT_ZOOM;
}

export class ViewSettings {
  constructor(storage, onChange) {
    this.storage = storage;
    this.onChange = onChange;
    this.zoom = storedZoom(storage);
    this.wrap = storage.getItem(WRAP_KEY) === 'true';
    this.spellCheck = storage.getItem(SPELL_CHECK_KEY) !== 'false';
    this.font = storedFont(storage);
    this.trimOnSave = storage.getItem(TRIM_ON_SAVE_KEY) === 'true';
    this.whitespace = {
      spaces: storage.getItem(SHOW_SPACES_KEY) === 'true',
      lineEnds: storage.getItem(SHOW_LINE_ENDS_KEY) === 'true',
    };
    this.indentation = storedIndentation(storage);
    this.followEnd = storage.getItem(FOLLOW_END_KEY) !== 'false';
    this.applyFont();
  }

  applyFont() {
    const style = document.documentElement.style;
    style.setProperty('--editor-font-size', `${(this.font.size * PX_PER_POINT * this.zoom) / 100}px`);
    if (this.font.family === null) style.removeProperty('--editor-font');
    else style.setProperty('--editor-font', cssFontFamily(this.font.family));
  }

  setZoom(zoom) {
    this.zoom = zoom;
    this.storage.setItem(ZOOM_KEY, String(zoom));
    this.applyFont();
    this.onChange();
  }

  zoomIn() {
    this.setZoom(steppedZoom(this.zoom, 1));
  }

  zoomOut() {
    this.setZoom(steppedZoom(this.zoom, -1));
  }

  resetZoom() {
    this.setZoom(DEFAULT_ZOOM);
  }

  toggleWrap() {
    this.wrap = !this.wrap;
    this.storage.setItem(WRAP_KEY, String(this.wrap));
    this.onChange();
  }

  toggleSpellCheck() {
    this.spellCheck = !this.spellCheck;
    this.storage.setItem(SPELL_CHECK_KEY, String(this.spellCheck));
    this.onChange();
  }

  toggleTrimOnSave() {
    this.trimOnSave = !this.trimOnSave;
    this.storage.setItem(TRIM_ON_SAVE_KEY, String(this.trimOnSave));
    this.onChange();
  }

  toggleSpaces() {
    this.whitespace = { ...this.whitespace, spaces: !this.whitespace.spaces };
    this.storage.setItem(SHOW_SPACES_KEY, String(this.whitespace.spaces));
    this.onChange();
  }

  toggleLineEnds() {
    this.whitespace = { ...this.whitespace, lineEnds: !this.whitespace.lineEnds };
    this.storage.setItem(SHOW_LINE_ENDS_KEY, String(this.whitespace.lineEnds));
    this.onChange();
  }

  /** The indentation of new documents and of files that do not show theirs: { tabs, width }. */
  setIndentation({ tabs, width }) {
    this.indentation = { tabs, width };
    this.storage.setItem(INDENTATION_KEY, JSON.stringify(this.indentation));
  }

  toggleFollowEnd() {
    this.followEnd = !this.followEnd;
    this.storage.setItem(FOLLOW_END_KEY, String(this.followEnd));
    this.onChange();
  }

  /** `font`: {family (a name, or null for the built-in list), size (points)}. */
  setFont(font) {
    this.font = { family: font.family, size: font.size };
    this.storage.setItem(FONT_KEY, JSON.stringify(this.font));
    this.applyFont();
    this.onChange();
  }
}
