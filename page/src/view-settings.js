// Zoom and word wrap, remembered in localStorage between runs.

export const ZOOM_STEPS = [50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300];
export const DEFAULT_ZOOM = 100;
const BASE_FONT_PX = 14;
const ZOOM_KEY = 'tessavin.zoom';
const WRAP_KEY = 'tessavin.wordWrap';

/** The next zoom step up (direction 1) or down (-1); a level between steps moves to the nearest step that way. */
export function steppedZoom(current, direction) {
  const steps = direction > 0 ? ZOOM_STEPS : [...ZOOM_STEPS].reverse();
  return steps.find((step) => (direction > 0 ? step > current : step < current)) ?? steps[steps.length - 1];
}

export function zoomLabel(zoom) {
  return `${zoom} %`;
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
    this.applyZoom();
  }

  applyZoom() {
    document.documentElement.style.setProperty('--editor-font-size', `${(BASE_FONT_PX * this.zoom) / 100}px`);
  }

  setZoom(zoom) {
    this.zoom = zoom;
    this.storage.setItem(ZOOM_KEY, String(zoom));
    this.applyZoom();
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
}
